/*
 * Packs a row hash text into 32 bytes and turns it back into the same text. Input goes through
 * decode() first; whatever is not exactly 64 lowercase hexadecimal digits is interned in the code
 * table, and its number takes the first four bytes. m_kept tells the two forms apart, so it must
 * be set together with the bytes.
 */
#include "domain/trading/row_hash.h"

#include <cstring>

namespace pennaro {

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1; // upper case too: it would not read back as written
}

// On a bad digit `out` is left partly written, so a caller must overwrite it after false.
template <class Char>
bool decode(const Char* text, std::size_t length, std::array<std::uint8_t, 32>& out)
{
    if (length != 64)
        return false;
    for (std::size_t i = 0; i < 32; ++i) {
        const int high = hexDigit(char16_t(text[2 * i]));
        const int low = hexDigit(char16_t(text[2 * i + 1]));
        if (high < 0 || low < 0)
            return false;
        // "a7" gives 10 * 16 + 7 = 167.
        out[i] = std::uint8_t(high * 16 + low);
    }
    return true;
}

} // namespace

void RowHash::keep(std::uint32_t number)
{
    // Equality compares all 32 bytes, so remains of a failed decode would make equal texts differ.
    m_bytes.fill(0);
    std::memcpy(m_bytes.data(), &number, sizeof number);
    m_kept = true;
}

void RowHash::assign(QStringView text)
{
    if (decode(text.utf16(), std::size_t(text.size()), m_bytes))
        m_kept = false;
    else
        keep(code_texts::intern(text));
}

RowHash RowHash::fromUtf8(const char* bytes, int length)
{
    RowHash hash;
    if (decode(reinterpret_cast<const unsigned char*>(bytes), std::size_t(length), hash.m_bytes))
        hash.m_kept = false;
    else
        hash.keep(code_texts::internUtf8(bytes, length));
    return hash;
}

QString RowHash::toString() const
{
    if (m_kept) {
        std::uint32_t number = 0;
        std::memcpy(&number, m_bytes.data(), sizeof number);
        return code_texts::text(number);
    }
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text(64, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < 32; ++i) {
        out[2 * i] = digits[m_bytes[i] >> 4];
        out[2 * i + 1] = digits[m_bytes[i] & 15];
    }
    return text;
}

} // namespace pennaro

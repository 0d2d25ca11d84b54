/*
 * Packs the text of an amount into one 64-bit word when coefficient and scale can print it back
 * exactly, and otherwise stores a pointer to a reference-counted copy of the text. Both factories
 * try compactOf first; the readers test the low bit to choose between printing the packed numbers
 * and using the kept text. Copies raise the count of a kept text and release() lowers it, deleting
 * the text with its last owner. Comparison is by text, not by value.
 */
#include "domain/money/amount.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace pennaro::amount_detail {

namespace {

// Its alignment leaves the low bit of its address 0, which is how a pointer is told from a compact
// word. The count starts at 1 for the Bits that creates it, and is mutable because owners reach it
// through a const pointer.
struct Kept {
    mutable std::atomic<int> references{1};
    QString text;
};

constexpr int maxScale = 30;                                       // five bits of the packed word
constexpr std::uint64_t coefficientLimit = std::uint64_t(1) << 57; // the packed word keeps 58 signed bits

// Valid only for a word that is neither 0 nor compact.
const Kept* keptOf(std::uint64_t bits) { return reinterpret_cast<const Kept*>(bits); }

// The compact form of `text` when it is `-?(0|[1-9][0-9]*)(\.[0-9]+)?`, not a negative zero, with at
// most 30 places and a coefficient below 2^57: exactly what coefficient and scale print back.
template <class Char>
bool compactOf(const Char* text, std::size_t size, std::uint64_t& bits)
{
    // "1234.50" gives coefficient 123450 and scale 2, packed as 123450 * 64 + 2 * 2 + 1 = 7900805.
    // The trailing zero stays in the coefficient, so "1234.5" packs differently.
    std::size_t i = 0;
    const bool negative = size > 0 && text[0] == Char('-');
    if (negative)
        ++i;
    const auto digit = [&](std::size_t k) {
        return k < size && text[k] >= Char('0') && text[k] <= Char('9');
    };
    if (!digit(i))
        return false;
    if (text[i] == Char('0') && digit(i + 1))
        return false; // a leading zero
    std::uint64_t value = 0;
    bool fits = true;
    // The loops stop once fits is false, so value is below 2^57 before each step and the
    // multiplication by ten cannot wrap.
    const auto take = [&](Char c) {
        value = value * 10 + std::uint64_t(c - Char('0'));
        fits = fits && value < coefficientLimit;
    };
    for (; digit(i) && fits; ++i)
        take(text[i]);
    int scale = 0;
    if (fits && i < size && text[i] == Char('.')) {
        ++i;
        if (!digit(i))
            return false;
        for (; digit(i) && fits; ++i, ++scale)
            take(text[i]);
    }
    // A leftover character, such as the exponent in "1e5", makes i differ from size. The scale
    // needs its own test because zeros after the point raise it without making value grow.
    if (!fits || i != size || scale > maxScale)
        return false;
    if (negative && value == 0)
        return false; // "-0" and "-0.00" print back without the sign
    const std::int64_t coefficient = negative ? -std::int64_t(value) : std::int64_t(value);
    bits = (std::uint64_t(coefficient) << 6) | (std::uint64_t(scale) << 1) | 1;
    return true;
}

// The signed shift brings the sign back along with the coefficient.
std::int64_t coefficientOf(std::uint64_t bits) { return std::int64_t(bits) >> 6; }
int scaleOf(std::uint64_t bits) { return int((bits >> 1) & 31); }

// The text of a compact amount into `out` (at least 40 bytes); returns its length.
int print(std::uint64_t bits, char* out)
{
    // Digits come out in reverse. For coefficient -5 and scale 2, "5" is padded to three digits
    // and written as "-0.05". The longest text has 31 digits, a sign and a point, 33 characters in
    // total, and no terminator is written.
    const std::int64_t coefficient = coefficientOf(bits);
    const int scale = scaleOf(bits);
    char digits[40];
    int n = 0;
    std::uint64_t magnitude =
        coefficient < 0 ? std::uint64_t(0) - std::uint64_t(coefficient) : std::uint64_t(coefficient);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n <= scale)
        digits[n++] = '0'; // "0.05": a zero before the point and the zeros after it
    int length = 0;
    if (coefficient < 0)
        out[length++] = '-';
    for (int k = n - 1; k >= 0; --k) {
        out[length++] = digits[k];
        if (k == scale && scale > 0)
            out[length++] = '.';
    }
    return length;
}

} // namespace

Bits::Bits(const Bits& other) : m_bits(other.m_bits)
{
    // Relaxed order is enough: other already holds a reference, so the text cannot be deleted
    // meanwhile.
    if (m_bits != 0 && !compact())
        keptOf(m_bits)->references.fetch_add(1, std::memory_order_relaxed);
}

Bits& Bits::operator=(const Bits& other)
{
    // The temporary takes its reference before the old one is released, so two owners of one text
    // never bring its count to zero here.
    if (this != &other)
        *this = Bits(other);
    return *this;
}

Bits& Bits::operator=(Bits&& other) noexcept
{
    // Moving onto itself would release the text and leave the word 0. Otherwise the source ends up
    // absent.
    if (this != &other) {
        release();
        m_bits = std::exchange(other.m_bits, 0);
    }
    return *this;
}

void Bits::release()
{
    if (m_bits != 0 && !compact()) {
        const Kept* kept = keptOf(m_bits);
        // The ordering makes the other owners' accesses complete before the last one deletes the
        // text.
        if (kept->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete kept;
    }
    m_bits = 0;
}

void Bits::appendUtf8(std::string& out) const
{
    if (m_bits == 0)
        return;
    if (compact()) {
        char buffer[48];
        out.append(buffer, std::size_t(print(m_bits, buffer)));
        return;
    }
    out += keptOf(m_bits)->text.toStdString();
}

Bits Bits::ofText(QStringView text)
{
    // An empty text is not compact, so it is kept whole and stays distinct from an absent amount.
    std::uint64_t bits = 0;
    if (compactOf(text.utf16(), std::size_t(text.size()), bits))
        return Bits(bits);
    return Bits(reinterpret_cast<std::uint64_t>(new Kept{{1}, text.toString()}));
}

Bits Bits::ofUtf8(std::string_view bytes)
{
    std::uint64_t bits = 0;
    if (compactOf(bytes.data(), bytes.size(), bits))
        return Bits(bits);
    return Bits(reinterpret_cast<std::uint64_t>(
        new Kept{{1}, QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))}));
}

QString Bits::text() const
{
    if (m_bits == 0)
        return QString();
    if (!compact())
        return keptOf(m_bits)->text;
    char buffer[40];
    return QString::fromLatin1(buffer, print(m_bits, buffer));
}

std::optional<Decimal> Bits::decimal() const
{
    if (m_bits == 0)
        return std::nullopt;
    if (compact())
        return Decimal::fromScaled(coefficientOf(m_bits), scaleOf(m_bits));
    return Decimal::parse(QStringView(keptOf(m_bits)->text));
}

bool Bits::parts(std::int64_t& coefficient, int& scale) const
{
    // An absent amount has the low bit clear too, so it also gives false; the outputs are then
    // left untouched.
    if (!compact())
        return false;
    coefficient = coefficientOf(m_bits);
    scale = scaleOf(m_bits);
    return true;
}

bool Bits::sameText(const Bits& other) const
{
    // One text has one compact form, so comparing words compares texts: "1.0" and "1.00" differ.
    if (compact() && other.compact())
        return m_bits == other.m_bits;
    if (compact() != other.compact())
        return false; // a compact text is never kept whole
    if (m_bits == 0 || other.m_bits == 0)
        return m_bits == other.m_bits;
    return keptOf(m_bits)->text == keptOf(other.m_bits)->text;
}

bool Bits::sameText(QStringView other) const
{
    if (m_bits == 0)
        return false;
    if (!compact())
        return QStringView(keptOf(m_bits)->text) == other;
    char buffer[40];
    const int length = print(m_bits, buffer);
    // Equal lengths keep the loop below inside other.
    if (other.size() != length)
        return false;
    for (int i = 0; i < length; ++i)
        if (other[i] != QLatin1Char(buffer[i]))
            return false;
    return true;
}

} // namespace pennaro::amount_detail

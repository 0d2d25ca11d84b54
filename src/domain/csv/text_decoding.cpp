#include "domain/csv/text_decoding.h"

#include "domain/csv/code_page_950.h"
#include "domain/trading/large_pages.h"

#include <QStringDecoder>

#include <optional>

namespace pennaro {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < static_cast<qsizetype>(prefix.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix) {
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    }
    return true;
}

// Decodes UTF-16 code units after the byte-order mark; a lone surrogate or a dangling odd byte becomes
// U+FFFD, so the text is always well formed.
QString decodeUtf16(QByteArrayView body, bool littleEndian)
{
    const qsizetype units = body.size() / 2;
    QString out;
    out.reserve(units + 1);
    auto unitAt = [&](qsizetype i) -> char16_t {
        const auto a = static_cast<unsigned char>(body[2 * i]);
        const auto b = static_cast<unsigned char>(body[2 * i + 1]);
        return littleEndian ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            out.append(QChar(u));
            out.append(QChar(unitAt(++i)));
        } else if (QChar::isSurrogate(u)) {
            out.append(QChar(kReplacement));
        } else {
            out.append(QChar(u));
        }
    }
    if (body.size() % 2 != 0)
        out.append(QChar(kReplacement));
    return out;
}

// Big5 byte structure: ASCII without control characters other than tab and line ends, or a lead byte
// 0x81-0xFE followed by a trail byte 0x40-0x7E or 0xA1-0xFE. Binary data and most Latin-1 text fail it.
bool hasBig5Structure(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
                return false;
            continue;
        }
        if (b == 0x80 || b == 0xFF || i + 1 >= n)
            return false;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)))
            return false;
    }
    return true;
}

// Converters map unassigned or user-defined Big5 codes to U+FFFD, U+001A or the private use area;
// any of them means the bytes were not really Big5 text.
bool isCleanDecoding(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kReplacement || u == 0x001A || (u >= 0xE000 && u <= 0xF8FF))
            return false;
    }
    return true;
}

QStringDecoder big5Decoder()
{
    // Code page 950 is the Windows form of Big5 that Taiwanese brokers' exports use.
    for (const char* name : {"windows-950", "Big5"}) {
        QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder;
    }
    return QStringDecoder();
}

std::optional<QString> decodeBig5(QByteArrayView bytes)
{
    if (!hasBig5Structure(bytes))
        return std::nullopt;
    QStringDecoder decoder = big5Decoder();
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        if (decoder.hasError() || !isCleanDecoding(text))
            return std::nullopt;
        return text;
    }
    // Qt builds without ICU know no Big5, but Windows always has code page 950.
    std::optional<QString> text = decodeSystemCodePage950(bytes);
    if (!text || !isCleanDecoding(*text))
        return std::nullopt;
    return text;
}

// QString::fromUtf8, into a buffer of room for the worst case advised onto large pages: a long file's
// text is tens of megabytes, and handing out that much memory a small page at a time costs more than
// decoding it. UTF-8 never takes more UTF-16 units than bytes, so the buffer only shrinks after.
QString decodeUtf8(QByteArrayView bytes)
{
    if (bytes.size() < (qsizetype(1) << 20) || !bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    adviseLargePages(text.constData(), std::size_t(text.size()) * sizeof(QChar));
    // Valid bytes, so this gives what fromUtf8 gives; a byte-order mark is kept as U+FEFF, as there.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

// Big5 told by the file itself: characters outside code page 950 become U+FFFD rather than the
// whole text being read as something else.
QString decodeDeclaredBig5(QByteArrayView bytes)
{
    if (auto text = decodeBig5(bytes))
        return std::move(*text);
    QStringDecoder decoder = big5Decoder();
    if (decoder.isValid())
        return decoder.decode(bytes);
    if (auto text = decodeSystemCodePage950(bytes))
        return std::move(*text);
    return QString::fromUtf8(bytes);
}

} // namespace

bool big5DecodingAvailable() { return big5Decoder().isValid() || systemCodePage950Available(); }

DecodedText decodeText(QByteArrayView bytes)
{
    if (startsWith(bytes, {0xFF, 0xFE}))
        return {decodeUtf16(bytes.sliced(2), true), TextEncoding::utf16le};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return {decodeUtf16(bytes.sliced(2), false), TextEncoding::utf16be};
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {decodeUtf8(bytes.sliced(3)), TextEncoding::utf8};
    if (!bytes.isValidUtf8()) {
        if (auto text = decodeBig5(bytes))
            return {std::move(*text), TextEncoding::big5};
    }
    return {decodeUtf8(bytes), TextEncoding::utf8};
}

DecodedText decodeTextAs(QByteArrayView bytes, TextEncoding encoding)
{
    if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF}) ||
        startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return decodeText(bytes);
    switch (encoding) {
    case TextEncoding::big5:
        return {decodeDeclaredBig5(bytes), TextEncoding::big5};
    case TextEncoding::utf16le:
        return {decodeUtf16(bytes, true), encoding};
    case TextEncoding::utf16be:
        return {decodeUtf16(bytes, false), encoding};
    case TextEncoding::utf8:
        break;
    }
    return {decodeUtf8(bytes), TextEncoding::utf8};
}

} // namespace pennaro

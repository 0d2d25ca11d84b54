/*
 * Builds indented JSON text piece by piece in one string buffer, with a stack of member counts,
 * one per open container, in place of a tree. The counts decide on commas and their number gives
 * the indentation. Inside an object the caller writes a key and then exactly one value, inside an
 * array just values, and every container opened must be closed before finish(). With a sink, the
 * buffer is emptied into it between tokens, so its content must not be relied on for layout.
 */
#include "cli/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace pennaro::cli {

namespace {

// Qt's own text of one value: the compact form of an array holding only it, less the brackets.
QByteArray qtText(const QJsonValue& value)
{
    // For example, 2.0 becomes "[2]" and then "2". A text keeps its quotes, since only the outer
    // brackets are cut.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Texts with control characters or lone surrogates are left to Qt, whose escapes for them
// ("\u001f", "\ud800") the output keeps.
bool needsQtEscapes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x20)
            return true;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            // Steps over the low half of a valid pair, which would otherwise be taken for a lone
            // surrogate on the next turn.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            return true;
        }
    }
    return false;
}

// May be fed UTF-8 byte by byte: every byte of a multi-byte character is 0x80 or above, so none
// can be mistaken for a quote or a backslash.
void appendEscaped(std::string& out, char c)
{
    if (c == '"' || c == '\\')
        out.push_back('\\');
    out.push_back(c);
}

} // namespace

namespace {
constexpr std::size_t bufferSize = std::size_t(1) << 16;
}

JsonText::JsonText() { m_text.reserve(bufferSize); }

JsonText::JsonText(std::FILE* sink) : JsonText() { m_sink = sink; }

// Starts writing at 65,024 bytes, 512 short of the reserve, so that short tokens still fit without
// growing the string. A longer text simply makes it grow. Without a sink nothing is ever dropped,
// as finish() returns the whole.
void JsonText::spill()
{
    if (!m_sink || m_text.size() < bufferSize - 512)
        return;
    std::fwrite(m_text.data(), 1, m_text.size(), m_sink);
    m_text.clear();
}

void JsonText::indent(std::size_t depth) { m_text.append(4 * depth, ' '); }

void JsonText::beginValue()
{
    spill();
    // The key has already written the comma and indentation and counted the member, so the value
    // follows on the same line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_counts.empty())
        return; // the document itself
    if (m_counts.back()++ > 0)
        m_text += ",\n";
    indent(m_counts.size());
}

// The container is first written as a value of its parent, at the parent's depth, and only then
// gets a count of its own.
void JsonText::open(char bracket)
{
    beginValue();
    m_text.push_back(bracket);
    m_text.push_back('\n');
    m_counts.push_back(0);
}

void JsonText::close(char bracket)
{
    // Members end without a line break, so one is added here. An empty container already has the
    // break from open() and comes out as a bracket on each of two lines. The count is popped
    // before indenting, to line the bracket up with its opening line.
    const bool any = m_counts.back() > 0;
    m_counts.pop_back();
    if (any)
        m_text.push_back('\n');
    indent(m_counts.size());
    m_text.push_back(bracket);
}

void JsonText::beginObject() { open('{'); }
void JsonText::endObject() { close('}'); }
void JsonText::beginArray() { open('['); }
void JsonText::endArray() { close(']'); }

// Counts the member here instead of in beginValue(), so a key and its value count as one. Needs an
// open object, since the count of the innermost container is read unchecked.
void JsonText::key(QStringView name)
{
    spill();
    if (m_counts.back()++ > 0)
        m_text += ",\n";
    indent(m_counts.size());
    quoted(name);
    m_text += ": ";
    m_afterKey = true;
}

void JsonText::null()
{
    beginValue();
    m_text += "null";
}

void JsonText::integer(std::int64_t value)
{
    beginValue();
    m_text += std::to_string(value);
}

void JsonText::number(double value)
{
    beginValue();
    const QByteArray text = qtText(QJsonValue(value));
    m_text.append(text.constData(), std::size_t(text.size()));
}

void JsonText::string(QStringView text)
{
    beginValue();
    quoted(text);
}

// Writes the text with its quotes by one of three ways: plain ASCII in place, texts that need Qt's
// escapes through Qt, and the rest as UTF-8.
void JsonText::quoted(QStringView text)
{
    bool ascii = true;
    qsizetype escapes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        ascii = ascii && u >= 0x20 && u < 0x80;
        escapes += u == '"' || u == '\\';
    }
    if (ascii) {
        // Written in place: the curve's hundreds of thousands of texts are nearly all plain ASCII.
        const std::size_t at = m_text.size();
        // Room for the text, one backslash per escape and two quotes: a"b takes 3 + 1 + 2 = 6
        // bytes. The pointer is taken after the resize, which may move the buffer.
        m_text.resize(at + std::size_t(text.size() + escapes) + 2);
        char* out = m_text.data() + at;
        *out++ = '"';
        for (const QChar c : text) {
            const char byte = char(c.unicode());
            if (byte == '"' || byte == '\\')
                *out++ = '\\';
            *out++ = byte;
        }
        *out = '"';
        return;
    }
    m_text.push_back('"');
    if (needsQtEscapes(text)) {
        const QByteArray quoted = qtText(QJsonValue(text.toString()));
        // Qt's text brings its own quotes; they are cut off because the code around this writes
        // them.
        m_text.append(quoted.constData() + 1, std::size_t(quoted.size() - 2));
    } else {
        for (const char c : text.toUtf8())
            appendEscaped(m_text, c);
    }
    m_text.push_back('"');
}

void JsonText::string(std::string_view ascii)
{
    beginValue();
    // Bytes from 0x80 up fail this test whether char is signed (negative, below 0x20) or unsigned
    // (above 0x7f).
    const bool plain = std::all_of(
        ascii.begin(), ascii.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        quoted(QString::fromLatin1(ascii.data(), qsizetype(ascii.size())));
        return;
    }
    m_text.push_back('"');
    m_text += ascii;
    m_text.push_back('"');
}

// Has to be called with a sink too, or the last part of the text, still in the buffer, would not
// be written.
QByteArray JsonText::finish()
{
    m_text.push_back('\n');
    if (m_sink) {
        std::fwrite(m_text.data(), 1, m_text.size(), m_sink);
        std::fflush(m_sink);
        m_text.clear();
        return {};
    }
    return QByteArray(m_text.data(), qsizetype(m_text.size()));
}

} // namespace pennaro::cli

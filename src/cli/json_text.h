#pragma once

// JSON written straight into its text, in the layout of QJsonDocument::toJson(Indented): members on
// lines of their own, four spaces per level, `"key": value`. The command line prints a 100,000-point
// equity curve; built as a QJsonObject tree first it took longer than all the figures behind it.
//
// The writer keeps no tree, so it cannot sort: an object's members must be written in ascending
// order of their keys (QString order), as QJsonObject keeps them. Numbers of type double and texts
// with control characters or broken surrogate pairs are rendered by Qt's own writer, so their forms
// (integral doubles as integers, "\u001f", ...) stay Qt's.

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::cli {

class JsonText
{
public:
    JsonText();
    // Writes the text to `sink` as it goes, a buffer at a time, rather than holding all of it: the
    // curve of a million trades is over a hundred megabytes of text.
    explicit JsonText(std::FILE* sink);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next member of the open object.
    void key(QStringView name);

    void null();
    void integer(std::int64_t value);
    // NaN and infinities as null, as Qt writes them.
    void number(double value);
    void string(QStringView text);
    // A text of single bytes (a decimal's digits); any byte outside printable ASCII is taken as Latin-1.
    void string(std::string_view ascii);

    // The whole text once the outermost object is closed, with its final line break; with a sink, the
    // rest of the text is written there and flushed, and the result is empty.
    QByteArray finish();

private:
    // Starts a value: its separator and indentation inside an array; after key() inside an object.
    void beginValue();
    void indent(std::size_t depth);
    void quoted(QStringView text);
    void open(char bracket);
    void close(char bracket);
    // Hands a full buffer to the sink.
    void spill();

    std::string m_text;                // appending to a QByteArray cost a tenth of a whole stats run
    std::vector<std::size_t> m_counts; // members written so far, per open container
    bool m_afterKey = false;
    std::FILE* m_sink = nullptr;
};

} // namespace pennaro::cli

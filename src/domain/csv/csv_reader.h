#pragma once

// Splits CSV text into rows of text cells. The separator comes from a first line "sep=" plus one
// character, or is detected among comma, semicolon, tab and vertical bar. A double quote at the start
// of a cell quotes it, and a doubled double quote inside stands for one. CR, LF and CR LF all end a
// line. Lines whose cells are all empty are dropped; cells are never trimmed or converted.

#include <QChar>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace pennaro {

struct CsvTable {
    QChar separator = u',';
    QList<QStringList> rows; // rows may differ in length
};

// Linear in the size of the text and never fails: an unterminated quote makes the rest of the text,
// line ends included, the last cell. A leading U+FEFF is skipped.
CsvTable readCsv(QStringView text);

// The rows of readCsv one at a time, for a long text whose first rows are wanted before the last are
// read. The text must outlive the reader.
class CsvRowReader
{
public:
    explicit CsvRowReader(QStringView text);
    ~CsvRowReader();
    CsvRowReader(const CsvRowReader&) = delete;
    CsvRowReader& operator=(const CsvRowReader&) = delete;

    QChar separator() const { return m_separator; }
    // The next row that has a non-empty cell; false at the end of the text.
    bool next(QStringList& cells);

    class Records; // the reader of raw records, the separator's detection uses it too

private:
    QChar m_separator = u',';
    std::unique_ptr<Records> m_records;
};

} // namespace pennaro

#pragma once

// A CSV file as the import sees it: trimmed header cells and the data rows, with the guessed
// mapping cut down to the fields of the chosen mode.

#include "domain/csv/csv_mapping.h"
#include "domain/csv/csv_reader.h"
#include "domain/csv/import_rows.h"
#include "domain/csv/text_decoding.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <memory>

namespace pennaro {

struct ImportSource {
    QStringList headers;     // the first row's cells, each trimmed
    QList<QStringList> rows; // every later row that has a non-blank cell, untrimmed
    bool empty = true;       // the file had no row at all
    bool notText = false;    // binary data (an image, say): nothing was read from it
    QString error;           // a spreadsheet that cannot be read, and why (for the user): no rows
    TextEncoding encoding = TextEncoding::utf8; // as the bytes were read
    QChar separator = u',';
};

// Reads a spreadsheet (.xlsx, or a web page's table) through its reader, told by the content; else
// decodes the bytes (UTF-16 with a byte-order mark, Big5 exports, else UTF-8) and reads the CSV.
// Bytes that are no text at all give no rows and notText, rather than a mapping of garbage headers.
ImportSource importSourceFromBytes(QByteArrayView bytes);

// importSourceFromBytes a part at a time, for importing a long file while it is still being read:
// head() holds the headers and only the first `headRows` data rows, and nextRows() the data rows after
// them, in order, until it gives none.
class ImportSourceReader
{
public:
    ImportSourceReader(QByteArrayView bytes, int headRows);
    ~ImportSourceReader();
    ImportSourceReader(const ImportSourceReader&) = delete;
    ImportSourceReader& operator=(const ImportSourceReader&) = delete;

    const ImportSource& head() const { return m_head; }
    // Up to `count` further data rows; none at the end of the file.
    QList<QStringList> nextRows(int count);

private:
    QString m_text;
    std::unique_ptr<CsvRowReader> m_rows;
    QList<QStringList> m_sheetRows; // a spreadsheet's rows, read whole
    qsizetype m_nextSheetRow = 0;
    ImportSource m_head;
};

// Whether decoded text is really binary data: it holds a NUL character, or more than one in twenty
// of its first characters are control characters. Undecodable bytes do not count: an export in an
// encoding this build cannot read is still text, and its cells say so in the preview.
bool looksLikeBinary(const QString& text);

// The guess over the headers and the first 20 rows.
CsvMappingResult guessFor(const ImportSource& source);

// The guess applied to a mode: only that mode's fields, plus the guess's fee columns and closing flag.
void applyGuess(ImportSettings& settings, const CsvMappingResult& guess);

// A column as the mapping names it: its header, or "欄" and the zero-based column index when the
// header is blank.
QString columnLabel(const QStringList& headers, int column);
// The same, with " (column N)" (zero-based) added when another column has the same label, so that a
// mapping written as text still says which of two "Price" columns it took.
QString distinctColumnLabel(const QStringList& headers, int column);

} // namespace pennaro

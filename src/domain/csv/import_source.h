#pragma once

// Bytes to grid: a file as the import reads it, every row a list of text cells, whatever the file's
// type and encoding. Nothing after this stage knows which reader gave the rows.

#include "domain/csv/text_decoding.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace pennaro {

struct ImportSource {
    QList<QStringList> grid; // every row that has a non-blank cell, untrimmed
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

// Whether decoded text is really binary data: it holds a NUL character, or more than one in twenty
// of its first characters are control characters. Undecodable bytes do not count: an export in an
// encoding this build cannot read is still text, and its cells say so in the preview.
bool looksLikeBinary(const QString& text);

// A column as the mapping names it: its header, or "欄" and the column's number (from 1) when the
// header is blank.
QString columnLabel(const QStringList& headers, int column);
// The same, with "（第 N 欄）" added when another column has the same label, so that a mapping still
// says which of two "Price" columns it took.
QString distinctColumnLabel(const QStringList& headers, int column);

} // namespace pennaro

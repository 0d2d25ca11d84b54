#pragma once

// Grid to table: the rows of a file as any reader gives them (CSV, a spreadsheet's sheet, an HTML
// table), and the one table in them that holds the trades. The header is found by its words, not
// taken from the first row; sectioned files and titled tables are split, and the table whose columns
// read most like trades is taken.

#include "domain/csv/row_kinds.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pennaro {

struct ImportTable {
    QString title;           // the section name or the title line above the header; empty for most files
    QStringList headers;     // trimmed; two header rows of a spreadsheet joined into one
    QList<QStringList> rows; // the data rows, untrimmed, in file order; repeated headers left out
    // Rows that the file's own structure marks as no trades (a section's total records), by index.
    QHash<int, SkipReason> marks;
    QList<QStringList> preamble; // the rows above the header: banners, notices, a time zone line
    int tables = 0;              // tables found in the file
    bool empty() const { return headers.isEmpty() && rows.isEmpty(); }
};

// Never fails: a grid without any row gives an empty table; one whose rows hold no header words takes
// its first row as the header.
ImportTable findTradeTable(const QList<QStringList>& grid);

} // namespace pennaro

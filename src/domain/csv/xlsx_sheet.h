#pragma once

// A worksheet's rows and the workbook's shared strings, read from their XML parts.

#include "domain/csv/xlsx_values.h"
#include "domain/csv/xlsx_xml.h"

#include <QList>
#include <QStringList>

#include <atomic>

namespace pennaro::xlsx {

// What the cells of a worksheet refer to, the same for every sheet of the workbook; read-only while
// sheets are read.
struct CellContext {
    QStringList sharedStrings;
    QList<NumberKind> styleKinds; // by the cell's style index
    bool date1904 = false;
};

struct SheetContent {
    // Rows with at least one cell of text; a cell's place is its column, the cells between empty,
    // and none after the last with text.
    QList<QStringList> rows;
    qint64 filledCells = 0;
};

struct SheetRead {
    SheetContent content;
    PartError error = PartError::none;
};

// The most cells (empty ones between filled ones included) a sheet may have: about a million rows of
// twenty columns. Past it the sheet is refused rather than allowed to fill the memory.
constexpr qint64 kMaxSheetCells = 20'000'000;

// The text of every shared string, in order: rich text runs joined, phonetic guides left out.
PartError readSharedStrings(ZipArchive& zip, const QString& entry, QStringList& strings,
                            const PieceOptions& options = {});

// The rows of the worksheet part `entry`, each cell's text as the import reads it: a shared or
// inline string, a formula's last value, TRUE or FALSE, a number in plain decimal, or a date-time
// as its style shows it (xlsx_values.h).
SheetRead readWorksheet(ZipArchive& zip, const QString& entry, const CellContext& context,
                        qint64 maxCells = kMaxSheetCells, const PieceOptions& options = {});

// Text with the _xHHHH_ escapes of the workbook format turned into the characters they stand for.
QString unescapeText(QString text);

} // namespace pennaro::xlsx

#pragma once

// Which reader an imported file needs, told from its first bytes rather than its name: brokers send
// web pages named ".xls", and users rename files.

#include "domain/csv/sheet_grid.h"

#include <QByteArrayView>

#include <optional>

namespace pennaro {

enum class SpreadsheetKind {
    none,           // text: a CSV or the like
    xlsx,           // a zip archive
    htmlTable,      // a web page
    oldExcel,       // a binary Excel 97-2003 workbook (an OLE2 compound file)
    xmlSpreadsheet, // an Excel 2003 XML spreadsheet
};

SpreadsheetKind spreadsheetKind(QByteArrayView bytes);

// The grid of a spreadsheet file, or nothing when the bytes are text for the CSV reader. A file of a
// kind that cannot be read gives no rows and the reason in `error`.
std::optional<SheetGrid> readSpreadsheet(QByteArrayView bytes);

} // namespace pennaro

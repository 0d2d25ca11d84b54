#pragma once

// Reads an .xlsx workbook into the grid of the sheet that holds the trades.

#include "domain/csv/sheet_grid.h"
#include "domain/csv/xlsx_xml.h"

#include <QByteArrayView>

namespace pennaro {

// Every visible worksheet is read, and the one with the most cells of text is taken; a sheet named
// like a list of trades ("Trades", "成交明細", "交易") counts four times its cells, one named like a
// summary ("Summary", "彙總") a quarter. Hidden sheets count only when no visible one has text.
// A workbook that cannot be read gives no rows and the reason in `error`.
SheetGrid readXlsx(QByteArrayView bytes, const xlsx::PieceOptions& options = {});

} // namespace pennaro

#pragma once

// Reads the ".xls" files that are really web pages: many Taiwanese brokers export an HTML table
// under that name, in Big5 or UTF-8, and say which in a meta tag.

#include "domain/csv/sheet_grid.h"

#include <QByteArray>
#include <QByteArrayView>

namespace pennaro {

// The rows of every table in the page, one after another in the order they start (as a spreadsheet
// program lays them out when it opens such a page), each cell's text with its tags removed, entities
// turned into characters and runs of white space made one space. A cell spanning several columns or
// rows keeps its text in its first position and leaves the others empty, as a CSV saved from the
// spreadsheet would. A page without a table gives no rows and the reason in `error`.
SheetGrid readHtmlTable(QByteArrayView bytes);

// The charset that a meta tag among the first bytes declares, in lower case; empty without one.
QByteArray declaredCharset(QByteArrayView bytes);

} // namespace pennaro

#pragma once

// What every reader of an imported file gives: rows of text cells, whatever the file was.

#include "domain/csv/text_decoding.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pennaro {

struct SheetGrid {
    QList<QStringList> rows; // rows with a cell of text, in order; cells untrimmed
    QString error;           // why the file could not be read, said to the user; empty when it was
    TextEncoding encoding = TextEncoding::utf8; // of the text the cells came from
    QString sheetName;                          // the worksheet read, for a workbook
};

} // namespace pennaro

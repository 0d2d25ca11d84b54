#pragma once

// Writing CSV text that spreadsheet programs and our own reader (csv_reader.h) read back cell for
// cell: cells joined with commas, rows with CR LF.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pennaro {

// The cell as it goes into the file: quoted, with inner double quotes doubled, when it holds a
// comma, a double quote, a line feed or a carriage return (a lone carriage return ends a row in
// spreadsheet programs too); otherwise unchanged.
QString csvCell(const QString& text);

// A free text cell made safe to open in a spreadsheet: a text starting with =, +, -, @, a tab or a
// carriage return would run as a formula there, so it gets a leading apostrophe, which spreadsheet
// programs take as "this is text". Other texts are unchanged.
QString spreadsheetSafe(const QString& text);

// The cells of one row through csvCell, joined with commas.
QString csvRow(const QStringList& cells);

} // namespace pennaro

#pragma once

// The text of a workbook's number cells, as the import reads cells: numbers in plain decimal, and
// numbers shown as dates or times (the cell's number format says so) as date-time text.

#include <QString>
#include <QStringView>

namespace pennaro::xlsx {

// What a number format shows a number as.
enum class NumberKind : unsigned char { number, date, time, dateTime };

// The built-in formats by id (dates and times among 14-22 and 45-47, and the ones East Asian
// editions of Excel number 27-36 and 50-58), everything else a number.
NumberKind builtInFormatKind(int id);
// A format code: a date when it shows a year, day or month, a time when it shows hours or seconds
// (minutes are the "m" beside them), ignoring quoted text, escaped characters, colours and locales.
NumberKind formatCodeKind(QStringView code);

// A number as written in the cell ("1234.5", "1.5E-3", "0.30000000000000004") in plain decimal
// with at most 15 significant digits (what a spreadsheet program shows of a double), no exponent and
// no trailing fractional zeros. Text that is no number comes back as it is.
QString numberText(const QString& value);

// An Excel date serial: days since 1899-12-30 in the 1900 date system (which counts a 29 February
// 1900 that never was: serials before 61 are one day later), or since 1904-01-01 in the 1904 system;
// the fraction is the time of day. "yyyy-MM-dd" for a date, "HH:mm:ss" for a time of day on day 0,
// "yyyy-MM-dd HH:mm:ss" otherwise, with ".zzz" when the milliseconds are not zero; a date with a
// time of day keeps it. Serials that are no date (negative, 29 February 1900, past 9999) come back
// as numberText.
QString serialText(const QString& value, NumberKind kind, bool date1904);

} // namespace pennaro::xlsx

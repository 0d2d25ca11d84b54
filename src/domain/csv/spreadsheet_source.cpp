/*
 * Binary signatures are matched on the raw bytes first; only when they fail is the start of the
 * file decoded and searched for markup. readSpreadsheet acts on the kind found: zip and HTML files
 * go to their readers, two recognised formats come back as a grid holding only an error, and an
 * empty optional leaves the bytes to the caller.
 */
#include "domain/csv/spreadsheet_source.h"

#include "domain/csv/html_table_reader.h"
#include "domain/csv/text_decoding.h"
#include "domain/csv/xlsx_reader.h"

#include <algorithm>

namespace pennaro {

using namespace Qt::StringLiterals;

namespace {

// Limits what is decoded just to tell the kind; a marker further into the file is not seen.
constexpr qsizetype kSniffBytes = 4096;

// The start of the file as lower-case text, without a byte-order mark or leading white space.
QString head(QByteArrayView bytes)
{
    const QByteArrayView first = bytes.first(std::min(bytes.size(), kSniffBytes));
    return decodeText(first).text.trimmed().toLower();
}

} // namespace

SpreadsheetKind spreadsheetKind(QByteArrayView bytes)
{
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return SpreadsheetKind::xlsx;
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return SpreadsheetKind::oldExcel;
    const QString text = head(bytes);
    if (!text.startsWith(u'<'))
        return SpreadsheetKind::none;
    // Must precede the HTML test: in lower case, this format's own Table element would match
    // "<table".
    if (text.contains(u"urn:schemas-microsoft-com:office:spreadsheet") && text.contains(u"<workbook"))
        return SpreadsheetKind::xmlSpreadsheet;
    if (text.contains(u"<html") || text.contains(u"<table") || text.contains(u"<!doctype html"))
        return SpreadsheetKind::htmlTable;
    return SpreadsheetKind::none;
}

std::optional<SheetGrid> readSpreadsheet(QByteArrayView bytes)
{
    SheetGrid refused;
    switch (spreadsheetKind(bytes)) {
    case SpreadsheetKind::none:
        return std::nullopt;
    case SpreadsheetKind::xlsx:
        return readXlsx(bytes);
    case SpreadsheetKind::htmlTable:
        return readHtmlTable(bytes);
    // The searched name is UTF-16LE, 16 letters in 32 bytes, with the length given because the
    // literal contains zero bytes.
    case SpreadsheetKind::oldExcel:
        // A password-protected .xlsx is such a compound file too, holding the encrypted workbook.
        if (bytes.indexOf(QByteArrayView("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)) >= 0)
            refused.error = u"試算表有密碼保護，請在 Excel 移除密碼後再匯入"_s;
        else
            refused.error = u"舊版 Excel 格式（.xls）無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入"_s;
        return refused;
    case SpreadsheetKind::xmlSpreadsheet:
        refused.error = u"Excel 2003 XML 試算表格式無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入"_s;
        return refused;
    }
    return std::nullopt;
}

} // namespace pennaro

/*
 * Turns a file's bytes into rows of text cells and builds the labels its columns are shown by. The
 * raw bytes go to the spreadsheet reader first, and only when it returns nothing are they decoded,
 * checked for binary content and split as CSV. Both paths drop blank rows, so an index into the
 * grid counts kept rows, not lines of the file.
 */
#include "domain/csv/import_source.h"

#include "domain/csv/csv_reader.h"
#include "domain/csv/spreadsheet_source.h"
#include "domain/csv/text_decoding.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pennaro {

bool looksLikeBinary(const QString& text)
{
    // Bounds the scan for both tests: a NUL beyond this many characters goes unseen.
    constexpr qsizetype sample = 65536;
    const qsizetype n = std::min(text.size(), sample);
    qsizetype odd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0)
            return true;
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || c == 0x7F;
        if (control)
            ++odd;
    }
    // Of 100 characters, 5 control characters still pass (100 > 100 is false) and 6 do not; empty
    // text gives 0 > 0, so it counts as text.
    return odd * 20 > n;
}

namespace {

bool blankRow(const QStringList& row)
{
    // A row without cells is blank too, as all_of holds for an empty range.
    return std::all_of(row.cbegin(), row.cend(), [](const QString& cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    });
}

} // namespace

ImportSource importSourceFromBytes(QByteArrayView bytes)
{
    ImportSource source;
    if (std::optional<SheetGrid> sheet = readSpreadsheet(bytes)) {
        source.encoding = sheet->encoding;
        // A sheet with an error still returns below, so its bytes are never read as CSV.
        source.error = std::move(sheet->error);
        for (QStringList& row : sheet->rows)
            if (!blankRow(row))
                source.grid.append(std::move(row));
        source.empty = source.grid.isEmpty();
        return source;
    }
    DecodedText decoded = decodeText(bytes);
    source.encoding = decoded.encoding;
    if (looksLikeBinary(decoded.text)) {
        source.notText = true;
        return source;
    }
    CsvRowReader rows(decoded.text);
    source.separator = rows.separator();
    QStringList cells;
    while (rows.next(cells)) {
        if (blankRow(cells))
            continue;
        const qsizetype width = cells.size();
        source.grid.append(std::move(cells));
        cells.reserve(width); // the next row most likely has as many cells
    }
    source.empty = source.grid.isEmpty();
    return source;
}

QString columnLabel(const QStringList& headers, int column)
{
    const QString header = column >= 0 && column < headers.size() ? headers[column].trimmed() : QString();
    return header.isEmpty() ? QStringLiteral("欄") + QString::number(column + 1) : header;
}

QString distinctColumnLabel(const QStringList& headers, int column)
{
    const QString label = columnLabel(headers, column);
    // Labels are compared, not raw headers, so a blank third column also clashes with a header
    // that reads "欄3".
    for (int other = 0; other < headers.size(); ++other)
        if (other != column && columnLabel(headers, other) == label)
            return label + QStringLiteral("（第 ") + QString::number(column + 1) + QStringLiteral(" 欄）");
    return label;
}

} // namespace pennaro

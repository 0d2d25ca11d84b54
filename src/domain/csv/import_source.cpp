#include "domain/csv/import_source.h"

#include "domain/csv/csv_reader.h"
#include "domain/csv/spreadsheet_source.h"
#include "domain/csv/text_decoding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace pennaro {

bool looksLikeBinary(const QString& text)
{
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
    return odd * 20 > n;
}

namespace {

bool blankRow(const QStringList& row)
{
    return std::all_of(row.cbegin(), row.cend(), [](const QString& cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    });
}

} // namespace

ImportSourceReader::ImportSourceReader(QByteArrayView bytes, int headRows)
{
    if (std::optional<SheetGrid> sheet = readSpreadsheet(bytes)) {
        m_head.encoding = sheet->encoding;
        m_head.error = std::move(sheet->error);
        m_sheetRows = std::move(sheet->rows);
        if (m_sheetRows.isEmpty())
            return;
        m_head.empty = false;
        for (const QString& cell : std::as_const(m_sheetRows.first()))
            m_head.headers << cell.trimmed();
        m_nextSheetRow = 1;
        m_head.rows = nextRows(headRows);
        return;
    }
    DecodedText decoded = decodeText(bytes);
    m_head.encoding = decoded.encoding;
    if (looksLikeBinary(decoded.text)) {
        m_head.notText = true;
        return;
    }
    m_text = std::move(decoded.text);
    m_rows = std::make_unique<CsvRowReader>(m_text);
    m_head.separator = m_rows->separator();
    QStringList header;
    if (!m_rows->next(header))
        return;
    m_head.empty = false;
    for (const QString& cell : header)
        m_head.headers << cell.trimmed();
    m_head.rows = nextRows(headRows);
}

ImportSourceReader::~ImportSourceReader() = default;

QList<QStringList> ImportSourceReader::nextRows(int count)
{
    QList<QStringList> rows;
    if (!m_rows) {
        while (rows.size() < count && m_nextSheetRow < m_sheetRows.size()) {
            QStringList& row = m_sheetRows[m_nextSheetRow++];
            if (!blankRow(row))
                rows.append(std::move(row));
        }
        return rows;
    }
    QStringList cells;
    while (rows.size() < count && m_rows->next(cells)) {
        if (blankRow(cells))
            continue;
        const qsizetype width = cells.size();
        rows.append(std::move(cells));
        cells.reserve(width); // the next row most likely has as many cells
    }
    return rows;
}

ImportSource importSourceFromBytes(QByteArrayView bytes)
{
    ImportSourceReader reader(bytes, std::numeric_limits<int>::max());
    return reader.head();
}

CsvMappingResult guessFor(const ImportSource& source)
{
    return guessCsvMapping(source.headers, source.rows.mid(0, 20));
}

void applyGuess(ImportSettings& settings, const CsvMappingResult& guess)
{
    settings.mapping.clear();
    for (const auto& field : importing::fieldsFor(settings.roundTrip))
        if (const auto column = guess.mapping.constFind(field.key); column != guess.mapping.constEnd())
            settings.mapping.insert(field.key, column.value());
    settings.extraFeeColumns = guess.extraFeeColumns;
    settings.sideIsClosing = guess.sideIsClosing;
}

QString columnLabel(const QStringList& headers, int column)
{
    const QString header = column >= 0 && column < headers.size() ? headers[column].trimmed() : QString();
    return header.isEmpty() ? QStringLiteral("欄") + QString::number(column) : header;
}

QString distinctColumnLabel(const QStringList& headers, int column)
{
    const QString label = columnLabel(headers, column);
    for (int other = 0; other < headers.size(); ++other)
        if (other != column && columnLabel(headers, other) == label)
            return label + QStringLiteral(" (column ") + QString::number(column) + u')';
    return label;
}

} // namespace pennaro

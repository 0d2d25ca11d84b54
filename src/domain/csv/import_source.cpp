#include "domain/csv/import_source.h"

#include "domain/csv/csv_reader.h"
#include "domain/csv/text_decoding.h"

#include <algorithm>

namespace pennaro {

bool looksLikeBinary(const QString &text) {
    constexpr qsizetype sample = 65536;
    const qsizetype n = std::min(text.size(), sample);
    qsizetype odd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0) return true;
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || c == 0x7F;
        if (control) ++odd;
    }
    return odd * 20 > n;
}

ImportSource importSourceFromBytes(QByteArrayView bytes) {
    const DecodedText decoded = decodeText(bytes);
    ImportSource source;
    source.encoding = decoded.encoding;
    if (looksLikeBinary(decoded.text)) {
        source.notText = true;
        return source;
    }
    CsvTable table = readCsv(decoded.text);
    source.separator = table.separator;
    if (table.rows.isEmpty()) return source;
    source.empty = false;
    for (const QString &header : table.rows.first()) source.headers << header.trimmed();
    const auto blank = [](const QString &cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    };
    source.rows.reserve(table.rows.size() - 1);
    for (qsizetype i = 1; i < table.rows.size(); ++i) {
        QStringList &row = table.rows[i];
        if (!std::all_of(row.cbegin(), row.cend(), blank)) source.rows.append(std::move(row));
    }
    return source;
}

CsvMappingResult guessFor(const ImportSource &source) {
    return guessCsvMapping(source.headers, source.rows.mid(0, 20));
}

void applyGuess(ImportSettings &settings, const CsvMappingResult &guess) {
    settings.mapping.clear();
    for (const auto &field : importing::fieldsFor(settings.roundTrip))
        if (const auto column = guess.mapping.constFind(field.key); column != guess.mapping.constEnd())
            settings.mapping.insert(field.key, column.value());
    settings.extraFeeColumns = guess.extraFeeColumns;
    settings.sideIsClosing = guess.sideIsClosing;
}

QString columnLabel(const QStringList &headers, int column) {
    const QString header = column >= 0 && column < headers.size() ? headers[column].trimmed() : QString();
    return header.isEmpty() ? QStringLiteral("欄") + QString::number(column) : header;
}

QString distinctColumnLabel(const QStringList &headers, int column) {
    const QString label = columnLabel(headers, column);
    for (int other = 0; other < headers.size(); ++other)
        if (other != column && columnLabel(headers, other) == label)
            return label + QStringLiteral(" (column ") + QString::number(column) + u')';
    return label;
}

}  // namespace pennaro

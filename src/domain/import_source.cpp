/*
 * Turns a CSV file's bytes into headers and data rows by parsing the whole table first, then
 * narrows a guessed column mapping to the fields of the chosen mode.
 */
#include "domain/import_source.h"

#include "domain/csv_reader.h"
#include "domain/text_decoding.h"

namespace pennaro {

ImportSource importSourceFromBytes(QByteArrayView bytes) {
    const CsvTable table = readCsv(decodeText(bytes).text);
    ImportSource source;
    // Returning here keeps empty at its default of true and avoids calling first() on an empty
    // list.
    if (table.rows.isEmpty()) return source;
    source.empty = false;
    for (const QString &header : table.rows.first()) source.headers << header.trimmed();
    for (qsizetype i = 1; i < table.rows.size(); ++i) {
        const QStringList &row = table.rows[i];
        // A row with no cells counts as blank too; kept rows are stored untrimmed.
        const bool blank = std::all_of(row.begin(), row.end(), [](const QString &c) { return c.trimmed().isEmpty(); });
        if (!blank) source.rows << row;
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

}  // namespace pennaro

// libFuzzer target over everything an imported file passes through before the database: decoding,
// CSV reading, finding the trade table, the column guess and the mode, and the number, date and row
// rules with the row build.
// Build and run with scripts/fuzz.
#include "domain/csv/csv_mapping.h"
#include "domain/csv/import_rows.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/csv/import_table.h"
#include "domain/csv/symbol_rules.h"

#include <cstddef>
#include <cstdint>

using namespace pennaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ImportSource source =
        importSourceFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const ImportTable table = findTradeTable(source.grid);
    const ImportGuess guess = guessImport(table);
    summarizeRows(table, ImportSettings());
    for (const ImportMode mode : {ImportMode::roundTrip, ImportMode::fills, ImportMode::single}) {
        ImportSettings settings;
        applyFileGuess(settings, guess, table);
        settings.mode = mode;
        applyMapping(settings, guess);
        importing::fitToFile(settings, table.headers, table.rows);
        summarizeRows(table, settings);
        // Half the runs read the times that name no zone in New York's.
        if (size % 2 == 0)
            settings.fileZone = "America/New_York";
        const FxPair fx = importing::fallbackFx(settings.quoteCurrency);
        datetime::LocalClock clock;
        int rows = 0;
        for (const QStringList& row : table.rows) {
            if (++rows > 64)
                break;
            importing::previewLine(row, settings);
            const auto companion = importing::build(row, settings, fx);
            if (companion && companion->rowHash.value().size() != 64)
                __builtin_trap();
            // A run's clock must build exactly the row that asking the system for every time builds.
            const auto viaClock = importing::build(row, settings, fx, &clock);
            if (bool(companion) != bool(viaClock) ||
                (companion && companion->toColumns() != viaClock->toColumns()))
                __builtin_trap();
            for (const QString& cell : row) {
                importing::parseDec(cell);
                importing::parseDate(cell);
                importing::readNumber(cell, importing::DecimalMark::comma);
                importing::readDateTime(cell, {true, importing::Zone::named("Europe/Athens")}, &clock);
                importing::isTimeOnly(cell);
                importing::zoneFromText(cell);
                importing::zoneOfHeader(cell);
                if (const auto side = importing::readSide(cell))
                    importing::readOpenClose(cell, side->side);
                importing::readSymbol(cell, AssetClass::twFutures, QDate(2024, 3, 4));
                importing::contractMonthOf(cell);
            }
        }
    }
    return 0;
}

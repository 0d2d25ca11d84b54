#pragma once

// Turning one data row of a foreign CSV file into a trade row: the cells read by the number, date,
// zone, side and symbol rules, the row's own asset class, currency and costs, the skip and error
// verdicts, the build. Pure functions, shared by the import screen and the CLI.

#include "domain/csv/column_rules.h"
#include "domain/csv/row_kinds.h"
#include "domain/csv/side_rules.h"
#include "domain/trading/datetime.h"
#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/fills.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro {

// How the rows of a file become trades: each row one round trip (entry and exit, or a realised
// result); each row one fill of a position (read as single rows until fills are grouped into
// trades); each row one single buy or sell.
enum class ImportMode { roundTrip, fills, single };

namespace ImportModeX {
QString code(ImportMode mode); // "roundtrip", "fills", "single"
std::optional<ImportMode> fromCode(QStringView code);
} // namespace ImportModeX

// Everything a run applies to every row.
struct ImportSettings {
    QMap<QString, int> mapping;  // field key ("datetime", "symbol", ...) to zero-based column
    QList<int> extraFeeColumns;  // further fee columns whose absolute values add to the fee
    QList<int> extraTaxColumns;  // further tax columns whose absolute values add to the tax
    QList<int> swapColumns;      // swap and funding: signed, added to a result before costs
    bool pnlBeforeCosts = false; // the realised P&L column is before the cost columns
    bool sideIsClosing = false;  // the side column names the closing side: invert the direction
    RowKindColumns kinds;        // the columns that tell a trade from other rows
    int headerColumns = 0;       // cells in the header row
    // The program's own trade export: its columns by header, read back field by field; empty for
    // any other file.
    QHash<QString, int> journalColumns;
    AssetClass assetClass = AssetClass::crypto; // of rows that do not name their own
    ImportMode mode = ImportMode::roundTrip;
    QString quoteCurrency = QStringLiteral("USDT"); // of rows that do not name their own
    TaxCalculator taxCalc;
    QHash<QString, Decimal> pointValues; // upper-case instrument symbol to its point value
    QByteArray fileZone; // IANA id of the zone of times that name none ("檔案時區"); empty: local time
    importing::ColumnRules columns; // decided once per file: fitToFile

    bool roundTrips() const { return mode == ImportMode::roundTrip; }
};

// TWD and USD per one unit of the quote currency, fixed for a whole run.
struct FxPair {
    Decimal toTwd;
    Decimal toUsd;
};

// The rates of a run, one pair per quote currency of its rows.
struct ImportRates {
    QHash<QString, FxPair> known; // by upper-case currency code
    // The known pair, else the fixed fallback for the currency.
    FxPair of(const QString& currency) const;
};

namespace importing {

// The mapping fields of a mode: key, label and whether the label carries the required mark.
struct MappingField {
    QString key;
    QString label;
    bool required;
};
QList<MappingField> fieldsFor(ImportMode mode);
// Whether a field the import needs has a column: the trade time is there with a date column too.
bool isMapped(const QMap<QString, int>& mapping, const MappingField& field);

// Decides the rules of the whole file (the order of slashed dates, the decimal mark, the header's
// zone) from its header and every data row, for the settings' mapping. Call it once per file and
// again after the mapping changes.
void fitToFile(ImportSettings& settings, const QStringList& headers, const QList<QStringList>& rows);

// A mapped cell, trimmed; empty when the field is unmapped or the row is shorter.
QString cell(const QStringList& row, const ImportSettings& settings, const QString& field);
// "(1,234.50)" → -1234.50, "1,000 USDT" → 1000; blank or unparsable → none (see readNumber).
std::optional<Decimal> parseDec(const QString& text);
// A cell's instant by the date rules, for a file without column rules or zone (see readDateTime).
// Local times go through the clock when one is given (same instants, fewer questions to the system).
std::optional<QDateTime> parseDate(const QString& text, datetime::LocalClock* clock = nullptr);

// A row's cells as the rules read them: its values, or the reason it cannot be imported.
struct RowValues {
    std::optional<QString> error; // "時間無法解析：13/45/2024"; the values are unset then
    QDateTime date;
    std::optional<QDateTime> closedAt; // a round trip's close time, when the file gives one
    QString symbol;                    // the code the symbol cell names
    QString contractMonth; // "2024-03" for a futures contract that names one; positions of two never mix
    Decimal quantity;      // unsigned, in shares, contracts, lots or coins
    Side side = Side::buy;
    PositionEffect effect = PositionEffect::unknown;
    Direction direction = Direction::long_; // of the position: a closing sell closed a long
    bool dayTrade = false;
    std::optional<Decimal> price, entry, exit, realizedPnl;
};
RowValues readRow(const QStringList& row, const ImportSettings& settings,
                  datetime::LocalClock* clock = nullptr);

// The file's fee of a row: the fee columns' absolute values added; none when no fee cell holds one.
std::optional<Decimal> feeOf(const QStringList& row, const ImportSettings& settings);
// The same for the tax columns.
std::optional<Decimal> taxOf(const QStringList& row, const ImportSettings& settings);
FxPair fallbackFx(const QString& quoteCurrency);
// The asset class and quote currency of a row: its own cells where the file has them, else the run's.
AssetClass assetClassOf(const QStringList& row, const ImportSettings& settings);
QString quoteCurrencyOf(const QStringList& row, const ImportSettings& settings);

// What becomes of one data row: a trade, a skipped row with its reason, or the reason it cannot be
// imported.
struct RowOutcome {
    std::optional<TradesCompanion> trade;
    SkipReason skipped = SkipReason::none;
    QString error; // empty unless the row cannot be imported
};

// The outcome of a row without building it: what the preview and the summary count. `mark` is the
// reason the table's own structure gave the row (a section's total record), none for most rows.
RowOutcome checkRow(const QStringList& row, const ImportSettings& settings,
                    SkipReason mark = SkipReason::none, datetime::LocalClock* clock = nullptr);
// The same, with the trade row built for an importable row. The owning account is left to the caller.
RowOutcome importRow(const QStringList& row, const ImportSettings& settings, const ImportRates& rates,
                     SkipReason mark = SkipReason::none, datetime::LocalClock* clock = nullptr);

// What becomes of one data row of a file of fills: a fill (its account, key and rank left to the run),
// a skipped row with its reason, or the reason it cannot be imported. `otherFeeAsset` names the coin of
// a fee charged in a third coin, which the fill leaves out. Local times go through `epochs`.
struct FillOutcome {
    std::optional<Fill> fill;
    SkipReason skipped = SkipReason::none;
    QString error;
    QString otherFeeAsset;
};
FillOutcome fillOfRow(const QStringList& row, const ImportSettings& settings, const ImportRates& rates,
                      datetime::EpochClock& epochs, SkipReason mark = SkipReason::none,
                      datetime::LocalClock* clock = nullptr);

// The fills of a table's rows for one account, in file order, each keyed by its fields as the first of
// its kind (fillKeyOf(fill, 1)), with what became of the other rows. Identical fills and equal times
// are counted over a whole file: the caller numbers and ranks all of a file's fills at once
// (numberOccurrences, rankEqualTimes), also when it reads the file in parts.
struct TableFills {
    std::vector<Fill> fills;
    std::vector<int> rows; // the row index of each fill
    int unparsable = 0;
    SkipCounts skipped;
    int otherCoinFees = 0; // fills whose fee was charged in a third coin
    QString otherFeeAsset; // the first such coin
};
TableFills fillsOfRows(const QList<QStringList>& rows, const ImportSettings& settings,
                       const ImportRates& rates, const QHash<int, SkipReason>& marks, std::int64_t accountId);

// The coin a pair trades: "BTC" of BTCUSDT, BTC-USDT, BTC/USDT and XBTUSDT's XBT for the quote USDT;
// the symbol itself when it names no quote.
QString baseCoinOf(const QString& symbol, const QString& quoteCurrency);

// The reason a row cannot be imported, or none for a valid or skipped row.
std::optional<QString> rowError(const QStringList& row, const ImportSettings& settings);
// The trade row for a valid row at one pair of rates; none for any other row.
std::optional<TradesCompanion> build(const QStringList& row, const ImportSettings& settings, const FxPair& fx,
                                     datetime::LocalClock* clock = nullptr);
// The preview line of a row: "✕ " and the error, "略過：" and the reason, or "✓ " with the date (its
// year too), symbol and details.
QString previewLine(const QStringList& row, const ImportSettings& settings,
                    SkipReason mark = SkipReason::none);

} // namespace importing
} // namespace pennaro

#pragma once

// Turning one data row of a foreign CSV file into a trade row: the cells read by the number, date,
// zone, side and symbol rules, the row check and the build. Pure functions, shared by the import screen
// and the CLI.

#include "domain/csv/column_rules.h"
#include "domain/csv/side_rules.h"
#include "domain/trading/datetime.h"
#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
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

// Everything a run applies to every row.
struct ImportSettings {
    QMap<QString, int> mapping; // field key ("datetime", "symbol", ...) to zero-based column
    QList<int> extraFeeColumns; // further fee and tax columns whose absolute values add to the fee
    bool sideIsClosing = false; // the side column names the closing side: invert the direction
    AssetClass assetClass = AssetClass::crypto;
    bool roundTrip = true; // each row one round trip; false: one single buy or sell
    QString quoteCurrency = QStringLiteral("USDT");
    TaxCalculator taxCalc;
    QHash<QString, Decimal> pointValues; // upper-case instrument symbol to its point value
    QByteArray fileZone; // IANA id of the zone of times that name none ("檔案時區"); empty: local time
    importing::ColumnRules columns; // decided once per file: fitToFile
};

// TWD and USD per one unit of the quote currency, fixed for a whole run.
struct FxPair {
    Decimal toTwd;
    Decimal toUsd;
};

namespace importing {

// The mapping fields of a mode: key, label and whether the label carries the required mark.
struct MappingField {
    QString key;
    QString label;
    bool required;
};
QList<MappingField> fieldsFor(bool roundTrip);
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
    QString symbol;        // the code the symbol cell names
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

std::optional<Decimal> feeOf(const QStringList& row, const ImportSettings& settings);
FxPair fallbackFx(const QString& quoteCurrency);
// The reason a row cannot be imported, or none for a valid row.
std::optional<QString> rowError(const QStringList& row, const ImportSettings& settings);
// The trade row for a valid row; none for an invalid one. The owning account is left to the caller.
std::optional<TradesCompanion> build(const QStringList& row, const ImportSettings& settings, const FxPair& fx,
                                     datetime::LocalClock* clock = nullptr);
// The preview line of a row: "✕ " and the error, or "✓ " with date, symbol and details.
QString previewLine(const QStringList& row, const ImportSettings& settings);

} // namespace importing
} // namespace pennaro

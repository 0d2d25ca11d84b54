#pragma once

// Turning one data row of a foreign CSV file into a trade row: the number, date, side and fee rules
// of the import, the row check and the build. Pure functions, shared by the import screen and the CLI.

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

// A mapped cell, trimmed; empty when the field is unmapped or the row is shorter.
QString cell(const QStringList& row, const ImportSettings& settings, const QString& field);
// "(1,234.50)" → -1234.50, "1,000 USDT" → 1000; blank or unparsable → none.
std::optional<Decimal> parseDec(const QString& text);
// Epoch numbers by their length, ISO 8601, then the date patterns brokers use; none when nothing fits.
// Local times go through the clock when one is given (same instants, fewer questions to the system).
std::optional<QDateTime> parseDate(const QString& text, datetime::LocalClock* clock = nullptr);
Side side(const QString& text);
Direction direction(const QString& text, bool sideIsClosing);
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

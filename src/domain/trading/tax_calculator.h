#pragma once

// Broker fees and transaction taxes by asset class, from the fourteen "fee." settings.
// Nothing is rounded: a Taiwan stock fee of 71.25 stays 71.25.

#include "domain/money/amount.h"
#include "domain/money/decimal.h"
#include "domain/trading/enums.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <stdexcept>

namespace pennaro {

// A text that had to be a decimal number and is not: a fee rate, or an amount of a stored row.
class DecimalFormatError : public std::invalid_argument
{
public:
    DecimalFormatError(const QString& what, const QString& text);
    const QString& field() const { return m_field; }

private:
    QString m_field;
};

// Parses `text` as a decimal or throws DecimalFormatError naming `what`.
Decimal requireDecimal(QStringView text, const QString& what);
Decimal requireDecimal(const Amount& amount, const QString& what);
inline Decimal requireDecimal(const QString& text, const QString& what)
{
    return requireDecimal(QStringView(text), what);
}

struct FeeTax {
    Decimal fee;
    Decimal tax;
    bool operator==(const FeeTax&) const = default;
};

// One fee setting: its key, the text that applies when it is not set, and its settings-screen label.
struct FeeSetting {
    const char* key;
    const char* defaultValue;
    const char* label;
};

class TaxCalculator
{
public:
    // The fourteen settings in field order.
    static const std::array<FeeSetting, 14>& settings();

    TaxCalculator(); // every rate at its default

    // Each key's entry of the map when it has a non-null one, otherwise the default. The texts are
    // kept as they are and parsed at each use, so a bad text fails where it is needed.
    static TaxCalculator fromMap(const QMap<QString, QString>& map);
    static TaxCalculator fromMap(const QHash<QString, QString>& map);

    // The rate text held for `key`, or a null text for a key outside the fourteen.
    QString rate(QStringView key) const;
    // Key to rate text for all fourteen keys.
    QMap<QString, QString> toMap() const;

    // One side of a trade (a single buy or sell, or a payment) for the money amount A = qty × price.
    FeeTax compute(AssetClass assetClass, const Decimal& amount, bool isEtf, TradeKind kind, Side side,
                   TradeFlag tradeFlag) const;
    // Both sides of a Taiwan stock round trip; the tax is taken on the sale side.
    FeeTax twStockRoundTrip(bool dayTrade, const Decimal& entryAmount, const Decimal& exitAmount, bool isEtf,
                            bool isShort) const;
    // Both orders of a US stock round trip; the regulatory fee is taken on the exit amount, also for a
    // short.
    FeeTax usStockRoundTrip(const Decimal& exitAmount) const;
    // Both sides of a Taiwan futures round trip of `quantity` lots.
    FeeTax futuresRoundTrip(const Decimal& entryAmount, const Decimal& exitAmount,
                            const Decimal& quantity) const;
    // Percentage fee of a round trip: the crypto contract rate, the forex/metal commission, else nothing.
    Decimal roundTripFee(AssetClass assetClass, const Decimal& entryAmount, const Decimal& exitAmount) const;

    // One fill of a position built from a broker's executions, for the money amount A = qty × price ×
    // point value of `quantity` shares, lots or coins. Taiwan stocks: the fee with its minimum per
    // fill, the sale tax at the ETF rate, else the day-trade rate when `dayTrade`, else the normal
    // rate. Taiwan futures: `quantity` × the per-lot fee and the tax on the contract value. US stocks:
    // the fixed fee when `chargesOrderFee` (once per order) plus the regulatory rate on a sale. Crypto
    // the spot rate; forex and metal the commission.
    FeeTax fillCost(AssetClass assetClass, const Decimal& amount, const Decimal& quantity, Side side,
                    bool isEtf, bool dayTrade, bool chargesOrderFee) const;

    bool operator==(const TaxCalculator&) const = default;

private:
    enum Field {
        twRate,
        twDiscount,
        twMin,
        twStt,
        twSttDay,
        usFlat,
        usSec,
        usWht,
        cryptoSpot,
        cryptoContract,
        commission,
        futPerLot,
        futTax,
        twSttEtf,
    };

    Decimal value(Field field) const;
    Decimal twOneSideFee(const Decimal& amount) const;
    Decimal twSaleTaxRate(bool isEtf, bool dayTrade) const;

    std::array<QString, 14> m_rates;
};

} // namespace pennaro

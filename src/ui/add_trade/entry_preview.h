#pragma once

// What the trade entry form previews while the user types: the costs of one execution, the result
// of a round trip and the risk and reward of its stop and targets. Pure functions over the parsed
// form values; the widgets only show what these return.

#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace pennaro::entry {

// One execution: the calculator's fee and tax of quantity × price.
struct ExecutionPreviewInput {
    AssetClass assetClass = AssetClass::stockTw;
    std::optional<Decimal> quantity;
    std::optional<Decimal> price;
    bool isEtf = false; // Taiwan stocks only
    TradeKind kind = TradeKind::trade;
    Side side = Side::buy;
    bool dayTrade = false;
};
std::optional<FeeTax> executionPreview(const ExecutionPreviewInput& input, const TaxCalculator& calculator);

// A round trip: gross result, both sides' costs and the net result, all in the quote currency.
struct RoundTripPreviewInput {
    AssetClass assetClass = AssetClass::stockTw;
    Direction direction = Direction::long_;
    std::optional<Decimal> quantity;
    std::optional<Decimal> entryPrice;
    std::optional<Decimal> exitPrice;
    std::optional<Decimal> pointValue; // used for Taiwan futures only; none means 1
    bool dayTrade = false;             // Taiwan stocks only
    bool isEtf = false;                // Taiwan stocks only
    QDateTime openedAt;                // an exit on the entry's day makes a Taiwan stock trip a day trade
    std::optional<QDateTime> closedAt; // none: the day of entry
};
struct RoundTripPreview {
    Decimal gross;
    Decimal fee;
    Decimal tax;
    Decimal net;
};
std::optional<RoundTripPreview> roundTripPreview(const RoundTripPreviewInput& input,
                                                 const TaxCalculator& calculator);

// One line of the risk/reward preview. With a quantity the line is money in the quote currency:
// distance × quantity × the contract's point value (a TX point is 200 TWD a lot); without one it
// is the bare distance in price units.
struct RiskRewardRow {
    bool isStop = false;
    QString label;  // "止損 SL", "止盈 TP" or "止盈 TP2"
    QString amount; // "−50.00 TWD", "+1,000.00 TWD" or "距 5.00"
    QString ratio;  // "RR 2.00", or empty when there is no positive risk distance
};
QList<RiskRewardRow> riskRewardRows(const std::optional<Decimal>& entry, const std::optional<Decimal>& stop,
                                    const std::optional<Decimal>& quantity,
                                    const std::vector<Decimal>& targets, const QString& quoteCurrency,
                                    const Decimal& pointValue);

} // namespace pennaro::entry

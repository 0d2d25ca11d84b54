/*
 * Computes the figures shown beside the form from values that may still be missing. Both cost
 * previews return nothing until their numbers are present, then leave fee and tax to the trading
 * domain's calculator. riskRewardRows works from price distances alone and returns finished
 * display text. No state is kept between calls.
 */
#include "ui/add_trade/entry_preview.h"

#include "domain/money/format.h"
#include "domain/trading/trade_service.h"

namespace pennaro::entry {

std::optional<FeeTax> executionPreview(const ExecutionPreviewInput& input, const TaxCalculator& calculator)
{
    if (!input.quantity || !input.price)
        return std::nullopt;
    // The ETF mark counts for Taiwan stocks only, so one left set after a change of asset class
    // has no effect.
    const bool stockTw = input.assetClass == AssetClass::stockTw;
    const TradeFlag flag = input.dayTrade ? TradeFlag::dayTrade : TradeFlag::normal;
    return calculator.compute(input.assetClass,
                              *input.quantity * *input.price,
                              stockTw && input.isEtf,
                              input.kind,
                              input.side,
                              flag);
}

std::optional<RoundTripPreview> roundTripPreview(const RoundTripPreviewInput& input,
                                                 const TaxCalculator& calculator)
{
    if (!input.quantity || !input.entryPrice || !input.exitPrice)
        return std::nullopt;
    const bool futures = input.assetClass == AssetClass::twFutures;
    // Goes into both values, so the costs as well as the result are based on the contract's full
    // worth. Two lots shorted at 18,000 and closed at 17,900 with a point value of 200 give
    // 7,200,000 and 7,160,000, a gross of 40,000.
    const Decimal multiplier = futures && input.pointValue ? *input.pointValue : Decimal::fromInt(1);
    const Decimal entryValue = *input.quantity * *input.entryPrice * multiplier;
    const Decimal exitValue = *input.quantity * *input.exitPrice * multiplier;
    const bool isShort = input.direction == Direction::short_;
    const bool stockTw = input.assetClass == AssetClass::stockTw;
    const bool dayTrade =
        stockTw && isDayTradeRoundTrip(input.assetClass, input.dayTrade, input.openedAt, input.closedAt);
    const FeeTax cost = roundTripCost(input.assetClass,
                                      dayTrade,
                                      entryValue,
                                      exitValue,
                                      stockTw && input.isEtf,
                                      isShort,
                                      *input.quantity,
                                      calculator);
    RoundTripPreview preview;
    // A short earns when the price falls, so the order of subtraction flips; a loss comes out
    // negative, and the costs below deepen it.
    preview.gross = isShort ? entryValue - exitValue : exitValue - entryValue;
    preview.fee = cost.fee;
    preview.tax = cost.tax;
    preview.net = preview.gross - cost.fee - cost.tax;
    return preview;
}

// Entry 100, stop 95, target 110 and quantity 10 at point value 1 give a stop row of −50.00 and a
// target row of +100.00 with RR 2.00. Distances are absolute, so long and short trades give the
// same rows. The stop row comes first, then the targets in the order given.
QList<RiskRewardRow> riskRewardRows(const std::optional<Decimal>& entry, const std::optional<Decimal>& stop,
                                    const std::optional<Decimal>& quantity,
                                    const std::vector<Decimal>& targets, const QString& quoteCurrency,
                                    const Decimal& pointValue)
{
    QList<RiskRewardRow> rows;
    // Without an entry there is nothing to measure from; a stop or a single target is enough for a
    // row.
    if (!entry || (!stop && targets.empty()))
        return rows;
    // The row's colour and its own sign say which way the money goes; the amount is a size, so a
    // negative quantity or point value can never add a second sign to it.
    const auto amountText = [&](const Decimal& distance, const QString& sign) {
        if (quantity) {
            const Decimal amount = (distance * *quantity * pointValue).abs();
            return sign + format::grouped(amount, 2) + u' ' + quoteCurrency;
        }
        return QStringLiteral("距 ") + format::fixed(distance, 2);
    };
    std::optional<Decimal> risk;
    if (stop) {
        risk = (*entry - *stop).abs();
        rows.append({true, QStringLiteral("止損 SL"), amountText(*risk, QStringLiteral("\u2212")), {}});
    }
    // A lone target keeps the plain label; from two on they are numbered from 1.
    const bool numbered = targets.size() >= 2;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Decimal reward = (targets[i] - *entry).abs();
        RiskRewardRow row{false, QStringLiteral("止盈 TP"), amountText(reward, QStringLiteral("+")), {}};
        if (numbered)
            row.label += QString::number(i + 1);
        // A stop equal to the entry has distance 0, and the ratio would divide by it. The step to
        // double affects only this two-decimal text, not the amounts.
        if (risk && risk->sign() > 0)
            row.ratio = QStringLiteral("RR ") + format::fixed(reward.toDouble() / risk->toDouble(), 2);
        rows.append(row);
    }
    return rows;
}

} // namespace pennaro::entry

/*
 * Derives performance figures from closed trades: totals, streaks, drawdown, the equity curve,
 * spread, payoff, a win-rate interval and R-multiples. computeStats and computeAdvanced build a
 * ClosedSet and pass it to statsOf and advancedOf, which a caller that already has a set can use
 * directly. Money totals end as Decimal, while ratios and spreads are doubles. Nothing is kept
 * between calls, but streaks, equity and drawdown depend on the order of the trades in the set.
 */
#include "domain/analytics/analytics.h"

#include "domain/analytics/analytics_closed.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/trade_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pennaro {

using namespace analytics_detail;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The z of the Wilson interval in both advancedOf and wilsonInterval; kZ2 must stay its square.
constexpr double kZ = 1.96;
constexpr double kZ2 = 1.96 * 1.96;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// Gross profit over gross loss, the shared rule of the statistics and the groups.
double profitFactorOf(const Decimal& grossProfit, const Decimal& grossLoss)
{
    // A profit of 300 and a loss of 150 give 2; 300 without a loss gives infinity; nothing on
    // either side gives 0.
    if (grossLoss.sign() > 0)
        return grossProfit.toDouble() / grossLoss.toDouble();
    return grossProfit.sign() > 0 ? kInfinity : 0.0;
}

// The decimal text of an account id, written into a stack buffer so that filtering a long list
// allocates nothing.
bool idEquals(std::int64_t id, QStringView text)
{
    // Digits are written from the end backwards. The longest 64-bit id takes 20 characters with
    // its sign, so 24 are enough.
    char16_t buffer[24];
    int end = 24;
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // and negating it signed would overflow.
    std::uint64_t magnitude = id < 0 ? 0 - static_cast<std::uint64_t>(id) : static_cast<std::uint64_t>(id);
    // Runs at least once, so that id 0 yields "0" and not an empty text.
    do {
        buffer[--end] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (id < 0)
        buffer[--end] = u'-';
    return QStringView(buffer + end, 24 - end) == text;
}

// The R-multiple discipline of the closed trades, in their order.
RDisciplineStats computeR(const ClosedSet& closed)
{
    // A trade counts when stop, entry and quantity can be read and the money at risk is above
    // zero. Entry 100, stop 95, quantity 10 and multiplier 1 risk 50, so a realized 100 is an R of
    // 2. A first target of 115 makes the planned ratio 15 / 5 = 3.
    RDisciplineStats stats;
    std::vector<double> rValues;
    std::vector<double> planned;
    std::vector<QStringView> targetTexts;
    QStringList scratch;
    std::vector<Decimal> targets;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade& trade = closed.trade(i);
        const std::optional<Decimal> stop = lenient(trade.stopLoss);
        if (!stop)
            continue;
        const std::optional<Decimal> entry = lenient(trade.price);
        const std::optional<Decimal> quantity = lenient(trade.quantity);
        if (!entry || !quantity)
            continue;
        const Decimal unitRisk = (*entry - *stop).abs();
        if (unitRisk.isZero() || quantity->isZero())
            continue;
        const Decimal multiplier = multiplierOf(quantity, entry, lenient(trade.grossAmount));
        const double riskMoney = (unitRisk * *quantity * multiplier).toDouble();
        // Written as a negation so that NaN is skipped too, along with the negative risk of a
        // negative quantity.
        if (!(riskMoney > 0))
            continue;

        rValues.push_back(closed.realized(i).toDouble() / riskMoney);
        ++stats.count;

        listViews(trade.takeProfit, &parseTakeProfits, targetTexts, scratch);
        // The list is reused from trade to trade and must be emptied first. Targets that do not
        // parse are dropped, so the first readable one sets the planned ratio.
        targets.clear();
        for (const QStringView text : targetTexts) {
            if (std::optional<Decimal> target = Decimal::parse(text))
                targets.push_back(std::move(*target));
        }
        if (!targets.empty())
            planned.push_back((targets.front() - *entry).abs().toDouble() / unitRisk.toDouble());

        const std::optional<Decimal> exit = lenient(trade.exitPrice);
        if (!exit)
            continue;
        // A trade without a direction is judged as a long one. For a long with stop 95 and target
        // 110, an exit at 94 violates the stop, 95 counts as neither, 97 is an early exit and 110
        // reaches the target.
        const bool isShort = trade.direction && *trade.direction == u"short";
        const bool violated = isShort ? *exit > *stop : *exit < *stop;
        if (violated) {
            ++stats.stopViolations;
            continue;
        }
        if (targets.empty())
            continue;
        const bool reached = std::any_of(targets.begin(), targets.end(), [&](const Decimal& target) {
            return isShort ? *exit <= target : *exit >= target;
        });
        const bool insideStop = isShort ? *exit < *stop : *exit > *stop;
        if (!reached && insideStop)
            ++stats.earlyExits;
    }

    std::vector<double> winning;
    std::vector<double> losing;
    for (const double r : rValues) {
        // An R of exactly zero enters avgR but neither of these two groups.
        if (r > 0)
            winning.push_back(r);
        if (r < 0)
            losing.push_back(r);
    }
    stats.avgR = mean(rValues);
    stats.avgWinR = mean(winning);
    stats.avgLossR = mean(losing);
    stats.lossCount = static_cast<int>(losing.size());
    stats.avgPlannedRR = mean(planned);
    stats.plannedCount = static_cast<int>(planned.size());
    return stats;
}

} // namespace

// The refs only point at trades; the returned list holds copies and does not depend on the range.
QList<Trade> closedTrades(TradeRange trades)
{
    const std::vector<ClosedRef> closed = sortedClosed(trades);
    QList<Trade> result;
    result.reserve(static_cast<qsizetype>(closed.size()));
    for (const ClosedRef& ref : closed)
        result.append(*ref.trade);
    return result;
}

TradeStats computeStats(TradeRange trades, QStringView currency)
{
    return statsOf(ClosedSet(trades, currency));
}

// Gathers everything in one pass, summing in the Number type that withNumbers supplies and
// converting to Decimal at the end. Results of 50, -80, 30, -20 run through totals of 50, -30, 0,
// -20 against a peak of 50, so the largest drawdown is 80, the profit factor 80 / 100 = 0.8 and
// the expectancy -20 / 4 = -5.
TradeStats analytics_detail::statsOf(const ClosedSet& closed, bool withEquity)
{
    return withNumbers(closed, [&closed, withEquity](const auto numbers) {
        using Number = typename decltype(numbers)::Number;
        TradeStats stats;
        // Leaves before the divisions by count below.
        if (closed.empty())
            return stats;
        stats.count = static_cast<int>(closed.size());
        if (withEquity)
            stats.equity.reserve(closed.size());
        Number grossProfit{};
        Number lossSum{};
        Number largestWin{};
        Number largestLoss{};
        Number cumulative{};
        Number peak{};
        Number maxDrawdown{};
        int winRun = 0;
        int lossRun = 0;
        for (std::size_t i = 0; i < closed.size(); ++i) {
            const Number& pnl = numbers.value(i);
            const int sign = signOf(pnl);
            if (sign > 0) {
                ++stats.wins;
                grossProfit += pnl;
                if (pnl > largestWin)
                    largestWin = pnl;
                ++winRun;
                lossRun = 0;
                stats.maxWinStreak = std::max(stats.maxWinStreak, winRun);
            } else if (sign < 0) {
                ++stats.losses;
                lossSum += pnl;
                if (pnl < largestLoss)
                    largestLoss = pnl;
                ++lossRun;
                winRun = 0;
                stats.maxLossStreak = std::max(stats.maxLossStreak, lossRun);
            } else {
                // A break-even trade ends both streaks. It is neither a win nor a loss but still
                // counts, so it lowers the win rate.
                winRun = 0;
                lossRun = 0;
            }
            cumulative += pnl;
            if (cumulative > peak)
                peak = cumulative;
            // The peak starts at zero, so a losing first trade is already a drawdown.
            Number drawdown = peak - cumulative;
            if (drawdown > maxDrawdown)
                maxDrawdown = std::move(drawdown);
            if (withEquity) {
                const Trade& trade = closed.trade(i);
                stats.equity.push_back(
                    EquityPoint{resultTime(trade), numbers.decimal(cumulative), trade.symbol, closed.pnl(i)});
            }
        }
        stats.netPnl = numbers.decimal(cumulative);
        stats.grossProfit = numbers.decimal(grossProfit);
        // The losses were summed as negative numbers; grossLoss and avgLoss are reported positive,
        // while largestLoss keeps its minus sign.
        stats.grossLoss = numbers.decimal(lossSum).abs();
        stats.largestWin = numbers.decimal(largestWin);
        stats.largestLoss = numbers.decimal(largestLoss);
        stats.maxDrawdown = numbers.decimal(maxDrawdown);
        if (stats.wins > 0)
            stats.avgWin = _divInt(stats.grossProfit, stats.wins);
        if (stats.losses > 0)
            stats.avgLoss = _divInt(stats.grossLoss, stats.losses);
        stats.profitFactor = profitFactorOf(stats.grossProfit, stats.grossLoss);
        stats.winRate = static_cast<double>(stats.wins) / stats.count;
        stats.expectancy = _divInt(stats.netPnl, stats.count);
        return stats;
    });
}

// Price distance to the stop times quantity times multiplier. An unreadable input or a result not
// above zero gives no value, so tradeR has none either. computeR applies the same formula on its
// own, so a change of the rule belongs in both places.
std::optional<Decimal> riskMoneyOf(const Trade& trade)
{
    const std::optional<Decimal> stop = lenient(trade.stopLoss);
    const std::optional<Decimal> price = lenient(trade.price);
    const std::optional<Decimal> quantity = lenient(trade.quantity);
    if (!stop || !price || !quantity)
        return std::nullopt;
    Decimal risk =
        (*price - *stop).abs() * *quantity * multiplierOf(quantity, price, lenient(trade.grossAmount));
    if (risk.sign() <= 0)
        return std::nullopt;
    return risk;
}

std::optional<double> tradeR(const Trade& trade)
{
    const std::optional<Decimal> pnl = lenient(trade.realizedPnl);
    if (!pnl)
        return std::nullopt;
    const std::optional<Decimal> risk = riskMoneyOf(trade);
    if (!risk)
        return std::nullopt;
    return pnl->toDouble() / risk->toDouble();
}

bool tradeInAccount(const Trade& trade, QStringView filter)
{
    // A filter that is neither "all" nor the plain decimal form of the id matches nothing: "007"
    // does not select account 7, nor does an empty text.
    return filter == u"all" || idEquals(trade.accountId, filter);
}

// statsOf makes sure that n is above zero before each call.
Decimal _divInt(const Decimal& value, std::int64_t n) { return value.divide(Decimal::fromInt(n), 2); }

Decimal _sum(std::span<const Decimal> values)
{
    Decimal total;
    for (const Decimal& value : values)
        total += value;
    return total;
}

AdvancedStats computeAdvanced(TradeRange trades, QStringView currency, const std::optional<Decimal>& capital)
{
    return advancedOf(ClosedSet(trades, currency), capital);
}

// Works on doubles throughout; capital affects only the risk of ruin.
AdvancedStats analytics_detail::advancedOf(const ClosedSet& closed, const std::optional<Decimal>& capital)
{
    AdvancedStats stats;
    std::vector<double> values;
    values.reserve(closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i)
        values.push_back(closed.pnl(i).toDouble());
    const auto n = static_cast<double>(values.size());

    // Divides by n - 1, hence the two values needed. Results of 10, 20, 30 have mean 20 and
    // squares of 200, so the deviation is 10 and the ratio 2. Equal results have no deviation and
    // get 0.
    if (values.size() >= 2) {
        const double m = mean(values);
        double squares = 0;
        for (const double x : values)
            squares += (x - m) * (x - m);
        stats.pnlStdDev = std::sqrt(squares / (n - 1));
        stats.sharpePerTrade = stats.pnlStdDev > 0 ? m / stats.pnlStdDev : 0.0;
    }

    std::vector<double> winners;
    std::vector<double> losses; // absolute values
    for (const double x : values) {
        if (x > 0)
            winners.push_back(x);
        if (x < 0)
            losses.push_back(-x);
    }
    const double winRate = values.empty() ? 0.0 : static_cast<double>(winners.size()) / n;
    const double averageWin = mean(winners);
    const double averageLoss = mean(losses);
    const double payoff = averageLoss > 0 ? averageWin / averageLoss : kInfinity;
    stats.payoffRatio = payoff;

    // A win rate of 0.5 with payoff 2 gives 0.5 - 0.5 / 2 = 0.25. The value may be negative, as
    // with 0.4 and payoff 1, which gives -0.2. As the payoff grows without bound the formula tends
    // to the win rate, which is what wins without losses get.
    if (std::isfinite(payoff) && payoff > 0)
        stats.kelly = winRate - (1 - winRate) / payoff;
    else
        stats.kelly = !winners.empty() && losses.empty() ? winRate : 0.0;

    if (!values.empty()) {
        // The same interval as wilsonInterval, written with another grouping under the root: 6
        // wins of 10 give about 0.31 to 0.83.
        const double d = 1 + kZ2 / n;
        const double centre = (winRate + kZ2 / (2 * n)) / d;
        const double margin = kZ * std::sqrt(winRate * (1 - winRate) / n + kZ2 / (4 * n * n)) / d;
        stats.winRateLow = clamp01(centre - margin);
        stats.winRateHigh = clamp01(centre + margin);
    }

    const double lossRate = values.empty() ? 0.0 : static_cast<double>(losses.size()) / n;
    // A loss rate of 0 or 1 is left out because one logarithm would be infinite or zero. With 100
    // trades, half of them lost, the result is log(100) / log(2), about 6.6.
    if (values.size() >= 2 && lossRate > 0 && lossRate < 1)
        stats.expectedMaxLossStreak = std::log(n) / std::log(1 / lossRate);

    // Measures capital in average losses. A win rate of 0.5 and payoff 2 have edge 0.5 and
    // variance 2.25; with capital for 10 average losses the risk is exp(-10 / 2.25), about 0.012.
    // Without a positive edge it is 1.
    if (capital && capital->sign() > 0 && averageLoss > 0 && values.size() >= 10 && std::isfinite(payoff)) {
        // Trades of exactly zero count on the losing side here, unlike the loss rate above.
        const double edge = winRate * payoff - (1 - winRate);
        const double variance = winRate * payoff * payoff + (1 - winRate) - edge * edge;
        if (!(edge > 0))
            stats.riskOfRuin = 1.0;
        else if (variance > 0)
            stats.riskOfRuin = clamp01(std::exp(-2 * edge * (capital->toDouble() / averageLoss) / variance));
    }

    stats.rStats = computeR(closed);
    return stats;
}

// Expects wins between 0 and total. For 0 of 10, centre and margin are equal, giving 0 to about
// 0.28; the clamp catches rounding just outside the range.
std::pair<double, double> wilsonInterval(std::int64_t wins, std::int64_t total)
{
    if (total == 0)
        return {0.0, 0.0};
    const auto n = static_cast<double>(total);
    const double p = static_cast<double>(wins) / n;
    const double d = 1 + kZ2 / n;
    const double centre = (p + kZ2 / (2 * n)) / d;
    const double s = _sqrt((p * (1 - p) + kZ2 / (4 * n)) / n);
    const double margin = kZ * s / d;
    return {clamp01(centre - margin), clamp01(centre + margin)};
}

// Newton's method with a fixed 30 rounds, starting from x: for 4 it goes 4, 2.5, 2.05, 2.0006. Far
// above the root a round only about halves y, so x should be of moderate size. Zero, negative
// numbers and NaN give 0.
double _sqrt(double x)
{
    if (!(x > 0))
        return 0;
    double y = x;
    for (int i = 0; i < 30; ++i)
        y = (y + x / y) / 2;
    return y;
}

} // namespace pennaro

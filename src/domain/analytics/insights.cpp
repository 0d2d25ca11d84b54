/*
 * Turns closed trades into cost and exit figures, and finished statistics into a health score and
 * a list of written findings. computeCostStats and computeExitStats each build a ClosedSet and
 * hand it to costStatsOf and exitStatsOf, which a caller that already holds a set can use
 * directly. computeHealthScore and findEdges read no trades, so their inputs must be computed
 * first, from the same trades and in the same currency. Sums of money stay in Decimal or whole
 * units, and only ratios become doubles. Nothing is kept between calls.
 */
#include "domain/analytics/insights.h"

#include "domain/analytics/analytics_closed.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/tax_calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pennaro {

using namespace analytics_detail;

namespace {

// Stands for a payoff without any average loss. findEdges relies on it passing a "at least" test,
// printing as ∞ and failing std::isfinite.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A component value as a score: 0 when it is not finite, otherwise clamped to 0..100.
double score(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0; }

// Money inside a finding: the sign is in the wording, so only the magnitude, in whole units. The
// symbol follows the rate the amounts were converted with: dollars for "USD", NT$ otherwise.
QString money(const Decimal& value, QStringView currency)
{
    // Any currency other than "USD" gets NT$, the same two-way choice that rateText makes between
    // the stored rates.
    return (isUsd(currency) ? QStringLiteral("$") : QStringLiteral("NT$")) +
           value.abs().rounded(0).toString();
}

// Takes a fraction, not a percentage: 0.1234 becomes "12.3%".
QString percent(double fraction) { return QString::number(fraction * 100, 'f', 1) + u'%'; }

QString twoPlaces(double value)
{
    if (std::isinf(value))
        return QStringLiteral("∞"); // an infinite payoff, when nothing was lost
    return QString::number(value, 'f', 2);
}

// Worst group first, best group last; callers read only front() and back(). The list is taken by
// value, so the caller's own order is untouched, and the stable sort keeps groups with equal
// results in input order.
std::vector<GroupStat> ascendingByNet(std::vector<GroupStat> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const GroupStat& a, const GroupStat& b) {
        return a.netPnl < b.netPnl;
    });
    return groups;
}

// The value at the 10 % point from the worst of the sorted list, by the rounding the score uses.
double tenthFromWorst(std::vector<double> values)
{
    // Must come before the index is formed: size() - 1 would wrap around on an empty list.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The tiny shortfall decides ties. With 6 values the position is 5 × 0.0999… = 0.4999…, which
    // rounds to index 0, whereas an exact 0.5 would round to 1. With 11 values it is index 1, the
    // second worst.
    const double factor = 1 - 0.9; // slightly below 0.1 in double precision, deliberately kept
    const double position = std::round(static_cast<double>(values.size() - 1) * factor);
    const auto index =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(position, 0.0)), 0, values.size() - 1);
    return values[index];
}

} // namespace

std::optional<double> CostStats::costRatio() const
{
    // A share of the gross result has meaning only when there was a gross profit. Zero would also
    // break the division, so callers must handle the empty result.
    if (grossBeforeCosts.sign() <= 0)
        return std::nullopt;
    return ratio(totalCost(), grossBeforeCosts);
}

Decimal CostStats::avgCostPerTrade() const
{
    if (count == 0)
        return Decimal();
    // Rounded to 4 places, as a quotient such as 10 ÷ 3 has no finite decimal form. The check
    // above keeps the divisor from being zero.
    return totalCost().divide(Decimal::fromInt(count), 4);
}

// The plain mean of six components, each clamped to 0..100 by score() first, so one extreme figure
// cannot make up for the others. Full marks are reached at a win rate of 60 %, a profit factor of
// 2, a payoff of 2.5, no drawdown, a net result of 3 times the drawdown, and no losing streak.
HealthScore computeHealthScore(const TradeStats& stats, const Decimal& capital)
{
    // score() turns infinity into 0, which would give the worst mark to a record without losses.
    // 3.0 yields 150 and is clamped to 100.
    const double profitFactor = std::isinf(stats.profitFactor) ? 3.0 : stats.profitFactor;
    double payoff = 0;
    // An average win of 150 against an average loss of 100 is 1.5, or 60 points. Without an
    // average loss there is nothing to divide by, so the mark is full if there were wins and 0
    // otherwise.
    if (stats.avgLoss.sign() > 0)
        payoff = ratio(stats.avgWin, stats.avgLoss) / 2.5 * 100;
    else
        payoff = stats.avgWin.sign() > 0 ? 100.0 : 0.0;
    // Loses 5 points for each percent of capital drawn down: 10 % leaves 50, and 20 % or more
    // leaves 0. Without a positive capital the share is unknown and the component sits in the
    // middle.
    const double drawdown = capital.sign() > 0 ? 100 - ratio(stats.maxDrawdown, capital) * 500 : 50.0;
    double recovery = 0;
    // A net result of 300 after a drawdown of 200 is 1.5, or 50 points. A net loss gives a
    // negative value, which score() raises to 0.
    if (stats.maxDrawdown.sign() > 0)
        recovery = ratio(stats.netPnl, stats.maxDrawdown) / 3 * 100;
    else
        recovery = stats.netPnl.sign() > 0 ? 100.0 : 0.0;
    double consistency = 0;
    if (stats.count > 0) {
        // The losing streak is measured against 30 % of the trade count: 10 trades with a streak
        // of 2 give 100 - 2 / 3 × 100, about 33. The lower limit of 1 keeps very short records
        // from dividing by a fraction, and there a single loss already gives 0.
        const double d = std::clamp(stats.count * 0.3, 1.0, 999.0);
        consistency = 100 - stats.maxLossStreak / d * 100;
    }

    HealthScore health;
    health.components = {
        {QStringLiteral("勝率"), score(stats.winRate / 0.6 * 100)},
        {QStringLiteral("獲利因子"), score(profitFactor / 2 * 100)},
        {QStringLiteral("盈虧比"), score(payoff)},
        {QStringLiteral("回撤控制"), score(drawdown)},
        {QStringLiteral("復原因子"), score(recovery)},
        {QStringLiteral("一致性"), score(consistency)},
    };
    double sum = 0;
    for (const auto& component : health.components)
        sum += component.second;
    // The divisor is the number of components listed above and has to change with that list.
    health.total = sum / 6;
    return health;
}

CostStats computeCostStats(TradeRange trades, QStringView currency)
{
    return costStatsOf(ClosedSet(trades, currency));
}

namespace {

#ifdef PENNARO_ANALYTICS_WIDE_SUMS
// The cost sums as units, or nothing when a fee, tax or rate is no plain decimal text or the sums
// could overflow; then the Decimal sums below apply.
std::optional<CostStats> wideCostStats(const ClosedSet& closed)
{
    // Each product keeps its own scale here, because the common scale is known only after every
    // row has been read. Hence the two passes.
    struct Row {
        Units fee, tax, net;
        int feeScale, taxScale, netScale;
    };
    std::vector<Row> rows;
    rows.reserve(closed.size());
    int scale = 0;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade& trade = closed.trade(i);
        const Amount& rate = rateText(trade, closed.usd());
        Row row{};
        // One text that is not plain gives up the units for the whole set, so the two ways of
        // adding are never mixed. The dereference relies on every trade of the set having a
        // realised result.
        if (!plainProduct(trade.fee, rate, row.fee, row.feeScale) ||
            !plainProduct(trade.tax, rate, row.tax, row.taxScale) ||
            !plainProduct(*trade.realizedPnl, rate, row.net, row.netScale))
            return std::nullopt;
        // With the largest scale as the target, rescaling only multiplies by powers of ten and no
        // digit is lost: 1.5 × 32.1 is 4815 at scale 2, and 481500 at scale 4.
        scale = std::max({scale, row.feeScale, row.taxScale, row.netScale});
        rows.push_back(row);
    }
    Units fees = 0;
    Units taxes = 0;
    Units net = 0;
    // One bound covers fees, taxes and results together. That is what lets the three totals be
    // added to each other further down without overflow.
    Units bound = 0;
    for (const Row& row : rows) {
        Units fee = 0;
        Units tax = 0;
        Units result = 0;
        // Every value passes the bound before it is added, so the sums below never need a check of
        // their own.
        if (!rescale(row.fee, row.feeScale, scale, fee) || !rescale(row.tax, row.taxScale, scale, tax) ||
            !rescale(row.net, row.netScale, scale, result) || !addToBound(fee < 0 ? -fee : fee, bound) ||
            !addToBound(tax < 0 ? -tax : tax, bound) || !addToBound(result < 0 ? -result : result, bound))
            return std::nullopt;
        fees += fee;
        taxes += tax;
        net += result;
    }
    CostStats costs;
    costs.feeTotal = decimalOfUnits(fees, scale);
    costs.taxTotal = decimalOfUnits(taxes, scale);
    costs.netPnl = decimalOfUnits(net, scale);
    // The net result already has the costs taken off, so adding them back gives the result before
    // costs: 970 + 20 + 10 = 1000.
    costs.grossBeforeCosts = decimalOfUnits(net + fees + taxes, scale);
    costs.count = static_cast<int>(closed.size());
    return costs;
}
#endif

} // namespace

// Tries the whole set in units first, and starts again from zero with Decimals when that is
// refused.
CostStats analytics_detail::costStatsOf(const ClosedSet& closed)
{
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    if (std::optional<CostStats> costs = wideCostStats(closed))
        return *std::move(costs);
#endif
    CostStats costs;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade& trade = closed.trade(i);
        // The set has parsed the rate of every trade already, so a fee or tax of a row whose rate
        // does not parse never reaches these sums.
        const Decimal rate = requireRate(trade, closed.usd());
        // A fee or tax that does not parse adds nothing, while the trade still counts and its
        // result is still added.
        if (const std::optional<Decimal> fee = lenient(trade.fee))
            costs.feeTotal += *fee * rate;
        if (const std::optional<Decimal> tax = lenient(trade.tax))
            costs.taxTotal += *tax * rate;
        costs.netPnl += closed.pnl(i);
        ++costs.count;
    }
    costs.grossBeforeCosts = costs.netPnl + costs.feeTotal + costs.taxTotal;
    return costs;
}

ExitStats computeExitStats(TradeRange trades, QStringView currency)
{
    return exitStatsOf(ClosedSet(trades, currency));
}

// Measures how far prices moved for and against each trade, in multiples of the risk per unit (R).
// A trade passes several checks in turn and may drop out after its excursions were recorded, so
// the averages can rest on different numbers of trades; `count` is the number behind the two
// excursion averages.
ExitStats analytics_detail::exitStatsOf(const ClosedSet& closed)
{
    const bool usd = closed.usd();
    ExitStats exits;
    std::vector<double> mfe;
    std::vector<double> mae;
    std::vector<double> efficiency;
    std::vector<double> winnerMae;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade& trade = closed.trade(i);
        // Most trades lack a stop or an excursion; they are skipped before anything is parsed.
        if (!trade.stopLoss || !trade.mfePrice || !trade.maePrice)
            continue;
        const std::optional<Decimal> entry = lenient(trade.price);
        const std::optional<Decimal> stop = lenient(trade.stopLoss);
        const std::optional<Decimal> highest = lenient(trade.mfePrice);
        const std::optional<Decimal> lowest = lenient(trade.maePrice);
        if (!entry || !stop || !highest || !lowest)
            continue;
        const Decimal unitRisk = (*entry - *stop).abs();
        // A stop at the entry price leaves no risk to measure by, and the ratios below would
        // divide by zero.
        if (unitRisk.sign() <= 0)
            continue;

        const bool isShort = trade.direction && *trade.direction == u"short";
        // Favourable moves come out positive and adverse ones negative for both directions. A long
        // from 100 with its stop at 95, a high of 110 and a low of 98 gives 2R and -0.4R; a short
        // from 100 with its stop at 105, a low of 90 and a high of 102 gives the same.
        const Decimal favourable = isShort ? *entry - *lowest : *highest - *entry;
        const Decimal adverse = isShort ? *entry - *highest : *lowest - *entry;
        const double mfeR = ratio(favourable, unitRisk);
        const double maeR = ratio(adverse, unitRisk);
        mfe.push_back(mfeR);
        mae.push_back(maeR);
        ++exits.count;

        const Decimal& result = closed.realized(i);
        if (result.sign() > 0)
            winnerMae.push_back(maeR);
        // Efficiency divides by this value, so a trade that never moved in its favour has none.
        if (!(mfeR > 0))
            continue;

        const std::optional<Decimal> parsedQuantity = lenient(trade.quantity);
        // An unreadable quantity becomes zero, which makes the risk money zero and drops the trade
        // below instead of throwing.
        const Decimal quantity = parsedQuantity.value_or(Decimal());
        const Decimal multiplier = multiplierOf(parsedQuantity, entry, lenient(trade.grossAmount));
        const Decimal riskMoney = unitRisk * quantity * multiplier;
        if (riskMoney.sign() <= 0)
            continue;

        // Costs are added back because the excursions are pure price moves and would otherwise be
        // compared with a result after costs.
        const Decimal beforeCosts = result + requireDecimal(trade.fee, QStringLiteral("fee")) +
                                    requireDecimal(trade.tax, QStringLiteral("tax"));
        // The share of the best move that was kept. With a unit risk of 5, quantity 10 and
        // multiplier 1, the risk is 50; a result of 60 before costs is 1.2R, and against a best
        // move of 2R that is 0.6. Losing trades enter with a negative share.
        efficiency.push_back(ratio(beforeCosts, riskMoney) / mfeR);

        const Decimal bestExit = favourable * quantity * multiplier;
        // In the same example the best exit was worth 100, so 40 was left. An exit at or beyond
        // the recorded extreme adds nothing, so it cannot offset other trades. The amounts are in
        // the trade's own currency until the rate is applied here.
        if (bestExit > beforeCosts) {
            const Decimal rate = lenient(rateText(trade, usd)).value_or(Decimal::fromInt(1));
            exits.leftOnTable += (bestExit - beforeCosts) * rate;
        }
    }
    // mean() gives 0 for an empty list, so readers have to check `count` before taking a 0 as a
    // measurement.
    exits.avgMfeR = mean(mfe);
    exits.avgMaeR = mean(mae);
    exits.avgEfficiency = mean(efficiency);
    exits.winnerMae90R = tenthFromWorst(std::move(winnerMae));
    return exits;
}

// Builds the findings in reading order. Apart from the early return, each block decides for itself
// and several may apply at once. The amounts must already be converted, as `currency` only selects
// the symbol.
std::vector<Insight> findEdges(const std::vector<GroupStat>& mistakes,
                               const std::vector<GroupStat>& strategies,
                               const std::vector<GroupStat>& weekdays, const Decimal& capital,
                               const CostStats& costs, QStringView currency, const ExitStats& exits,
                               const TradeStats& stats)
{
    std::vector<Insight> out;
    const int n = stats.count;
    if (n == 0) {
        out.push_back({QStringLiteral("還沒有資料"),
                       QStringLiteral("先記錄幾筆已平倉的交易，這裡就會自動出現分析結論。"),
                       InsightLevel::info});
        return out;
    }
    const auto m = [currency](const Decimal& value) { return money(value, currency); };
    const QString count = QString::number(n);
    const double w = stats.winRate;
    // The infinite payoff counts as high in the win rate block and is shut out of the Kelly block.
    const double payoff = stats.avgLoss.sign() > 0 ? ratio(stats.avgWin, stats.avgLoss) : kInfinity;

    // Only a notice: the remaining blocks still run, though those for Kelly and weekdays ask for
    // 20 trades themselves.
    if (n < 20) {
        out.push_back({QStringLiteral("樣本還太少"),
                       QStringLiteral("目前只有 ") + count +
                           QStringLiteral(" 筆交易，下面的結論僅供參考。建議累積 30 筆以上再認真看。"),
                       InsightLevel::info});
    }

    // A net result of exactly zero gets neither finding. The amounts are printed without a sign,
    // so the wording of each branch has to say whether money was made or lost.
    if (stats.netPnl.sign() > 0) {
        out.push_back({QStringLiteral("整體是賺錢的"),
                       QStringLiteral("淨賺 ") + m(stats.netPnl) + QStringLiteral("，平均每筆 ") +
                           m(stats.expectancy) + QStringLiteral("。"),
                       InsightLevel::good});
    } else if (stats.netPnl.sign() < 0) {
        out.push_back({QStringLiteral("整體是虧錢的"),
                       QStringLiteral("淨虧 ") + m(stats.netPnl) + QStringLiteral("，平均每筆虧 ") +
                           m(stats.expectancy) + QStringLiteral("。"),
                       InsightLevel::warn});
    }

    // Skipped when there was no gross profit to compare with. A share of exactly 30 % still counts
    // as reasonable.
    if (const std::optional<double> costRatio = costs.costRatio()) {
        if (*costRatio > 0.3) {
            out.push_back({QStringLiteral("交易成本吃掉太多毛利"),
                           QStringLiteral("手續費與稅金合計 ") + m(costs.totalCost()) +
                               QStringLiteral("，佔毛利 ") + percent(*costRatio) + QStringLiteral("（毛利 ") +
                               m(costs.grossBeforeCosts) +
                               QStringLiteral("）。降低交易頻率或談更好的折數，比多賺一次更有效。"),
                           InsightLevel::warn});
        } else {
            out.push_back({QStringLiteral("交易成本合理"),
                           QStringLiteral("手續費與稅金合計 ") + m(costs.totalCost()) +
                               QStringLiteral("，佔毛利 ") + percent(*costRatio) + QStringLiteral("。"),
                           InsightLevel::good});
        }
    }

    // From 5 to 19 trades this appears in addition to the small sample notice.
    if (n >= 5 && n < 40) {
        const auto [low, high] = wilsonInterval(stats.wins, n);
        out.push_back({QStringLiteral("勝率還不能下定論"),
                       QStringLiteral("目前勝率 ") + percent(w) + QStringLiteral("，但只有 ") + count +
                           QStringLiteral(" 筆。統計上真實勝率可能落在 ") + percent(low) +
                           QStringLiteral(" ~ ") + percent(high) + QStringLiteral(" 之間。"),
                       InsightLevel::info});
    }

    if (w < 0.4) {
        if (payoff >= 1.5) {
            out.push_back({QStringLiteral("低勝率但盈虧比撐得住"),
                           QStringLiteral("勝率 ") + percent(w) + QStringLiteral("、盈虧比 ") +
                               twoPlaces(payoff) +
                               QStringLiteral("——這是順勢交易的正常樣貌，重點是不要提前出場。"),
                           InsightLevel::info});
        } else {
            out.push_back({QStringLiteral("勝率與盈虧比都偏低"),
                           QStringLiteral("勝率 ") + percent(w) + QStringLiteral("、盈虧比 ") +
                               twoPlaces(payoff) +
                               QStringLiteral("——這個組合長期一定虧。先把停利拉遠或把停損收緊。"),
                           InsightLevel::warn});
        }
    }

    std::vector<GroupStat> losingMistakes;
    std::copy_if(mistakes.begin(),
                 mistakes.end(),
                 std::back_inserter(losingMistakes),
                 [](const GroupStat& group) { return group.netPnl.sign() < 0; });
    losingMistakes = ascendingByNet(std::move(losingMistakes));
    // Only the costliest habit is named, and none at all when no tag lost money.
    if (!losingMistakes.empty()) {
        const GroupStat& worst = losingMistakes.front();
        out.push_back({QStringLiteral("最花錢的壞習慣：") + worst.label,
                       QStringLiteral("這個標籤的 ") + QString::number(worst.count) +
                           QStringLiteral(" 筆交易累計虧損 ") + m(worst.netPnl) +
                           QStringLiteral("。把它戒掉，你的績效會直接改變。"),
                       InsightLevel::warn});
    }

    const std::vector<GroupStat> byStrategy = ascendingByNet(strategies);
    // The sign checks keep one strategy from being named both worst and best: with a single
    // strategy, front() and back() are the same group.
    if (!byStrategy.empty() && byStrategy.front().netPnl.sign() < 0) {
        const GroupStat& worst = byStrategy.front();
        out.push_back({QStringLiteral("最大的失血點：") + worst.label,
                       QStringLiteral("這個策略累計虧損 ") + m(worst.netPnl) + QStringLiteral("（") +
                           QString::number(worst.count) + QStringLiteral(" 筆，勝率 ") +
                           percent(worst.winRate) + QStringLiteral("）。考慮暫停，或先用小部位驗證。"),
                       InsightLevel::warn});
    }
    if (!byStrategy.empty() && byStrategy.back().netPnl.sign() > 0) {
        const GroupStat& best = byStrategy.back();
        out.push_back({QStringLiteral("最會賺的策略：") + best.label,
                       QStringLiteral("累計獲利 ") + m(best.netPnl) + QStringLiteral("（") +
                           QString::number(best.count) + QStringLiteral(" 筆，勝率 ") +
                           percent(best.winRate) + QStringLiteral("）。把資源集中在這裡。"),
                       InsightLevel::good});
    }

    // Must be tested first: with no measured trade the average efficiency is 0 and would read as
    // leaving far too early.
    if (exits.count == 0) {
        out.push_back(
            {QStringLiteral("想知道自己是不是太早跑？"),
             QStringLiteral("在新增交易時填「進場後最高／最低價」兩欄，就能算出你平均吃到市場給你的幾成。"),
             InsightLevel::info});
    } else if (exits.avgEfficiency >= 0.5) {
        out.push_back({QStringLiteral("抱得住"),
                       QStringLiteral("平均出場效率 ") + percent(exits.avgEfficiency) +
                           QStringLiteral("，這點做得不錯。"),
                       InsightLevel::good});
    } else {
        QString body = QStringLiteral("行情有走到你的目標，是你提前跑了。");
        if (exits.leftOnTable.sign() > 0)
            body += QStringLiteral("若都抱到最佳出場點，這些交易會多賺 ") + m(exits.leftOnTable) +
                    QStringLiteral("。");
        body += QStringLiteral("試著把一部分部位抱到原訂目標。");
        out.push_back({QStringLiteral("你平均只吃到市場給你的 ") + percent(exits.avgEfficiency),
                       body,
                       InsightLevel::warn});
    }

    // The value is also 0 when no measured trade won, so the test for a negative one covers that
    // case too. -0.8 is printed as 0.80R.
    if (exits.count > 0 && exits.winnerMae90R < 0) {
        out.push_back({QStringLiteral("停損可能設得太寬"),
                       QStringLiteral("90% 的獲利單，帳面最多只逆行到 ") +
                           twoPlaces(std::abs(exits.winnerMae90R)) +
                           QStringLiteral("R。如果你的停損放在 2R 以外，多出來的部分只是讓虧損單更痛。"),
                       InsightLevel::info});
    }

    // Capital has to be positive because it is the divisor; without a drawdown there is nothing to
    // report.
    if (capital.sign() > 0 && stats.maxDrawdown.sign() > 0) {
        const double share = ratio(stats.maxDrawdown, capital);
        if (share > 0.2) {
            out.push_back(
                {QStringLiteral("回撤偏大"),
                 QStringLiteral("最大回撤 ") + m(stats.maxDrawdown) + QStringLiteral("，佔本金 ") +
                     percent(share) +
                     QStringLiteral("——超過兩成的回撤在心理上很難撐住，建議把單筆風險降到目前的一半。"),
                 InsightLevel::warn});
        } else {
            out.push_back({QStringLiteral("回撤控制得宜"),
                           QStringLiteral("最大回撤 ") + m(stats.maxDrawdown) + QStringLiteral("，佔本金 ") +
                               percent(share) + QStringLiteral("。"),
                           InsightLevel::good});
        }
    }

    if (n >= 20 && std::isfinite(payoff) && payoff > 0) {
        // The Kelly fraction, win rate minus loss rate ÷ payoff. A win rate of 0.5 with a payoff
        // of 2 gives 0.25, shown as 25.0% and halved to 12.5%; a win rate of 0.3 gives -0.05 and
        // the warning.
        const double kelly = w - (1 - w) / payoff;
        if (kelly > 0) {
            out.push_back({QStringLiteral("建議單筆風險上限"),
                           QStringLiteral("依凱利公式理論值為本金的 ") + percent(kelly) +
                               QStringLiteral("，實務上建議用一半（") + percent(kelly / 2) +
                               QStringLiteral("）較安全。"),
                           InsightLevel::info});
        } else {
            out.push_back(
                {QStringLiteral("目前沒有下注優勢"),
                 QStringLiteral(
                     "依凱利公式，以現在的勝率與盈虧比，每下一次注期望值都是負的。先別加碼，回頭檢討策略。"),
                 InsightLevel::warn});
        }
    }

    // Spread over the days of the week, fewer trades would leave only a handful for each day.
    if (n >= 20) {
        const std::vector<GroupStat> byWeekday = ascendingByNet(weekdays);
        if (!byWeekday.empty() && byWeekday.front().netPnl.sign() < 0) {
            const GroupStat& worst = byWeekday.front();
            out.push_back({worst.label + QStringLiteral("是你最容易虧錢的日子"),
                           QStringLiteral("累計 ") + m(worst.netPnl) + QStringLiteral("（") +
                               QString::number(worst.count) + QStringLiteral(" 筆）。要不要那天乾脆不交易？"),
                           InsightLevel::warn});
        }
    }

    // Closes every list that has trades behind it. A net result of zero gets the advice for a
    // profitable record.
    out.push_back(
        {QStringLiteral("下一步"),
         stats.netPnl.sign() < 0
             ? QStringLiteral(
                   "優先順序：① 停掉最虧的策略 ② 戒掉最花錢的壞習慣 ③ 把單筆風險減半，先活下來再談獲利。")
             : QStringLiteral("優先順序：① 加重最賺策略的比重 ② 把出場效率拉高（別提前跑）③ "
                              "留意交易成本佔比，別讓手續費吃掉優勢。"),
         InsightLevel::info});
    return out;
}

} // namespace pennaro

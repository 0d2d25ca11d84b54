/*
 * Checks the statistics engine on short trade lists whose figures can be worked out by hand.
 * Trades are built with Row or series(), passed to one engine operation, and the result is
 * compared with amounts as decimal text and ratios as doubles. The first tests settle which trades
 * count and in what order; the statistics, R figures, groups and revenge split after them rely on
 * that. The last part covers what is fed to the engine: the capital of the selected accounts, the
 * time range and the choice of breakdown. Each test builds its own lists, so they can run in any
 * order.
 */
#include "domain/analytics/analytics.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include "analytics_fixtures.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace pennaro {
namespace {

using test::day;
using test::dec;
using test::Row;
using test::series;
using test::str;

// The expected ratio when there is profit and no loss to divide by. Infinity equals itself, so a
// plain EXPECT_EQ works on it.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reduces a list to its symbols in order, so that one comparison checks both which trades were
// kept and how they were sorted.
std::vector<std::string> symbols(const QList<Trade>& trades)
{
    std::vector<std::string> out;
    for (const Trade& trade : trades)
        out.push_back(trade.symbol.toStdString());
    return out;
}

// Keeps the order of the groups, since their sorting is part of what the tests check.
std::vector<std::string> labels(const std::vector<GroupStat>& groups)
{
    std::vector<std::string> out;
    for (const GroupStat& group : groups)
        out.push_back(group.label.toStdString());
    return out;
}

// Gives a pointer into the caller's vector, valid while that vector lives unchanged, and null when
// no label matches.
const GroupStat* find(const std::vector<GroupStat>& groups, const char* label)
{
    for (const GroupStat& group : groups)
        if (group.label == QString::fromUtf8(label))
            return &group;
    return nullptr;
}

// ---- closed trades and core statistics ----

TEST(ClosedTrades, KeepsClosedRowsWithResultsInResultTimeOrder)
{
    // Delivered newest first, as the journal lists them; closedAt decides, openedAt stands in.
    const QList<Trade> trades = {
        Row("1").symbol("late").opened(day(4, 9)).closed(day(6, 9)),
        Row("1").symbol("open").at(day(4, 8)).open(),
        Row("1").symbol("pending").at(day(4, 8)).status("pending"),
        Row("1").symbol("no result").at(day(4, 8)).noPnl(),
        Row("1").symbol("tie-a").at(day(5, 9)),
        Row("1").symbol("tie-b").opened(day(1, 9)).closed(day(5, 9)),
        Row("1").symbol("early").at(day(4, 10)),
    };
    // "late" opened on 4 March but closed on the 6th, so it comes last. "tie-a" and "tie-b" share
    // the result time 5 March 09:00 and keep their order in the list, although "tie-b" opened days
    // earlier. The open, pending and resultless rows drop out.
    EXPECT_EQ(symbols(closedTrades(trades)), (std::vector<std::string>{"early", "tie-a", "tie-b", "late"}));
}

TEST(ComputeStats, EmptyOrOnlyOpenTradesGiveZeros)
{
    // open() removes the result as well, so the second list has one trade and still nothing to
    // count.
    for (const QList<Trade>& trades : {QList<Trade>{}, QList<Trade>{Row("5").open()}}) {
        const TradeStats stats = computeStats(trades, u"TWD");
        EXPECT_EQ(stats.count, 0);
        EXPECT_EQ(stats.winRate, 0);
        EXPECT_EQ(stats.profitFactor, 0);
        EXPECT_TRUE(stats.netPnl.isZero());
        EXPECT_TRUE(stats.expectancy.isZero());
        EXPECT_TRUE(stats.maxDrawdown.isZero());
        EXPECT_TRUE(stats.equity.empty());
    }
}

TEST(ComputeStats, MixedSequenceWithZeroBreakingStreaks)
{
    // The running total goes 5, 2, 2, 0, -4. The zero counts as a trade but as neither win nor
    // loss, and it ends the losing streak begun by -3, so the longest one is the later pair -2,
    // -4.
    const TradeStats stats = computeStats(series({"5", "-3", "0", "-2", "-4"}), u"TWD");
    EXPECT_EQ(stats.count, 5);
    EXPECT_EQ(stats.wins, 1);
    EXPECT_EQ(stats.losses, 3);
    EXPECT_EQ(stats.maxWinStreak, 1);
    EXPECT_EQ(stats.maxLossStreak, 2);
    EXPECT_EQ(str(stats.netPnl), "-4");
    EXPECT_EQ(str(stats.grossProfit), "5");
    // The gross loss and the average loss are positive sizes, 3 + 2 + 4 = 9 and 9 ÷ 3 = 3, while
    // the largest loss below keeps its sign.
    EXPECT_EQ(str(stats.grossLoss), "9");
    EXPECT_EQ(str(stats.avgWin), "5");
    EXPECT_EQ(str(stats.avgLoss), "3");
    EXPECT_EQ(str(stats.largestWin), "5");
    EXPECT_EQ(str(stats.largestLoss), "-4");
    // Zeros stay in the denominator: 1 win of 5 trades is 0.2, not 1 of 4. The expectancy divides
    // by all five as well, -4 ÷ 5.
    EXPECT_DOUBLE_EQ(stats.winRate, 0.2);
    EXPECT_DOUBLE_EQ(stats.profitFactor, 5.0 / 9.0);
    EXPECT_EQ(str(stats.expectancy), "-0.8");
    EXPECT_EQ(str(stats.maxDrawdown), "9"); // peak 5, trough -4
}

TEST(ComputeStats, DrawdownCountsFromZeroAndEquityFollowsTheTrades)
{
    const QList<Trade> trades = {
        Row("80").symbol("C").at(day(4, 12)),
        Row("50").symbol("B").opened(day(1, 9)).closed(day(4, 11)),
        Row("-100").symbol("A").at(day(4, 10)),
    };
    const TradeStats stats = computeStats(trades, u"TWD");
    // The peak starts at zero, before the first trade. A curve that opens with -100 is therefore
    // 100 down at once, even though it never stood higher.
    EXPECT_EQ(str(stats.maxDrawdown), "100");
    // Guards the indexing below; a shorter curve ends the test here.
    ASSERT_EQ(stats.equity.size(), 3u);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"A", "-100"}, {"B", "-50"}, {"C", "30"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stats.equity[i].symbol.toStdString(), expected[i].first);
        EXPECT_EQ(str(stats.equity[i].cumulative), expected[i].second);
    }
    // A point carries the result time: B opened on 1 March, but its point stands at its close on 4
    // March 11:00.
    EXPECT_EQ(stats.equity[1].time, day(4, 11));
    EXPECT_EQ(str(stats.equity[1].pnl), "50");
}

TEST(ComputeStats, OnlyWinnersHaveInfiniteProfitFactorAndNoLossFigures)
{
    const TradeStats stats = computeStats(series({"10", "20"}), u"TWD");
    // Gross profit 30 over no loss reads as infinity, while the loss amounts themselves stay at
    // zero.
    EXPECT_EQ(stats.profitFactor, kInf);
    EXPECT_TRUE(stats.avgLoss.isZero());
    EXPECT_TRUE(stats.largestLoss.isZero());
    EXPECT_TRUE(stats.grossLoss.isZero());
    EXPECT_EQ(stats.maxLossStreak, 0);
    EXPECT_EQ(stats.maxWinStreak, 2);
}

TEST(ComputeStats, AveragesAreCutAfterTwoPlacesOnlyWhenTheyDoNotTerminate)
{
    struct Case {
        std::vector<const char*> pnls;
        const char* expectancy;
    };
    // 10 ÷ 3 has no end and is cut to 3.33, and -10 ÷ 3 is cut towards zero to -3.33 rather than
    // down to -3.34. 10 ÷ 8 = 1.25 and 0.001 ÷ 2 = 0.0005 end by themselves and keep all their
    // places. 0.01 ÷ 3 has nothing left in its first two places, which gives 0.
    const std::vector<Case> cases = {
        {{"4", "3", "3"}, "3.33"},
        {{"-4", "-3", "-3"}, "-3.33"},
        {{"10", "0", "0", "0", "0", "0", "0", "0"}, "1.25"},
        {{"0.001", "0"}, "0.0005"},
        {{"0.01", "0", "0"}, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(computeStats(series(c.pnls), u"TWD").expectancy), c.expectancy);
    EXPECT_EQ(str(computeStats(series({"4", "3", "3"}), u"TWD").avgWin), "3.33");
    EXPECT_EQ(str(_divInt(dec("10"), 4)), "2.5");
    EXPECT_EQ(str(_divInt(dec("-10"), 3)), "-3.33");
    // Summed as decimals, these give exactly 0.3, which binary doubles would miss.
    const std::vector<Decimal> values = {dec("0.1"), dec("0.2")};
    EXPECT_EQ(str(_sum(values)), "0.3");
    EXPECT_EQ(str(_sum({})), "0");
}

TEST(ComputeStats, ConvertsThroughTheStoredRateOfEachTrade)
{
    const QList<Trade> trades = {Row("100").rates("32", "1").at(day(4, 9)),
                                 Row("-10").rates("1", "0.03125").at(day(4, 10))};
    // In USD the sum is 100 × 1 - 10 × 0.03125 = 99.6875; in TWD it is 100 × 32 - 10 × 1 = 3190.
    // Each trade uses the rate stored with it, so there is no common rate that turns one total
    // into the other.
    EXPECT_EQ(str(computeStats(trades, u"USD").netPnl), "99.6875");
    EXPECT_EQ(str(computeStats(trades, u"TWD").netPnl), "3190");
    // A currency other than the two with stored rates is counted as TWD.
    EXPECT_EQ(str(computeStats(trades, u"EUR").netPnl), "3190");
}

TEST(ComputeStats, AStoredRateThatIsNoDecimalIsADataError)
{
    const QList<Trade> trades = {Row("100").rates("abc", "1")};
    EXPECT_THROW(computeStats(trades, u"TWD"), DecimalFormatError);
    // Just the rate of the requested currency is read, so the broken TWD rate does not disturb a
    // USD sum.
    EXPECT_EQ(str(computeStats(trades, u"USD").netPnl), "100");
}

// ---- risk, R and the account filter ----

TEST(RiskAndR, RiskIsPriceToStopTimesSizeAndMultiplier)
{
    struct Case {
        const char* name;
        Trade trade;
        std::optional<std::string> risk;
        std::optional<double> r;
    };
    // Risk is the distance from entry to stop times quantity and multiplier, and R is the result
    // over that risk. The first case has |100 - 95| × 2 = 10 and 20 ÷ 10 = 2; the futures case has
    // 50 × 1 × 200 = 10000. The distance has no sign, so a short with its stop above works alike.
    // A zero distance or quantity gives no risk at all, while a missing or unreadable result
    // removes R and leaves the risk in place.
    const std::vector<Case> cases = {
        {"long", Row("20").entry("100", "2").stop("95"), "10", 2.0},
        {"short side, stop above", Row("-15").entry("100", "1").stop("105").shortSide(), "5", -3.0},
        {"futures point value", Row("20000").entry("20000", "1", "200").stop("19950"), "10000", 2.0},
        {"stop at entry", Row("5").entry("100").stop("100"), std::nullopt, std::nullopt},
        {"no stop", Row("5").entry("100"), std::nullopt, std::nullopt},
        {"stop unparsable", Row("5").entry("100").stop("n/a"), std::nullopt, std::nullopt},
        {"quantity zero", Row("5").entry("100", "0").stop("95"), std::nullopt, std::nullopt},
        {"result unparsable", Row("x").entry("100").stop("95"), "5", std::nullopt},
        {"open position", Row("5").entry("100").stop("95").open(), "5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Decimal> risk = riskMoneyOf(c.trade);
        // Turned into optional text so that "no risk" and "a different risk" both show up readably
        // in a failure.
        EXPECT_EQ(risk ? std::optional<std::string>(str(*risk)) : std::nullopt, c.risk);
        EXPECT_EQ(tradeR(c.trade), c.r);
    }
}

TEST(RiskAndR, MultiplierAgreesWithTheStoredRowsOwnMultiplier)
{
    // These rows make the multiplier hard to recover from the stored gross: a quotient without
    // end, a zero, a price that cannot be a divisor and an unreadable text. riskMoneyOf() must
    // still give a risk for each of them.
    const std::vector<Trade> rows = {
        Row("1").entry("7", "3").stop("6").gross("1000"),     // 1000 ÷ 21 does not terminate
        Row("1").entry("100", "2").stop("95").gross("0"),     // gross not above zero
        Row("1").entry("0", "2").stop("1"),                   // price zero
        Row("1").entry("19500", "2", "50").stop("19400"),     // a mini futures contract
        Row("1").entry("0.5", "3").stop("0.25").gross("n/a"), // gross unparsable
    };
    const auto parsed = [](const QString& text) { return Decimal::parse(QStringView(text)).value(); };
    for (const Trade& row : rows) {
        SCOPED_TRACE(row.grossAmount.toStdString());
        // The stop is dereferenced without a check, so a row added to this list needs one. The
        // multiplier comes from contractMultiplier() itself: the risk calculation may take its own
        // path but has to land on the same number, for the mini contract 100 × 2 × 50 = 10000.
        const Decimal expected = (parsed(row.price) - parsed(*row.stopLoss)).abs() * parsed(row.quantity) *
                                 contractMultiplier(row);
        const std::optional<Decimal> risk = riskMoneyOf(row);
        // The value is read on the next line, so a missing risk has to stop the test first.
        ASSERT_TRUE(risk.has_value());
        EXPECT_EQ(str(*risk), str(expected));
    }
}

TEST(TradeInAccount, MatchesTheIdWrittenInDecimal)
{
    // The key must be the whole id in its usual decimal form: 17 does not match "7" by its last
    // digit, and "07" is not another way to write 7. Negative ids and ids beyond 32 bits follow
    // the same rule.
    const Trade seven = Row("1").account(7);
    EXPECT_TRUE(tradeInAccount(seven, u"all"));
    EXPECT_TRUE(tradeInAccount(seven, u"7"));
    EXPECT_FALSE(tradeInAccount(Row("1").account(17), u"7"));
    EXPECT_FALSE(tradeInAccount(seven, u"07"));
    EXPECT_FALSE(tradeInAccount(seven, u""));
    EXPECT_TRUE(tradeInAccount(Row("1").account(-3), u"-3"));
    EXPECT_TRUE(tradeInAccount(Row("1").account(1234567890123), u"1234567890123"));
}

// ---- advanced statistics ----

TEST(ComputeAdvanced, OneTradeHasNoVolatilityButAnInterval)
{
    // A sample deviation divides by the count less one, which is zero for a single trade, so the
    // deviation and the ratio built on it read 0.
    const AdvancedStats stats = computeAdvanced(series({"10"}), u"TWD", std::nullopt);
    EXPECT_EQ(stats.pnlStdDev, 0);
    EXPECT_EQ(stats.sharpePerTrade, 0);
    EXPECT_EQ(stats.expectedMaxLossStreak, 0);
    // For one win out of one the lower Wilson bound is 1 ÷ (1 + 1.96²) = 0.2065. A single win thus
    // says little, although the win rate itself is 1.
    EXPECT_NEAR(stats.winRateLow, 0.2065, 1e-4);
    EXPECT_DOUBLE_EQ(stats.winRateHigh, 1.0);
    EXPECT_EQ(stats.payoffRatio, kInf);
    // The losing share is 0, so nothing is taken off the win rate of 1.
    EXPECT_EQ(stats.kelly, 1.0);
    EXPECT_FALSE(stats.riskOfRuin.has_value());
}

TEST(ComputeAdvanced, EmptyListGivesZeros)
{
    // A capital is given here, so the missing risk of ruin comes from the missing trades.
    const AdvancedStats stats = computeAdvanced({}, u"TWD", dec("1000"));
    EXPECT_EQ(stats.winRateLow, 0);
    EXPECT_EQ(stats.winRateHigh, 0);
    EXPECT_EQ(stats.kelly, 0);
    EXPECT_FALSE(stats.riskOfRuin.has_value());
    EXPECT_EQ(stats.rStats, RDisciplineStats{});
}

TEST(ComputeAdvanced, VolatilityIsTheSampleDeviation)
{
    const AdvancedStats stats = computeAdvanced(series({"10", "-10", "30"}), u"TWD", std::nullopt);
    // The mean is 10 and the deviations are 0, -20 and 20. Their squares add up to 800, and 800 ÷
    // (3 - 1) = 400 has the root 20; dividing by 3 would give about 16.3.
    EXPECT_DOUBLE_EQ(stats.pnlStdDev, 20.0);
    // The mean over the deviation, 10 ÷ 20. The payoff below is the average win of 20 over the
    // average loss of 10.
    EXPECT_DOUBLE_EQ(stats.sharpePerTrade, 0.5);
    EXPECT_DOUBLE_EQ(stats.payoffRatio, 2.0);
    // Two values: deviation 0 only when they are equal, and then no ratio.
    EXPECT_EQ(computeAdvanced(series({"5", "5"}), u"TWD", std::nullopt).sharpePerTrade, 0);
}

TEST(ComputeAdvanced, KellyAndPayoff)
{
    struct Case {
        std::vector<const char*> pnls;
        double kelly;
        double payoff;
    };
    // Kelly is the win rate less the losing share over the payoff: three wins of 15 and two losses
    // of 10 give 0.6 - 0.4 ÷ 1.5. A losing edge stays negative instead of being raised to zero.
    // With losses alone the payoff is 0, and Kelly reads 0 rather than dividing by it. Without a
    // loss the payoff is infinite, so the term taken off vanishes and 0.5 remains.
    const std::vector<Case> cases = {
        {{"15", "15", "15", "-10", "-10"}, 0.6 - 0.4 / 1.5, 1.5},
        {{"10", "10", "-10", "-10", "-10"}, -0.2, 1.0},
        {{"-10", "-5"}, 0.0, 0.0},
        {{"0", "0"}, 0.0, kInf},
        {{"10", "0"}, 0.5, kInf},
    };
    for (const Case& c : cases) {
        const AdvancedStats stats = computeAdvanced(series(c.pnls), u"TWD", std::nullopt);
        EXPECT_NEAR(stats.kelly, c.kelly, 1e-12);
        // Compared exactly because some cases expect infinity, for which a tolerance has no
        // meaning.
        EXPECT_EQ(stats.payoffRatio, c.payoff);
    }
}

TEST(ComputeAdvanced, WilsonIntervalAndExpectedLosingStreak)
{
    const AdvancedStats stats =
        computeAdvanced(series({"1", "1", "1", "1", "1", "1", "1", "1", "-1", "-1"}), u"TWD", std::nullopt);
    EXPECT_NEAR(stats.winRateLow, 0.4902, 1e-4);
    EXPECT_NEAR(stats.winRateHigh, 0.9433, 1e-4);
    // The expected streak is the logarithm of the trade count to the base 1 ÷ loss rate. Ten
    // trades with a loss rate of 0.2 give ln 10 ÷ ln 5, about 1.43.
    EXPECT_NEAR(stats.expectedMaxLossStreak, std::log(10.0) / std::log(5.0), 1e-12);
    // Nothing lost: no streak to expect.
    EXPECT_EQ(computeAdvanced(series({"1", "1"}), u"TWD", std::nullopt).expectedMaxLossStreak, 0);
}

TEST(ComputeAdvanced, RiskOfRuinNeedsCapitalTenTradesAndALoss)
{
    const QList<Trade> positive = series({"20", "20", "20", "20", "20", "20", "-10", "-10", "-10", "-10"});
    // W 0.6, payoff 2: edge 0.8, variance 2.16, capital 100 is 10 average losses.
    const AdvancedStats stats = computeAdvanced(positive, u"TWD", dec("100"));
    // The optional is read next, so it must hold a value. The list has exactly ten trades, the
    // fewest that give a risk of ruin.
    ASSERT_TRUE(stats.riskOfRuin.has_value());
    // The edge is 0.6 × 2 - 0.4 = 0.8 and the variance 0.6 × 4 + 0.4 - 0.8² = 2.16, both measured
    // in average losses. The result is about 0.0006.
    EXPECT_NEAR(*stats.riskOfRuin, std::exp(-2 * 0.8 * 10 / 2.16), 1e-12);

    const QList<Trade> negative =
        series({"1", "1", "1", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5"});
    // The win rate is 3 of 12 and the payoff 1 ÷ 5, so the edge is 0.25 × 0.2 - 0.75 = -0.7.
    // Without a positive edge ruin is certain, however large the capital.
    EXPECT_EQ(computeAdvanced(negative, u"TWD", dec("1000")).riskOfRuin, 1.0);

    EXPECT_FALSE(computeAdvanced(positive.mid(1), u"TWD", dec("100")).riskOfRuin.has_value()); // 9 trades
    EXPECT_FALSE(computeAdvanced(positive, u"TWD", std::nullopt).riskOfRuin.has_value());
    EXPECT_FALSE(computeAdvanced(positive, u"TWD", dec("0")).riskOfRuin.has_value());
    // Ten winners meet the count, but without an average loss the capital cannot be measured in
    // losses.
    const QList<Trade> winners = series({"1", "1", "1", "1", "1", "1", "1", "1", "1", "1"});
    EXPECT_FALSE(computeAdvanced(winners, u"TWD", dec("100")).riskOfRuin.has_value());
}

TEST(ComputeAdvanced, RiskOfRuinCountsZeroResultsOnTheLosingSide)
{
    // Six wins of 20, three losses of 10 and one zero: W 0.6 with payoff 2 as above, so the same edge.
    const QList<Trade> trades = series({"20", "20", "20", "20", "20", "20", "-10", "-10", "-10", "0"});
    // The losing side is everything that is not a win, 1 - 0.6 = 0.4. Counting just the three real
    // losses would give 0.3 and an edge of 0.9. The average loss is still taken over the real
    // losses, 30 ÷ 3 = 10, which keeps the payoff at 2.
    const AdvancedStats stats = computeAdvanced(trades, u"TWD", dec("100"));
    ASSERT_TRUE(stats.riskOfRuin.has_value());
    EXPECT_NEAR(*stats.riskOfRuin, std::exp(-2 * 0.8 * 10 / 2.16), 1e-12);
}

// ---- R-multiple discipline ----

TEST(RDiscipline, StopViolationsAndEarlyExits)
{
    struct Case {
        const char* name;
        Trade trade;
        int count;
        int violations;
        int early;
    };
    // The lambda returns a Row by value, since a plain auto return type drops the reference given
    // by exit(). A reference would point at the temporary Row built inside.
    const auto longTrade = [](const char* exit) {
        return Row("1").entry("100").stop("95").targets("[\"110\",\"120\"]").exit(exit);
    };
    // For a short the sides swap: the stop lies above the entry and the target below it.
    const auto shortTrade = [](const char* exit) {
        return Row("1").entry("100").stop("105").targets("[\"90\"]").exit(exit).shortSide();
    };
    // An exit past the stop is a violation, one exactly at the stop is not. An exit between the
    // entry and the first target is early: 103 is short of 110, while 112 has reached the first
    // target even though 120 was planned too. Without a target nothing can be early, and without
    // an exit price neither is counted. A trade with no stop or no risk is left out of the count
    // altogether, so an exit at 90 below its stop adds no violation.
    const std::vector<Case> cases = {
        {"long, left early", longTrade("103"), 1, 0, 1},
        {"long, beyond stop", longTrade("94"), 1, 1, 0},
        {"long, at stop", longTrade("95"), 1, 0, 0},
        {"long, target reached", longTrade("112"), 1, 0, 0},
        {"short, beyond stop", shortTrade("107"), 1, 1, 0},
        {"short, left early", shortTrade("96"), 1, 0, 1},
        {"short, target reached", shortTrade("90"), 1, 0, 0},
        {"no exit price", Row("1").entry("100").stop("95").targets("[\"110\"]"), 1, 0, 0},
        {"no target, beyond stop", Row("1").entry("100").stop("95").exit("90"), 1, 1, 0},
        {"no target, inside stop", Row("1").entry("100").stop("95").exit("99"), 1, 0, 0},
        {"legacy single target", Row("1").entry("100").stop("95").targets("110").exit("103"), 1, 0, 1},
        {"stop at entry", Row("1").entry("100").stop("100").targets("[\"110\"]").exit("90"), 0, 0, 0},
        {"quantity zero", Row("1").entry("100", "0").stop("95").exit("90"), 0, 0, 0},
        {"no stop", Row("1").entry("100").exit("90"), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Trade> trades = {c.trade};
        // One trade per list keeps each counter at 0 or 1, so a wrong figure points at its case.
        const RDisciplineStats r = computeAdvanced(trades, u"TWD", std::nullopt).rStats;
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.stopViolations, c.violations);
        EXPECT_EQ(r.earlyExits, c.early);
    }
}

TEST(RDiscipline, AveragesOfRAndPlannedRewardToRisk)
{
    const QList<Trade> trades = {
        Row("10").entry("100").stop("95").targets("[\"110\",\"130\"]").at(day(4, 9)), // +2R, plans 2
        Row("-5").entry("100").stop("95").targets("[\"x\",\"115\"]").at(day(4, 10)),  // -1R, plans 3
        Row("-2").entry("100").stop("96").at(day(4, 11)),                             // -0.5R
        Row("600").entry("20000", "1", "200").stop("19990").at(day(4, 12)),           // futures: +0.3R
        Row("0").entry("50").stop("40").targets("[ \"55\" ]").at(day(4, 13)),         // 0R, plans 0.5
        Row("9").at(day(4, 14)),                                                      // no stop: no R
    };
    // The planned figure measures the first readable target against the risk. The first row plans
    // 10 ÷ 5 = 2, and the second skips "x" and plans 15 ÷ 5 = 3. The futures row risks 10 × 200 =
    // 2000, so its 600 is 0.3R.
    const RDisciplineStats r = computeAdvanced(trades, u"TWD", std::nullopt).rStats;
    EXPECT_EQ(r.count, 5);
    // The 0R trade is part of this average, 0.8 ÷ 5 = 0.16, but belongs to neither the winning nor
    // the losing average below.
    EXPECT_NEAR(r.avgR, (2 - 1 - 0.5 + 0.3 + 0) / 5, 1e-12);
    EXPECT_NEAR(r.avgWinR, (2 + 0.3) / 2, 1e-12);
    EXPECT_NEAR(r.avgLossR, -0.75, 1e-12);
    EXPECT_EQ(r.lossCount, 2);
    EXPECT_EQ(r.plannedCount, 3);
    // Divided by the three trades that have a target, not by the five that have an R.
    EXPECT_NEAR(r.avgPlannedRR, (2 + 3 + 0.5) / 3, 1e-12);
}

// The average losing R of no losing R reads 0, which alone cannot tell a reader that no loser had a
// stop; the count of losing R values does.
TEST(RDiscipline, LosersWithoutAStopLeaveNoLosingR)
{
    const QList<Trade> trades = {
        Row("10").entry("100").stop("95").at(day(4, 9)), // +2R
        Row("-40").at(day(4, 10)),                       // a loser without a stop: no R
        Row("0").entry("100").stop("95").at(day(4, 11)), // 0R: neither a win nor a loss
    };
    const RDisciplineStats r = computeAdvanced(trades, u"TWD", std::nullopt).rStats;
    // The two trades with a stop count, +2R and 0R; the loser is missing from the R figures
    // although it is the largest result in the list.
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.lossCount, 0);
    EXPECT_EQ(r.avgLossR, 0);
}

// ---- groups ----

TEST(GroupStats, GroupsInFirstUseOrderSortedByNetDescending)
{
    const QList<Trade> trades = {
        Row("-30").direction(QStringLiteral("short")).at(day(4, 9)),
        Row("10").at(day(4, 10)),
        Row("20").direction(std::nullopt).at(day(4, 11)),
        Row("-5").at(day(4, 12)),
        Row("0").direction(QStringLiteral("short")).at(day(4, 13)),
        Row("99").at(day(4, 14)).open(),
    };
    // The trade without a direction joins the long group, which makes 10 + 20 - 5 = 25 with a
    // profit factor of 30 ÷ 5 = 6. The short group appears first in the list but sorts after it
    // with -30. The open trade is in neither.
    const std::vector<GroupStat> groups = groupStats(trades, u"TWD", &keyByDirection);
    ASSERT_EQ(labels(groups), (std::vector<std::string>{"做多", "做空"}));
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(str(groups[0].netPnl), "25");
    EXPECT_DOUBLE_EQ(groups[0].winRate, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(groups[0].profitFactor, 6.0);
    EXPECT_EQ(groups[1].count, 2);
    EXPECT_EQ(groups[1].profitFactor, 0); // a loss and a zero: no profit
    EXPECT_DOUBLE_EQ(groups[1].winRate, 0);

    // Equal sums keep first-use order; a group without losses has an infinite factor.
    const QList<Trade> tied = {Row("5").rating(2).at(day(4, 9)), Row("5").at(day(4, 10))};
    // Both groups sum to 5, so the sort has to be stable for this order to hold.
    const std::vector<GroupStat> byRating = groupStats(tied, u"TWD", &keyByRating);
    EXPECT_EQ(labels(byRating), (std::vector<std::string>{"2 星", "未評分"}));
    EXPECT_EQ(byRating[0].profitFactor, kInf);
}

TEST(GroupKeys, Labels)
{
    struct Case {
        const char* name;
        QString label;
        const char* expected;
    };
    // A rating of 0 is a label of its own, apart from no rating. The direction code must be
    // exactly "short", so "Short" reads as long. A leverage step includes its upper limit: 10
    // belongs to ≤10x, and 10.5 already falls into 11–25x. Hour and weekday follow the opening,
    // which is why the trade opened on Monday and closed on Sunday counts for Monday.
    const std::vector<Case> cases = {
        {"no rating", keyByRating(Row("1")), "未評分"},
        {"rating 0", keyByRating(Row("1").rating(0)), "0 星"},
        {"rating 4", keyByRating(Row("1").rating(4)), "4 星"},
        {"rating 12", keyByRating(Row("1").rating(12)), "12 星"},
        {"long", keyByDirection(Row("1")), "做多"},
        {"short", keyByDirection(Row("1").shortSide()), "做空"},
        {"no direction", keyByDirection(Row("1").direction(std::nullopt)), "做多"},
        {"other direction", keyByDirection(Row("1").direction(QStringLiteral("Short"))), "做多"},
        {"tw stock", keyByAsset(Row("1").asset("stock_tw")), "台股"},
        {"tw futures", keyByAsset(Row("1").asset("tw_futures")), "台指期"},
        {"us stock", keyByAsset(Row("1").asset("stock_us")), "美股"},
        {"forex", keyByAsset(Row("1").asset("forex")), "外匯"},
        {"metal", keyByAsset(Row("1").asset("metal")), "貴金屬"},
        {"unknown asset", keyByAsset(Row("1").asset("bond")), "加密貨幣"},
        {"no leverage", keyByLeverage(Row("1")), "無槓桿/現貨"},
        {"leverage abc", keyByLeverage(Row("1").leverage("abc")), "無槓桿/現貨"},
        {"leverage 10", keyByLeverage(Row("1").leverage("10")), "≤10x"},
        {"leverage 10.5", keyByLeverage(Row("1").leverage("10.5")), "11–25x"},
        {"leverage 25", keyByLeverage(Row("1").leverage("25")), "11–25x"},
        {"leverage 50", keyByLeverage(Row("1").leverage("50")), "26–50x"},
        {"leverage 100", keyByLeverage(Row("1").leverage("100")), ">50x"},
        {"hour 09:05", keyByHour(Row("1").opened(day(4, 9, 5)).closed(day(4, 15))), "09:00"},
        {"hour 00:30", keyByHour(Row("1").opened(day(4, 0, 30))), "00:00"},
        {"hour 23:59", keyByHour(Row("1").opened(day(4, 23, 59))), "23:00"},
        {"monday", keyByWeekday(Row("1").opened(day(4, 9)).closed(day(10, 9))), "週一"},
        {"sunday", keyByWeekday(Row("1").opened(day(10, 9))), "週日"},
        {"saturday", keyByWeekday(Row("1").opened(day(9, 9))), "週六"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.label.toStdString(), c.expected) << c.name;
}

TEST(StrategyStats, EachTagCountsTheTradeOnce)
{
    // A trade with two tags adds its full result to both groups, so the groups sum to more than
    // the trades: 99 + 60 + 10 = 169 against a net of 69. An empty list and no tags at all both
    // land in the untagged group, 7 + 3 = 10.
    const QList<Trade> trades = {
        Row("100").strategies("[\"突破\",\"順勢\"]").at(day(4, 9)),
        Row("-40").strategies("  突破 ").at(day(4, 10)), // a legacy plain tag, trimmed
        Row("7").at(day(4, 11)),
        Row("3").strategies("[]").at(day(4, 12)),
        Row("-1").strategies("[\"順勢\"]").at(day(4, 13)),
    };
    const std::vector<GroupStat> groups = strategyStats(trades, u"TWD");
    EXPECT_EQ(labels(groups), (std::vector<std::string>{"順勢", "突破", "未標記"}));
    EXPECT_EQ(str(find(groups, "突破")->netPnl), "60");
    EXPECT_EQ(find(groups, "突破")->count, 2);
    EXPECT_EQ(str(find(groups, "順勢")->netPnl), "99");
    EXPECT_EQ(str(find(groups, "未標記")->netPnl), "10");
    EXPECT_EQ(find(groups, "未標記")->count, 2);
}

TEST(StrategyStats, StoredListsReadExactlyAsTheirDecoderReadsThem)
{
    // The compact arrays this program writes, and texts that only the full decoder understands.
    const std::vector<const char*> stored = {
        "[\"a\",\"b\"]",
        "[\"\"]",
        "[ \"spaced\" ]",
        "[\"quo\\\"te\"]",
        "[\"\\u7a81\"]",
        "[1,true]",
        "[\"a\",]",
        "[\"open",
        "plain",
        "[\"emoji 📈\"]",
        "[\"x\"]junk",
        "[[\"n\"]]",
    };
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        const QList<Trade> trades = {Row("1").strategies(text)};
        // The decoder itself supplies the expected tags. Any shortcut the grouping takes for
        // simple arrays must give the same labels as this full reading, for broken and nested
        // texts as well.
        QStringList expected = parseStrategyTags(QString::fromUtf8(text));
        if (expected.isEmpty())
            expected.append(QStringLiteral("未標記"));
        std::vector<std::string> got = labels(strategyStats(trades, u"TWD"));
        std::vector<std::string> want;
        // A tag repeated within one text makes a single group, so repeats are dropped here while
        // the order of first use is kept. Each group holds the same single trade, so their sums
        // tie and the sort leaves that order alone.
        for (const QString& tag : expected)
            if (std::find(want.begin(), want.end(), tag.toStdString()) == want.end())
                want.push_back(tag.toStdString());
        EXPECT_EQ(got, want);
    }
}

TEST(MistakeCosts, CostliestFirstAndUntaggedLeftOut)
{
    // Unlike strategy tags, a mistake tag repeated in one trade counts each time: -50 twice gives
    // -100 and a count of 2. A plain text is not taken as a mistake either, while a plain strategy
    // text is. The second group has 30 won against 20 lost, a factor of 1.5.
    const QList<Trade> trades = {
        Row("-50").mistakes("[\"追高\",\"追高\"]").at(day(4, 9)),
        Row("-20").mistakes("[\"凹單\"]").at(day(4, 10)),
        Row("30").mistakes("[\"凹單\"]").at(day(4, 11)),
        Row("-999").at(day(4, 12)),
        Row("-999").mistakes("追高").at(day(4, 13)), // not a JSON list: no tags
    };
    const std::vector<GroupStat> groups = mistakeCosts(trades, u"TWD");
    // The order is ascending by net result, the reverse of the strategy groups, and there is no
    // group for untagged trades.
    ASSERT_EQ(labels(groups), (std::vector<std::string>{"追高", "凹單"}));
    EXPECT_EQ(groups[0].count, 2);
    EXPECT_EQ(str(groups[0].netPnl), "-100");
    EXPECT_EQ(str(groups[1].netPnl), "10");
    EXPECT_DOUBLE_EQ(groups[1].profitFactor, 1.5);
}

TEST(RevengeSplit, TradesOpenedWithinThirtyMinutesOfALosingClose)
{
    const QDateTime lossEnd = day(4, 10);
    struct Case {
        const char* name;
        const char* previous;
        QDateTime nextOpen;
        bool revenge;
    };
    // The window runs from the losing close to 30 minutes later, both ends included. A trade
    // opened before that close cannot be a reaction to it, and a zero result is not a loss.
    const std::vector<Case> cases = {
        {"right at the close", "-10", lossEnd, true},
        {"exactly 30 minutes", "-10", lossEnd.addSecs(1800), true},
        // The journal keeps whole seconds: a second past the limit is the nearest later time.
        {"30 minutes and a second", "-10", lossEnd.addSecs(1801), false},
        {"overlapping", "-10", lossEnd.addSecs(-600), false},
        {"after a zero", "0", lossEnd.addSecs(60), false},
        {"after a win", "10", lossEnd.addSecs(60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The later trade stands first in the list, so the split has to sort before it looks for
        // the previous trade.
        const QList<Trade> trades = {
            Row("5").opened(c.nextOpen).closed(day(4, 12)),
            Row(c.previous).opened(day(4, 9, 40)).closed(lossEnd),
        };
        const RevengeSplit split = revengeSplit(trades, u"TWD");
        EXPECT_EQ(split.revenge.count, c.revenge ? 1 : 0);
        // Each trade belongs to exactly one of the two groups; the earlier trade itself is a
        // normal one.
        EXPECT_EQ(split.normal.count, c.revenge ? 1 : 2);
    }
    // Without closedAt the previous trade ends when it opened.
    const QList<Trade> noClose = {Row("-1").at(day(4, 9)), Row("1").at(day(4, 9, 20))};
    EXPECT_EQ(revengeSplit(noClose, u"TWD").revenge.count, 1);
}

TEST(RevengeSplit, OrdersByOpeningTimeAndAlwaysGivesBothGroups)
{
    // By close time the loss directly precedes "next" (10 minutes earlier); by opening time the win
    // does, so nothing here is a revenge trade.
    const QList<Trade> trades = {
        Row("-10").symbol("loss").opened(day(4, 9)).closed(day(4, 11)),
        Row("4").symbol("win").opened(day(4, 10)).closed(day(4, 10, 30)),
        Row("6").symbol("next").opened(day(4, 11, 10)).closed(day(4, 12)),
    };
    // In opening order "next" follows "win", so the loss that closed at 11:00 is not looked at.
    const RevengeSplit split = revengeSplit(trades, u"TWD");
    EXPECT_EQ(split.revenge.count, 0);
    EXPECT_EQ(split.normal.count, 3);

    // Both labels are present even without trades, so a caller can show the two rows without
    // checking for them.
    const RevengeSplit empty = revengeSplit({}, u"TWD");
    EXPECT_EQ(empty.revenge.label.toStdString(), "虧損後 30 分內開倉");
    EXPECT_EQ(empty.normal.label.toStdString(), "一般交易");
    EXPECT_EQ(empty.revenge.count, 0);
    EXPECT_EQ(empty.normal.count, 0);
    EXPECT_TRUE(empty.normal.netPnl.isZero());
}

TEST(MonthlyPnl, SumsByResultMonthInOrderOfFirstTrade)
{
    // The second trade opened in December 2023 and closed in January 2024, so its 0.2 joins the
    // January sum. The November trade of 2023 stands third in the list but is the earliest, which
    // puts its year first. The open trade has no result to add.
    const QList<Trade> trades = {
        Row("0.1").at(QDateTime(QDate(2024, 1, 5), QTime(9, 0), Qt::LocalTime)),
        Row("0.2")
            .opened(QDateTime(QDate(2023, 12, 30), QTime(9, 0), Qt::LocalTime))
            .closed(QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::LocalTime)),
        Row("5").at(QDateTime(QDate(2023, 11, 5), QTime(9, 0), Qt::LocalTime)),
        Row("-7").at(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime)),
        Row("9").at(QDateTime(QDate(2023, 11, 30), QTime(23, 59), Qt::LocalTime)).open(),
    };
    const MonthlyPnl months = monthlyPnl(trades, u"TWD");
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].year, 2023);
    // Months without a trade are not filled in with zeros; December 2023 does not appear.
    EXPECT_EQ(months[0].months, (std::vector<MonthPnl>{{11, dec("5")}}));
    EXPECT_EQ(months[1].year, 2024);
    EXPECT_EQ(months[1].months, (std::vector<MonthPnl>{{1, dec("0.3")}, {3, dec("-7")}}));
}

TEST(WilsonInterval, NewtonRootVersion)
{
    // No trades give an interval of zeros instead of a division by zero.
    EXPECT_EQ(wilsonInterval(0, 0), std::make_pair(0.0, 0.0));
    const auto [low, high] = wilsonInterval(8, 10);
    EXPECT_NEAR(low, 0.4902, 1e-4);
    EXPECT_NEAR(high, 0.9433, 1e-4);
    // The lower bound must be exactly 0 here, with no small remainder of either sign from
    // rounding.
    EXPECT_EQ(wilsonInterval(0, 5).first, 0.0);
    EXPECT_EQ(_sqrt(0), 0);
    // A negative input gives 0 rather than NaN.
    EXPECT_EQ(_sqrt(-4), 0);
    EXPECT_DOUBLE_EQ(_sqrt(2), std::sqrt(2.0));
}

// ---- local time across a daylight-saving change ----

TEST(LocalTime, OrderAndGapsFollowRealInstantsAcrossTheAutumnChange)
{
    // The whole check runs inside the helper, because the local times below mean what they say
    // just in this zone.
    test::inTimeZone("Europe/Berlin", [] {
        // 27 Oct 2024: clocks go back from 03:00 CEST to 02:00 CET, so 02:10 CET is after 02:50 CEST.
        const QDateTime summer = QDateTime::fromSecsSinceEpoch(1729990200); // 02:50 CEST
        const QDateTime winter = QDateTime::fromSecsSinceEpoch(1729991400); // 02:10 CET
        // Both asserts confirm that the zone change took effect; in another zone the ordering
        // below could pass without testing anything.
        ASSERT_EQ(summer.time().hour(), 2);
        ASSERT_EQ(winter.time().minute(), 10);
        // By the clock on the wall the winter trade, closed at 02:11, would come before the summer
        // one, closed at 02:50. In real time it opens 1200 seconds after the loss closes, which
        // gives the right order and puts it inside the revenge window.
        const QList<Trade> trades = {
            Row("5").symbol("second").opened(winter).closed(winter.addSecs(60)),
            Row("-5").symbol("first").opened(summer.addSecs(-600)).closed(summer),
        };
        EXPECT_EQ(symbols(closedTrades(trades)), (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(revengeSplit(trades, u"TWD").revenge.count, 1); // opened 20 minutes after the loss
    });
}

// ---- what the analytics screen feeds the engine ----

TEST(AnalyticsInputs, CapitalOfTheSelectedAccounts)
{
    // An empty optional means no account filter. A key that is not a number becomes the id -1,
    // which matches none of the accounts used here, rather than widening the selection to all.
    EXPECT_FALSE(accountIdsOf(u"all").has_value());
    EXPECT_EQ(accountIdsOf(u"7"), (QList<std::int64_t>{7}));
    EXPECT_EQ(accountIdsOf(u"seven"), (QList<std::int64_t>{-1}));

    const auto account = [](std::int64_t id, const char* currency, const char* capital) {
        Account a;
        a.id = id;
        a.currency = QString::fromLatin1(currency);
        a.initialCapital = QString::fromLatin1(capital);
        return a;
    };
    const QList<Account> accounts = {account(1, "TWD", " 100000 "),
                                     account(2, "USD", "5000"),
                                     account(3, "TWD", "lots"),
                                     account(4, "USDT", "")};
    const std::optional<Decimal> rate = dec("31.5");
    const auto ids = [](std::initializer_list<std::int64_t> list) {
        return std::optional<QList<std::int64_t>>(QList<std::int64_t>(list));
    };
    // A USD capital joins a TWD one through the rate, never as if it were the same money; unreadable
    // and blank amounts are skipped; the first selected account names the currency.
    EXPECT_EQ(capitalOfAccounts(accounts, std::nullopt, rate),
              (CapitalAmount{dec("257500"), QStringLiteral("TWD")}));
    // The ids are passed as 2, 1, yet the answer is in TWD because account 1 comes first in the
    // account list: 100000 + 5000 × 32 = 260000.
    EXPECT_EQ(capitalOfAccounts(accounts, ids({2, 1}), dec("32")),
              (CapitalAmount{dec("260000"), QStringLiteral("TWD")}))
        << "the first selected account in the list's order";
    // With the USD account first, the TWD amount is divided instead: 5000 + 100000 ÷ 32 = 8125.
    EXPECT_EQ(
        capitalOfAccounts({account(2, "USD", "5000"), account(1, "TWD", "100000")}, std::nullopt, dec("32")),
        (CapitalAmount{dec("8125"), QStringLiteral("USD")}));
    EXPECT_EQ(capitalOfAccounts(accounts, ids({1, 2}), std::nullopt),
              (CapitalAmount{std::nullopt, QStringLiteral("TWD")}))
        << "mixed currencies without a rate cannot be stated";
    EXPECT_EQ(capitalOfAccounts(accounts, ids({2}), std::nullopt),
              (CapitalAmount{dec("5000"), QStringLiteral("USD")}))
        << "one currency needs no rate";
    EXPECT_EQ(capitalOfAccounts({account(1, "TWD", "1"), account(2, "USD", "3")}, std::nullopt, dec("7")),
              (CapitalAmount{dec("22"), QStringLiteral("TWD")}));
    // 22 ÷ 7 = 3.142857142857... is cut to 3.1428571428 before the 1 is added.
    EXPECT_EQ(capitalOfAccounts({account(2, "USD", "1"), account(1, "TWD", "22")}, std::nullopt, dec("7")),
              (CapitalAmount{dec("4.1428571428"), QStringLiteral("USD")}))
        << "a quotient that does not end is cut after 10 places";
    EXPECT_FALSE(capitalOfAccounts(accounts, ids({3, 4}), rate).has_value()) << "nothing readable";
    EXPECT_FALSE(capitalOfAccounts(accounts, ids({9}), rate).has_value());
    // A negative amount is not taken as capital.
    EXPECT_FALSE(capitalOfAccounts({account(1, "TWD", "-50")}, std::nullopt, rate).has_value());
    // The dollar stablecoins are dollars, one for one, wherever they stand.
    EXPECT_EQ(capitalOfAccounts(
                  {account(1, "USD", "20000"), account(2, "USDT", "6000")}, std::nullopt, std::nullopt),
              (CapitalAmount{dec("26000"), QStringLiteral("USD")}));
    // The lower-case code is recognised too: 6000 + 32000 ÷ 32 = 7000.
    EXPECT_EQ(
        capitalOfAccounts({account(2, "usdc", "6000"), account(1, "TWD", "32000")}, std::nullopt, dec("32")),
        (CapitalAmount{dec("7000"), QStringLiteral("USD")}))
        << "a stablecoin account first states the capital in dollars";
    // The three coins add up to 1750 dollars, and 1750 × 32 = 56000 joins the 100000.
    EXPECT_EQ(capitalOfAccounts({account(1, "TWD", "100000"),
                                 account(2, "DAI", "1000"),
                                 account(3, "TUSD", "500"),
                                 account(4, "BUSD", "250")},
                                std::nullopt,
                                dec("32")),
              (CapitalAmount{dec("156000"), QStringLiteral("TWD")}));
    EXPECT_EQ(capitalOfAccounts(
                  {account(1, "TWD", "100000"), account(2, "USDT", "1000")}, std::nullopt, std::nullopt),
              (CapitalAmount{std::nullopt, QStringLiteral("TWD")}))
        << "a stablecoin beside TWD needs the dollar's rate";

    // The analysis screens: the accounts' own at 32, else the setting.
    EXPECT_EQ(analysisCapital(accounts, u"all", CapitalSetting{QStringLiteral("1"), QStringLiteral("TWD")}),
              (CapitalAmount{dec("260000"), QStringLiteral("TWD")}));
    EXPECT_EQ(analysisCapital(accounts, u"4", CapitalSetting{QStringLiteral("7"), QStringLiteral("USD")}),
              (CapitalAmount{dec("7"), QStringLiteral("USD")}));
    EXPECT_EQ(analysisCapital({account(1, "TWD", "0"), account(5, "USDT", "6000")}, u"5", std::nullopt),
              (CapitalAmount{dec("6000"), QStringLiteral("USD")}));
    // Dollars and a dollar stablecoin need no rate between them, so the two amounts simply add up.
    EXPECT_EQ(analysisCapital({account(1, "USD", "20000"), account(5, "USDT", "6000")}, u"all", std::nullopt),
              (CapitalAmount{dec("26000"), QStringLiteral("USD")}));

    EXPECT_EQ(capitalFromSetting(std::nullopt), (CapitalAmount{std::nullopt, QStringLiteral("TWD")}));
    // An unreadable amount is dropped but its currency is kept.
    EXPECT_EQ(capitalFromSetting(CapitalSetting{QStringLiteral("lots"), QStringLiteral("USD")}),
              (CapitalAmount{std::nullopt, QStringLiteral("USD")}));
    EXPECT_EQ(capitalFromSetting(CapitalSetting{QStringLiteral("9"), QStringLiteral("USDT")}),
              (CapitalAmount{dec("9"), QStringLiteral("USD")}));
    EXPECT_EQ(capitalFromSetting(CapitalSetting{QStringLiteral("500000"), QString()}),
              (CapitalAmount{dec("500000"), QStringLiteral("TWD")}));
}

TEST(AnalyticsInputs, CapitalInTheDisplayCurrencyAtThirtyTwo)
{
    struct Case {
        std::optional<Decimal> amount;
        const char16_t* from;
        const char16_t* to;
        std::optional<Decimal> want;
    };
    // Going to TWD multiplies by 32 and going to dollars divides by it, so 100 TWD are 3.125.
    // Stablecoins count as dollars on either side. An amount in EUR passes through unchanged, and
    // no amount stays no amount.
    const std::vector<Case> cases = {
        {dec("10"), u"USD", u"TWD", dec("320")},
        {dec("100"), u"TWD", u"USD", dec("3.125")},
        {dec("100"), u"TWD", u"TWD", dec("100")},
        {dec("100"), u"USDT", u"TWD", dec("3200")},
        {dec("100"), u"USDC", u"USD", dec("100")},
        {dec("100"), u"TWD", u"USDT", dec("3.125")},
        {dec("100"), u"EUR", u"TWD", dec("100")},
        {std::nullopt, u"USD", u"TWD", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capitalInCurrency(c.amount, c.from, c.to), c.want);
}

TEST(AnalyticsInputs, RangeKeepsTradesByResultTime)
{
    // Five minutes into the first day of a month puts the start of the month right beside the test
    // times: a trade six minutes earlier is already outside.
    const QDateTime now = day(1, 0, 5);
    const QList<Trade> trades = {
        Row("1").symbol("today").at(day(1, 0, 1)),
        Row("1").symbol("yesterday").at(QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::LocalTime)),
        Row("1")
            .symbol("closed inside")
            .opened(QDateTime(QDate(2024, 2, 20), QTime(9, 0), Qt::LocalTime))
            .closed(day(1, 0, 2)),
        Row("1").symbol("open inside").at(day(1, 0, 3)).open(),
        Row("1").symbol("other account").at(day(1, 0, 4)).account(2),
    };
    // The result time decides, so a trade opened in February and closed on 1 March is kept. The
    // range does not look at the status, so the open trade stays as well.
    EXPECT_EQ(symbols(filterByRange(trades, u"1", u"month", now)),
              (std::vector<std::string>{"today", "closed inside", "open inside"}));
    EXPECT_EQ(symbols(filterByRange(trades, u"2", u"year", now)),
              (std::vector<std::string>{"other account"}));
    EXPECT_EQ(filterByRange(trades, u"all", u"3m", now).size(), 5);
    const QList<Trade> lastYear = {Row("1").at(QDateTime(QDate(2023, 12, 31), QTime(23, 59), Qt::LocalTime))};
    EXPECT_TRUE(filterByRange(lastYear, u"all", u"year", now).isEmpty());

    const QList<Trade> all = filterByRange(trades, u"all", u"all", now);
    // When nothing is filtered the list comes back sharing its data with the input, without
    // copying the trades.
    EXPECT_TRUE(all.isSharedWith(trades));

    // The rolling window starts exactly 90 days before now.
    const QDateTime start = now.addSecs(-7'776'000);
    // The start itself belongs to the window, one second before it does not; 7776000 seconds are
    // 90 × 86400.
    const QList<Trade> edge = {Row("1").symbol("at start").at(start),
                               Row("1").symbol("before").at(start.addSecs(-1))};
    EXPECT_EQ(symbols(filterByRange(edge, u"all", u"3m", now)), (std::vector<std::string>{"at start"}));
    // The year starts at local midnight on 1 January, whatever the hour of now.
    EXPECT_EQ(rangeStart(u"year", now), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(rangeStart(u"all", now).has_value());
}

// A span chosen by hand keeps whole local days, the first and the last included, by result time.
TEST(AnalyticsInputs, ACustomSpanKeepsItsDaysWhole)
{
    const QDateTime now = day(1, 0, 5);
    const auto at = [](int month, int dayOfMonth, int hour, int minute) {
        return QDateTime(QDate(2024, month, dayOfMonth), QTime(hour, minute), Qt::LocalTime);
    };
    // The rows stand one minute apart on either side of both ends of the span. The third opened
    // before it and closed within, so it shows that the opening does not count.
    const QList<Trade> trades = {
        Row("1").symbol("before").at(at(1, 31, 23, 59)),
        Row("1").symbol("first minute").at(at(2, 1, 0, 0)),
        Row("1").symbol("opened before, closed inside").opened(at(1, 20, 9, 0)).closed(at(2, 3, 10, 0)),
        Row("1").symbol("last minute").at(at(2, 10, 23, 59)),
        Row("1").symbol("after").at(at(2, 11, 0, 0)),
    };
    const TradeRange range(trades);
    // selectByRange() yields pointers to trades instead of copies, so the names are copied out
    // before the selection goes away.
    const auto kept = [&](QStringView key, const std::optional<DaySpan>& span) {
        std::vector<std::string> names;
        for (const Trade* trade : selectByRange(range, u"all", key, now, span))
            names.push_back(trade->symbol.toStdString());
        return names;
    };
    // The last day counts up to its end: 10 February 23:59 is in, and 11 February 00:00 is out.
    const DaySpan february{QDate(2024, 2, 1), QDate(2024, 2, 10)};
    EXPECT_EQ(kept(u"custom", february),
              (std::vector<std::string>{"first minute", "opened before, closed inside", "last minute"}));
    // One day, and a span given with another key (it is only the days of "custom").
    EXPECT_EQ(kept(u"custom", DaySpan{QDate(2024, 2, 10), QDate(2024, 2, 10)}),
              (std::vector<std::string>{"last minute"}));
    EXPECT_EQ(kept(u"all", february).size(), 5U);
    // "custom" without its days keeps everything, as "all" does.
    EXPECT_EQ(kept(u"custom", std::nullopt).size(), 5U);
}

TEST(AnalyticsInputs, GroupsForEachBreakdownKey)
{
    // The loss closes at 15:00 and the third trade opens at 15:20, which makes it the one revenge
    // trade.
    const QList<Trade> trades = {
        Row("-10").opened(day(4, 14)).closed(day(4, 15)).mistakes("[\"追高\"]").strategies("[\"突破\"]"),
        Row("20").opened(day(4, 9)).closed(day(4, 10)),
        Row("5").opened(day(4, 15, 20)).closed(day(4, 16)),
    };
    // The hours come in clock order. By net result 15:00 with 5 would stand before 14:00 with -10.
    EXPECT_EQ(labels(groupsFor(u"hour", trades, u"TWD")),
              (std::vector<std::string>{"09:00", "14:00", "15:00"}));
    // The revenge group comes first in a fixed order, although its net of 5 is below the 10 of the
    // normal trades.
    EXPECT_EQ(labels(groupsFor(u"revenge", trades, u"TWD")),
              (std::vector<std::string>{"虧損後 30 分內開倉", "一般交易"}));
    EXPECT_EQ(groupsFor(u"revenge", trades, u"TWD")[0].count, 1);
    EXPECT_EQ(labels(groupsFor(u"mistake", trades, u"TWD")), (std::vector<std::string>{"追高"}));
    // Here the order is by net result: the untagged trades make 25 and the tagged one -10.
    EXPECT_EQ(labels(groupsFor(u"strategy", trades, u"TWD")), (std::vector<std::string>{"未標記", "突破"}));
    // An unknown key gives the strategy groups instead of an empty list.
    EXPECT_EQ(labels(groupsFor(u"anything", trades, u"TWD")), (std::vector<std::string>{"未標記", "突破"}));
    EXPECT_EQ(labels(groupsFor(u"weekday", trades, u"TWD")), (std::vector<std::string>{"週一"}));
    EXPECT_EQ(labels(groupsFor(u"asset", trades, u"TWD")), (std::vector<std::string>{"台股"}));
    EXPECT_EQ(labels(groupsFor(u"leverage", trades, u"TWD")), (std::vector<std::string>{"無槓桿/現貨"}));
    EXPECT_EQ(labels(groupsFor(u"direction", trades, u"TWD")), (std::vector<std::string>{"做多"}));
    EXPECT_EQ(labels(groupsFor(u"rating", trades, u"TWD")), (std::vector<std::string>{"未評分"}));
}

} // namespace
} // namespace pennaro

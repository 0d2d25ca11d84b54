// The one-call recompute of both analysis screens gives exactly what the separate engine operations
// give, whichever way it adds the results up.
#include "domain/analytics/analytics_snapshot.h"
#include "domain/trading/tax_calculator.h"

#include "analytics_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace pennaro {
namespace {

using test::day;
using test::dec;
using test::Row;
using test::str;

// Decimals are compared through their text, so a mismatch prints readable digits. The double
// ratios are compared exactly, without a tolerance: both ways of computing must reach the same
// value to the last bit. Pass false for withEquity when one side leaves out the curve.
void expectSameStats(const TradeStats& a, const TradeStats& b, bool withEquity = true)
{
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.wins, b.wins);
    EXPECT_EQ(a.losses, b.losses);
    EXPECT_EQ(str(a.netPnl), str(b.netPnl));
    EXPECT_EQ(str(a.grossProfit), str(b.grossProfit));
    EXPECT_EQ(str(a.grossLoss), str(b.grossLoss));
    EXPECT_EQ(str(a.avgWin), str(b.avgWin));
    EXPECT_EQ(str(a.avgLoss), str(b.avgLoss));
    EXPECT_EQ(str(a.largestWin), str(b.largestWin));
    EXPECT_EQ(str(a.largestLoss), str(b.largestLoss));
    EXPECT_EQ(a.maxWinStreak, b.maxWinStreak);
    EXPECT_EQ(a.maxLossStreak, b.maxLossStreak);
    EXPECT_EQ(a.winRate, b.winRate);
    EXPECT_EQ(a.profitFactor, b.profitFactor);
    EXPECT_EQ(str(a.expectancy), str(b.expectancy));
    EXPECT_EQ(str(a.maxDrawdown), str(b.maxDrawdown));
    if (withEquity) {
        EXPECT_EQ(a.equity, b.equity);
    }
}

// Exact equality holds for the doubles here too, and a missing risk of ruin equals just another
// missing one.
void expectSameAdvanced(const AdvancedStats& a, const AdvancedStats& b)
{
    EXPECT_EQ(a.pnlStdDev, b.pnlStdDev);
    EXPECT_EQ(a.sharpePerTrade, b.sharpePerTrade);
    EXPECT_EQ(a.kelly, b.kelly);
    EXPECT_EQ(a.payoffRatio, b.payoffRatio);
    EXPECT_EQ(a.winRateLow, b.winRateLow);
    EXPECT_EQ(a.winRateHigh, b.winRateHigh);
    EXPECT_EQ(a.expectedMaxLossStreak, b.expectedMaxLossStreak);
    EXPECT_EQ(a.riskOfRuin, b.riskOfRuin);
    EXPECT_EQ(a.rStats, b.rStats);
}

// Two accounts, both currencies, many-place results, tags, stops, targets, excursions, costs, an
// open position and a trade opened right after a loss.
QList<Trade> journal()
{
    // The second row closes at a loss at 11:00 and the third opens at 11:20, inside the 30-minute
    // revenge window. The fourth opens at 22:00 and closes the next day, so its opening day and
    // result day differ. The third and seventh belong to account 2, which makes the account filter
    // change the figures, and the last row is open and has no result.
    return {
        Row("1234.567891")
            .closed(day(4, 10))
            .strategies(R"(["突破","順勢"])")
            .stop("95")
            .targets(R"(["120"])")
            .excursion("112", "97")
            .costs("1.425", "3"),
        Row("-310.1234")
            .opened(day(4, 10, 5))
            .closed(day(4, 11))
            .mistakes(R"(["追高","追高"])")
            .stop("98")
            .exit("97")
            .rating(2)
            .leverage("20")
            .asset("crypto")
            .rates("31.6042", "0.9995"),
        Row("-0.000001")
            .opened(day(4, 11, 20))
            .closed(day(4, 12))
            .strategies(R"(["回檔"])")
            .shortSide()
            .excursion("103", "90")
            .stop("104")
            .account(2),
        Row("88.5")
            .opened(day(5, 22))
            .closed(day(6, 1))
            .rates("32.1", "1")
            .asset("stock_us")
            .rating(5)
            .costs("0.99", "0"),
        Row("0").at(day(7, 9)).mistakes(R"(["凹單"])"),
        Row("-42").at(day(8, 14)).entry("18000", "1", "200").stop("17950").excursion("18100", "17900"),
        Row("77.7").at(QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::LocalTime)).account(2),
        Row("5").at(day(9, 9)).open(),
    };
}

// Every figure of the snapshot against the engine operation it stands for.
void expectSnapshotMatchesEngine(const QList<Trade>& trades, const AnalyticsChoices& choices,
                                 const CapitalAmount& capital, const QDateTime& now)
{
    // Puts the currency, account and range into each failure message, since the same checks run
    // for many combinations.
    SCOPED_TRACE(choices.currency.toStdString() + " " + choices.account.toStdString() + " " +
                 choices.range.toStdString());
    const AnalyticsSnapshot snapshot = computeAnalyticsSnapshot(trades, choices, capital, now);
    const QStringView currency = choices.currency;
    // Two selections are needed because the two halves of the snapshot cover different trades: the
    // analytics half follows the chosen range, while the insights half takes the whole history of
    // the account.
    const QList<Trade> selected = filterByRange(trades, choices.account, choices.range, now);
    const QList<Trade> accountTrades = filterByRange(trades, choices.account, u"all", now);
    // The capital has to be in the display currency before it meets the results: 1000 USD becomes
    // 32000 when TWD is shown. A missing amount stays missing.
    const std::optional<Decimal> shown = capitalInCurrency(capital.amount, capital.currency, currency);
    EXPECT_EQ(snapshot.capital, shown);

    expectSameStats(snapshot.analytics.stats, computeStats(selected, currency));
    expectSameAdvanced(snapshot.analytics.advanced, computeAdvanced(selected, currency, shown));
    EXPECT_EQ(snapshot.analytics.mistakes, mistakeCosts(selected, currency));
    EXPECT_EQ(snapshot.analytics.monthly, monthlyPnl(selected, currency));
    const RevengeSplit revenge = revengeSplit(selected, currency);
    EXPECT_EQ(snapshot.analytics.revenge.revenge, revenge.revenge);
    EXPECT_EQ(snapshot.analytics.revenge.normal, revenge.normal);
    // Stops the test here on a size mismatch, because the loop below indexes both lists with the
    // same k.
    ASSERT_EQ(snapshot.groups.size(), kGroupKeys.size());
    for (std::size_t k = 0; k < kGroupKeys.size(); ++k) {
        EXPECT_EQ(snapshot.groups[k].first, kGroupKeys[k].toString());
        EXPECT_EQ(snapshot.groups[k].second, groupsFor(kGroupKeys[k], selected, currency))
            << kGroupKeys[k].toString().toStdString();
        // Compares addresses, not contents: groupsOf() must hand out the stored list itself rather
        // than a copy, so the reference lives as long as the snapshot.
        EXPECT_EQ(&snapshot.groupsOf(kGroupKeys[k]), &snapshot.groups[k].second);
    }
    // An unknown key falls back to the strategy groups, the same fallback groupsFor() has.
    EXPECT_EQ(&snapshot.groupsOf(u"anything"), &snapshot.groupsOf(u"strategy"));

    // The analytics screen's own call gives the same figures.
    const AnalyticsFigures figures = computeAnalyticsFigures(trades, choices, capital, now);
    EXPECT_EQ(figures.capital, shown);
    expectSameStats(figures.analytics.stats, snapshot.analytics.stats);
    expectSameAdvanced(figures.analytics.advanced, snapshot.analytics.advanced);
    EXPECT_EQ(figures.analytics.monthly, snapshot.analytics.monthly);
    EXPECT_EQ(figures.groups, snapshot.groups);

    const InsightsView& insights = snapshot.insights;
    // The health score and the edges take a plain Decimal, so no capital is passed on as zero; the
    // advanced figures above take the optional itself.
    const Decimal capitalValue = shown.value_or(Decimal());
    const TradeStats stats = computeStats(accountTrades, currency);
    // The insights keep their statistics without the equity curve, so the curve is left out here
    // and checked for emptiness on the next line.
    expectSameStats(insights.stats, stats, false);
    EXPECT_TRUE(insights.stats.equity.empty());
    EXPECT_EQ(insights.costs, computeCostStats(accountTrades, currency));
    EXPECT_EQ(insights.exits, computeExitStats(accountTrades, currency));
    const HealthScore health = computeHealthScore(stats, capitalValue);
    EXPECT_EQ(insights.health.components, health.components);
    EXPECT_EQ(insights.health.total, health.total);
    const std::vector<GroupStat> strategies = strategyStats(accountTrades, currency);
    const std::vector<GroupStat> mistakes = mistakeCosts(accountTrades, currency);
    const std::vector<GroupStat> weekdays = groupStats(accountTrades, currency, &keyByWeekday);
    EXPECT_EQ(insights.strategies, strategies);
    EXPECT_EQ(insights.mistakes, mistakes);
    EXPECT_EQ(insights.weekdays, weekdays);
    // Strategies, mistakes, weekdays, costs and exits must all come from the account's full
    // history, as the stats do; mixing in the range selection would make the findings disagree
    // with the figures beside them.
    EXPECT_EQ(insights.insights,
              findEdges(mistakes,
                        strategies,
                        weekdays,
                        capitalValue,
                        computeCostStats(accountTrades, currency),
                        currency,
                        computeExitStats(accountTrades, currency),
                        stats));
}

// Runs 2 currencies × 4 accounts × 3 ranges, 24 combinations, then two runs without capital.
// Account "9" has no trades, so the empty selection is covered with a capital present as well.
TEST(AnalyticsSnapshot, EveryFigureIsTheEngineOperations)
{
    const QList<Trade> trades = journal();
    const QDateTime now = day(9, 12);
    const CapitalAmount usdCapital{dec("1000"), QStringLiteral("USD")};
    for (const char* currency : {"TWD", "USD"}) {
        for (const char* account : {"all", "1", "2", "9"}) {
            for (const char* range : {"all", "month", "3m"}) {
                const AnalyticsChoices choices{
                    QString::fromLatin1(currency), QString::fromLatin1(account), QString::fromLatin1(range)};
                expectSnapshotMatchesEngine(trades, choices, usdCapital, now);
            }
        }
    }
    expectSnapshotMatchesEngine(
        trades, AnalyticsChoices{}, CapitalAmount{std::nullopt, QStringLiteral("TWD")}, now);
    // With no trades and no capital, both ways of computing must still agree on their empty
    // figures.
    expectSnapshotMatchesEngine(
        {}, AnalyticsChoices{}, CapitalAmount{std::nullopt, QStringLiteral("TWD")}, now);
}

// Long enough that the parts of the recompute run side by side: the figures stay the engine's.
TEST(AnalyticsSnapshot, ALongJournalComputedInPartsIsTheEngineOperations)
{
    const QList<Trade> base = journal();
    QList<Trade> trades;
    std::int64_t id = 0;
    // 3000 copies of the 8 journal rows make 24000 trades, and the last copy lies 2999 × 7
    // minutes, about two weeks, before the first.
    for (int copy = 0; copy < 3000; ++copy) {
        for (Trade trade : base) {
            // Each copy seven minutes before the last, so that losses and the trades after them mix.
            const qint64 shift = -qint64(copy) * 7 * 60;
            trade.openedAt = trade.openedAt.toDateTime().addSecs(shift);
            // Rows made with at() have no closing time; giving them one would change which field
            // decides their result time.
            if (trade.closedAt)
                trade.closedAt = trade.closedAt->toDateTime().addSecs(shift);
            // Numbers the trades from 1 to 24000, so that no two copies share an id.
            trade.id = ++id;
            trades.append(trade);
        }
    }
    const CapitalAmount usdCapital{dec("1000"), QStringLiteral("USD")};
    expectSnapshotMatchesEngine(trades, AnalyticsChoices{}, usdCapital, day(9, 12));
    // The second run narrows the same list by account and range and counts in USD, so the
    // selection and the other stored rate are exercised at this length too.
    expectSnapshotMatchesEngine(
        trades,
        AnalyticsChoices{QStringLiteral("USD"), QStringLiteral("1"), QStringLiteral("3m")},
        usdCapital,
        day(9, 12));
}

// A long list read in pieces side by side still stops at the earliest unreadable rate in result
// order, as one loop would.
TEST(AnalyticsSnapshot, ALongJournalNamesItsEarliestUnreadableRate)
{
    QList<Trade> trades;
    for (int i = 0; i < 30000; ++i)
        trades.append(Row("1").at(day(4, 9).addSecs(qint64(i) * 60)));
    trades[15001].fxToTwd = QStringLiteral("later"); // met first by a piece that starts at it
    // Row 14000 lies before row 15001 in time, so its rate must be the one reported even if the
    // piece holding the later row fails first.
    trades[14000].fxToTwd = QStringLiteral("earliest");
    // Caught by hand rather than with EXPECT_THROW, because the field and the message of the error
    // are checked as well.
    try {
        computeAnalyticsSnapshot(trades, {}, {std::nullopt, {}}, day(9, 9));
        FAIL() << "an unreadable rate gave figures";
    } catch (const DecimalFormatError& error) {
        EXPECT_EQ(error.field(), QStringLiteral("fx_to_twd"));
        EXPECT_NE(std::string(error.what()).find("earliest"), std::string::npos) << error.what();
    }
}

TEST(AnalyticsSnapshot, ResultsAddUpExactlyInEveryWritingOfTheirTexts)
{
    // The same values written plainly, with an exponent, and with more digits than 64 bits hold.
    const QList<Trade> plain = {Row("100.25").at(day(4, 9)).rates("32", "0.03125"),
                                Row("-0.0000001").at(day(4, 10)).strategies(R"(["突破"])"),
                                Row("-12.5").at(day(4, 11)).rates("31.6042", "1")};
    QList<Trade> written = plain;
    // 3.2e1 is 32, and the trailing zeros of the next rate leave its value at 0.03125, so the sums
    // must not notice the difference.
    written[0].fxToTwd = QStringLiteral("3.2e1");
    written[0].fxToUsd = QStringLiteral("0.031250000000000000000000");
    written[1].realizedPnl = QStringLiteral("-1e-7");
    for (const char* currency : {"TWD", "USD"}) {
        const AnalyticsChoices choices{QString::fromLatin1(currency)};
        const CapitalAmount none{std::nullopt, QStringLiteral("TWD")};
        const AnalyticsSnapshot a = computeAnalyticsSnapshot(plain, choices, none, day(9, 9));
        const AnalyticsSnapshot b = computeAnalyticsSnapshot(written, choices, none, day(9, 9));
        expectSameStats(a.analytics.stats, b.analytics.stats);
        EXPECT_EQ(a.groups, b.groups);
        EXPECT_EQ(a.analytics.monthly, b.analytics.monthly);
        EXPECT_EQ(a.insights.costs, b.insights.costs);
        EXPECT_EQ(a.insights.insights, b.insights.insights);
    }
    // The default choices count in TWD: 100.25 × 32 = 3208 and 12.5 × 31.6042 = 395.0525.
    const AnalyticsSnapshot twd = computeAnalyticsSnapshot(plain, {}, {std::nullopt, {}}, day(9, 9));
    // 3208 - 0.0000001 - 395.0525
    EXPECT_EQ(str(twd.analytics.stats.netPnl), "2812.9474999");
    EXPECT_EQ(str(twd.analytics.stats.equity[1].cumulative), "3207.9999999");
    // The peak is 3208 after the first trade and the curve ends at 2812.9474999; the tiny second
    // loss is part of the fall.
    EXPECT_EQ(str(twd.analytics.stats.maxDrawdown), "395.0525001");
}

TEST(AnalyticsSnapshot, SumsBeyondAHundredAndTwentyEightBitsStayExact)
{
    const char* huge = "900000000000000000"; // times a rate of as many digits: about 2^119 each
    // The four large products add up to about 3.6 × 10^36. The last row has 20 decimal places, and
    // the total written in units of that size needs an integer near 3.6 × 10^56, while 128 bits
    // end near 3.4 × 10^38. A sum held in such an integer has to move to a wider form without
    // losing the final digit.
    const QList<Trade> trades = {Row(huge).at(day(4, 9)).rates("999999999999999999", "1"),
                                 Row(huge).at(day(4, 10)).rates("999999999999999999", "1"),
                                 Row(huge).at(day(4, 11)).rates("999999999999999999", "1"),
                                 Row(huge).at(day(4, 12)).rates("999999999999999999", "1"),
                                 Row("-0.00000000000000000001").at(day(4, 13))};
    const Decimal each = dec(huge) * dec("999999999999999999");
    const Decimal total = each + each + each + each - dec("0.00000000000000000001");
    const AnalyticsSnapshot snapshot = computeAnalyticsSnapshot(trades, {}, {std::nullopt, {}}, day(9, 9));
    EXPECT_EQ(str(snapshot.analytics.stats.netPnl), str(total));
    EXPECT_EQ(str(snapshot.analytics.stats.grossProfit), str(each + each + each + each));
    // The same total is reached through the cost figures and the monthly table, which carry sums
    // of their own. All five trades fall on 4 March, so the first month of the first year holds
    // everything.
    EXPECT_EQ(str(snapshot.insights.costs.netPnl), str(total));
    EXPECT_EQ(str(snapshot.analytics.monthly.front().months.front().pnl), str(total));
}

} // namespace
} // namespace pennaro

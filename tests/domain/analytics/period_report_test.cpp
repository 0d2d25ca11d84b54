/*
 * Checks how trades are sorted into this week, last week, this month and last month, and how one
 * period is summed up. The calendar tests run inside a fixed time zone and either ask periodStarts
 * for the four starting midnights or hand computePeriodReport a list, an account, a currency and
 * the moment taken as now. The summary tests need no calendar: they pass a short list straight to
 * summarizePeriod and read the best and worst trade, their values and the mistake counts.
 */
#include "domain/analytics/period_report.h"

#include "analytics_fixtures.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennaro {
namespace {

using test::dec;
using test::Row;
using test::str;

// Qt::LocalTime reads the fields as wall-clock time in the zone in force, so the tests call this
// inside the inTimeZone lambda; the same fields built outside it could mean another instant.
QDateTime local(int year, int month, int dayOfMonth, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute), Qt::LocalTime);
}

// For a local time the ISO form carries neither milliseconds nor an offset, so the expected
// strings are plain wall-clock times and look alike in winter and summer time.
std::string text(const QDateTime& value) { return value.toString(Qt::ISODate).toStdString(); }

// Weeks begin on Monday, and week and month are independent of each other: on Friday 1 March the
// week still reaches back to 26 February while the month has just begun.
TEST(PeriodStarts, CalendarWeeksAndMonths)
{
    test::inTimeZone("Asia/Taipei", [] {
        struct Case {
            QDateTime now;
            const char *thisWeek, *lastWeek, *thisMonth, *lastMonth;
        };
        const Case cases[] = {
            // A Wednesday.
            {local(2024, 3, 6, 15),
             "2024-03-04T00:00:00",
             "2024-02-26T00:00:00",
             "2024-03-01T00:00:00",
             "2024-02-01T00:00:00"},
            // A Monday: the week is today so far.
            {local(2024, 3, 4, 0, 1),
             "2024-03-04T00:00:00",
             "2024-02-26T00:00:00",
             "2024-03-01T00:00:00",
             "2024-02-01T00:00:00"},
            // A Sunday late in the evening still belongs to the week that began on Monday.
            {local(2024, 3, 10, 23, 59),
             "2024-03-04T00:00:00",
             "2024-02-26T00:00:00",
             "2024-03-01T00:00:00",
             "2024-02-01T00:00:00"},
            // The 1st of a month, a Friday: the month is today so far.
            {local(2024, 3, 1, 9),
             "2024-02-26T00:00:00",
             "2024-02-19T00:00:00",
             "2024-03-01T00:00:00",
             "2024-02-01T00:00:00"},
            // January: last month is December of the year before, last week too.
            {local(2024, 1, 3, 12),
             "2024-01-01T00:00:00",
             "2023-12-25T00:00:00",
             "2024-01-01T00:00:00",
             "2023-12-01T00:00:00"},
        };
        for (const Case& c : cases) {
            const PeriodStarts s = periodStarts(c.now);
            EXPECT_EQ(text(s.thisWeek), c.thisWeek) << text(c.now);
            EXPECT_EQ(text(s.lastWeek), c.lastWeek) << text(c.now);
            EXPECT_EQ(text(s.thisMonth), c.thisMonth) << text(c.now);
            EXPECT_EQ(text(s.lastMonth), c.lastMonth) << text(c.now);
        }
    });
}

// Counting whole days of 24 hours back from midnight puts a week that holds a clock change an hour
// off its Monday; the weeks here start at their own local midnight.
TEST(PeriodStarts, WeeksAcrossDaylightSavingChangesStartAtLocalMidnight)
{
    test::inTimeZone("Europe/Berlin", [] {
        // Spring: Sunday 31 March 2024 lost an hour. Last week began on Monday 25 March, 00:00 CET.
        const QList<Trade> spring = {
            Row("1").symbol("sunday-before").at(local(2024, 3, 24, 23, 30)),
            Row("2").symbol("monday-early").at(local(2024, 3, 25, 0, 30)),
        };
        const QDateTime springNow = local(2024, 4, 3, 12);
        EXPECT_EQ(text(periodStarts(springNow).lastWeek), "2024-03-25T00:00:00");
        // This week began on 1 April at 00:00 CEST. 168 hours earlier is Sunday 24 March, 23:00
        // CET, so a start counted in hours would also take in the 23:30 trade and give 3 instead
        // of 2.
        const PeriodReport afterSpring = computePeriodReport(spring, u"all", u"TWD", springNow);
        EXPECT_EQ(str(afterSpring.lastWeek.stats.netPnl), "2");

        // Autumn: Sunday 27 October 2024 gained an hour. Last week began on Monday 21 October, 00:00 CEST.
        const QList<Trade> autumn = {
            Row("1").symbol("sunday-before").at(local(2024, 10, 20, 23, 30)),
            Row("2").symbol("monday-early").at(local(2024, 10, 21, 0, 30)),
        };
        const QDateTime autumnNow = local(2024, 10, 30, 12);
        EXPECT_EQ(text(periodStarts(autumnNow).lastWeek), "2024-10-21T00:00:00");
        // Here the shift runs the other way: 168 hours before Monday 28 October, 00:00 CET, is
        // Monday 21 October, 01:00 CEST, which would drop the 00:30 trade and give 0.
        const PeriodReport afterAutumn = computePeriodReport(autumn, u"all", u"TWD", autumnNow);
        EXPECT_EQ(str(afterAutumn.lastWeek.stats.netPnl), "2");
    });
}

TEST(PeriodReport, TradesFallIntoThePeriodOfTheirResultTime)
{
    test::inTimeZone("Asia/Taipei", [] {
        const QDateTime now = local(2024, 3, 6, 12); // a Wednesday
        // Newest first, as the journal delivers them.
        const QList<Trade> trades = {
            Row("70").symbol("future").at(local(2024, 3, 7, 9)),
            Row("0").symbol("still-open").at(local(2024, 3, 5, 9)).open(),
            Row("30").symbol("other-account").at(local(2024, 3, 5, 8)).account(2),
            Row("20").symbol("monday-midnight").opened(local(2024, 3, 1, 9)).closed(local(2024, 3, 4, 0)),
            Row("-10").symbol("sunday-late").at(local(2024, 3, 3, 23, 59)),
            Row("5").symbol("february").at(local(2024, 2, 29, 10)),
            Row("9").symbol("january").at(local(2024, 1, 31, 10)),
        };
        // Asking for account 1 leaves out the 30 booked on account 2, which would otherwise fall
        // into this week.
        const PeriodReport report = computePeriodReport(trades, u"1", u"TWD", now);

        // Tuesday's open trade has no result yet and the 70 lies after now. What remains is the
        // trade opened on Friday 1 March but closed on Monday at 00:00 sharp: the closing time
        // decides, and the start of a period belongs to it.
        EXPECT_EQ(report.thisWeek.stats.count, 1);
        ASSERT_TRUE(report.thisWeek.best.has_value());
        EXPECT_EQ(report.thisWeek.best->symbol, QStringLiteral("monday-midnight"));
        EXPECT_EQ(report.lastWeek.stats.count, 2); // Sunday 23:59 and Thursday 29 February
        EXPECT_EQ(str(report.lastWeek.stats.netPnl), "-5");
        // The month takes both the 20 and the -10, although they fall into different weeks.
        EXPECT_EQ(report.thisMonth.stats.count, 2);
        EXPECT_EQ(str(report.thisMonth.stats.netPnl), "10");
        // The 5 of 29 February counts in last week and last month alike; the 9 of 31 January is
        // too old for all four periods.
        EXPECT_EQ(report.lastMonth.stats.count, 1);
        EXPECT_EQ(str(report.lastMonth.stats.netPnl), "5");
        EXPECT_EQ(text(report.thisWeek.end), text(now));
        // Last week ends exactly where this week starts, so a result at that midnight is counted
        // once, in the newer week.
        EXPECT_EQ(text(report.lastWeek.end), "2024-03-04T00:00:00");
        EXPECT_EQ(text(report.lastMonth.start), "2024-02-01T00:00:00");
    });
}

// Stepping back from January changes the year as well: the 12 of 31 December counts, the -4 of 30
// November is a month too old.
TEST(PeriodReport, JanuaryComparesWithDecember)
{
    test::inTimeZone("Asia/Taipei", [] {
        const QList<Trade> trades = {Row("12").at(local(2023, 12, 31, 23)),
                                     Row("-4").at(local(2023, 11, 30, 9))};
        const PeriodReport report = computePeriodReport(trades, u"all", u"TWD", local(2024, 1, 15, 8));
        EXPECT_EQ(report.thisMonth.stats.count, 0);
        EXPECT_EQ(str(report.lastMonth.stats.netPnl), "12");
    });
}

// With nothing closed there is no best or worst trade, so a caller has to test them before use.
// The mistake tagged on the open row is not counted either.
TEST(PeriodSummary, OpenTradesCountNowhere)
{
    const QList<Trade> trades = {Row("0").open().mistakes(R"(["追單"])")};
    const PeriodSummary summary = summarizePeriod(trades, u"TWD");
    EXPECT_EQ(summary.stats.count, 0);
    EXPECT_FALSE(summary.best.has_value());
    EXPECT_FALSE(summary.worst.has_value());
    EXPECT_EQ(str(summary.bestValue), "0");
    EXPECT_TRUE(summary.topMistakes.empty());
}

// A tie goes to the earlier result time, whatever the list order: 10:00 beats 11:00 for the best,
// and the 5th beats the 6th for the worst.
TEST(PeriodSummary, BestAndWorstInResultOrderTheFirstWinningATie)
{
    // Newest first: the later of the two equal best trades comes first in the list.
    const QList<Trade> trades = {
        Row("100").symbol("later").at(test::day(5, 11)),
        Row("-30").symbol("worst").at(test::day(5, 10, 30)),
        Row("100").symbol("earlier").at(test::day(5, 10)),
        Row("-30").symbol("worst-later").at(test::day(6, 9)),
    };
    const PeriodSummary summary = summarizePeriod(trades, u"TWD");
    EXPECT_EQ(summary.best->symbol, QStringLiteral("earlier"));
    EXPECT_EQ(str(summary.bestValue), "100");
    EXPECT_EQ(summary.worst->symbol, QStringLiteral("worst"));
    EXPECT_EQ(str(summary.worstValue), "-30");

    // One closed trade is both.
    const QList<Trade> one = {Row("-7").symbol("only")};
    // A loss can still be the best trade when nothing beats it.
    const PeriodSummary single = summarizePeriod(one, u"TWD");
    EXPECT_EQ(single.best->symbol, QStringLiteral("only"));
    EXPECT_EQ(single.worst->symbol, QStringLiteral("only"));
}

// Trades are compared after conversion: 10 × 32 = 320 TWD beats 200 TWD, although 200 is the
// larger raw amount. In USD the same pair is 10 and 200 × 0.03125 = 6.25.
TEST(PeriodSummary, ValuesInTheDisplayCurrencyThroughEachTradesRate)
{
    const QList<Trade> trades = {
        Row("10").symbol("dollars").rates("32", "1").at(test::day(5, 9)),
        Row("200").symbol("taiwan").at(test::day(5, 10)),
    };
    const PeriodSummary twd = summarizePeriod(trades, u"TWD");
    EXPECT_EQ(twd.best->symbol, QStringLiteral("dollars"));
    EXPECT_EQ(str(twd.bestValue), "320");
    const PeriodSummary usd = summarizePeriod(trades, u"USD");
    EXPECT_EQ(str(usd.bestValue), "10");
    EXPECT_EQ(str(usd.worstValue), "6.25");
}

TEST(PeriodSummary, MistakesCountEveryOccurrenceMostOftenFirst)
{
    const QList<Trade> trades = {
        Row("-1").at(test::day(5, 9)).mistakes(R"(["凹單","追單"])"),
        Row("-1").at(test::day(5, 10)).mistakes(R"(["追單"])"),
        Row("-1").at(test::day(5, 11)).mistakes(R"(["追單","過度交易"])"),
        Row("-1").at(test::day(5, 12)).mistakes(R"(["過度交易","過度交易"])"), // listed twice
        Row("0").at(test::day(5, 13)).open().mistakes(R"(["凹單"])"),
    };
    // 追單 stands in three closed rows; 過度交易 stands in one row once and in another twice, which also
    // makes 3. The open row adds nothing, so 凹單 stays at 1.
    const PeriodSummary summary = summarizePeriod(trades, u"TWD");
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("追單"), 3}, {QStringLiteral("過度交易"), 3}, {QStringLiteral("凹單"), 1}};
    EXPECT_EQ(summary.topMistakes, expected);
}

} // namespace
} // namespace pennaro

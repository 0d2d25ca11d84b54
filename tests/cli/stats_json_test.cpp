// The text of `stats` and `report`, byte for byte, over figures made by hand: the layout, key order,
// number forms and escapes that readers of the earlier output already parse.
#include "cli/report_json.h"
#include "cli/stats_json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

using namespace pennaro;

Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }

QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The output is compared with the text the earlier encoder wrote for the same figures.
void expectText(const QByteArray& actual, const char* name)
{
    QFile file(QStringLiteral(PENNARO_FIXTURES_DIR "/cli/") + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(actual, file.readAll());
}

// Texts that need escapes or several UTF-8 bytes, where the figures carry user text.
const QString awkward = QStringLiteral("A\"B\\C/\n\t\r\b\f") + QChar(0x01) + QChar(0x1f) + QChar(0x7f) +
                        QStringLiteral("台積電") + QString::fromUtf16(u"\U0001F4C8") + QChar(0xd800) +
                        QStringLiteral("x");

TradeStats statsWithCurve()
{
    TradeStats stats;
    stats.count = 3;
    stats.wins = 2;
    stats.losses = 1;
    stats.netPnl = dec("1234.5");
    stats.grossProfit = dec("2000");
    stats.grossLoss = dec("765.5");
    stats.avgWin = dec("1000");
    stats.avgLoss = dec("765.5");
    stats.largestWin = dec("1500.25");
    stats.largestLoss = dec("-765.5");
    stats.maxWinStreak = 2;
    stats.maxLossStreak = 1;
    stats.winRate = 2.0 / 3.0;
    stats.profitFactor = std::numeric_limits<double>::infinity();
    stats.expectancy = dec("411.5");
    stats.maxDrawdown = dec("0");
    stats.equity = {{local(2021, 3, 1, 13, 0), dec("1500.25"), QStringLiteral("2330"), dec("1500.25")},
                    {local(2021, 3, 2, 9, 5, 7), dec("734.75"), awkward, dec("-765.5")},
                    {local(2021, 12, 31, 23, 59, 59), dec("1234.5"), QString(), dec("499.75")}};
    return stats;
}

GroupStat group(const QString& label, int count, const char* net, double winRate, double factor)
{
    return GroupStat{label, count, dec(net), winRate, factor};
}

AnalyticsSnapshot fullSnapshot()
{
    AnalyticsSnapshot s;
    s.capital = dec("100000");
    s.analytics.stats = statsWithCurve();
    AdvancedStats& a = s.analytics.advanced;
    a.pnlStdDev = 1e15;
    a.sharpePerTrade = -0.0;
    a.kelly = 0.1 + 0.2;
    a.payoffRatio = std::numeric_limits<double>::quiet_NaN();
    a.winRateLow = 1e-7;
    a.winRateHigh = 123456789.125;
    a.expectedMaxLossStreak = 3;
    a.riskOfRuin = 1e21;
    a.rStats = {4, 0.5, 1.75, -1, 1, 0, -std::numeric_limits<double>::infinity(), 2, 1};
    // In the order of the group selector, which is not the order of the keys' text.
    for (const QStringView key : kGroupKeys)
        s.groups.emplace_back(key.toString(), std::vector<GroupStat>{});
    s.groups[0].second = {group(QStringLiteral("突破"), 2, "80", 0.5, 6), group(awkward, 1, "-20", 0, 0)};
    s.groups[2].second = {group(QStringLiteral("9"), 3, "1234.5", 2.0 / 3.0, 2.6127)};
    s.analytics.monthly = {{2021, {{1, dec("5")}, {2, dec("-3.5")}, {10, dec("0")}, {12, dec("1")}}},
                           {2022, {{11, dec("7.25")}}}};
    s.insights.health = {{{QStringLiteral("勝率"), 66.7}, {QStringLiteral("獲利因子"), 100}}, 83.35};
    s.insights.costs = {dec("12.5"), dec("3"), dec("1250"), dec("1234.5"), 3};
    s.insights.exits = {2, 1.25, -0.5, 0.8, dec("99.99"), std::numeric_limits<double>::quiet_NaN()};
    s.insights.insights = {{QStringLiteral("紀律"), awkward, InsightLevel::good},
                           {QStringLiteral("成本"), QStringLiteral("手續費偏高"), InsightLevel::warn},
                           {QString(), QString(), InsightLevel::info}};
    return s;
}

Trade trade(std::int64_t id, const QString& symbol)
{
    Trade t;
    t.id = id;
    t.symbol = symbol;
    return t;
}

PeriodReport report()
{
    PeriodReport r;
    r.thisWeek.start = local(2021, 3, 1, 0, 0);
    r.thisWeek.end = local(2021, 3, 8, 0, 0);
    r.thisWeek.stats = statsWithCurve();
    r.thisWeek.best = trade(7, QStringLiteral("2330"));
    r.thisWeek.bestValue = dec("1500.25");
    r.thisWeek.worst = trade(9, awkward);
    r.thisWeek.worstValue = dec("-765.5");
    r.thisWeek.topMistakes = {{QStringLiteral("追高"), 2}, {awkward, 1}};
    r.lastWeek.start = local(2021, 2, 22, 0, 0);
    r.lastWeek.end = local(2021, 3, 1, 0, 0);
    r.thisMonth = r.thisWeek;
    r.thisMonth.end = local(2021, 4, 1, 0, 0);
    r.lastMonth.start = local(2021, 2, 1, 0, 0);
    r.lastMonth.end = local(2021, 3, 1, 0, 0);
    return r;
}

TEST(StatsJson, FullFiguresKeepTheirText)
{
    const AnalyticsChoices choices{QStringLiteral("USD"), QStringLiteral("2"), QStringLiteral("3m")};
    expectText(cli::statsJson(fullSnapshot(), choices), "stats_full.json");
}

// Printed a buffer at a time, a curve many buffers long comes out as the whole text.
TEST(StatsJson, PrintedAsItIsMadeGivesTheSameText)
{
    AnalyticsSnapshot snapshot = fullSnapshot();
    std::vector<EquityPoint>& curve = snapshot.analytics.stats.equity;
    for (int i = 0; i < 6000; ++i)
        curve.push_back(curve[std::size_t(i) % 3]);
    const AnalyticsChoices choices;
    // A folder below the working one: the Windows C runtime's tmpfile() wants the drive's root, and
    // fopen() takes the ANSI code page, which a non-ASCII temporary folder may not fit.
    const QTemporaryDir dir(QDir::current().filePath(QStringLiteral("stats_json_XXXXXX")));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("printed.json"));
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    cli::printStatsJson(snapshot, choices, file);
    std::fclose(file);
    QFile printed(path);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray text = printed.readAll();
    EXPECT_GT(text.size(), 1 << 20);
    EXPECT_EQ(text, cli::statsJson(snapshot, choices));
}

TEST(StatsJson, EmptyFiguresKeepTheirText)
{
    expectText(cli::statsJson(AnalyticsSnapshot{}, AnalyticsChoices{}), "stats_empty.json");
}

TEST(ReportJson, PeriodsKeepTheirText) { expectText(cli::reportJson(report()), "report.json"); }

} // namespace

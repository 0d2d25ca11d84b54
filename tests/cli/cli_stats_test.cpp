// `pennaro-cli stats` over a small journal built here, with figures worked out by hand.
#include "cli/cli_run.h"
#include "support/temp_home.h"

#include "data/app_database.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace pennaro;

using pennaro::test::cli;
using pennaro::test::CliRun;

// Builds a journal of six trades in two accounts, runs the stats and report commands on it and
// compares the printed JSON with figures worked out by hand. SetUp writes the journal through
// AppDatabase; the fixture's stats() and report() then start the command line on the same path,
// and small helpers pick values out of the JSON. Amounts are compared as text, because they are
// printed as decimal strings, and ratios as doubles. The stats command goes by the real clock, so
// one trade is dated from today, while report() pins its present to a day in April 2021.
Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }

QDateTime at(int month, int day, int hour, int minute = 0)
{
    // Local time, because the printed times are expected in it as well: a close at 13:00 has to
    // come back as 2021-03-01T13:00:00 whatever the machine's zone.
    return QDateTime(QDate(2021, month, day), QTime(hour, minute), Qt::LocalTime);
}

// A closed round trip of ten units with its result and fee given outright.
RoundTripArgs roundTrip(const char* symbol, const QDateTime& opened, const QDateTime& closed,
                        const char* realized, const char* fee = "0")
{
    RoundTripArgs args;
    args.symbol = QString::fromUtf8(symbol);
    args.quoteCurrency = QStringLiteral("TWD");
    args.fxToTwd = dec("1");
    // Exactly 1/32, the inverse of the 32 TWD per dollar given to the USD trade, so that converted
    // amounts come out without rounding.
    args.fxToUsd = dec("0.03125");
    args.entryPrice = dec("100");
    args.exitPrice = dec("110");
    args.quantity = dec("10");
    args.openedAt = opened;
    args.closedAt = closed;
    // The prices alone would give every trade (110 - 100) x 10 = 100. The override replaces that,
    // which is how a trade with the same prices can be a loss of 20.
    args.realizedPnlOverride = dec(realized);
    args.feeOverride = dec(fee);
    return args;
}

// Account 1 (TWD, no capital of its own; the capital setting says 100000 TWD) holds four closed
// Taiwan stock trades and one open position; account 2 (USD, capital 1000) one US stock trade.
// In TWD, by close time: +100, -20, +50, -320 (the USD trade at 32), and +40 yesterday.
class CliStats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = QDir(test::freshDir()).filePath(QStringLiteral("j.sqlite"));
        // The database object lives only as long as SetUp, so it is gone before a test starts the
        // command line on the same file.
        AppDatabase db(path);
        AccountsCompanion usAccount = AccountsCompanion::insert(QStringLiteral("美股"));
        usAccount.currency = QStringLiteral("USD");
        usAccount.initialCapital = QStringLiteral("1000");
        usAccount.sortOrder = std::int64_t(1);
        const std::int64_t us = db.insertAccount(usAccount).result();
        // The first account inserted gets id 2, so account 1 already exists in a new journal. The
        // tests pass both ids to --account; should they differ, this fatal failure keeps the test
        // body from running.
        ASSERT_EQ(us, 2);
        // The setting is written asynchronously; waiting makes sure it is stored before SetUp goes
        // on and the database object goes away.
        db.setSetting(QString::fromLatin1(keys::capitalAmount), QStringLiteral("100000")).waitForFinished();
        db.setSetting(QString::fromLatin1(keys::capitalCurrency), QStringLiteral("TWD")).waitForFinished();

        const TaxCalculator fees;
        RoundTripArgs first = roundTrip("2330", at(3, 1, 9), at(3, 1, 13), "100", "5");
        first.strategyTags = {QStringLiteral("突破")};
        first.stopLoss = dec("95");
        RoundTripArgs second = roundTrip("2317", at(3, 2, 10), at(3, 2, 11), "-20");
        second.strategyTags = {QStringLiteral("突破")};
        second.mistakeTags = {QStringLiteral("追高")};
        RoundTripArgs third = roundTrip("2454", at(4, 6, 9, 30), at(4, 6, 10), "50");
        third.strategyTags = {QStringLiteral("回檔")};
        // No strategy tag is set, so this trade alone makes up the 未標記 group. Its close at 23:00
        // on 7 April is still before the noon of 8 April that report() uses.
        RoundTripArgs dollars = roundTrip("AAPL", at(4, 7, 22), at(4, 7, 23), "-10");
        dollars.assetClass = AssetClass::stockUs;
        dollars.quoteCurrency = QStringLiteral("USD");
        dollars.fxToTwd = dec("32");
        dollars.fxToUsd = dec("1");
        const QDateTime now = QDateTime::currentDateTime();
        // Closed a day before the test runs, this trade stays inside the 3m range on whatever date
        // that is, while the trades of 2021 fall outside.
        RoundTripArgs recent = roundTrip("0050", now.addDays(-2), now.addDays(-1), "40");
        recent.strategyTags = {QStringLiteral("回檔")};

        // The insertion order fixes the ids: these four become 1 to 4 and the USD trade after them
        // 5. The report tests name trades by these ids.
        for (const RoundTripArgs& args : {first, second, third, recent})
            db.insertTrade(buildIntradayTradeCompanion(args, fees)).result();
        TradesCompanion usTrade = buildIntradayTradeCompanion(dollars, fees);
        // The trades without an account id count for account 1, so only this one needs it set.
        usTrade.accountId = us;
        db.insertTrade(usTrade).result();

        // This position has no exit and no close time. It is there to show that the figures count
        // closed trades only.
        ActivePositionArgs open;
        open.symbol = QStringLiteral("2603");
        open.quoteCurrency = QStringLiteral("TWD");
        open.fxToTwd = dec("1");
        open.fxToUsd = dec("0.03125");
        open.entryPrice = dec("80");
        open.quantity = dec("1000");
        open.openedAt = at(5, 3, 9);
        db.insertTrade(buildActiveIntradayCompanion(open)).result();
    }

    CliRun stats(const QStringList& options = {})
    {
        return cli(QStringList{QStringLiteral("--db"), path, QStringLiteral("stats")} + options);
    }
    // The reports on Thursday 8 April 2021, noon.
    CliRun report(const QStringList& options = {})
    {
        return cli(QStringList{QStringLiteral("--db"),
                               path,
                               QStringLiteral("report"),
                               QStringLiteral("--now"),
                               QStringLiteral("2021-04-08T12:00:00")} +
                   options);
    }

    QString path;
};

QJsonObject obj(const QJsonObject& parent, const char* key)
{
    // A missing key or a value that is no object gives an empty object, so nested lookups need no
    // checks: a wrong path ends in an empty text that fails the comparison.
    return parent.value(QLatin1String(key)).toObject();
}
QString str(const QJsonObject& parent, const char* key)
{
    // A JSON number gives an empty text here, so a comparison through this helper also checks that
    // the amount was printed as a string.
    return parent.value(QLatin1String(key)).toString();
}
QStringList titles(const QJsonObject& out)
{
    QStringList list;
    for (const QJsonValue& insight : out.value(QLatin1String("insights")).toArray())
        list << insight.toObject().value(QLatin1String("title")).toString();
    return list;
}
// label:count:netPnl of each group of a breakdown, in the printed order.
QStringList groups(const QJsonObject& out, const char* key)
{
    // For example, two trades tagged 突破 with +100 and -20 give "突破:2:80".
    QStringList list;
    for (const QJsonValue& value : obj(out, "groups").value(QLatin1String(key)).toArray()) {
        const QJsonObject group = value.toObject();
        list << str(group, "label") + u':' + QString::number(group.value(QLatin1String("count")).toInt()) +
                    u':' + str(group, "netPnl");
    }
    return list;
}

TEST_F(CliStats, AllAccountsInTaiwanDollars)
{
    const CliRun r = stats();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(str(r.json, "currency"), QStringLiteral("TWD"));
    EXPECT_EQ(str(r.json, "account"), QStringLiteral("all"));
    EXPECT_EQ(str(r.json, "range"), QStringLiteral("all"));
    // The USD account's 1000 joins the TWD account's (none) at 32 TWD per dollar, as the home
    // screen converts it, instead of being added as 1000 TWD.
    EXPECT_EQ(str(r.json, "capital"), QStringLiteral("32000"));

    const QJsonObject s = obj(r.json, "stats");
    EXPECT_EQ(s.value(QLatin1String("count")).toInt(), 5) << "the open position is left out";
    // 100 - 20 + 50 - 320 + 40 = -150, and over five trades that is the expectancy of -30. The
    // losses are 20 + 320 = 340, the gains 100 + 50 + 40 = 190.
    EXPECT_EQ(str(s, "netPnl"), QStringLiteral("-150"));
    EXPECT_EQ(str(s, "grossLoss"), QStringLiteral("340"));
    EXPECT_EQ(str(s, "expectancy"), QStringLiteral("-30"));
    // The running total goes 100, 80, 130, -190, -150, so the deepest fall is from the peak of 130
    // to -190, which is 320.
    EXPECT_EQ(str(s, "maxDrawdown"), QStringLiteral("320"));
    EXPECT_DOUBLE_EQ(s.value(QLatin1String("winRate")).toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(s.value(QLatin1String("profitFactor")).toDouble(), 190.0 / 340.0);
    const QJsonObject firstPoint = s.value(QLatin1String("equity")).toArray().first().toObject();
    EXPECT_EQ(str(firstPoint, "time"), QStringLiteral("2021-03-01T13:00:00"));
    EXPECT_EQ(str(firstPoint, "symbol"), QStringLiteral("2330"));
    EXPECT_EQ(str(firstPoint, "cumulative"), QStringLiteral("100"));
    EXPECT_EQ(s.value(QLatin1String("equity")).toArray().size(), 5);

    // The groups are expected with the highest net result first: 50 + 40 = 90, then 100 - 20 = 80,
    // then the untagged dollar trade.
    EXPECT_EQ(groups(r.json, "strategy"),
              (QStringList{QStringLiteral("回檔:2:90"),
                           QStringLiteral("突破:2:80"),
                           QStringLiteral("未標記:1:-320")}));
    // Trades without a mistake tag form no group here, unlike the untagged ones among the
    // strategies.
    EXPECT_EQ(groups(r.json, "mistake"), QStringList{QStringLiteral("追高:1:-20")});
    EXPECT_EQ(groups(r.json, "asset"),
              (QStringList{QStringLiteral("台股:4:170"), QStringLiteral("美股:1:-320")}));
    EXPECT_EQ(groups(r.json, "revenge").size(), 2);
    // March holds +100 and -20, April +50 and -320. Months are keyed by their number without a
    // leading zero.
    EXPECT_EQ(str(obj(obj(r.json, "monthly"), "2021"), "3"), QStringLiteral("80"));
    EXPECT_EQ(str(obj(obj(r.json, "monthly"), "2021"), "4"), QStringLiteral("-270"));

    const QJsonObject cost = obj(r.json, "cost");
    EXPECT_EQ(str(cost, "feeTotal"), QStringLiteral("5"));
    // The fee of 5 is added back to the net result: -150 + 5 = -145. With nothing earned before
    // costs, the ratio is expected to be null and not a negative share.
    EXPECT_EQ(str(cost, "grossBeforeCosts"), QStringLiteral("-145"));
    EXPECT_TRUE(cost.value(QLatin1String("costRatio")).isNull());
    EXPECT_EQ(str(cost, "avgCostPerTrade"), QStringLiteral("1"));
    // Only the winner had a stop: no losing R, which the figures say instead of an average of none.
    const QJsonObject rStats = obj(obj(r.json, "advanced"), "rStats");
    EXPECT_EQ(rStats.value(QLatin1String("count")).toInt(), 1);
    // The default of -1 tells a missing lossCount from a real 0.
    EXPECT_EQ(rStats.value(QLatin1String("lossCount")).toInt(-1), 0);

    // The order counts as well: the next check takes the second insight by its position.
    EXPECT_EQ(titles(r.json),
              (QStringList{QStringLiteral("樣本還太少"),
                           QStringLiteral("整體是虧錢的"),
                           QStringLiteral("勝率還不能下定論"),
                           QStringLiteral("最花錢的壞習慣：追高"),
                           QStringLiteral("最大的失血點：未標記"),
                           QStringLiteral("最會賺的策略：回檔"),
                           QStringLiteral("想知道自己是不是太早跑？"),
                           QStringLiteral("回撤控制得宜"),
                           QStringLiteral("下一步")}));
    const QJsonObject warning = r.json.value(QLatin1String("insights")).toArray().at(1).toObject();
    EXPECT_EQ(str(warning, "level"), QStringLiteral("warn"));
    EXPECT_EQ(str(warning, "body"), QStringLiteral("淨虧 NT$150，平均每筆虧 NT$30。"));

    const QJsonArray components = obj(r.json, "health").value(QLatin1String("components")).toArray();
    // Fatal on purpose, because the checks below index into the array. The fourth component's
    // score rests on a drawdown of 1 percent, 320 / 32000.
    ASSERT_EQ(components.size(), 6);
    EXPECT_EQ(str(components.at(3).toObject(), "name"), QStringLiteral("回撤控制"));
    // A drawdown of 320 against a capital of 32000.
    EXPECT_DOUBLE_EQ(components.at(3).toObject().value(QLatin1String("score")).toDouble(), 95.0);
}

TEST_F(CliStats, DollarsConvertThroughEachTradesRate)
{
    const CliRun r = stats({QStringLiteral("--currency"), QStringLiteral("USD")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(str(r.json, "currency"), QStringLiteral("USD"));
    EXPECT_EQ(str(r.json, "capital"), QStringLiteral("1000")); // 32000 TWD at 32
    // 3.125 - 0.625 + 1.5625 - 10 + 1.25
    EXPECT_EQ(str(obj(r.json, "stats"), "netPnl"), QStringLiteral("-4.6875"));
    // 1.5625 - 10, the two trades closed in April.
    EXPECT_EQ(str(obj(obj(r.json, "monthly"), "2021"), "4"), QStringLiteral("-8.4375"));
    const QJsonObject loss = r.json.value(QLatin1String("insights")).toArray().at(1).toObject();
    // The insight text rounds to whole dollars, 4.6875 to 5 and the average of 0.9375 to 1, while
    // the figures in the JSON keep all their decimals.
    EXPECT_EQ(str(loss, "body"), QStringLiteral("淨虧 $5，平均每筆虧 $1。"));
}

TEST_F(CliStats, AccountFilterPicksTradesAndCapital)
{
    const CliRun first = stats({QStringLiteral("--account"), QStringLiteral("1")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(str(first.json, "account"), QStringLiteral("1"));
    EXPECT_EQ(str(first.json, "capital"), QStringLiteral("100000")) << "no capital of its own: the setting";
    EXPECT_EQ(obj(first.json, "stats").value(QLatin1String("count")).toInt(), 4);
    // 100 - 20 + 50 + 40, the four closed TWD trades. The open position belongs to this account
    // too but is not counted.
    EXPECT_EQ(str(obj(first.json, "stats"), "netPnl"), QStringLiteral("170"));
    EXPECT_TRUE(titles(first.json).contains(QStringLiteral("回撤控制得宜")));

    // The id is read as a number: "02" selects account 2 and is printed back as "2".
    const CliRun us = stats({QStringLiteral("--account"), QStringLiteral("02")});
    ASSERT_EQ(us.exitCode, 0) << us.err.toStdString();
    EXPECT_EQ(str(us.json, "account"), QStringLiteral("2"));
    EXPECT_EQ(str(us.json, "capital"), QStringLiteral("32000")); // 1000 USD at 32
    EXPECT_EQ(str(obj(us.json, "stats"), "netPnl"), QStringLiteral("-320"));
    EXPECT_EQ(groups(us.json, "strategy"), QStringList{QStringLiteral("未標記:1:-320")});
}

TEST_F(CliStats, RangeLimitsTheAnalyticsButNotTheInsights)
{
    // Of account 1 only the trade closed yesterday lies in the last three months, so a single
    // winner of 40 is left.
    const CliRun r = stats(
        {QStringLiteral("--range"), QStringLiteral("3m"), QStringLiteral("--account"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(str(r.json, "range"), QStringLiteral("3m"));
    const QJsonObject s = obj(r.json, "stats");
    EXPECT_EQ(s.value(QLatin1String("count")).toInt(), 1);
    EXPECT_EQ(str(s, "netPnl"), QStringLiteral("40"));
    // Without a loss the factor is infinite. JSON has no number for that, so it is printed as the
    // string "Infinity"; the same goes for the payoff ratio.
    EXPECT_EQ(s.value(QLatin1String("profitFactor")).toString(), QStringLiteral("Infinity"));
    EXPECT_EQ(str(obj(r.json, "advanced"), "payoffRatio"), QStringLiteral("Infinity"));
    // The one trade tagged with a mistake, 2317, dates from 2021 and drops out of the range.
    EXPECT_TRUE(groups(r.json, "mistake").isEmpty());
    EXPECT_FALSE(obj(r.json, "monthly").contains(QStringLiteral("2021")));
    // The insights screen has no range: its figures still cover every trade of the account.
    EXPECT_EQ(str(obj(r.json, "cost"), "netPnl"), QStringLiteral("170"));
    EXPECT_TRUE(titles(r.json).contains(QStringLiteral("最花錢的壞習慣：追高")));
}

TEST(CliStatsEmpty, NewJournal)
{
    // Nothing is written to this path beforehand; the command has to cope with a journal that does
    // not exist yet and still exit with 0.
    const QString path = QDir(test::freshDir()).filePath(QStringLiteral("empty.sqlite"));
    const CliRun r = cli({QStringLiteral("--db"), path, QStringLiteral("stats")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // No account or setting gives a capital, which is printed as null and not as 0.
    EXPECT_TRUE(r.json.value(QLatin1String("capital")).isNull());
    EXPECT_EQ(obj(r.json, "stats").value(QLatin1String("count")).toInt(), 0);
    EXPECT_EQ(str(obj(r.json, "stats"), "netPnl"), QStringLiteral("0"));
    EXPECT_TRUE(obj(r.json, "stats").value(QLatin1String("equity")).toArray().isEmpty());
    EXPECT_TRUE(obj(r.json, "advanced").value(QLatin1String("riskOfRuin")).isNull());
    EXPECT_TRUE(obj(r.json, "monthly").isEmpty());
    EXPECT_TRUE(groups(r.json, "strategy").isEmpty());
    // This breakdown keeps its two fixed groups even with no trades, while the strategy breakdown
    // above is empty.
    EXPECT_EQ(groups(r.json, "revenge"),
              (QStringList{QStringLiteral("虧損後 30 分內開倉:0:0"), QStringLiteral("一般交易:0:0")}));
    EXPECT_EQ(titles(r.json), QStringList{QStringLiteral("還沒有資料")});
    EXPECT_DOUBLE_EQ(obj(r.json, "health").value(QLatin1String("total")).toDouble(), 50.0 / 6);
}

TEST_F(CliStats, BadOptionsAreUsageErrors)
{
    // In turn: an unsupported currency, an unknown range, an account that is no number, an option
    // without its value, an unknown option and a stray argument. Each must exit with 2 and leave
    // stdout without a JSON object.
    for (const QStringList& options : {QStringList{QStringLiteral("--currency"), QStringLiteral("EUR")},
                                       QStringList{QStringLiteral("--range"), QStringLiteral("week")},
                                       QStringList{QStringLiteral("--account"), QStringLiteral("abc")},
                                       QStringList{QStringLiteral("--account")},
                                       QStringList{QStringLiteral("--verbose")},
                                       QStringList{QStringLiteral("extra")}}) {
        const CliRun r = stats(options);
        EXPECT_EQ(r.exitCode, 2) << options.join(u' ').toStdString();
        EXPECT_TRUE(r.json.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    // Currency codes are accepted in lower case and printed back in upper case.
    const CliRun lower = stats({QStringLiteral("--currency"), QStringLiteral("usd")});
    EXPECT_EQ(lower.exitCode, 0);
    EXPECT_EQ(str(lower.json, "currency"), QStringLiteral("USD"));

    // A well-formed id that matches no account is a failed request and not a usage error, hence
    // exit code 1 instead of 2.
    const CliRun unknown = stats({QStringLiteral("--account"), QStringLiteral("9")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.count('\n'), 1) << "one clear line on stderr";
    EXPECT_TRUE(unknown.json.isEmpty());
}

// ---- pennaro-cli report ----

QString tradeLine(const QJsonObject& summary, const char* key)
{
    // A key that is missing altogether is undefined and not null in Qt, so it gives "0::" and does
    // not pass for a period without trades.
    const QJsonValue trade = summary.value(QLatin1String(key));
    if (trade.isNull())
        return QStringLiteral("null");
    const QJsonObject o = trade.toObject();
    return QString::number(o.value(QLatin1String("id")).toInteger()) + u':' + str(o, "symbol") + u':' +
           str(o, "value");
}

TEST_F(CliStats, ReportOfTheFourPeriods)
{
    const CliRun r = report();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // QJsonObject returns its keys sorted, so this checks which periods are present and not the
    // order they are printed in.
    EXPECT_EQ(r.json.keys(),
              (QStringList{QStringLiteral("lastMonth"),
                           QStringLiteral("lastWeek"),
                           QStringLiteral("thisMonth"),
                           QStringLiteral("thisWeek")}));

    // This week (from Monday 5 April): 2454 +50 and the dollar trade, -10 at 32. The trade of the
    // real yesterday and the open position of May lie after now.
    const QJsonObject week = obj(r.json, "thisWeek");
    EXPECT_EQ(str(week, "start"), QStringLiteral("2021-04-05T00:00:00"));
    EXPECT_EQ(str(week, "end"), QStringLiteral("2021-04-08T12:00:00"));
    const QJsonObject weekStats = obj(week, "stats");
    // The report carries the same figures as stats but leaves out the equity curve.
    EXPECT_FALSE(weekStats.contains(QStringLiteral("equity")));
    EXPECT_EQ(weekStats.value(QLatin1String("count")).toInt(), 2);
    EXPECT_EQ(str(weekStats, "netPnl"), QStringLiteral("-270"));
    EXPECT_DOUBLE_EQ(weekStats.value(QLatin1String("winRate")).toDouble(), 0.5);
    // The ids 3 and 5 come from the insertion order in SetUp. The loss of 10 USD is shown as -320
    // because the report is in TWD here.
    EXPECT_EQ(tradeLine(week, "best"), QStringLiteral("3:2454:50"));
    EXPECT_EQ(tradeLine(week, "worst"), QStringLiteral("5:AAPL:-320"));
    EXPECT_TRUE(week.value(QLatin1String("topMistakes")).toArray().isEmpty());

    // Last week had no trade at all.
    const QJsonObject lastWeek = obj(r.json, "lastWeek");
    EXPECT_EQ(str(lastWeek, "start"), QStringLiteral("2021-03-29T00:00:00"));
    // The end is the same instant as the start of this week, so the two periods meet without a
    // gap.
    EXPECT_EQ(str(lastWeek, "end"), QStringLiteral("2021-04-05T00:00:00"));
    EXPECT_EQ(obj(lastWeek, "stats").value(QLatin1String("count")).toInt(), 0);
    EXPECT_EQ(str(obj(lastWeek, "stats"), "netPnl"), QStringLiteral("0"));
    EXPECT_EQ(tradeLine(lastWeek, "best"), QStringLiteral("null"));
    EXPECT_EQ(tradeLine(lastWeek, "worst"), QStringLiteral("null"));

    const QJsonObject month = obj(r.json, "thisMonth");
    EXPECT_EQ(str(month, "start"), QStringLiteral("2021-04-01T00:00:00"));
    // No trade closed from 1 to 4 April, so the month so far equals the week: 50 - 320.
    EXPECT_EQ(str(obj(month, "stats"), "netPnl"), QStringLiteral("-270"));

    const QJsonObject lastMonth = obj(r.json, "lastMonth");
    EXPECT_EQ(str(lastMonth, "start"), QStringLiteral("2021-03-01T00:00:00"));
    EXPECT_EQ(str(lastMonth, "end"), QStringLiteral("2021-04-01T00:00:00"));
    EXPECT_EQ(str(obj(lastMonth, "stats"), "netPnl"), QStringLiteral("80"));
    // One gain of 100 over one loss of 20.
    EXPECT_EQ(obj(lastMonth, "stats").value(QLatin1String("profitFactor")).toDouble(), 5.0);
    EXPECT_EQ(tradeLine(lastMonth, "best"), QStringLiteral("1:2330:100"));
    EXPECT_EQ(tradeLine(lastMonth, "worst"), QStringLiteral("2:2317:-20"));
    // Each entry is a pair of the tag and how often it occurred.
    EXPECT_EQ(lastMonth.value(QLatin1String("topMistakes")).toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("追高"), 1}}));
}

TEST_F(CliStats, ReportInDollarsForOneAccount)
{
    const CliRun r = report({QStringLiteral("--currency"),
                             QStringLiteral("USD"),
                             QStringLiteral("--account"),
                             QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject week = obj(r.json, "thisWeek");
    EXPECT_EQ(obj(week, "stats").value(QLatin1String("count")).toInt(), 1);
    // As the only trade of the week it is the best one even though it lost, and in USD it keeps
    // its own amount of -10.
    EXPECT_EQ(tradeLine(week, "best"), QStringLiteral("5:AAPL:-10"));
    EXPECT_EQ(obj(obj(r.json, "lastMonth"), "stats").value(QLatin1String("count")).toInt(), 0);
}

TEST_F(CliStats, ReportOptionErrors)
{
    // --now needs a time as well as a date, so a bare date is refused like a word or a missing
    // value. --range is an option of stats and not of report.
    for (const QStringList& options : {QStringList{QStringLiteral("--now"), QStringLiteral("2021-04-08")},
                                       QStringList{QStringLiteral("--now"), QStringLiteral("yesterday")},
                                       QStringList{QStringLiteral("--now")},
                                       QStringList{QStringLiteral("--range"), QStringLiteral("all")}}) {
        // The command is put together here because the fixture's report() already passes a --now
        // of its own.
        const CliRun r = cli(QStringList{QStringLiteral("--db"), path, QStringLiteral("report")} + options);
        EXPECT_EQ(r.exitCode, 2) << options.join(u' ').toStdString();
        EXPECT_TRUE(r.json.isEmpty());
    }
    EXPECT_EQ(report({QStringLiteral("--account"), QStringLiteral("9")}).exitCode, 1);
    // Without --now the clock decides; the journal's newest trade closed yesterday.
    const CliRun now = cli({QStringLiteral("--db"), path, QStringLiteral("report")});
    ASSERT_EQ(now.exitCode, 0) << now.err.toStdString();
    // The end depends on the moment the test runs, so only its presence can be checked.
    EXPECT_FALSE(str(obj(now.json, "thisMonth"), "end").isEmpty());
}

} // namespace

/*
 * Checks the trading analysis behind the insights screen: a health score, cost totals, exit
 * quality and the list of written findings. Some tests build trades with Row and send them through
 * the compute functions. Others fill the result structs by hand, so that one rule or sentence can
 * be checked without choosing trades that lead to it. The findings take all the other results as
 * input, and insightsOf joins that chain for tests that start from trades. Expected texts are
 * compared word for word and in order, so a change to wording, rounding or the sequence of
 * findings shows up here.
 */
#include "domain/analytics/insights.h"

#include "domain/analytics/analytics.h"

#include "analytics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <QByteArray>
#include <tuple>
#include <algorithm>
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

constexpr double kInf = std::numeric_limits<double>::infinity();

// Amounts come in as text so that values such as -1734.5 reach the decimal type without passing
// through a double. The win rate may be left out for mistake and weekday groups, whose expected
// sentences do not print one.
GroupStat group(const char* label, int count, const char* net, double winRate = 0)
{
    GroupStat g;
    g.label = QString::fromUtf8(label);
    g.count = count;
    g.netPnl = dec(net);
    g.winRate = winRate;
    return g;
}

// Keeps the order of the findings, so comparing the result with a list checks the sequence as well
// as the presence of each title. Plain strings also make a readable failure message.
std::vector<std::string> titles(const std::vector<Insight>& insights)
{
    std::vector<std::string> out;
    for (const Insight& insight : insights)
        out.push_back(insight.title.toStdString());
    return out;
}

// Every finding of the trades, computed the way the insights screen does.
std::vector<Insight> insightsOf(const QList<Trade>& trades, const Decimal& capital,
                                QStringView currency = u"TWD")
{
    // The first three arguments are all lists of groups, so swapping mistakes, strategies and
    // weekdays would still compile and only change the findings. Every amount must be computed in
    // the same currency that is passed for the wording.
    return findEdges(mistakeCosts(trades, currency),
                     strategyStats(trades, currency),
                     groupStats(trades, currency, &keyByWeekday),
                     capital,
                     computeCostStats(trades, currency),
                     currency,
                     computeExitStats(trades, currency),
                     computeStats(trades, currency));
}

// Looks a score up by its displayed label, so the calling tests do not depend on the position of a
// component.
double component(const HealthScore& health, const char* name)
{
    for (const auto& [label, score] : health.components)
        if (label == QString::fromUtf8(name))
            return score;
    // This records a failure without stopping the test. The -1 returned next lies outside the 0 to
    // 100 scores expected here, so the caller's comparison fails too.
    ADD_FAILURE() << "no component " << name;
    return -1;
}

// ---- health score ----

TEST(HealthScore, ComponentsInOrderAndTheirMean)
{
    // The inputs give round scores: payoff 125 / 100 = 1.25 scores 50, drawdown 5 of 100 capital
    // is 5 % and scores 75, and recovery 7.5 / 5 = 1.5 scores 50. A losing streak of 3 in 10
    // trades already brings consistency down to 0.
    TradeStats stats;
    stats.count = 10;
    stats.winRate = 0.3;
    stats.profitFactor = 1;
    stats.avgWin = dec("125");
    stats.avgLoss = dec("100");
    stats.maxDrawdown = dec("5");
    stats.netPnl = dec("7.5");
    stats.maxLossStreak = 3;
    const HealthScore health = computeHealthScore(stats, dec("100"));
    std::vector<std::string> names;
    for (const auto& entry : health.components)
        names.push_back(entry.first.toStdString());
    // Comparing the whole list fixes the number, order and labels of the components; adding or
    // renaming one must be matched here.
    EXPECT_EQ(names,
              (std::vector<std::string>{"勝率", "獲利因子", "盈虧比", "回撤控制", "復原因子", "一致性"}));
    EXPECT_NEAR(component(health, "勝率"), 50, 1e-9);
    EXPECT_NEAR(component(health, "獲利因子"), 50, 1e-9);
    EXPECT_NEAR(component(health, "盈虧比"), 50, 1e-9);
    EXPECT_NEAR(component(health, "回撤控制"), 75, 1e-9);
    EXPECT_NEAR(component(health, "復原因子"), 50, 1e-9);
    EXPECT_NEAR(component(health, "一致性"), 0, 1e-9);
    // The total is the unweighted mean: 275 / 6, about 45.83.
    EXPECT_NEAR(health.total, (50 + 50 + 50 + 75 + 50 + 0) / 6.0, 1e-9);
}

TEST(HealthScore, SpecialValuesAndClamping)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each one
        // works only on the stats it is handed.
        void (*change)(TradeStats&);
        const char* capital;
        const char* component;
        double score;
    };
    // Each row starts from default stats and checks a single component, so the other five may take
    // whatever value the defaults give. With zero capital a drawdown has nothing to be measured
    // against, and the score is a neutral 50 even for a drawdown of 999.
    const std::vector<Case> cases = {
        {"win rate 0.9", [](TradeStats& s) { s.winRate = 0.9; }, "0", "勝率", 100},
        {"infinite profit factor", [](TradeStats& s) { s.profitFactor = kInf; }, "0", "獲利因子", 100},
        {"no loss, some win", [](TradeStats& s) { s.avgWin = dec("5"); }, "0", "盈虧比", 100},
        {"no loss, no win", [](TradeStats&) {}, "0", "盈虧比", 0},
        {"no capital", [](TradeStats& s) { s.maxDrawdown = dec("999"); }, "0", "回撤控制", 50},
        {"drawdown 30 %", [](TradeStats& s) { s.maxDrawdown = dec("30"); }, "100", "回撤控制", 0},
        {"no drawdown, profit", [](TradeStats& s) { s.netPnl = dec("1"); }, "0", "復原因子", 100},
        {"no drawdown, no profit", [](TradeStats&) {}, "0", "復原因子", 0},
        {"recovery above the top",
         [](TradeStats& s) {
             // Recovery is 90 / 10 = 9, far beyond what full marks need, and is capped at 100.
             s.netPnl = dec("90");
             s.maxDrawdown = dec("10");
         },
         "0",
         "復原因子",
         100},
        {"recovery below zero",
         [](TradeStats& s) {
             // Recovery is -9 / 10 = -0.9; a negative ratio is held at 0 and must not pull the
             // mean down further.
             s.netPnl = dec("-9");
             s.maxDrawdown = dec("10");
         },
         "0",
         "復原因子",
         0},
        {"no trades", [](TradeStats&) {}, "0", "一致性", 0},
        {"two trades, divisor at least 1",
         [](TradeStats& s) {
             s.count = 2;
             s.maxLossStreak = 1;
         },
         "0",
         "一致性",
         0},
        {"hundred trades",
         [](TradeStats& s) {
             // The consistency scores fit 100 × (1 − streak / (0.3 × trades)): here 3 / 30 leaves
             // 90, while 3 losses in 10 trades give 3 / 3 and leave 0. The same streak therefore
             // weighs less in a longer journal.
             s.count = 100;
             s.maxLossStreak = 3;
         },
         "0",
         "一致性",
         90},
    };
    for (const Case& c : cases) {
        // New stats for each row, so that one case cannot leak into the next.
        TradeStats stats;
        c.change(stats);
        EXPECT_NEAR(component(computeHealthScore(stats, dec(c.capital)), c.component), c.score, 1e-9)
            << c.name;
    }
}

// ---- costs ----

TEST(CostStats, SumsConvertedFeesTaxesAndResults)
{
    // The first row converts at 32 into TWD and at 1 into USD. The second has no rates of its own
    // and counts at 1 in TWD and 1/32 in USD. Its unreadable fee adds nothing, but its tax and
    // result still count. The open trade is left out of the sums and the count.
    const QList<Trade> trades = {
        Row("85").costs("10", "5").rates("32", "1").at(day(4, 9)),
        Row("-10").costs("bad", "2").at(day(4, 10)),
        Row("999").costs("999", "999").open(),
    };
    const CostStats twd = computeCostStats(trades, u"TWD");
    // Fees are 10 × 32 = 320, taxes 5 × 32 + 2 = 162, and the net result 85 × 32 − 10 = 2710.
    // Gross adds the costs back: 2710 + 320 + 162 = 3192.
    EXPECT_EQ(str(twd.feeTotal), "320");
    EXPECT_EQ(str(twd.taxTotal), "162");
    EXPECT_EQ(str(twd.netPnl), "2710");
    EXPECT_EQ(str(twd.grossBeforeCosts), "3192");
    EXPECT_EQ(twd.count, 2);
    const CostStats usd = computeCostStats(trades, u"USD");
    // In dollars the second row is divided by 32: tax 5 + 2 / 32 = 5.0625, net 85 − 10 / 32 =
    // 84.6875.
    EXPECT_EQ(str(usd.feeTotal), "10");
    EXPECT_EQ(str(usd.taxTotal), "5.0625");
    EXPECT_EQ(str(usd.netPnl), "84.6875");
}

TEST(CostStats, RatioAndAveragePerTrade)
{
    struct Case {
        const char* fee;
        const char* tax;
        const char* gross;
        int count;
        // Empty when gross is zero or negative, because a share of a loss has no meaning.
        std::optional<double> ratio;
        const char* avg;
    };
    // The ratio is fee plus tax over gross, 40 / 100 = 0.4, and the average is the same sum over
    // the count, 40 / 3 = 13.3333. A count of zero gives an average of 0 instead of a division by
    // zero. Negative costs keep their sign.
    const std::vector<Case> cases = {
        {"30", "10", "100", 3, 0.4, "13.3333"},
        {"30", "10", "-20", 4, std::nullopt, "10"},
        {"30", "10", "0", 8, std::nullopt, "5"},
        {"0", "0", "0", 0, std::nullopt, "0"},
        {"-1", "-2", "9", 9, -1.0 / 3.0, "-0.3333"},
    };
    for (const Case& c : cases) {
        CostStats costs;
        costs.feeTotal = dec(c.fee);
        costs.taxTotal = dec(c.tax);
        costs.grossBeforeCosts = dec(c.gross);
        costs.count = c.count;
        // Optionals are compared exactly, with no tolerance, which is why the expected third is
        // written as a division and not as a rounded decimal.
        EXPECT_EQ(costs.costRatio(), c.ratio) << c.gross;
        EXPECT_EQ(str(costs.avgCostPerTrade()), c.avg);
    }
}

// ---- exit quality ----

TEST(ExitStats, ExcursionsInRAndCapturedShare)
{
    // Entry 100, stop 95, highest 110, lowest 97, one unit, realised 6 after costs of 1.
    const QList<Trade> longTrade = {
        Row("6").entry("100").stop("95").excursion("110", "97").costs("0.6", "0.4").rates("32", "1")};
    // The risk is 100 − 95 = 5 per unit, so the best move is 10 / 5 = 2R and the worst −3 / 5 =
    // −0.6R. Efficiency uses the result before costs: (6 + 1) / 10 = 0.7. The 3 left over become
    // 96 in TWD at the rate of 32.
    const ExitStats exits = computeExitStats(longTrade, u"TWD");
    EXPECT_EQ(exits.count, 1);
    EXPECT_DOUBLE_EQ(exits.avgMfeR, 2.0);
    EXPECT_DOUBLE_EQ(exits.avgMaeR, -0.6);
    EXPECT_DOUBLE_EQ(exits.avgEfficiency, 0.7);
    EXPECT_EQ(str(exits.leftOnTable), "96");
    EXPECT_DOUBLE_EQ(exits.winnerMae90R, -0.6);
    EXPECT_EQ(str(computeExitStats(longTrade, u"USD").leftOnTable), "3");

    // Short: the favourable move is down to the lowest price.
    const QList<Trade> shortTrade = {
        Row("-1").entry("100", "2").stop("105").excursion("103", "90").shortSide()};
    // Two units double the money but not the R values, which are per unit: 10 / 5 = 2 and −3 / 5 =
    // −0.6. The possible gain is 10 × 2 = 20, and a result of −1 leaves 20 − (−1) = 21 on the
    // table.
    const ExitStats shortExits = computeExitStats(shortTrade, u"TWD");
    EXPECT_DOUBLE_EQ(shortExits.avgMfeR, 2.0);
    EXPECT_DOUBLE_EQ(shortExits.avgMaeR, -0.6);
    EXPECT_DOUBLE_EQ(shortExits.avgEfficiency, -0.05); // -1 of a 20 move
    EXPECT_EQ(str(shortExits.leftOnTable), "21");
    EXPECT_EQ(shortExits.winnerMae90R, 0); // no winner
}

TEST(ExitStats, TradesThatCannotBeMeasured)
{
    const QList<Trade> trades = {
        Row("5").entry("100").stop("95").excursion("110", "97").noPnl().at(day(4, 8)), // not closed
        Row("5").entry("100").stop("95").at(day(4, 9)),                                // no excursion
        Row("5").entry("100").stop("100").excursion("110", "97").at(day(4, 10)),       // no risk
        Row("5").entry("100").stop("95").excursion("100", "97").at(day(4, 11)),        // never ahead
        Row("5").entry("100", "abc").stop("95").excursion("110", "97").at(day(4, 12)), // no quantity
    };
    // Only the last two rows are counted. Their best moves are 0R and 10 / 5 = 2R, which average
    // 1. Neither offers a possible gain in money, one for lack of a favourable move and the other
    // for lack of a quantity, so efficiency and the amount left over stay at zero.
    const ExitStats exits = computeExitStats(trades, u"TWD");
    EXPECT_EQ(exits.count, 2);
    EXPECT_DOUBLE_EQ(exits.avgMfeR, 1.0);
    EXPECT_EQ(exits.avgEfficiency, 0);
    EXPECT_TRUE(exits.leftOnTable.isZero());
}

TEST(ExitStats, WinnerAdverseExcursionAtTheTenPercentPoint)
{
    // With a risk of 10, winner number i dips by i / 10 R, so six winners span −0.1R to −0.6R. The
    // loser dips by 5R and would take the worst place if it were counted among the winners.
    const auto winners = [](int count) {
        QList<Trade> trades;
        for (int i = 1; i <= count; ++i) {
            const QByteArray low = QByteArray::number(100 - i);
            trades.append(Row("1").entry("100").stop("90").excursion("110", low.constData()).at(day(4, i)));
        }
        trades.append(Row("-9").entry("100").stop("90").excursion("110", "50").at(day(5, 1))); // a loser
        return trades;
    };
    // (6 − 1) × (1 − 0.9) is just below one half: index 0, the worst of the six.
    EXPECT_DOUBLE_EQ(computeExitStats(winners(6), u"TWD").winnerMae90R, -0.6);
    // (11 − 1) × (1 − 0.9) is just below one: index 1.
    EXPECT_DOUBLE_EQ(computeExitStats(winners(11), u"TWD").winnerMae90R, -1.0);
}

// ---- findings ----

TEST(FindEdges, NoClosedTradesGiveOneFinding)
{
    // An open trade is not enough to analyse. The placeholder must be the only finding, with none
    // of the usual advice around it.
    const std::vector<Insight> insights = insightsOf({Row("1").open()}, dec("0"));
    ASSERT_EQ(insights.size(), 1u);
    EXPECT_EQ(insights[0].title.toStdString(), "還沒有資料");
    EXPECT_EQ(insights[0].body.toStdString(), "先記錄幾筆已平倉的交易，這裡就會自動出現分析結論。");
    EXPECT_EQ(insights[0].level, InsightLevel::info);
}

TEST(FindEdges, ThreeUntaggedWinners)
{
    const QList<Trade> trades = {
        Row("100").costs("5", "1").at(day(4, 9)), Row("50").at(day(4, 10)), Row("20").at(day(4, 11))};
    // The sum is 170, or 56.67 per trade, shown as 57. Costs of 6 against a gross of 176 make 3.4
    // %. Without capital there is no drawdown finding, and without a loss no advice on position
    // size.
    const std::vector<Insight> insights = insightsOf(trades, dec("0"));
    EXPECT_EQ(titles(insights),
              (std::vector<std::string>{"樣本還太少",
                                        "整體是賺錢的",
                                        "交易成本合理",
                                        "最會賺的策略：未標記",
                                        "想知道自己是不是太早跑？",
                                        "下一步"}));
    EXPECT_EQ(insights[0].body.toStdString(),
              "目前只有 3 筆交易，下面的結論僅供參考。建議累積 30 筆以上再認真看。");
    EXPECT_EQ(insights[1].body.toStdString(), "淨賺 NT$170，平均每筆 NT$57。");
    EXPECT_EQ(insights[2].body.toStdString(), "手續費與稅金合計 NT$6，佔毛利 3.4%。");
    EXPECT_EQ(insights[3].body.toStdString(), "累計獲利 NT$170（3 筆，勝率 100.0%）。把資源集中在這裡。");
    // None of the trades has a highest or lowest price, so a hint on how to record them takes the
    // place of the exit efficiency finding.
    EXPECT_EQ(insights[4].body.toStdString(),
              "在新增交易時填「進場後最高／最低價」兩欄，就能算出你平均吃到市場給你的幾成。");
    EXPECT_EQ(insights[5].body.toStdString(),
              "優先順序：① 加重最賺策略的比重 ② 把出場效率拉高（別提前跑）③ "
              "留意交易成本佔比，別讓手續費吃掉優勢。");
    const std::vector<InsightLevel> levels = {InsightLevel::info,
                                              InsightLevel::good,
                                              InsightLevel::good,
                                              InsightLevel::good,
                                              InsightLevel::info,
                                              InsightLevel::info};
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(insights[i].level, levels[i]) << i;

    // The same trades give the two special scores through the real statistics: neutral without
    // capital, and full marks for payoff when nothing was lost.
    const HealthScore health = computeHealthScore(computeStats(trades, u"TWD"), dec("0"));
    EXPECT_EQ(component(health, "回撤控制"), 50);
    EXPECT_EQ(component(health, "盈虧比"), 100);
}

TEST(FindEdges, WinRateIntervalOnlyFromFiveToThirtyNineTrades)
{
    // Wins and losses alternate, one minute apart, so both outcomes are present at each size
    // tested. The calls below sit on both sides of each limit: 5 and 39 show the interval, 4 and
    // 40 do not.
    const auto hasInterval = [](int count) {
        QList<Trade> trades;
        for (int i = 0; i < count; ++i)
            trades.append(Row(i % 2 ? "-1" : "2").at(day(4, 0).addSecs(i * 60)));
        const std::vector<std::string> t = titles(insightsOf(trades, dec("0")));
        return std::find(t.begin(), t.end(), "勝率還不能下定論") != t.end();
    };
    EXPECT_FALSE(hasInterval(4));
    EXPECT_TRUE(hasInterval(5));
    EXPECT_TRUE(hasInterval(39));
    EXPECT_FALSE(hasInterval(40));
}

TEST(FindEdges, LosingJournalWordForWord)
{
    // These figures are set by hand and need not all follow from one set of trades; findEdges
    // takes them as given.
    TradeStats stats;
    stats.count = 25;
    stats.wins = 5;
    stats.winRate = 0.2;
    stats.netPnl = dec("-1234.5");
    stats.expectancy = dec("-49.38");
    stats.avgWin = dec("100");
    stats.avgLoss = dec("60");
    stats.maxDrawdown = dec("3000");
    CostStats costs;
    costs.feeTotal = dec("300");
    costs.taxTotal = dec("100.5");
    costs.netPnl = dec("-1234.5");
    // Gross is negative here, so there is no cost share to report and the expected list holds no
    // cost finding.
    costs.grossBeforeCosts = dec("-834");
    ExitStats exits;
    exits.count = 4;
    exits.avgEfficiency = 0.25;
    exits.leftOnTable = dec("456.7");
    exits.winnerMae90R = -0.35;
    // The groups are not sorted by loss: the costliest habit is second, so it has to be picked by
    // amount and not by position.
    const std::vector<GroupStat> mistakes = {
        group("追高", 3, "-500"), group("凹單", 2, "-800"), group("早退", 1, "50")};
    const std::vector<GroupStat> strategies = {group("突破", 10, "500", 0.4),
                                               group("未標記", 15, "-1734.5", 1.0 / 15)};
    const std::vector<GroupStat> weekdays = {group("週一", 5, "200"), group("週三", 5, "-900")};

    const std::vector<Insight> insights =
        findEdges(mistakes, strategies, weekdays, dec("10000"), costs, u"TWD", exits, stats);
    // Amounts are rounded to whole units and shown without a sign, −1234.5 as 1235. The win rate
    // range matches a 95 % Wilson interval for 5 of 25, about 8.9 % to 39.1 %, which is not
    // centred on 20 %. Payoff is 100 / 60 = 1.67, and the Kelly share 0.2 − 0.8 / 1.67 = −0.28 is
    // negative, hence the finding that there is no edge.
    const std::vector<std::tuple<std::string, std::string, InsightLevel>> expected = {
        {"整體是虧錢的", "淨虧 NT$1235，平均每筆虧 NT$49。", InsightLevel::warn},
        {"勝率還不能下定論",
         "目前勝率 20.0%，但只有 25 筆。統計上真實勝率可能落在 8.9% ~ 39.1% 之間。",
         InsightLevel::info},
        {"低勝率但盈虧比撐得住",
         "勝率 20.0%、盈虧比 1.67——這是順勢交易的正常樣貌，重點是不要提前出場。",
         InsightLevel::info},
        {"最花錢的壞習慣：凹單",
         "這個標籤的 2 筆交易累計虧損 NT$800。把它戒掉，你的績效會直接改變。",
         InsightLevel::warn},
        {"最大的失血點：未標記",
         "這個策略累計虧損 NT$1735（15 筆，勝率 6.7%）。考慮暫停，或先用小部位驗證。",
         InsightLevel::warn},
        {"最會賺的策略：突破",
         "累計獲利 NT$500（10 筆，勝率 40.0%）。把資源集中在這裡。",
         InsightLevel::good},
        {"你平均只吃到市場給你的 25.0%",
         "行情有走到你的目標，是你提前跑了。若都抱到最佳出場點，這些交易會多賺 "
         "NT$457。試著把一部分部位抱到原訂目標。",
         InsightLevel::warn},
        {"停損可能設得太寬",
         "90% 的獲利單，帳面最多只逆行到 0.35R。如果你的停損放在 2R 以外，多出來的部分只是讓虧損單更痛。",
         InsightLevel::info},
        {"回撤偏大",
         "最大回撤 NT$3000，佔本金 30.0%——超過兩成的回撤在心理上很難撐住，建議把單筆風險降到目前的一半。",
         InsightLevel::warn},
        {"目前沒有下注優勢",
         "依凱利公式，以現在的勝率與盈虧比，每下一次注期望值都是負的。先別加碼，回頭檢討策略。",
         InsightLevel::warn},
        {"週三是你最容易虧錢的日子", "累計 NT$900（5 筆）。要不要那天乾脆不交易？", InsightLevel::warn},
        {"下一步",
         "優先順序：① 停掉最虧的策略 ② 戒掉最花錢的壞習慣 ③ 把單筆風險減半，先活下來再談獲利。",
         InsightLevel::info},
    };
    // Stops the test on a different length, because the loop below indexes both lists; the titles
    // in the message show which finding is extra or absent.
    ASSERT_EQ(insights.size(), expected.size()) << testing::PrintToString(titles(insights));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(insights[i].title.toStdString(), std::get<0>(expected[i]));
        EXPECT_EQ(insights[i].body.toStdString(), std::get<1>(expected[i]));
        EXPECT_EQ(insights[i].level, std::get<2>(expected[i])) << i;
    }
}

TEST(FindEdges, WinningJournalInDollarsWordForWord)
{
    // At 40 trades the win rate interval is gone. The only mistake group and the only weekday are
    // both profitable, so neither produces a warning.
    TradeStats stats;
    stats.count = 40;
    stats.wins = 24;
    stats.winRate = 0.6;
    stats.netPnl = dec("5000.4");
    stats.expectancy = dec("125.01");
    stats.avgWin = dec("300");
    stats.avgLoss = dec("200");
    stats.maxDrawdown = dec("500");
    CostStats costs;
    costs.feeTotal = dec("2000");
    costs.taxTotal = dec("500");
    costs.netPnl = dec("5000.4");
    costs.grossBeforeCosts = dec("7500.4");
    ExitStats exits;
    exits.count = 3;
    exits.avgEfficiency = 0.5;
    const std::vector<GroupStat> strategies = {group("A", 40, "5000.4", 0.6)};
    const std::vector<GroupStat> weekdays = {group("週一", 40, "5000.4")};

    const std::vector<Insight> insights =
        findEdges({group("追高", 1, "3")}, strategies, weekdays, dec("10000"), costs, u"USD", exits, stats);
    // Costs of 2500 on a gross of 7500.4 make 33.3 %, enough to turn the cost finding into a
    // warning text. The Kelly share is 0.6 − 0.4 / (300 / 200) = 0.333, and the advice halves it
    // to 16.7 %. The drawdown is 500 / 10000 = 5 %.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"整體是賺錢的", "淨賺 $5000，平均每筆 $125。"},
        {"交易成本吃掉太多毛利",
         "手續費與稅金合計 $2500，佔毛利 33.3%（毛利 "
         "$7500）。降低交易頻率或談更好的折數，比多賺一次更有效。"},
        {"最會賺的策略：A", "累計獲利 $5000（40 筆，勝率 60.0%）。把資源集中在這裡。"},
        {"抱得住", "平均出場效率 50.0%，這點做得不錯。"},
        {"回撤控制得宜", "最大回撤 $500，佔本金 5.0%。"},
        {"建議單筆風險上限", "依凱利公式理論值為本金的 33.3%，實務上建議用一半（16.7%）較安全。"},
        {"下一步",
         "優先順序：① 加重最賺策略的比重 ② 把出場效率拉高（別提前跑）③ "
         "留意交易成本佔比，別讓手續費吃掉優勢。"},
    };
    ASSERT_EQ(insights.size(), expected.size()) << testing::PrintToString(titles(insights));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(insights[i].title.toStdString(), expected[i].first);
        EXPECT_EQ(insights[i].body.toStdString(), expected[i].second);
    }
}

TEST(FindEdges, PayoffAndExitWordingVariants)
{
    // The win rate is the same 20 % as in the losing journal, but a payoff of 10 / 10 = 1.00
    // cannot carry it, so the other wording is chosen.
    TradeStats stats;
    stats.count = 25;
    stats.wins = 5;
    stats.winRate = 0.2;
    stats.avgWin = dec("10");
    stats.avgLoss = dec("10");
    ExitStats exits;
    exits.count = 1;
    exits.avgEfficiency = 0.1;
    // Returns a marker text when no finding has the title, so the same call can also check that a
    // finding is absent.
    const auto bodyOf = [](const std::vector<Insight>& insights, const char* title) {
        for (const Insight& insight : insights)
            if (insight.title == QString::fromUtf8(title))
                return insight.body.toStdString();
        return std::string("<none>");
    };

    const std::vector<Insight> weak = findEdges({}, {}, {}, dec("0"), CostStats{}, u"TWD", exits, stats);
    EXPECT_EQ(bodyOf(weak, "勝率與盈虧比都偏低"),
              "勝率 20.0%、盈虧比 1.00——這個組合長期一定虧。先把停利拉遠或把停損收緊。");
    // No amount left on the table was set, so the sentence about the extra profit drops out of the
    // text.
    EXPECT_EQ(bodyOf(weak, "你平均只吃到市場給你的 10.0%"),
              "行情有走到你的目標，是你提前跑了。試著把一部分部位抱到原訂目標。");

    // A low win rate with nothing lost (the rest broke even): the payoff is infinite.
    stats.avgLoss = dec("0");
    const std::vector<Insight> noLoss = findEdges({}, {}, {}, dec("0"), CostStats{}, u"TWD", exits, stats);
    EXPECT_EQ(bodyOf(noLoss, "低勝率但盈虧比撐得住"),
              "勝率 20.0%、盈虧比 ∞——這是順勢交易的正常樣貌，重點是不要提前出場。");
    // An infinite payoff yields no recommended risk limit: with no losses there is nothing to size
    // a bet against.
    EXPECT_EQ(bodyOf(noLoss, "建議單筆風險上限"), "<none>");
}

} // namespace
} // namespace pennaro

#pragma once

// The analytics engine: pure computations over lists of trade rows. Nothing here reads the database
// or keeps a cache; every call recomputes from the list it is given. Money is exact (Decimal);
// ratios, percentages and R multiples are doubles.
//
// Every operation counts closed trades only (see closedTrades) and converts a trade's result into
// the display currency through the trade's own stored rate: "USD" selects fxToUsd, any other text
// fxToTwd. A stored rate or realised result that is not a decimal text is a data error of the row
// and throws DecimalFormatError, as TradeMath does.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pennaro {

// One point of the equity curve: the state after one closed trade.
struct EquityPoint {
    TradeTime time;     // closedAt, or openedAt when the trade has no closedAt
    Decimal cumulative; // cumulative converted result after this trade
    QString symbol;
    Decimal pnl; // this trade's own converted result
    bool operator==(const EquityPoint&) const = default;
};

struct TradeStats {
    int count = 0;
    int wins = 0;
    int losses = 0;
    Decimal netPnl;
    Decimal grossProfit;
    Decimal grossLoss; // never negative
    Decimal avgWin;
    Decimal avgLoss; // a positive amount
    Decimal largestWin;
    Decimal largestLoss; // a negative amount, or zero
    int maxWinStreak = 0;
    int maxLossStreak = 0;
    double winRate = 0;
    double profitFactor = 0; // +infinity when there is profit and no loss
    Decimal expectancy;
    Decimal maxDrawdown; // never negative
    std::vector<EquityPoint> equity;
};

struct RDisciplineStats {
    int count = 0;
    double avgR = 0;
    double avgWinR = 0;
    double avgLossR = 0;
    int stopViolations = 0;
    int earlyExits = 0;
    double avgPlannedRR = 0;
    int plannedCount = 0;
    // The R multiples below 0, over which avgLossR is taken: with none, avgLossR is 0 and says
    // nothing about how losses were cut.
    int lossCount = 0;
    bool operator==(const RDisciplineStats&) const = default;
};

struct AdvancedStats {
    double pnlStdDev = 0;
    double sharpePerTrade = 0;
    double kelly = 0;
    double payoffRatio = 0;
    double winRateLow = 0;
    double winRateHigh = 0;
    double expectedMaxLossStreak = 0;
    std::optional<double> riskOfRuin;
    RDisciplineStats rStats;
};

struct GroupStat {
    QString label;
    int count = 0;
    Decimal netPnl;
    double winRate = 0;
    double profitFactor = 0; // +infinity when the group has profit and no loss
    bool operator==(const GroupStat&) const = default;
};

// The two groups of revengeSplit.
struct RevengeSplit {
    GroupStat normal;
    GroupStat revenge;
};

// Monthly results, years and months in the order of their first trade by close time.
struct MonthPnl {
    int month = 0; // 1..12
    Decimal pnl;
    bool operator==(const MonthPnl&) const = default;
};
struct YearPnl {
    int year = 0;
    std::vector<MonthPnl> months;
    bool operator==(const YearPnl&) const = default;
};
using MonthlyPnl = std::vector<YearPnl>;

using TradeKey = std::function<QString(const Trade&)>;

// The closed trades (status "closed" with a realised result), ascending by result time: closedAt,
// or openedAt when closedAt is null. Trades with equal times keep their input order.
QList<Trade> closedTrades(TradeRange trades);

TradeStats computeStats(TradeRange trades, QStringView currency);

// The money a trade risked in its quote currency, |price − stop| × quantity × contract multiplier;
// null when a figure is missing or unparsable, or the risk is not above zero.
std::optional<Decimal> riskMoneyOf(const Trade& trade);
// The realised result in multiples of riskMoneyOf; null when either is missing.
std::optional<double> tradeR(const Trade& trade);
// True for the filter "all", or when the filter is the trade's account id in decimal.
bool tradeInAccount(const Trade& trade, QStringView filter);

// value ÷ n, exact when the quotient terminates, otherwise cut toward zero after 2 places.
Decimal _divInt(const Decimal& value, std::int64_t n);
Decimal _sum(std::span<const Decimal> values);

// capital: in the display currency, or null when none is known.
AdvancedStats computeAdvanced(TradeRange trades, QStringView currency, const std::optional<Decimal>& capital);

// Groups of converted results by a label of each trade, sorted by netPnl descending.
std::vector<GroupStat> groupStats(TradeRange trades, QStringView currency, const TradeKey& key);
QString keyByRating(const Trade& trade);
QString keyByDirection(const Trade& trade);
QString keyByAsset(const Trade& trade);
QString keyByLeverage(const Trade& trade);
QString keyByHour(const Trade& trade);    // of openedAt
QString keyByWeekday(const Trade& trade); // of openedAt

// One group per strategy tag ("未標記" for untagged trades), sorted by netPnl descending.
std::vector<GroupStat> strategyStats(TradeRange trades, QStringView currency);
// One group per mistake tag, untagged trades left out, costliest (lowest netPnl) first.
std::vector<GroupStat> mistakeCosts(TradeRange trades, QStringView currency);
// Trades opened within 30 minutes after a losing trade ended, against all others.
RevengeSplit revengeSplit(TradeRange trades, QStringView currency);
MonthlyPnl monthlyPnl(TradeRange trades, QStringView currency);

// The 95% Wilson interval (low, high) of `wins` out of `total`, clamped to 0..1; (0, 0) for none.
std::pair<double, double> wilsonInterval(std::int64_t wins, std::int64_t total);
// Newton's square root with a fixed 30 steps; 0 for anything not above 0.
double _sqrt(double x);

} // namespace pennaro

/*
 * Turns an analytics snapshot and the choices it was made with into one JSON object, either
 * returned as text or streamed to a file. A top function writes the outer members and calls one
 * helper per section, all sharing the same writer and leaving it just after a complete value. The
 * member() overloads write a key with its value and settle the encoding by type: decimals as
 * strings, missing figures as null, infinities as words. Since the writer cannot sort, the order
 * of the calls is the order of the output, and sections with keys known only at run time are
 * sorted first.
 */
#include "cli/stats_json.h"

#include "domain/trading/datetime.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pennaro::cli {

namespace {

// Every object below writes its members in ascending order of their keys, as the output has
// always had them.

QStringView levelCode(InsightLevel level)
{
    switch (level) {
    case InsightLevel::good:
        return u"good";
    case InsightLevel::warn:
        return u"warn";
    case InsightLevel::info:
        break;
    }
    return u"info";
}

// The positions of `keys` in ascending order of their text; of equal keys the last one only, as an
// object keeps one member per key.
template <class KeyOf>
std::vector<std::size_t> keyOrder(std::size_t count, KeyOf keyOf)
{
    // Sorts positions, not the elements, so the caller's data stays in place. The sort must be
    // stable: equal keys keep their input order, which puts the last of them at the end of its
    // run. Keys b, a, b give the order 1, 0, 2, and then 1, 2 are kept.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // In a sorted list "not less than the next" means equal to it, so this entry gives way to
        // the later one.
        if (i + 1 < order.size() && !(keyOf(order[i]) < keyOf(order[i + 1])))
            continue;
        kept.push_back(order[i]);
    }
    return kept;
}

// The nested rStats object takes its alphabetical place between pnlStdDev and riskOfRuin.
void writeAdvanced(JsonText& out, const AdvancedStats& advanced)
{
    const RDisciplineStats& r = advanced.rStats;
    out.beginObject();
    member(out, u"expectedMaxLossStreak", advanced.expectedMaxLossStreak);
    member(out, u"kelly", advanced.kelly);
    member(out, u"payoffRatio", advanced.payoffRatio);
    member(out, u"pnlStdDev", advanced.pnlStdDev);
    out.key(u"rStats");
    out.beginObject();
    member(out, u"avgLossR", r.avgLossR);
    member(out, u"avgPlannedRR", r.avgPlannedRR);
    member(out, u"avgR", r.avgR);
    member(out, u"avgWinR", r.avgWinR);
    member(out, u"count", r.count);
    member(out, u"earlyExits", r.earlyExits);
    member(out, u"lossCount", r.lossCount);
    member(out, u"plannedCount", r.plannedCount);
    member(out, u"stopViolations", r.stopViolations);
    out.endObject();
    member(out, u"riskOfRuin", advanced.riskOfRuin);
    member(out, u"sharpePerTrade", advanced.sharpePerTrade);
    member(out, u"winRateHigh", advanced.winRateHigh);
    member(out, u"winRateLow", advanced.winRateLow);
    out.endObject();
}

// An array, so the groups appear in the order given and equal labels are all kept.
void writeGroups(JsonText& out, const std::vector<GroupStat>& groups)
{
    out.beginArray();
    for (const GroupStat& group : groups) {
        out.beginObject();
        member(out, u"count", group.count);
        member(out, u"label", group.label);
        member(out, u"netPnl", group.netPnl);
        member(out, u"profitFactor", group.profitFactor);
        member(out, u"winRate", group.winRate);
        out.endObject();
    }
    out.endArray();
}

// The keys are data, in whatever order the snapshot holds them, so they are sorted here before
// writing.
void writeGroupsByKey(JsonText& out, const std::vector<std::pair<QString, std::vector<GroupStat>>>& groups)
{
    out.beginObject();
    for (const std::size_t i : keyOrder(groups.size(), [&](std::size_t k) { return groups[k].first; })) {
        out.key(groups[i].first);
        writeGroups(out, groups[i].second);
    }
    out.endObject();
}

void writeMonthly(JsonText& out, const MonthlyPnl& monthly)
{
    out.beginObject();
    // Years and months are object keys and so are ordered as text, not as numbers: months 1, 2 and
    // 10 come out as "1", "10", "2". Sorting by number would break the order the writer requires.
    for (const std::size_t y :
         keyOrder(monthly.size(), [&](std::size_t k) { return QString::number(monthly[k].year); })) {
        const std::vector<MonthPnl>& months = monthly[y].months;
        out.key(QString::number(monthly[y].year));
        out.beginObject();
        for (const std::size_t m :
             keyOrder(months.size(), [&](std::size_t k) { return QString::number(months[k].month); })) {
            out.key(QString::number(months[m].month));
            writeDecimal(out, months[m].pnl);
        }
        out.endObject();
    }
    out.endObject();
}

void writeHealth(JsonText& out, const HealthScore& health)
{
    out.beginObject();
    out.key(u"components");
    out.beginArray();
    // Components stay an array of name and score, which keeps their given order instead of sorting
    // by name.
    for (const auto& [name, score] : health.components) {
        out.beginObject();
        member(out, u"name", name);
        member(out, u"score", score);
        out.endObject();
    }
    out.endArray();
    member(out, u"total", health.total);
    out.endObject();
}

// The average, the ratio and the total cost are worked out by the stats object on call; the other
// members are stored fields.
void writeCosts(JsonText& out, const CostStats& costs)
{
    out.beginObject();
    member(out, u"avgCostPerTrade", costs.avgCostPerTrade());
    member(out, u"costRatio", costs.costRatio());
    member(out, u"count", costs.count);
    member(out, u"feeTotal", costs.feeTotal);
    member(out, u"grossBeforeCosts", costs.grossBeforeCosts);
    member(out, u"netPnl", costs.netPnl);
    member(out, u"taxTotal", costs.taxTotal);
    member(out, u"totalCost", costs.totalCost());
    out.endObject();
}

void writeExits(JsonText& out, const ExitStats& exits)
{
    out.beginObject();
    member(out, u"avgEfficiency", exits.avgEfficiency);
    member(out, u"avgMaeR", exits.avgMaeR);
    member(out, u"avgMfeR", exits.avgMfeR);
    member(out, u"count", exits.count);
    member(out, u"leftOnTable", exits.leftOnTable);
    member(out, u"winnerMae90R", exits.winnerMae90R);
    out.endObject();
}

void writeInsights(JsonText& out, const std::vector<Insight>& insights)
{
    out.beginArray();
    for (const Insight& insight : insights) {
        out.beginObject();
        member(out, u"body", insight.body);
        // The level is written as its short text code, not as the number of the enumerator.
        member(out, u"level", levelCode(insight.level));
        member(out, u"title", insight.title);
        out.endObject();
    }
    out.endArray();
}

// One object per point, in the order given. This can be by far the longest part of the output, and
// with a sink the writer empties its buffer along the way.
void writeEquity(JsonText& out, const std::vector<EquityPoint>& equity)
{
    out.beginArray();
    for (const EquityPoint& point : equity) {
        out.beginObject();
        member(out, u"cumulative", point.cumulative);
        member(out, u"pnl", point.pnl);
        member(out, u"symbol", point.symbol);
        member(out, u"time", datetime::localIso(point.time));
        out.endObject();
    }
    out.endArray();
}

} // namespace

// The infinity test must come first: the writer's number() would turn an infinite figure into
// null, the same as NaN. Readers must therefore expect a string where a figure is unbounded.
void writeNumber(JsonText& out, double value)
{
    // JSON has no infinity; the text keeps the figure's meaning for readers of the output.
    if (std::isinf(value))
        out.string(value > 0 ? u"Infinity" : u"-Infinity");
    else
        out.number(value); // NaN as null
}

// Written as a string, so the exact digits survive readers that parse JSON numbers as doubles. The
// view points into a temporary std::string, which lives until the end of this statement, long
// enough for the writer to copy it.
void writeDecimal(JsonText& out, const Decimal& value) { out.string(std::string_view(value.toStdString())); }

void member(JsonText& out, QStringView key, double value)
{
    out.key(key);
    writeNumber(out, value);
}

// A missing figure keeps its key with null, so the set of members does not depend on the data.
void member(JsonText& out, QStringView key, const std::optional<double>& value)
{
    out.key(key);
    if (value)
        writeNumber(out, *value);
    else
        out.null();
}

// Without this overload a call with an int would be ambiguous, as it converts equally well to
// double and to std::int64_t.
void member(JsonText& out, QStringView key, int value) { member(out, key, std::int64_t(value)); }

void member(JsonText& out, QStringView key, std::int64_t value)
{
    out.key(key);
    out.integer(value);
}

void member(JsonText& out, QStringView key, const Decimal& value)
{
    out.key(key);
    writeDecimal(out, value);
}

void member(JsonText& out, QStringView key, QStringView text)
{
    out.key(key);
    out.string(text);
}

// Also used by the period reports, which leave out the curve. The equity member sits between count
// and expectancy, so the order holds with it or without it.
void writeTradeStats(JsonText& out, const TradeStats& stats, bool withEquity)
{
    out.beginObject();
    member(out, u"avgLoss", stats.avgLoss);
    member(out, u"avgWin", stats.avgWin);
    member(out, u"count", stats.count);
    if (withEquity) {
        out.key(u"equity");
        writeEquity(out, stats.equity);
    }
    member(out, u"expectancy", stats.expectancy);
    member(out, u"grossLoss", stats.grossLoss);
    member(out, u"grossProfit", stats.grossProfit);
    member(out, u"largestLoss", stats.largestLoss);
    member(out, u"largestWin", stats.largestWin);
    member(out, u"losses", stats.losses);
    member(out, u"maxDrawdown", stats.maxDrawdown);
    member(out, u"maxLossStreak", stats.maxLossStreak);
    member(out, u"maxWinStreak", stats.maxWinStreak);
    member(out, u"netPnl", stats.netPnl);
    member(out, u"profitFactor", stats.profitFactor);
    member(out, u"winRate", stats.winRate);
    member(out, u"wins", stats.wins);
    out.endObject();
}

namespace {

// Gathers its sections from the snapshot's analytics, insights, groups and capital, while account,
// currency and range come from the choices. Each key() must be followed by exactly one value,
// including on the path where capital is missing.
void writeStats(JsonText& out, const AnalyticsSnapshot& snapshot, const AnalyticsChoices& choices)
{
    out.beginObject();
    member(out, u"account", choices.account);
    out.key(u"advanced");
    writeAdvanced(out, snapshot.analytics.advanced);
    out.key(u"capital");
    if (snapshot.capital)
        writeDecimal(out, *snapshot.capital);
    else
        out.null();
    out.key(u"cost");
    writeCosts(out, snapshot.insights.costs);
    member(out, u"currency", choices.currency);
    out.key(u"exit");
    writeExits(out, snapshot.insights.exits);
    out.key(u"groups");
    writeGroupsByKey(out, snapshot.groups);
    out.key(u"health");
    writeHealth(out, snapshot.insights.health);
    out.key(u"insights");
    writeInsights(out, snapshot.insights.insights);
    out.key(u"monthly");
    writeMonthly(out, snapshot.analytics.monthly);
    member(out, u"range", choices.range);
    out.key(u"stats");
    writeTradeStats(out, snapshot.analytics.stats);
    out.endObject();
}

} // namespace

// The writer has no sink here, so the whole text is held in memory and returned.
QByteArray statsJson(const AnalyticsSnapshot& snapshot, const AnalyticsChoices& choices)
{
    JsonText out;
    writeStats(out, snapshot, choices);
    return out.finish();
}

void printStatsJson(const AnalyticsSnapshot& snapshot, const AnalyticsChoices& choices, std::FILE* sink)
{
    JsonText out(sink);
    writeStats(out, snapshot, choices);
    // Writes out what is left in the buffer and flushes the sink. The returned array is empty in
    // this case and is ignored.
    out.finish();
}

} // namespace pennaro::cli

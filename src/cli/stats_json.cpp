#include "cli/stats_json.h"

#include "domain/trading/datetime.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pennaro::cli {

namespace {

// Every object below writes its members in ascending order of their keys, as the output has
// always had them.

void writeOptionalNumber(JsonText &out, const std::optional<double> &value) {
    if (value)
        writeNumber(out, *value);
    else
        out.null();
}

QStringView levelCode(InsightLevel level) {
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
std::vector<std::size_t> keyOrder(std::size_t count, KeyOf keyOf) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && !(keyOf(order[i]) < keyOf(order[i + 1]))) continue;
        kept.push_back(order[i]);
    }
    return kept;
}

void writeAdvanced(JsonText &out, const AdvancedStats &advanced) {
    const RDisciplineStats &r = advanced.rStats;
    out.beginObject();
    out.key(u"expectedMaxLossStreak");
    writeNumber(out, advanced.expectedMaxLossStreak);
    out.key(u"kelly");
    writeNumber(out, advanced.kelly);
    out.key(u"payoffRatio");
    writeNumber(out, advanced.payoffRatio);
    out.key(u"pnlStdDev");
    writeNumber(out, advanced.pnlStdDev);
    out.key(u"rStats");
    out.beginObject();
    out.key(u"avgLossR");
    writeNumber(out, r.avgLossR);
    out.key(u"avgPlannedRR");
    writeNumber(out, r.avgPlannedRR);
    out.key(u"avgR");
    writeNumber(out, r.avgR);
    out.key(u"avgWinR");
    writeNumber(out, r.avgWinR);
    out.key(u"count");
    out.integer(r.count);
    out.key(u"earlyExits");
    out.integer(r.earlyExits);
    out.key(u"plannedCount");
    out.integer(r.plannedCount);
    out.key(u"stopViolations");
    out.integer(r.stopViolations);
    out.endObject();
    out.key(u"riskOfRuin");
    writeOptionalNumber(out, advanced.riskOfRuin);
    out.key(u"sharpePerTrade");
    writeNumber(out, advanced.sharpePerTrade);
    out.key(u"winRateHigh");
    writeNumber(out, advanced.winRateHigh);
    out.key(u"winRateLow");
    writeNumber(out, advanced.winRateLow);
    out.endObject();
}

void writeGroups(JsonText &out, const std::vector<GroupStat> &groups) {
    out.beginArray();
    for (const GroupStat &group : groups) {
        out.beginObject();
        out.key(u"count");
        out.integer(group.count);
        out.key(u"label");
        out.string(group.label);
        out.key(u"netPnl");
        writeDecimal(out, group.netPnl);
        out.key(u"profitFactor");
        writeNumber(out, group.profitFactor);
        out.key(u"winRate");
        writeNumber(out, group.winRate);
        out.endObject();
    }
    out.endArray();
}

void writeGroupsByKey(JsonText &out, const std::vector<std::pair<QString, std::vector<GroupStat>>> &groups) {
    out.beginObject();
    for (const std::size_t i : keyOrder(groups.size(), [&](std::size_t k) { return groups[k].first; })) {
        out.key(groups[i].first);
        writeGroups(out, groups[i].second);
    }
    out.endObject();
}

void writeMonthly(JsonText &out, const MonthlyPnl &monthly) {
    out.beginObject();
    for (const std::size_t y : keyOrder(monthly.size(), [&](std::size_t k) { return QString::number(monthly[k].year); })) {
        const std::vector<MonthPnl> &months = monthly[y].months;
        out.key(QString::number(monthly[y].year));
        out.beginObject();
        for (const std::size_t m : keyOrder(months.size(), [&](std::size_t k) { return QString::number(months[k].month); })) {
            out.key(QString::number(months[m].month));
            writeDecimal(out, months[m].pnl);
        }
        out.endObject();
    }
    out.endObject();
}

void writeHealth(JsonText &out, const HealthScore &health) {
    out.beginObject();
    out.key(u"components");
    out.beginArray();
    for (const auto &[name, score] : health.components) {
        out.beginObject();
        out.key(u"name");
        out.string(name);
        out.key(u"score");
        writeNumber(out, score);
        out.endObject();
    }
    out.endArray();
    out.key(u"total");
    writeNumber(out, health.total);
    out.endObject();
}

void writeCosts(JsonText &out, const CostStats &costs) {
    out.beginObject();
    out.key(u"avgCostPerTrade");
    writeDecimal(out, costs.avgCostPerTrade());
    out.key(u"costRatio");
    writeOptionalNumber(out, costs.costRatio());
    out.key(u"count");
    out.integer(costs.count);
    out.key(u"feeTotal");
    writeDecimal(out, costs.feeTotal);
    out.key(u"grossBeforeCosts");
    writeDecimal(out, costs.grossBeforeCosts);
    out.key(u"netPnl");
    writeDecimal(out, costs.netPnl);
    out.key(u"taxTotal");
    writeDecimal(out, costs.taxTotal);
    out.key(u"totalCost");
    writeDecimal(out, costs.totalCost());
    out.endObject();
}

void writeExits(JsonText &out, const ExitStats &exits) {
    out.beginObject();
    out.key(u"avgEfficiency");
    writeNumber(out, exits.avgEfficiency);
    out.key(u"avgMaeR");
    writeNumber(out, exits.avgMaeR);
    out.key(u"avgMfeR");
    writeNumber(out, exits.avgMfeR);
    out.key(u"count");
    out.integer(exits.count);
    out.key(u"leftOnTable");
    writeDecimal(out, exits.leftOnTable);
    out.key(u"winnerMae90R");
    writeNumber(out, exits.winnerMae90R);
    out.endObject();
}

void writeInsights(JsonText &out, const std::vector<Insight> &insights) {
    out.beginArray();
    for (const Insight &insight : insights) {
        out.beginObject();
        out.key(u"body");
        out.string(insight.body);
        out.key(u"level");
        out.string(levelCode(insight.level));
        out.key(u"title");
        out.string(insight.title);
        out.endObject();
    }
    out.endArray();
}

void writeEquity(JsonText &out, const std::vector<EquityPoint> &equity) {
    out.beginArray();
    datetime::EpochClock clock;
    for (const EquityPoint &point : equity) {
        out.beginObject();
        out.key(u"cumulative");
        writeDecimal(out, point.cumulative);
        out.key(u"pnl");
        writeDecimal(out, point.pnl);
        out.key(u"symbol");
        out.string(point.symbol);
        out.key(u"time");
        out.string(datetime::localIso(point.time, clock));
        out.endObject();
    }
    out.endArray();
}

}  // namespace

void writeNumber(JsonText &out, double value) {
    // JSON has no infinity; the text keeps the figure's meaning for readers of the output.
    if (std::isinf(value))
        out.string(value > 0 ? u"Infinity" : u"-Infinity");
    else
        out.number(value);  // NaN as null
}

void writeDecimal(JsonText &out, const Decimal &value) { out.string(std::string_view(value.toStdString())); }

void writeTradeStats(JsonText &out, const TradeStats &stats, bool withEquity) {
    out.beginObject();
    out.key(u"avgLoss");
    writeDecimal(out, stats.avgLoss);
    out.key(u"avgWin");
    writeDecimal(out, stats.avgWin);
    out.key(u"count");
    out.integer(stats.count);
    if (withEquity) {
        out.key(u"equity");
        writeEquity(out, stats.equity);
    }
    out.key(u"expectancy");
    writeDecimal(out, stats.expectancy);
    out.key(u"grossLoss");
    writeDecimal(out, stats.grossLoss);
    out.key(u"grossProfit");
    writeDecimal(out, stats.grossProfit);
    out.key(u"largestLoss");
    writeDecimal(out, stats.largestLoss);
    out.key(u"largestWin");
    writeDecimal(out, stats.largestWin);
    out.key(u"losses");
    out.integer(stats.losses);
    out.key(u"maxDrawdown");
    writeDecimal(out, stats.maxDrawdown);
    out.key(u"maxLossStreak");
    out.integer(stats.maxLossStreak);
    out.key(u"maxWinStreak");
    out.integer(stats.maxWinStreak);
    out.key(u"netPnl");
    writeDecimal(out, stats.netPnl);
    out.key(u"profitFactor");
    writeNumber(out, stats.profitFactor);
    out.key(u"winRate");
    writeNumber(out, stats.winRate);
    out.key(u"wins");
    out.integer(stats.wins);
    out.endObject();
}

QByteArray statsJson(const AnalyticsSnapshot &snapshot, const AnalyticsChoices &choices) {
    JsonText out;
    out.beginObject();
    out.key(u"account");
    out.string(choices.account);
    out.key(u"advanced");
    writeAdvanced(out, snapshot.analytics.advanced);
    out.key(u"capital");
    if (snapshot.capital)
        writeDecimal(out, *snapshot.capital);
    else
        out.null();
    out.key(u"cost");
    writeCosts(out, snapshot.insights.costs);
    out.key(u"currency");
    out.string(choices.currency);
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
    out.key(u"range");
    out.string(choices.range);
    out.key(u"stats");
    writeTradeStats(out, snapshot.analytics.stats);
    out.endObject();
    return out.finish();
}

}  // namespace pennaro::cli

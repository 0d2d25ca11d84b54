#include "cli/stats_json.h"

#include "domain/trading/datetime.h"

#include <QJsonArray>

#include <cmath>

namespace pennaro::cli {

namespace {

QJsonValue text(const Decimal &value) { return value.toString(); }

QJsonValue optionalNumber(const std::optional<double> &value) {
    return value ? jsonNumber(*value) : QJsonValue(QJsonValue::Null);
}

QString levelCode(InsightLevel level) {
    switch (level) {
    case InsightLevel::good:
        return QStringLiteral("good");
    case InsightLevel::warn:
        return QStringLiteral("warn");
    case InsightLevel::info:
        break;
    }
    return QStringLiteral("info");
}

QJsonObject advancedJson(const AdvancedStats &advanced) {
    const RDisciplineStats &r = advanced.rStats;
    const QJsonObject rStats{
        {QStringLiteral("count"), r.count},
        {QStringLiteral("avgR"), jsonNumber(r.avgR)},
        {QStringLiteral("avgWinR"), jsonNumber(r.avgWinR)},
        {QStringLiteral("avgLossR"), jsonNumber(r.avgLossR)},
        {QStringLiteral("stopViolations"), r.stopViolations},
        {QStringLiteral("earlyExits"), r.earlyExits},
        {QStringLiteral("avgPlannedRR"), jsonNumber(r.avgPlannedRR)},
        {QStringLiteral("plannedCount"), r.plannedCount},
    };
    return QJsonObject{
        {QStringLiteral("pnlStdDev"), jsonNumber(advanced.pnlStdDev)},
        {QStringLiteral("sharpePerTrade"), jsonNumber(advanced.sharpePerTrade)},
        {QStringLiteral("kelly"), jsonNumber(advanced.kelly)},
        {QStringLiteral("payoffRatio"), jsonNumber(advanced.payoffRatio)},
        {QStringLiteral("winRateLow"), jsonNumber(advanced.winRateLow)},
        {QStringLiteral("winRateHigh"), jsonNumber(advanced.winRateHigh)},
        {QStringLiteral("expectedMaxLossStreak"), jsonNumber(advanced.expectedMaxLossStreak)},
        {QStringLiteral("riskOfRuin"), optionalNumber(advanced.riskOfRuin)},
        {QStringLiteral("rStats"), rStats},
    };
}

QJsonArray groupsJson(const std::vector<GroupStat> &groups) {
    QJsonArray list;
    for (const GroupStat &group : groups) {
        list.append(QJsonObject{{QStringLiteral("label"), group.label},
                                {QStringLiteral("count"), group.count},
                                {QStringLiteral("netPnl"), text(group.netPnl)},
                                {QStringLiteral("winRate"), jsonNumber(group.winRate)},
                                {QStringLiteral("profitFactor"), jsonNumber(group.profitFactor)}});
    }
    return list;
}

QJsonObject monthlyJson(const MonthlyPnl &monthly) {
    QJsonObject years;
    for (const YearPnl &year : monthly) {
        QJsonObject months;
        for (const MonthPnl &month : year.months)
            months.insert(QString::number(month.month), text(month.pnl));
        years.insert(QString::number(year.year), months);
    }
    return years;
}

QJsonObject healthJson(const HealthScore &health) {
    QJsonArray components;
    for (const auto &[name, score] : health.components)
        components.append(
            QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("score"), jsonNumber(score)}});
    return QJsonObject{{QStringLiteral("components"), components},
                       {QStringLiteral("total"), jsonNumber(health.total)}};
}

QJsonObject costJson(const CostStats &costs) {
    return QJsonObject{
        {QStringLiteral("feeTotal"), text(costs.feeTotal)},
        {QStringLiteral("taxTotal"), text(costs.taxTotal)},
        {QStringLiteral("grossBeforeCosts"), text(costs.grossBeforeCosts)},
        {QStringLiteral("netPnl"), text(costs.netPnl)},
        {QStringLiteral("count"), costs.count},
        {QStringLiteral("totalCost"), text(costs.totalCost())},
        {QStringLiteral("costRatio"), optionalNumber(costs.costRatio())},
        {QStringLiteral("avgCostPerTrade"), text(costs.avgCostPerTrade())},
    };
}

QJsonObject exitJson(const ExitStats &exits) {
    return QJsonObject{
        {QStringLiteral("count"), exits.count},
        {QStringLiteral("avgMfeR"), jsonNumber(exits.avgMfeR)},
        {QStringLiteral("avgMaeR"), jsonNumber(exits.avgMaeR)},
        {QStringLiteral("avgEfficiency"), jsonNumber(exits.avgEfficiency)},
        {QStringLiteral("leftOnTable"), text(exits.leftOnTable)},
        {QStringLiteral("winnerMae90R"), jsonNumber(exits.winnerMae90R)},
    };
}

QJsonArray insightsJson(const std::vector<Insight> &insights) {
    QJsonArray list;
    for (const Insight &insight : insights) {
        list.append(QJsonObject{{QStringLiteral("title"), insight.title},
                                {QStringLiteral("body"), insight.body},
                                {QStringLiteral("level"), levelCode(insight.level)}});
    }
    return list;
}

}  // namespace

QJsonValue jsonNumber(double value) {
    if (std::isnan(value)) return QJsonValue(QJsonValue::Null);
    // JSON has no infinity; the text keeps the figure's meaning for readers of the output.
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return value;
}

QJsonObject tradeStatsJson(const TradeStats &stats, bool withEquity) {
    QJsonObject out{
        {QStringLiteral("count"), stats.count},
        {QStringLiteral("wins"), stats.wins},
        {QStringLiteral("losses"), stats.losses},
        {QStringLiteral("netPnl"), text(stats.netPnl)},
        {QStringLiteral("grossProfit"), text(stats.grossProfit)},
        {QStringLiteral("grossLoss"), text(stats.grossLoss)},
        {QStringLiteral("avgWin"), text(stats.avgWin)},
        {QStringLiteral("avgLoss"), text(stats.avgLoss)},
        {QStringLiteral("largestWin"), text(stats.largestWin)},
        {QStringLiteral("largestLoss"), text(stats.largestLoss)},
        {QStringLiteral("maxWinStreak"), stats.maxWinStreak},
        {QStringLiteral("maxLossStreak"), stats.maxLossStreak},
        {QStringLiteral("winRate"), jsonNumber(stats.winRate)},
        {QStringLiteral("profitFactor"), jsonNumber(stats.profitFactor)},
        {QStringLiteral("expectancy"), text(stats.expectancy)},
        {QStringLiteral("maxDrawdown"), text(stats.maxDrawdown)},
    };
    if (!withEquity) return out;
    QJsonArray equity;
    datetime::EpochClock clock;
    for (const EquityPoint &point : stats.equity) {
        equity.append(QJsonObject{{QStringLiteral("time"), datetime::localIso(point.time, clock)},
                                  {QStringLiteral("cumulative"), text(point.cumulative)},
                                  {QStringLiteral("symbol"), point.symbol},
                                  {QStringLiteral("pnl"), text(point.pnl)}});
    }
    out.insert(QStringLiteral("equity"), equity);
    return out;
}

QJsonObject statsJson(const AnalyticsSnapshot &snapshot, const AnalyticsChoices &choices) {
    QJsonObject groups;
    for (const auto &[key, list] : snapshot.groups) groups.insert(key, groupsJson(list));
    return QJsonObject{
        {QStringLiteral("currency"), choices.currency},
        {QStringLiteral("account"), choices.account},
        {QStringLiteral("range"), choices.range},
        {QStringLiteral("capital"),
         snapshot.capital ? text(*snapshot.capital) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("stats"), tradeStatsJson(snapshot.analytics.stats)},
        {QStringLiteral("advanced"), advancedJson(snapshot.analytics.advanced)},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("monthly"), monthlyJson(snapshot.analytics.monthly)},
        {QStringLiteral("health"), healthJson(snapshot.insights.health)},
        {QStringLiteral("cost"), costJson(snapshot.insights.costs)},
        {QStringLiteral("exit"), exitJson(snapshot.insights.exits)},
        {QStringLiteral("insights"), insightsJson(snapshot.insights.insights)},
    };
}

}  // namespace pennaro::cli

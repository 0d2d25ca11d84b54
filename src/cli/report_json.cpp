#include "cli/report_json.h"

#include "cli/stats_json.h"
#include "domain/trading/datetime.h"

#include <QJsonArray>
#include <QJsonValue>

namespace pennaro::cli {

namespace {

QJsonValue tradeJson(const std::optional<Trade> &trade, const Decimal &value) {
    if (!trade) return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("id"), qint64(trade->id)},
                       {QStringLiteral("symbol"), trade->symbol},
                       {QStringLiteral("value"), value.toString()}};
}

QJsonObject summaryJson(const PeriodSummary &summary) {
    QJsonArray mistakes;
    for (const auto &[tag, count] : summary.topMistakes) mistakes.append(QJsonArray{tag, count});
    return QJsonObject{
        {QStringLiteral("start"), datetime::localIso(summary.start)},
        {QStringLiteral("end"), datetime::localIso(summary.end)},
        {QStringLiteral("stats"), tradeStatsJson(summary.stats, false)},
        {QStringLiteral("best"), tradeJson(summary.best, summary.bestValue)},
        {QStringLiteral("worst"), tradeJson(summary.worst, summary.worstValue)},
        {QStringLiteral("topMistakes"), mistakes},
    };
}

}  // namespace

QJsonObject reportJson(const PeriodReport &report) {
    return QJsonObject{
        {QStringLiteral("thisWeek"), summaryJson(report.thisWeek)},
        {QStringLiteral("lastWeek"), summaryJson(report.lastWeek)},
        {QStringLiteral("thisMonth"), summaryJson(report.thisMonth)},
        {QStringLiteral("lastMonth"), summaryJson(report.lastMonth)},
    };
}

}  // namespace pennaro::cli

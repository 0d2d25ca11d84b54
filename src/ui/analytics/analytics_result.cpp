/*
 * Runs the engine once, then splits its equity curve into chart inputs: the results as doubles,
 * their histogram bins and a shared series.
 */
#include "ui/analytics/analytics_result.h"

namespace pennaro {

AnalyticsResultPtr computeAnalyticsResult(TradeRange trades, const AnalyticsChoices& choices,
                                          const CapitalAmount& capital, const QDateTime& now)
{
    auto result = std::make_shared<AnalyticsResult>();
    result->choices = choices;
    result->figures = computeAnalyticsFigures(trades, choices, capital, now);
    std::vector<EquityPoint> points = std::move(result->figures.analytics.stats.equity);
    // A moved-from vector has unspecified contents, so this makes the copy in figures definitely
    // empty.
    result->figures.analytics.stats.equity = {};
    auto pnls = std::make_shared<std::vector<double>>();
    pnls->reserve(points.size());
    for (const EquityPoint& point : points)
        pnls->push_back(point.pnl.toDouble());
    // Bins are made before the move below empties the local pointer.
    result->pnlBins = histogramBins(*pnls);
    result->pnls = std::move(pnls);
    result->equity = makeEquitySeries(std::move(points));
    return result;
}

} // namespace pennaro

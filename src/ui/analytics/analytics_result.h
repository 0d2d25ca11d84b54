#pragma once

// One recompute of the analytics screen: the engine's figures for one delivered trade list and one
// set of choices, and the chart inputs made from them. Built off the interface thread and never
// changed afterwards, so the screen and its charts share it without copies or locks.

#include "domain/analytics/analytics_snapshot.h"
#include "ui/analytics/curve_charts.h"
#include "ui/analytics/small_charts.h"

#include "domain/trading/trade_range.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace pennaro {

struct AnalyticsResult {
    AnalyticsChoices choices; // what it was computed for
    AnalyticsFigures figures; // the equity curve moved out into `equity`
    EquitySeriesPtr equity;
    std::shared_ptr<const std::vector<double>> pnls; // each closed trade's converted result
    HistogramBins pnlBins;                           // histogramBins(*pnls)
};
using AnalyticsResultPtr = std::shared_ptr<const AnalyticsResult>;

// Safe to run on any thread: reads the trades and the other arguments only through const access. The
// result copies what it shows, so it outlives the trades it was computed from.
AnalyticsResultPtr computeAnalyticsResult(TradeRange trades, const AnalyticsChoices& choices,
                                          const CapitalAmount& capital, const QDateTime& now);

} // namespace pennaro

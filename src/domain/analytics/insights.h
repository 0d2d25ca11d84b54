#pragma once

// The insights engine: a health score out of 100, exit-quality and cost figures, and the ordered
// list of plain-language findings built from the statistics of the analytics engine. Pure
// computation over its arguments, like the analytics engine.

#include "domain/analytics/analytics.h"
#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pennaro {

struct HealthScore {
    // The six components in their fixed order, each a score between 0 and 100.
    std::vector<std::pair<QString, double>> components;
    double total = 0; // the mean of the six scores
};

struct Insight {
    QString title;
    QString body;
    InsightLevel level = InsightLevel::info;
    bool operator==(const Insight&) const = default;
};

struct ExitStats {
    int count = 0;
    double avgMfeR = 0;
    double avgMaeR = 0;
    double avgEfficiency = 0;
    Decimal leftOnTable; // in the display currency
    double winnerMae90R = 0;
    bool operator==(const ExitStats&) const = default;
};

struct CostStats {
    Decimal feeTotal;
    Decimal taxTotal;
    Decimal grossBeforeCosts; // net result plus fees plus taxes
    Decimal netPnl;
    int count = 0;

    Decimal totalCost() const { return feeTotal + taxTotal; }
    // The share of the result before costs that the costs took; null unless that result is above 0.
    std::optional<double> costRatio() const;
    // Exact when the quotient terminates, otherwise cut toward zero after 4 places; 0 without trades.
    Decimal avgCostPerTrade() const;
    bool operator==(const CostStats&) const = default;
};

// capital: in the display currency, 0 when none is known.
HealthScore computeHealthScore(const TradeStats& stats, const Decimal& capital);
ExitStats computeExitStats(TradeRange trades, QStringView currency);
CostStats computeCostStats(TradeRange trades, QStringView currency);

// The findings, in their fixed order. mistakes: mistakeCosts; strategies: strategyStats; weekdays:
// groupStats by keyByWeekday; capital: in the display currency, 0 when none is known.
std::vector<Insight> findEdges(const std::vector<GroupStat>& mistakes,
                               const std::vector<GroupStat>& strategies,
                               const std::vector<GroupStat>& weekdays, const Decimal& capital,
                               const CostStats& costs, QStringView currency, const ExitStats& exits,
                               const TradeStats& stats);

} // namespace pennaro

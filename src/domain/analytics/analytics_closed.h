#pragma once

// The analyses over an already prepared ClosedSet. Each public operation of the analytics and
// insights engines prepares its own set and calls one of these; a full recompute prepares the set
// once and calls several, with the same results as the public operations give.

#include "domain/analytics/analytics.h"
#include "domain/analytics/analytics_support.h"
#include "domain/analytics/insights.h"

#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace pennaro::analytics_detail {

// withEquity false leaves the equity curve empty, for views that do not show it.
TradeStats statsOf(const ClosedSet& set, bool withEquity = true);
AdvancedStats advancedOf(const ClosedSet& set, const std::optional<Decimal>& capital);

std::vector<GroupStat> groupStatsOf(const ClosedSet& set, const TradeKey& key);
// groupStatsOf for several keys at once, list for list.
std::vector<std::vector<GroupStat>> groupStatsOf(const ClosedSet& set, std::span<const TradeKey> keys);
std::vector<GroupStat> strategyStatsOf(const ClosedSet& set);
std::vector<GroupStat> mistakeCostsOf(const ClosedSet& set);
RevengeSplit revengeSplitOf(const ClosedSet& set);
MonthlyPnl monthlyPnlOf(const ClosedSet& set);
std::vector<GroupStat> groupsForOf(QStringView key, const ClosedSet& set);
// groupsForOf for several keys at once, list for list.
std::vector<std::vector<GroupStat>> groupsForOf(std::span<const QStringView> keys, const ClosedSet& set);
// The group chart's list of the revenge breakdown: the revenge group first.
std::vector<GroupStat> revengeGroups(RevengeSplit split);

ExitStats exitStatsOf(const ClosedSet& set);
CostStats costStatsOf(const ClosedSet& set);

} // namespace pennaro::analytics_detail

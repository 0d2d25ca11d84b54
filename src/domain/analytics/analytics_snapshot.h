#pragma once

// Everything the analytics and insights screens derive from one delivered trade list, as one call
// per screen and one call for both. The screens and the command-line tool call these, so what a
// screen shows and what the tool prints come from the same computation.

#include "domain/analytics/analytics.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/money/decimal.h"
#include "domain/analytics/insights.h"
#include "domain/trading/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pennaro {

// The keys of the group breakdowns, in the order of the group selector.
inline constexpr std::array<QStringView, 9> kGroupKeys{
    u"strategy", u"mistake", u"hour", u"weekday", u"leverage", u"asset", u"direction", u"rating", u"revenge"};

// What the analytics screen shows for its selected trades (account filter and range applied).
struct AnalyticsView {
    TradeStats stats;
    AdvancedStats advanced;
    RevengeSplit revenge;
    std::vector<GroupStat> mistakes; // mistakeCosts
    MonthlyPnl monthly;
};

// What the insights screen shows for the trades of its account filter (it has no range).
struct InsightsView {
    TradeStats stats; // without the equity curve, which this screen does not show
    HealthScore health;
    CostStats costs;
    ExitStats exits;
    std::vector<GroupStat> strategies;
    std::vector<GroupStat> mistakes;
    std::vector<GroupStat> weekdays;
    std::vector<Insight> insights;
};

// capital: in the display currency, or null when none is known.
AnalyticsView computeAnalyticsView(TradeRange selected, QStringView currency,
                                   const std::optional<Decimal>& capital);
// capital: in the display currency, 0 when none is known.
InsightsView computeInsightsView(TradeRange accountTrades, QStringView currency, const Decimal& capital);

// The choices both screens are opened or switched with.
struct AnalyticsChoices {
    QString currency = QStringLiteral("TWD");
    QString account = QStringLiteral("all"); // an account filter
    QString range = QStringLiteral("all");   // "all", "month", "3m", "year" or "custom"
    std::optional<DaySpan> span = {};        // the days of "custom"
};

// Everything the analytics screen shows for one delivered list and one set of choices.
struct AnalyticsFigures {
    std::optional<Decimal> capital; // the capital in the display currency, null when none is known
    AnalyticsView analytics;
    // Every breakdown of the group chart over the analytics screen's trades, in kGroupKeys order, so
    // that switching the breakdown needs no recompute.
    std::vector<std::pair<QString, std::vector<GroupStat>>> groups;

    // The breakdown of a key of kGroupKeys; the strategy breakdown for any other key.
    const std::vector<GroupStat>& groupsOf(QStringView key) const;
};

struct AnalyticsSnapshot : AnalyticsFigures {
    InsightsView insights;
};

// The analytics screen over one delivered list (all trades of the journal: a TradeSnapshot's
// rows(), or any list of records), at local time `now`: the account filter and range of `choices`
// pick the trades. Pure and thread-safe: run it off the interface thread.
AnalyticsFigures computeAnalyticsFigures(TradeRange trades, const AnalyticsChoices& choices,
                                         const CapitalAmount& capital, const QDateTime& now);

// Both screens over one delivered list (all trades of the journal: a TradeSnapshot's rows(), or any
// list of records), at local time `now`. The analytics figures cover the account filter and range;
// the insights figures the account filter. Pure and thread-safe: run it off the interface thread.
AnalyticsSnapshot computeAnalyticsSnapshot(TradeRange trades, const AnalyticsChoices& choices,
                                           const CapitalAmount& capital, const QDateTime& now);

} // namespace pennaro

/*
 * Computes the figures of the analytics and insights screens from a trade list. The trades are
 * first selected by account and range, then prepared once as a ClosedSet, from which the separate
 * figures are computed in parts that may run at the same time. The capital is converted before the
 * parts start, and the health score and the insights follow when their inputs are complete. When
 * both screens cover the same trades, the insights reuse the statistics and breakdowns already
 * made for the analytics screen. The selections point into the caller's trades, which must stay
 * alive and unchanged during a call.
 */
#include "domain/analytics/analytics_snapshot.h"

#include "domain/analytics/analytics_closed.h"

#include <functional>
#include <stdexcept>

namespace pennaro {

using namespace analytics_detail;

namespace {

// The analytics screen's figures; `groups` (may be null) runs beside them.
AnalyticsView analyticsViewOf(const ClosedSet& closed, const std::optional<Decimal>& capital,
                              const std::function<void()>& groups = {})
{
    // The parts below may run on different threads. They need no lock because each writes its own
    // members of the view and all of them read the same unchanging closed set.
    AnalyticsView view;
    // The curve is the longest part; the others together take about as long.
    runParts(closed,
             {[&] { view.stats = statsOf(closed); },
              [&] {
                  view.advanced = advancedOf(closed, capital);
                  view.monthly = monthlyPnlOf(closed);
              },
              [&] {
                  view.revenge = revengeSplitOf(closed);
                  view.mistakes = mistakeCostsOf(closed);
                  if (groups)
                      groups();
              }});
    return view;
}

// Figures the insights screen shares with the analytics screen's breakdowns when both see one list.
struct SharedFigures {
    // Not const, because withoutEquity takes the curve out for a moment and puts it back.
    TradeStats& stats;
    const std::vector<GroupStat>& strategies;
    const std::vector<GroupStat>& mistakes;
    const std::vector<GroupStat>& weekdays;
};

// A copy of the statistics without the equity curve, which the insights screen does not show.
TradeStats withoutEquity(TradeStats& stats)
{
    // The curve is moved aside so that the copy below does not duplicate what may be the longest
    // list in the statistics. Nothing else may read `stats` until it is moved back.
    std::vector<EquityPoint> equity = std::move(stats.equity);
    stats.equity = {};
    TradeStats core = stats;
    stats.equity = std::move(equity);
    return core;
}

InsightsView insightsViewOf(const ClosedSet& closed, QStringView currency, const Decimal& capital,
                            const SharedFigures* shared = nullptr)
{
    InsightsView view;
    // Both branches must fill the same seven members, because the score and the insights below
    // read them without knowing which branch ran.
    if (shared) {
        view.stats = withoutEquity(shared->stats);
        view.strategies = shared->strategies;
        view.mistakes = shared->mistakes;
        view.weekdays = shared->weekdays;
        runParts(closed,
                 {[&] { view.costs = costStatsOf(closed); }, [&] { view.exits = exitStatsOf(closed); }});
    } else {
        runParts(closed,
                 {[&] { view.stats = statsOf(closed, false); },
                  [&] {
                      view.costs = costStatsOf(closed);
                      view.exits = exitStatsOf(closed);
                  },
                  [&] {
                      view.strategies = strategyStatsOf(closed);
                      view.mistakes = mistakeCostsOf(closed);
                      view.weekdays = groupStatsOf(closed, &keyByWeekday);
                  }});
    }
    // Has to wait for runParts to return: the score needs the finished statistics, and findEdges
    // needs these together with the breakdowns, costs and exits.
    view.health = computeHealthScore(view.stats, capital);
    view.insights = findEdges(
        view.mistakes, view.strategies, view.weekdays, capital, view.costs, currency, view.exits, view.stats);
    return view;
}

// The analytics screen's figures over its already prepared closed trades.
void fillFigures(AnalyticsFigures& figures, const ClosedSet& selectedClosed, const CapitalAmount& capital,
                 QStringView currency)
{
    // Comes first, since the advanced statistics below are computed from the converted capital.
    figures.capital = capitalInCurrency(capital.amount, capital.currency, currency);
    // The analytics screen has the mistake and revenge breakdowns at hand already.
    std::vector<QStringView> otherKeys;
    for (const QStringView key : kGroupKeys)
        if (key != u"mistake" && key != u"revenge")
            otherKeys.push_back(key);
    std::vector<std::vector<GroupStat>> others;
    // `others` is filled inside one of the parts, and is complete once this call returns, because
    // the parts are waited for. It must not be read earlier.
    figures.analytics = analyticsViewOf(
        selectedClosed, figures.capital, [&] { others = groupsForOf(otherKeys, selectedClosed); });
    figures.groups.reserve(kGroupKeys.size());
    std::size_t nextOther = 0;
    for (const QStringView key : kGroupKeys) {
        // The mistake and revenge lists are copied, as the view keeps its own. The rest are moved
        // out of `others`, which lacks those two keys and so has its own index: strategy is
        // others[0], hour others[1], weekday others[2].
        std::vector<GroupStat> groups = key == u"mistake"   ? figures.analytics.mistakes
                                        : key == u"revenge" ? revengeGroups(figures.analytics.revenge)
                                                            : std::move(others[nextOther++]);
        figures.groups.emplace_back(key.toString(), std::move(groups));
    }
}

} // namespace

const std::vector<GroupStat>& AnalyticsFigures::groupsOf(QStringView key) const
{
    // The result refers into `groups` and is valid as long as that list is left alone. An unknown
    // key gets a second pass for the strategy list, and figures that were never filled end in the
    // exception.
    for (const auto& [groupKey, list] : groups)
        if (groupKey == key)
            return list;
    for (const auto& [groupKey, list] : groups)
        if (groupKey == u"strategy")
            return list;
    throw std::logic_error("no breakdowns computed");
}

AnalyticsView computeAnalyticsView(TradeRange selected, QStringView currency,
                                   const std::optional<Decimal>& capital)
{
    return analyticsViewOf(ClosedSet(selected, currency), capital);
}

InsightsView computeInsightsView(TradeRange accountTrades, QStringView currency, const Decimal& capital)
{
    return insightsViewOf(ClosedSet(accountTrades, currency), currency, capital);
}

AnalyticsFigures computeAnalyticsFigures(TradeRange trades, const AnalyticsChoices& choices,
                                         const CapitalAmount& capital, const QDateTime& now)
{
    const std::vector<const Trade*> selected =
        selectByRange(trades, choices.account, choices.range, now, choices.span);
    AnalyticsFigures figures;
    fillFigures(figures, ClosedSet(selected, choices.currency), capital, choices.currency);
    return figures;
}

AnalyticsSnapshot computeAnalyticsSnapshot(TradeRange trades, const AnalyticsChoices& choices,
                                           const CapitalAmount& capital, const QDateTime& now)
{
    const QStringView currency = choices.currency;
    AnalyticsSnapshot snapshot;
    const std::vector<const Trade*> selected =
        selectByRange(trades, choices.account, choices.range, now, choices.span);
    const ClosedSet selectedClosed(selected, currency);
    fillFigures(snapshot, selectedClosed, capital, currency);

    // An unknown capital counts as 0 for the insights, whereas the analytics figures keep it as
    // null.
    const Decimal insightsCapital = snapshot.capital.value_or(Decimal());
    const std::vector<const Trade*> accountTrades = selectByRange(trades, choices.account, u"all", now);
    // Without a range both screens see the same list, and the figures they share are computed once:
    // the strategy, mistake and weekday breakdowns are the insights screen's own operations.
    if (accountTrades.size() == selected.size()) {
        // These refer into `snapshot` itself, so its groups must not be added to or moved while
        // `shared` is in use.
        const SharedFigures shared{snapshot.analytics.stats,
                                   snapshot.groupsOf(u"strategy"),
                                   snapshot.groupsOf(u"mistake"),
                                   snapshot.groupsOf(u"weekday")};
        snapshot.insights = insightsViewOf(selectedClosed, currency, insightsCapital, &shared);
    } else
        snapshot.insights = insightsViewOf(ClosedSet(accountTrades, currency), currency, insightsCapital);
    return snapshot;
}

} // namespace pennaro

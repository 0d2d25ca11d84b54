/*
 * Splits the trades of one account filter into this week, last week, this month and last month,
 * then turns each window into statistics, extremes and tag counts. The four start instants come
 * first, because each past window ends where the current one begins. Trades are then placed by
 * result time, and summarizePeriod works on each window's list without knowing its bounds.
 */
#include "domain/analytics/period_report.h"

#include "domain/analytics/analytics_closed.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/trade_service.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>

namespace pennaro {

using namespace analytics_detail;

PeriodStarts periodStarts(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday moves by 1 - 3 = -2 days
    // and a Sunday by -6.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Stepping back a month from day 1 never needs the day clamped, and from January it lands on 1
    // December of the year before.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    // startOfDay is local midnight, or the first valid time where a clock change skips midnight.
    return PeriodStarts{monday.startOfDay(),
                        monday.addDays(-7).startOfDay(),
                        firstOfMonth.startOfDay(),
                        firstOfMonth.addMonths(-1).startOfDay()};
}

PeriodSummary summarizePeriod(TradeRange trades, QStringView currency)
{
    const ClosedSet closed(trades, currency);
    PeriodSummary summary;
    summary.stats = statsOf(closed, false);
    QHash<QString, std::size_t> mistakeIndex;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade& trade = closed.trade(i);
        const Decimal& value = closed.pnl(i);
        // The empty check takes the first trade whatever its sign: with results of -50 and -20 the
        // best is -20, which would never beat the initial zero.
        if (!summary.best || value > summary.bestValue) {
            summary.best = trade;
            summary.bestValue = value;
        }
        if (!summary.worst || value < summary.worstValue) {
            summary.worst = trade;
            summary.worstValue = value;
        }
        // Every occurrence counts, also a tag that one trade lists twice.
        for (const QString& tag : parseMistakeTags(trade.mistakeTags)) {
            const auto known = mistakeIndex.constFind(tag);
            if (known != mistakeIndex.cend()) {
                ++summary.topMistakes[*known].second;
                continue;
            }
            // Positions stay valid while the vector grows, where pointers to its elements would
            // not.
            mistakeIndex.insert(tag, summary.topMistakes.size());
            summary.topMistakes.emplace_back(tag, 1);
        }
    }
    // Must follow the loop, since reordering makes the positions in mistakeIndex stale.
    std::stable_sort(summary.topMistakes.begin(),
                     summary.topMistakes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return summary;
}

PeriodReport computePeriodReport(TradeRange trades, QStringView accountFilter, QStringView currency,
                                 const QDateTime& now)
{
    const PeriodStarts starts = periodStarts(now);
    struct Period {
        QDateTime start;
        QDateTime end;
        std::int64_t startMs;
        std::int64_t endMs;
        std::vector<const Trade*> trades; // into the caller's list
    };
    const auto period = [](const QDateTime& start, const QDateTime& end) {
        return Period{start, end, start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), {}};
    };
    std::array<Period, 4> periods{period(starts.thisWeek, now),
                                  period(starts.lastWeek, starts.thisWeek),
                                  period(starts.thisMonth, now),
                                  period(starts.lastMonth, starts.thisMonth)};

    for (const Trade& trade : trades) {
        if (!tradeInAccount(trade, accountFilter))
            continue;
        const std::int64_t at = resultTime(trade).toMSecsSinceEpoch();
        // There is no break after a match, because one trade can fall in a week and in a month. A
        // result at exactly now is in neither current period.
        for (Period& p : periods)
            if (p.startMs <= at && at < p.endMs)
                p.trades.push_back(&trade);
    }

    const auto summarize = [currency](const Period& p) {
        PeriodSummary summary = summarizePeriod(p.trades, currency);
        summary.start = p.start;
        summary.end = p.end;
        return summary;
    };
    return PeriodReport{
        summarize(periods[0]), summarize(periods[1]), summarize(periods[2]), summarize(periods[3])};
}

} // namespace pennaro

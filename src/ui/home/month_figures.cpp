/*
 * Gathers one account's trades from the snapshot's open, today and month views and adds up the
 * month's closed results. The figures borrow their trades: the three lists hold pointers into the
 * snapshot, so they are good only while its rows live. Both sums and both counters come from the
 * month loop alone; the other two loops only collect.
 */
#include "ui/home/month_figures.h"

#include "domain/analytics/analytics.h"
#include "domain/trading/trade_service.h"

namespace pennaro {

MonthFigures computeMonthFigures(const TradeSnapshot& snapshot, QStringView accountFilter, QDate visibleMonth,
                                 QDate today, QStringView displayCurrency)
{
    MonthFigures figures;
    const QDate first(visibleMonth.year(), visibleMonth.month(), 1);
    const qint64 firstDay = first.toJulianDay();

    for (const Trade& trade : snapshot.open()) {
        if (tradeInAccount(trade, accountFilter))
            figures.open.push_back(&trade);
    }
    for (const Trade& trade : snapshot.onDay(today)) {
        if (tradeInAccount(trade, accountFilter))
            figures.todayTrades.push_back(&trade);
    }
    for (const Trade& trade : snapshot.inMonth(first)) {
        if (!tradeInAccount(trade, accountFilter))
            continue;
        figures.panelTrades.push_back(&trade);
        if (trade.status != u"closed")
            continue;
        // A closed trade without a result stays in panelTrades but enters neither the month total
        // nor a day.
        if (!trade.realizedPnl) {
            ++figures.unmatched;
            continue;
        }
        const Decimal value = TradeMath::valueIn(trade, displayCurrency);
        figures.monthTotal += value;
        const qint64 day = tradeResultDate(trade).toJulianDay();
        // The difference of Julian days gives the slot: for the 15th, day - firstDay is 14 and the
        // slot is 15. This relies on inMonth giving only result dates of this month; slot 0 stays
        // empty.
        std::optional<Decimal>& dayTotal = figures.dayTotals[std::size_t(day - firstDay + 1)];
        if (dayTotal) {
            *dayTotal += value;
        } else {
            dayTotal = value;
            ++figures.tradingDays;
        }
    }
    return figures;
}

} // namespace pennaro

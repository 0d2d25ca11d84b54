#include "ui/home/month_figures.h"

#include "domain/analytics/analytics.h"
#include "domain/trading/trade_service.h"

namespace pennaro {

QDate resultDay(const Trade& trade)
{
    return trade.closedAt ? trade.closedAt->date() : trade.openedAt.date();
}

MonthFigures computeMonthFigures(const QList<Trade>& trades, QStringView accountFilter, QDate visibleMonth,
                                 QDate today, QStringView displayCurrency)
{
    MonthFigures figures;
    const QDate first(visibleMonth.year(), visibleMonth.month(), 1);
    const qint64 firstDay = first.toJulianDay();
    const qint64 lastDay = firstDay + first.daysInMonth() - 1;
    const qint64 todayDay = today.toJulianDay();

    for (const Trade& trade : trades) {
        if (!tradeInAccount(trade, accountFilter))
            continue;
        const bool closed = trade.status == u"closed";
        if (!closed)
            figures.open.append(trade);
        const qint64 day = resultDay(trade).toJulianDay();
        const bool inMonth = day >= firstDay && day <= lastDay;
        if (inMonth || day == todayDay)
            figures.panelTrades.append(trade);
        if (!closed || !inMonth)
            continue;
        if (!trade.realizedPnl) {
            ++figures.unmatched;
            continue;
        }
        const Decimal value = TradeMath::valueIn(trade, displayCurrency);
        figures.monthTotal += value;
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

}  // namespace pennaro

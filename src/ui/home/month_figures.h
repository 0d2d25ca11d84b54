#pragma once

// The home screen's figures for one month, computed in one pass over a delivered trade list.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_snapshot.h"

#include <QDate>
#include <QList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace pennaro {

using DayTotals = std::array<std::optional<Decimal>, 32>; // index: day of the month, 1..31

struct MonthFigures {
    // The trades of the account filter whose result date falls in the visible month, in watch order:
    // every trade the day panel looks at.
    std::vector<const Trade*> panelTrades;
    // The trades of the account filter whose result date is today, in watch order: the risk banners'.
    std::vector<const Trade*> todayTrades;
    std::vector<const Trade*> open; // the trades of the account filter whose status is not "closed"
    DayTotals dayTotals;            // realised results by day of the result date
    Decimal monthTotal;
    int unmatched = 0;   // closed trades of the month without a realised result
    int tradingDays = 0; // days that carry a total
};

// Filters by account ("all" or one id in decimal) and sums the closed results of the month of
// visibleMonth in the display currency through each row's stored rate. Throws DecimalFormatError
// when a summed row carries an amount or rate that is not a decimal. Reads only the snapshot's
// month, today and open views, so its cost follows the month, not the journal.
MonthFigures computeMonthFigures(const TradeSnapshot& snapshot, QStringView accountFilter, QDate visibleMonth,
                                 QDate today, QStringView displayCurrency);

} // namespace pennaro

#pragma once

// The weekly and monthly reports: this week against last week and this month against last month,
// each with its core statistics, best and worst trade and the mistakes tagged most often. The
// report screen and the command-line tool both build them here.

#include "domain/analytics/analytics.h"
#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace pennaro {

// The first instants of the four periods at a local time: local midnight of this week's Monday and
// of the Monday before, of the 1st of this month and of the 1st of last month. Taken as calendar
// days, so a week or month with a daylight-saving change still starts at its own midnight.
struct PeriodStarts {
    QDateTime thisWeek;
    QDateTime lastWeek;
    QDateTime thisMonth;
    QDateTime lastMonth;
};
PeriodStarts periodStarts(const QDateTime& now);

struct PeriodSummary {
    QDateTime start;
    QDateTime end;             // not included
    TradeStats stats;          // without the equity curve
    std::optional<Trade> best; // the closed trade with the highest display value; the first on a tie
    Decimal bestValue;         // zero without a best trade
    std::optional<Trade> worst;
    Decimal worstValue;
    // Every mistake tag of the closed trades with how often it was tagged, most often first; equal
    // counts in the order the tags were first met.
    std::vector<std::pair<QString, int>> topMistakes;
};

// The summary of trades already limited to one period, in the display currency.
PeriodSummary summarizePeriod(TradeRange trades, QStringView currency);

struct PeriodReport {
    PeriodSummary thisWeek; // up to now
    PeriodSummary lastWeek;
    PeriodSummary thisMonth; // up to now
    PeriodSummary lastMonth;
};

// The four periods at local time `now` over the trades of the account filter (a snapshot's rows(),
// or any list of records); a trade belongs to the period that holds its result time (closedAt, or
// openedAt), start included, end not. Pure and thread-safe.
PeriodReport computePeriodReport(TradeRange trades, QStringView accountFilter, QStringView currency,
                                 const QDateTime& now);

} // namespace pennaro

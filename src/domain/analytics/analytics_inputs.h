#pragma once

// What the analytics screens hand to the engine: the capital in the display currency, the trades of
// an account filter and time range, and the group list of a breakdown key. Kept here, free of any
// screen, so that the command-line tool computes exactly what the screens show.

#include "domain/analytics/analytics.h"
#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pennaro {

// The capital setting as stored: its amount text and currency code.
struct CapitalSetting {
    QString amount;
    QString currency;
    bool operator==(const CapitalSetting&) const = default;
};

// A capital and the currency it is written in; the amount is null when none is known.
struct CapitalAmount {
    std::optional<Decimal> amount;
    QString currency;
    bool operator==(const CapitalAmount&) const = default;
};

// The accounts an account filter selects: null for "all", otherwise the filter as an id (−1 when it
// is not a number, which selects no account).
std::optional<QList<std::int64_t>> accountIdsOf(QStringView filter);

// The capital the accounts of an account filter hold, stated in the currency of the first selected
// account ("TWD" when none is selected): each account's initial capital (trimmed; blank and
// unreadable amounts skipped), where an amount kept on the other side of TWD and USD is converted
// through `twdPerUsd` instead of being added as if it were the same money (a USD amount is
// multiplied by it, a TWD amount divided by it, cut after 10 places when the quotient does not
// end). The dollar stablecoins are US dollars, one for one, and a capital of them is reported as
// "USD"; other currencies count as TWD, as the stored rates of the display do.
// Null when the accounts hold no capital above zero, so that the caller falls back to the stored
// capital setting; an amount of null when a conversion is needed and `twdPerUsd` is null.
// The one rule of the home screen, the analysis screens and the command line.
std::optional<CapitalAmount> capitalOfAccounts(const QList<Account>& accounts,
                                               const std::optional<QList<std::int64_t>>& accountIds,
                                               const std::optional<Decimal>& twdPerUsd);
// The stored capital setting: its amount when it parses, its currency ("USD" for a stablecoin) or "TWD".
CapitalAmount capitalFromSetting(const std::optional<CapitalSetting>& stored);

// TWD per US dollar where a screen must state a capital in the other currency without a stored or
// fetched rate: the analysis screens and the command line.
Decimal fixedTwdPerUsd();

// A capital shown in the display currency at the fixed rate, a stablecoin counting as the US dollar;
// null stays null and any pair of currencies other than TWD and dollars is left unchanged.
std::optional<Decimal> capitalInCurrency(const std::optional<Decimal>& amount, QStringView capitalCurrency,
                                         QStringView currency);

// The capital the analysis screens and the stats command work from, in its own currency: the
// selected accounts' own capital (converted at the fixed rate where they mix TWD and USD), else
// the stored capital setting.
CapitalAmount analysisCapital(const QList<Account>& accounts, QStringView accountFilter,
                              const std::optional<CapitalSetting>& stored);

// The first instant of a range key at `now` (local time): "month" the first of the month 00:00,
// "3m" 90 days back, "year" the first of January 00:00; null for "all" and any other key.
std::optional<QDateTime> rangeStart(QStringView range, const QDateTime& now);

// The days of the range key "custom": whole local days from `from` to `to`, both included.
struct DaySpan {
    QDate from;
    QDate to;
    friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// The trades of the account filter whose result time (closedAt, or openedAt) is not before the
// range's start, in their order; for "custom" with a span, those on its days. Open trades stay in
// the list; the analyses skip them themselves. The list points into `trades`, which must outlive it.
std::vector<const Trade*> selectByRange(TradeRange trades, QStringView accountFilter, QStringView range,
                                        const QDateTime& now, const std::optional<DaySpan>& span = {});
// selectByRange as a list of records (a copy of every kept trade unless all are kept).
QList<Trade> filterByRange(const QList<Trade>& trades, QStringView accountFilter, QStringView range,
                           const QDateTime& now);

// The groups of a breakdown key: "mistake", "hour" (by label), "weekday", "leverage", "asset",
// "direction", "rating", "revenge" (the revenge group first), anything else by strategy.
std::vector<GroupStat> groupsFor(QStringView key, TradeRange trades, QStringView currency);

} // namespace pennaro

/*
 * Turns the filter choices of an analytics view into the inputs of a computation: the accounts
 * that count, the capital to measure against, the trades within a time range and the way they are
 * grouped. An unrecognised range means no lower bound and an unrecognised group key falls back to
 * strategies, while an unreadable account filter stays a restriction. Nothing is remembered
 * between calls, and the current time comes in as a parameter.
 */
#include "domain/analytics_inputs.h"

#include "domain/analytics_support.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <iterator>

namespace pennaro {

namespace {

constexpr qint64 kRollingThreeMonthsSeconds = 7'776'000;  // 90 days

}  // namespace

// No value means no restriction, and only "all" yields it. Text that is not a number becomes a
// list holding -1, which keeps a malformed filter from widening to every account.
std::optional<QList<std::int64_t>> accountIdsOf(QStringView filter) {
    if (filter == u"all") return std::nullopt;
    bool ok = false;
    const qlonglong id = filter.toLongLong(&ok);
    return QList<std::int64_t>{ok ? static_cast<std::int64_t>(id) : std::int64_t{-1}};
}

std::optional<CapitalAmount> capitalFromAccounts(const Decimal &accountsTotal,
                                                 const QList<Account> &accounts,
                                                 const std::optional<QList<std::int64_t>> &accountIds) {
    if (accountsTotal.sign() <= 0) return std::nullopt;
    // The total is passed on unconverted; the first account in list order that the filter admits
    // supplies just the currency, and TWD stands in when none matches.
    const auto selected = std::find_if(accounts.begin(), accounts.end(), [&](const Account &account) {
        return !accountIds || accountIds->contains(account.id);
    });
    return CapitalAmount{accountsTotal,
                         selected != accounts.end() ? selected->currency : QStringLiteral("TWD")};
}

CapitalAmount capitalFromSetting(const std::optional<CapitalSetting> &stored) {
    if (!stored) return CapitalAmount{std::nullopt, QStringLiteral("TWD")};
    // An amount that does not parse leaves the capital without a value but keeps the stored
    // currency.
    return CapitalAmount{Decimal::parse(QStringView(stored->amount).trimmed()),
                         stored->currency.isEmpty() ? QStringLiteral("TWD") : stored->currency};
}

std::optional<Decimal> capitalInCurrency(const std::optional<Decimal> &amount, QStringView capitalCurrency,
                                         QStringView currency) {
    if (!amount || capitalCurrency == currency) return amount;
    // Fixed at 32 TWD per USD: 1000 USD becomes 32000 TWD, and 3200 TWD becomes 100 USD. Other
    // currency pairs fall through with the amount unchanged.
    static const Decimal rate = Decimal::fromInt(32);
    if (capitalCurrency == u"USD" && currency == u"TWD") return *amount * rate;
    // Any decimal divided by 32 terminates; the places only bound a quotient that never occurs.
    if (capitalCurrency == u"TWD" && currency == u"USD") return amount->divide(rate, 6);
    return amount;
}

std::optional<QDateTime> rangeStart(QStringView range, const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    if (range == u"month")
        return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::LocalTime);
    // Unlike the calendar starts of month and year, this rolls back exactly 90 times 24 hours from
    // now and so does not begin at midnight.
    if (range == u"3m") return local.addSecs(-kRollingThreeMonthsSeconds);
    if (range == u"year") return QDateTime(QDate(today.year(), 1, 1), QTime(0, 0), Qt::LocalTime);
    return std::nullopt;
}

QList<Trade> filterByRange(const QList<Trade> &trades, QStringView accountFilter, QStringView range,
                           const QDateTime &now) {
    const std::optional<QDateTime> start = rangeStart(range, now);
    analytics_detail::InstantClock clock;
    // The 0 is a placeholder, since keep compares with startMs only when a start exists.
    const std::int64_t startMs = start ? clock.msecs(*start) : 0;
    const auto keep = [&](const Trade &trade) {
        if (!tradeInAccount(trade, accountFilter)) return false;
        return !start || clock.msecs(analytics_detail::resultTime(trade)) >= startMs;
    };
    // When every trade passes, the caller's list is handed back shared rather than copied.
    const auto firstDropped = std::find_if_not(trades.begin(), trades.end(), keep);
    if (firstDropped == trades.end()) return trades;
    QList<Trade> kept;
    kept.reserve(trades.size());
    // The trades before firstDropped have already passed, so they are copied untested, and
    // firstDropped itself is skipped.
    std::copy(trades.begin(), firstDropped, std::back_inserter(kept));
    std::copy_if(std::next(firstDropped), trades.end(), std::back_inserter(kept), keep);
    return kept;
}

std::vector<GroupStat> groupsFor(QStringView key, std::span<const Trade> trades, QStringView currency) {
    if (key == u"mistake") return mistakeCosts(trades, currency);
    if (key == u"hour") {
        std::vector<GroupStat> groups = groupStats(trades, currency, &keyByHour);
        // Labels compare as text, where "09" precedes "10" but "9" would follow it, so this order
        // relies on hour labels of equal width.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const GroupStat &a, const GroupStat &b) { return a.label < b.label; });
        return groups;
    }
    if (key == u"weekday") return groupStats(trades, currency, &keyByWeekday);
    if (key == u"leverage") return groupStats(trades, currency, &keyByLeverage);
    if (key == u"asset") return groupStats(trades, currency, &keyByAsset);
    if (key == u"direction") return groupStats(trades, currency, &keyByDirection);
    if (key == u"rating") return groupStats(trades, currency, &keyByRating);
    if (key == u"revenge") {
        RevengeSplit split = revengeSplit(trades, currency);
        return {std::move(split.revenge), std::move(split.normal)};
    }
    return strategyStats(trades, currency);
}

}  // namespace pennaro

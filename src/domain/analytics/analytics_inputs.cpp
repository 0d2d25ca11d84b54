/*
 * Turns what a caller has chosen (an account filter, a range key, a breakdown key, a stored
 * capital) into the values the analytics computations take. The capital path asks the selected
 * accounts first and falls back to the stored setting, and a mix of TWD and dollars is brought
 * together through one rate. The trade path builds a RangeTest from the filter and the range, and
 * both selection functions run their trades through it, so they agree on what belongs to a range.
 * Breakdowns go through one groupsForOf for key lists, which a single key uses as well. No state
 * is kept between calls.
 */
#include "domain/analytics/analytics_inputs.h"

#include "domain/analytics/analytics_closed.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/currency.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <limits>
#include <functional>
#include <iterator>

namespace pennaro {

namespace {

constexpr qint64 kRollingThreeMonthsSeconds = 7'776'000; // 90 days

} // namespace

std::optional<QList<std::int64_t>> accountIdsOf(QStringView filter)
{
    if (filter == u"all")
        return std::nullopt;
    // A failed toLongLong returns 0 and reports the failure through `ok` alone, so without this
    // flag a filter that is no number would select an account with the id 0.
    bool ok = false;
    const qlonglong id = filter.toLongLong(&ok);
    return QList<std::int64_t>{ok ? static_cast<std::int64_t>(id) : std::int64_t{-1}};
}

std::optional<CapitalAmount> capitalOfAccounts(const QList<Account>& accounts,
                                               const std::optional<QList<std::int64_t>>& accountIds,
                                               const std::optional<Decimal>& twdPerUsd)
{
    const auto selected = [&](const Account& account) {
        return !accountIds || accountIds->contains(account.id);
    };
    // The first selected account fixes the currency even when its own amount is blank or zero, so
    // the order of the accounts decides in which currency the sum is stated.
    const auto first = std::find_if(accounts.begin(), accounts.end(), selected);
    const QString currency =
        first != accounts.end() ? capitalCurrencyOf(first->currency) : QStringLiteral("TWD");
    const bool inUsd = currency == u"USD";
    Decimal sum;
    bool needsRate = false;
    for (const Account& account : accounts) {
        if (!selected(account))
            continue;
        const std::optional<Decimal> amount = Decimal::parse(QStringView(account.initialCapital).trimmed());
        if (!amount || amount->isZero())
            continue;
        if (isUsDollar(account.currency) == inUsd) {
            sum += *amount;
        } else if (!twdPerUsd || twdPerUsd->sign() <= 0) {
            // The loop goes on without adding the amount. One amount that cannot be converted
            // voids the whole sum below, since a part of the capital would otherwise pass for all
            // of it.
            needsRate = true;
        } else {
            // At a rate of 32, a USD account of 1000 followed by a TWD account of 32000 gives 1000
            // + 32000 / 32 = 2000 USD; with the TWD account first it is 32000 + 1000 * 32 = 64000
            // TWD.
            sum += inUsd ? amount->divide(*twdPerUsd, 10) : *amount * *twdPerUsd;
        }
    }
    // This check has to come before the one for an empty sum: accounts whose money cannot be
    // converted do hold capital, and a null result would tell the caller that they hold none.
    if (needsRate)
        return CapitalAmount{std::nullopt, currency};
    if (sum.sign() <= 0)
        return std::nullopt;
    return CapitalAmount{sum, currency};
}

CapitalAmount capitalFromSetting(const std::optional<CapitalSetting>& stored)
{
    if (!stored)
        return CapitalAmount{std::nullopt, QStringLiteral("TWD")};
    return CapitalAmount{Decimal::parse(QStringView(stored->amount).trimmed()),
                         stored->currency.isEmpty() ? QStringLiteral("TWD")
                                                    : capitalCurrencyOf(stored->currency)};
}

Decimal fixedTwdPerUsd() { return Decimal::fromInt(32); }

// At the fixed rate 6400 TWD become 200 USD, and 200 USD become 6400 TWD again.
std::optional<Decimal> capitalInCurrency(const std::optional<Decimal>& amount, QStringView capitalCurrency,
                                         QStringView currency)
{
    if (!amount || capitalCurrency == currency)
        return amount;
    const Decimal rate = fixedTwdPerUsd();
    const bool fromUsd = isUsDollar(capitalCurrency);
    const bool toUsd = isUsDollar(currency);
    if (fromUsd && currency == u"TWD")
        return *amount * rate;
    // Any decimal divided by 32 terminates; the places only bound a quotient that never occurs.
    if (capitalCurrency == u"TWD" && toUsd)
        return amount->divide(rate, 6);
    // A stablecoin shown in USD also ends here: the two codes differ, but one counts for one, so
    // the amount stays as it is.
    return amount;
}

CapitalAmount analysisCapital(const QList<Account>& accounts, QStringView accountFilter,
                              const std::optional<CapitalSetting>& stored)
{
    const auto ids = accountIdsOf(accountFilter);
    // The fixed rate is above zero, so a capital found here has its amount set; the stored setting
    // is reached when the selected accounts add up to nothing above zero.
    if (std::optional<CapitalAmount> own = capitalOfAccounts(accounts, ids, fixedTwdPerUsd()))
        return *std::move(own);
    return capitalFromSetting(stored);
}

std::optional<QDateTime> rangeStart(QStringView range, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    if (range == u"month")
        return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::LocalTime);
    // Counts back from the moment `now`, not from midnight as the other two keys do, so a trade
    // early on the first day can lie before the start.
    if (range == u"3m")
        return local.addSecs(-kRollingThreeMonthsSeconds);
    if (range == u"year")
        return QDateTime(QDate(today.year(), 1, 1), QTime(0, 0), Qt::LocalTime);
    return std::nullopt;
}

namespace {

std::int64_t startOfDayMs(QDate day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// The keep-test of a range: the account filter and the range's start (and, for a span of days, its
// end).
class RangeTest
{
public:
    RangeTest(QStringView accountFilter, QStringView range, const QDateTime& now,
              const std::optional<DaySpan>& span)
        : m_account(accountFilter)
    {
        // Without a span, or with an invalid date in it, "custom" goes on to rangeStart, which
        // gives no start for that key, and the test then limits nothing by time.
        if (range == u"custom" && span && span->from.isValid() && span->to.isValid()) {
            m_bounded = true;
            m_startMs = startOfDayMs(span->from);
            // The end is midnight after the last day: a span from 1 to 3 March keeps a trade at
            // 23:59:59.999 on the 3rd and drops one at 00:00 on the 4th. Asking the calendar for
            // the next day also holds where a clock change makes a day shorter or longer than 24
            // hours.
            m_endMs = startOfDayMs(span->to.addDays(1));
        } else if (const std::optional<QDateTime> start = rangeStart(range, now)) {
            m_bounded = true;
            m_startMs = start->toMSecsSinceEpoch();
        }
    }
    bool operator()(const Trade& trade) const
    {
        if (!tradeInAccount(trade, m_account))
            return false;
        if (!m_bounded)
            return true;
        const std::int64_t at = analytics_detail::resultTime(trade).toMSecsSinceEpoch();
        return at >= m_startMs && at < m_endMs;
    }

private:
    // A view, not a copy: the filter's text must stay alive as long as the test is used.
    QStringView m_account;
    bool m_bounded = false;
    std::int64_t m_startMs = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_endMs = std::numeric_limits<std::int64_t>::max(); // the first instant after the range
};

} // namespace

std::vector<const Trade*> selectByRange(TradeRange trades, QStringView accountFilter, QStringView range,
                                        const QDateTime& now, const std::optional<DaySpan>& span)
{
    RangeTest keep(accountFilter, range, now, span);
    std::vector<const Trade*> kept;
    kept.reserve(trades.size());
    for (const Trade& trade : trades)
        if (keep(trade))
            kept.push_back(&trade);
    return kept;
}

QList<Trade> filterByRange(const QList<Trade>& trades, QStringView accountFilter, QStringView range,
                           const QDateTime& now)
{
    // No span is handed over, so the key "custom" sets no time limit here.
    RangeTest keep(accountFilter, range, now, std::nullopt);
    // When every trade passes, the caller's list is handed back shared rather than copied.
    const auto firstDropped = std::find_if_not(trades.begin(), trades.end(), std::ref(keep));
    if (firstDropped == trades.end())
        return trades;
    QList<Trade> kept;
    kept.reserve(trades.size());
    std::copy(trades.begin(), firstDropped, std::back_inserter(kept));
    // The trades before firstDropped have passed and that one has failed, so testing resumes
    // behind it and no trade is tested twice.
    std::copy_if(std::next(firstDropped), trades.end(), std::back_inserter(kept), std::ref(keep));
    return kept;
}

std::vector<GroupStat> groupsFor(QStringView key, TradeRange trades, QStringView currency)
{
    return analytics_detail::groupsForOf(key, analytics_detail::ClosedSet(trades, currency));
}

std::vector<GroupStat> analytics_detail::groupsForOf(QStringView key, const ClosedSet& closed)
{
    return std::move(groupsForOf(std::span<const QStringView>(&key, 1), closed).front());
}

std::vector<std::vector<GroupStat>> analytics_detail::groupsForOf(std::span<const QStringView> keys,
                                                                  const ClosedSet& closed)
{
    // The breakdowns by one label of each trade share a single pass over the trades.
    const auto labelKey = [](QStringView key) -> TradeKey {
        if (key == u"hour")
            return &keyByHour;
        if (key == u"weekday")
            return &keyByWeekday;
        if (key == u"leverage")
            return &keyByLeverage;
        if (key == u"asset")
            return &keyByAsset;
        if (key == u"direction")
            return &keyByDirection;
        if (key == u"rating")
            return &keyByRating;
        // An empty TradeKey marks a breakdown that is not made from one label per trade; the loop
        // below uses the same test to tell the two kinds apart.
        return {};
    };
    std::vector<TradeKey> labelKeys;
    for (const QStringView key : keys)
        if (TradeKey label = labelKey(key))
            labelKeys.push_back(std::move(label));
    std::vector<std::vector<GroupStat>> byLabel = groupStatsOf(closed, labelKeys);

    std::vector<std::vector<GroupStat>> lists;
    lists.reserve(keys.size());
    // byLabel holds the label breakdowns alone, in the order of `keys`, so it needs its own index.
    // For the keys strategy, hour, mistake, asset it has two lists: hour takes byLabel[0] and
    // asset byLabel[1].
    std::size_t nextLabel = 0;
    for (const QStringView key : keys) {
        if (labelKey(key)) {
            std::vector<GroupStat> groups = std::move(byLabel[nextLabel++]);
            if (key == u"hour") {
                std::stable_sort(groups.begin(), groups.end(), [](const GroupStat& a, const GroupStat& b) {
                    return a.label < b.label;
                });
            }
            lists.push_back(std::move(groups));
        } else if (key == u"mistake") {
            lists.push_back(mistakeCostsOf(closed));
        } else if (key == u"revenge") {
            lists.push_back(revengeGroups(revengeSplitOf(closed)));
        } else {
            lists.push_back(strategyStatsOf(closed));
        }
    }
    return lists;
}

// Takes the split by value, so a caller that still needs its own split can pass it and keep it
// intact.
std::vector<GroupStat> analytics_detail::revengeGroups(RevengeSplit split)
{
    return {std::move(split.revenge), std::move(split.normal)};
}

} // namespace pennaro

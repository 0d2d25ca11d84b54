// Group breakdowns and behaviour analyses of the closed trades.

#include "domain/analytics/analytics.h"

#include "domain/analytics/analytics_closed.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/enums.h"
#include "domain/trading/trade_service.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace pennaro {

using namespace analytics_detail;

namespace {

// 30 minutes is 1,800,000 ms, in the same unit as toMSecsSinceEpoch. revengeSplitOf compares with
// <=, so a gap of exactly this length still counts.
constexpr std::int64_t kRevengeWindowMs = 30 * 60 * 1000;

// Sums of one group, filled value by value; the result is the same as building it from the list.
template <class Numbers>
struct GroupSums {
    using Number = typename Numbers::Number;
    // The name is taken by value and moved in, so the group holds its own QString on the text.
    // GroupSet relies on this hold to keep a label's storage alive.
    explicit GroupSums(QString name) : label(std::move(name)) {}

    QString label;
    int count = 0;
    int wins = 0;
    // The three sums stay in the working number type that withNumbers chose and become Decimal
    // only in stat(). Number{} is the zero they start from.
    Number net{};
    Number profit{};
    Number lossSum{};

    // A result of exactly zero raises count but is neither a win nor a loss, so it lowers the win
    // rate and leaves the profit factor alone. lossSum collects negative values and therefore
    // stays at or below zero until stat() takes its absolute value.
    void add(const Number& value)
    {
        ++count;
        net += value;
        const int sign = signOf(value);
        if (sign > 0) {
            ++wins;
            profit += value;
        } else if (sign < 0) {
            lossSum += value;
        }
    }

    // Works out the ratios from the running sums without changing them. Results of 200, 100, -150
    // and 0 give count 4, net 150, win rate 2 / 4 = 0.5 and profit factor 300 / 150 = 2. With no
    // loss the division is skipped: the factor is infinity if there was profit and 0 if there was
    // none. An empty group gives win rate 0.
    GroupStat stat(const Numbers& numbers) const
    {
        GroupStat stat;
        stat.label = label;
        stat.count = count;
        stat.netPnl = numbers.decimal(net);
        stat.winRate = count > 0 ? static_cast<double>(wins) / count : 0.0;
        const Decimal grossLoss = numbers.decimal(lossSum).abs();
        const Decimal grossProfit = numbers.decimal(profit);
        if (grossLoss.sign() > 0)
            stat.profitFactor = grossProfit.toDouble() / grossLoss.toDouble();
        else
            stat.profitFactor = grossProfit.sign() > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return stat;
    }
};

// Groups created on first use, in that order.
template <class Numbers>
class GroupSet
{
public:
    // Returns the group's position, creating the group on first sight. Positions stay valid
    // because groups are only appended, never removed or reordered; sorted() works on a separate
    // list. Callers may therefore keep an index, as tagGroups does.
    int indexOf(const QString& label)
    {
        // The keys hand out shared label texts, so a label is usually the very storage of its
        // group's own label, which needs no hashing. Only storage that a group holds is remembered:
        // it cannot be freed and reused for another text while the set lives.
        const QChar* const data = label.constData();
        for (const auto& [held, index] : m_held)
            if (held == data)
                return index;
        const auto found = m_index.constFind(label);
        const int index = found != m_index.cend() ? *found : static_cast<int>(m_groups.size());
        if (found == m_index.cend()) {
            m_index.insert(label, index);
            m_groups.emplace_back(label);
        }
        // Taken after the possible emplace_back, which may move the groups and would invalidate an
        // earlier reference. Moving a QString keeps its text where it is, so the pointers in
        // m_held survive such growth.
        const QString& own = m_groups[static_cast<std::size_t>(index)].label;
        // A new group shares the storage of the label passed in, so it qualifies at once. A label
        // with equal text in other storage does not match and goes through the hash each time. A
        // pointer cannot be entered twice, because the scan above would already have returned.
        if (own.constData() == data && !own.isEmpty() && m_held.size() < kHeld)
            m_held.emplace_back(data, index);
        return index;
    }
    void add(int index, const typename Numbers::Number& value)
    {
        m_groups[static_cast<std::size_t>(index)].add(value);
    }

    // Equal sums keep their first-use order.
    std::vector<GroupStat> sorted(const Numbers& numbers, bool descending) const
    {
        // The order is decided on the converted Decimal sums, so the stats are built first and
        // sorted afterwards.
        std::vector<GroupStat> stats;
        stats.reserve(m_groups.size());
        for (const GroupSums<Numbers>& group : m_groups)
            stats.push_back(group.stat(numbers));
        std::stable_sort(stats.begin(), stats.end(), [descending](const GroupStat& a, const GroupStat& b) {
            return descending ? a.netPnl > b.netPnl : a.netPnl < b.netPnl;
        });
        return stats;
    }

private:
    // Bounds the linear scan in indexOf. Groups beyond this number still work, through the hash.
    static constexpr std::size_t kHeld = 32;
    QHash<QString, int> m_index;
    std::vector<GroupSums<Numbers>> m_groups;
    std::vector<std::pair<const QChar*, int>> m_held; // a group's label storage, and the group
};

// One group per tag of `column`, sorted by net result; trades without a tag go to `untagged`, or
// nowhere when it is null.
std::vector<GroupStat> tagGroups(const ClosedSet& closed, const OptCode Trade::*column, ListDecoder decoder,
                                 const QString* untagged, bool descending)
{
    // A trade adds its full result to each of its tags' groups, with no splitting: a loss of 50
    // tagged A and B lowers both by 50. The group sums can therefore add up to more than the
    // overall result.
    return withNumbers(closed, [&](const auto numbers) {
        GroupSet<decltype(numbers)> groups;
        // Journals reuse a handful of tag lists, so each distinct stored text is decoded once per call.
        std::unordered_map<std::uint32_t, std::vector<int>> groupsOfText;
        std::vector<QStringView> tags;
        QStringList scratch;
        for (std::size_t i = 0; i < closed.size(); ++i) {
            const OptCode& text = closed.trade(i).*column;
            if (!text) {
                if (untagged)
                    groups.add(groups.indexOf(*untagged), numbers.value(i));
                continue;
            }
            auto found = groupsOfText.find(text.code().number());
            if (found == groupsOfText.end()) {
                listViews(text, decoder, tags, scratch);
                std::vector<int> indices;
                indices.reserve(tags.size());
                // toString copies the text out of the view, so the group labels do not depend on
                // tags or scratch, which are reused for the next text.
                for (const QStringView tag : tags)
                    indices.push_back(groups.indexOf(tag.toString()));
                // A stored text can decode to no tags at all. Such trades join the untagged group
                // like those with no text; when untagged is null the empty index list is cached
                // and they are added nowhere.
                if (indices.empty() && untagged)
                    indices.push_back(groups.indexOf(*untagged));
                found = groupsOfText.emplace(text.code().number(), std::move(indices)).first;
            }
            for (const int index : found->second)
                groups.add(index, numbers.value(i));
        }
        return groups.sorted(numbers, descending);
    });
}

// The static keeps the label alive for the pointer handed to tagGroups, and gives it one storage
// that indexOf can recognise without hashing.
const QString& untaggedStrategy()
{
    static const QString label = QStringLiteral("未標記");
    return label;
}

} // namespace

std::vector<GroupStat> groupStats(TradeRange trades, QStringView currency, const TradeKey& key)
{
    return groupStatsOf(ClosedSet(trades, currency), key);
}

std::vector<GroupStat> analytics_detail::groupStatsOf(const ClosedSet& closed, const TradeKey& key)
{
    // One key always yields exactly one list, so front() exists even when there are no closed
    // trades. The list is moved out of the temporary before that is destroyed.
    return std::move(groupStatsOf(closed, std::span<const TradeKey>(&key, 1)).front());
}

std::vector<std::vector<GroupStat>> analytics_detail::groupStatsOf(const ClosedSet& closed,
                                                                   std::span<const TradeKey> keys)
{
    return withNumbers(closed, [&](const auto numbers) {
        // One pass for every key, so that each trade record is read from memory once.
        std::vector<GroupSet<decltype(numbers)>> sets(keys.size());
        for (std::size_t i = 0; i < closed.size(); ++i) {
            const Trade& trade = closed.trade(i);
            // sets[k] belongs to keys[k] throughout, which keeps the returned lists in the order
            // of the keys.
            for (std::size_t k = 0; k < keys.size(); ++k)
                sets[k].add(sets[k].indexOf(keys[k](trade)), numbers.value(i));
        }
        std::vector<std::vector<GroupStat>> lists;
        lists.reserve(keys.size());
        for (const auto& set : sets)
            lists.push_back(set.sorted(numbers, true));
        return lists;
    });
}

QString keyByRating(const Trade& trade)
{
    if (!trade.rating)
        return QStringLiteral("未評分");
    // Built once, so trades with the same rating share one label storage and take the short path
    // in GroupSet::indexOf.
    static const std::array<QString, 6> common = {
        QStringLiteral("0 星"),
        QStringLiteral("1 星"),
        QStringLiteral("2 星"),
        QStringLiteral("3 星"),
        QStringLiteral("4 星"),
        QStringLiteral("5 星"),
    };
    const std::int64_t rating = *trade.rating;
    if (rating >= 0 && rating < static_cast<std::int64_t>(common.size()))
        return common[static_cast<std::size_t>(rating)];
    // Ratings outside 0 to 5 still get a group of their own: 7 becomes "7 星". The text is new on
    // each call, so these labels are matched by hash.
    return QString::number(rating) + QStringLiteral(" 星");
}

QString keyByDirection(const Trade& trade)
{
    // A missing direction, or any code other than "short", is grouped as long.
    return trade.direction && *trade.direction == u"short" ? QStringLiteral("做空") : QStringLiteral("做多");
}

QString keyByAsset(const Trade& trade) { return AssetClassX::label(AssetClassX::fromCode(trade.assetClass)); }

QString keyByLeverage(const Trade& trade)
{
    const std::optional<Decimal> leverage = lenient(trade.leverage);
    if (!leverage)
        return QStringLiteral("無槓桿/現貨");
    const double x = leverage->toDouble();
    // Each upper bound is inclusive and fractions fall into the next band: 10 is "≤10x", 10.5 is
    // "11–25x", 50 is "26–50x" and 50.5 is ">50x".
    if (x <= 10)
        return QStringLiteral("≤10x");
    if (x <= 25)
        return QStringLiteral("11–25x");
    if (x <= 50)
        return QStringLiteral("26–50x");
    return QStringLiteral(">50x");
}

QString keyByHour(const Trade& trade)
{
    static const std::array<QString, 24> labels = [] {
        std::array<QString, 24> hours;
        // The hour is padded to two digits, so 9 gives "09:00".
        for (int hour = 0; hour < 24; ++hour)
            hours[static_cast<std::size_t>(hour)] =
                QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        return hours;
    }();
    const int hour = trade.openedAt.time().hour();
    // QTime::hour returns -1 for an invalid time, which must not reach the array; such trades join
    // the "00:00" group.
    return hour >= 0 && hour < 24 ? labels[static_cast<std::size_t>(hour)] : QStringLiteral("00:00");
}

QString keyByWeekday(const Trade& trade)
{
    static const std::array<QString, 7> labels = {
        QStringLiteral("週一"),
        QStringLiteral("週二"),
        QStringLiteral("週三"),
        QStringLiteral("週四"),
        QStringLiteral("週五"),
        QStringLiteral("週六"),
        QStringLiteral("週日"),
    };
    const int day = trade.openedAt.date().dayOfWeek(); // 1 = Monday
    // dayOfWeek returns 0 for an invalid date, which would index below the array; such trades are
    // grouped under the first label.
    return day >= 1 && day <= 7 ? labels[static_cast<std::size_t>(day - 1)] : labels[0];
}

std::vector<GroupStat> strategyStats(TradeRange trades, QStringView currency)
{
    return strategyStatsOf(ClosedSet(trades, currency));
}

std::vector<GroupStat> analytics_detail::strategyStatsOf(const ClosedSet& closed)
{
    return tagGroups(closed, &Trade::strategyTag, &parseStrategyTags, &untaggedStrategy(), true);
}

std::vector<GroupStat> mistakeCosts(TradeRange trades, QStringView currency)
{
    return mistakeCostsOf(ClosedSet(trades, currency));
}

std::vector<GroupStat> analytics_detail::mistakeCostsOf(const ClosedSet& closed)
{
    return tagGroups(closed, &Trade::mistakeTags, &parseMistakeTags, nullptr, false);
}

RevengeSplit revengeSplit(TradeRange trades, QStringView currency)
{
    return revengeSplitOf(ClosedSet(trades, currency));
}

// Puts the trades in opening order and tests each against the one opened just before it, not
// against all earlier losses. A trade that opens first has no predecessor and is normal.
RevengeSplit analytics_detail::revengeSplitOf(const ClosedSet& closed)
{
    struct Entry {
        std::int64_t openedMs;
        std::size_t order; // position in result-time order, for equal opening times
    };
    std::vector<Entry> entries;
    entries.reserve(closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i)
        entries.push_back(Entry{closed.trade(i).openedAt.toMSecsSinceEpoch(), i});
    // The tie-break on order makes the ordering total, so std::sort gives the same result each
    // time without needing to be stable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.openedMs != b.openedMs ? a.openedMs < b.openedMs : a.order < b.order;
    });

    return withNumbers(closed, [&](const auto numbers) {
        GroupSums<decltype(numbers)> normal(QStringLiteral("一般交易"));
        GroupSums<decltype(numbers)> revenge(QStringLiteral("虧損後 30 分內開倉"));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool isRevenge = false;
            if (i > 0) {
                const std::size_t previous = entries[i - 1].order;
                // The previous trade's result time is its end.
                const std::int64_t gap = entries[i].openedMs - closed.refs()[previous].timeMs;
                // After a loss that ended at 10:00, a trade opened at 10:30 is revenge and one
                // opened at 10:31 is normal. One opened at 09:50, while the loser was still
                // running, has a negative gap and is normal too.
                isRevenge = signOf(numbers.value(previous)) < 0 && gap >= 0 && gap <= kRevengeWindowMs;
            }
            (isRevenge ? revenge : normal).add(numbers.value(entries[i].order));
        }
        return RevengeSplit{normal.stat(numbers), revenge.stat(numbers)};
    });
}

MonthlyPnl monthlyPnl(TradeRange trades, QStringView currency)
{
    return monthlyPnlOf(ClosedSet(trades, currency));
}

MonthlyPnl analytics_detail::monthlyPnlOf(const ClosedSet& closed)
{
    // Sums per calendar month first, then nests the months under their years. Results in December
    // 2023 and twice in January 2024 give year 2023 with month 12 and year 2024 with month 1.
    // Months without trades get no entry.
    return withNumbers(closed, [&](const auto numbers) {
        using Number = typename decltype(numbers)::Number;
        struct Month {
            int year;
            int month;
            Number sum;
        };
        std::vector<Month> months; // in order of first use
        for (std::size_t i = 0; i < closed.size(); ++i) {
            const QDate date = resultTime(closed.trade(i)).date();
            // Trades arrive in time order, so the month of the previous trade is the likely one.
            auto month = months.rbegin();
            while (month != months.rend() && (month->year != date.year() || month->month != date.month()))
                ++month;
            if (month == months.rend()) {
                months.push_back(Month{date.year(), date.month(), Number{}});
                // push_back may reallocate and invalidate the iterator, so it is taken again;
                // rbegin is the month just added.
                month = months.rbegin();
            }
            month->sum += numbers.value(i);
        }
        MonthlyPnl years;
        for (const Month& month : months) {
            auto year = std::find_if(
                years.begin(), years.end(), [&](const YearPnl& y) { return y.year == month.year; });
            // insert returns an iterator to the new year, which replaces the one invalidated by
            // the growth.
            if (year == years.end())
                year = years.insert(years.end(), YearPnl{month.year, {}});
            year->months.push_back(MonthPnl{month.month, numbers.decimal(month.sum)});
        }
        return years;
    });
}

} // namespace pennaro

// Group breakdowns and behaviour analyses of the closed trades.

#include "domain/analytics.h"

#include "domain/analytics_support.h"
#include "domain/enums.h"
#include "domain/trade_service.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace pennaro {

using namespace analytics_detail;

namespace {

// 1,800,000 ms; revengeSplit counts a gap of exactly this length as inside the window.
constexpr std::int64_t kRevengeWindowMs = 30 * 60 * 1000;

// Sums of one group, filled value by value; the result is the same as building it from the list.
struct GroupSums {
    explicit GroupSums(QString name) : label(std::move(name)) {}

    QString label;
    int count = 0;
    int wins = 0;
    Decimal net;
    Decimal profit;
    Decimal lossSum;

    // A result of exactly zero raises count and nothing else, so it lowers the win rate without
    // touching profit or lossSum. lossSum is kept with its negative sign until stat() takes the
    // absolute value.
    void add(const Decimal &value) {
        ++count;
        net += value;
        const int sign = value.sign();
        if (sign > 0) {
            ++wins;
            profit += value;
        } else if (sign < 0) {
            lossSum += value;
        }
    }

    // Results of +300, -100 and 0 give a net of 200, a win rate of 1/3 and a profit factor of 3.
    // Without losses the factor is infinite if there was a profit and 0 otherwise, which avoids
    // dividing by zero; an empty group has a win rate of 0.
    GroupStat stat() const {
        GroupStat stat;
        stat.label = label;
        stat.count = count;
        stat.netPnl = net;
        stat.winRate = count > 0 ? static_cast<double>(wins) / count : 0.0;
        const Decimal grossLoss = lossSum.abs();
        if (grossLoss.sign() > 0)
            stat.profitFactor = profit.toDouble() / grossLoss.toDouble();
        else
            stat.profitFactor = profit.sign() > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return stat;
    }
};

// Groups created on first use, in that order.
class GroupSet {
public:
    // Returns the position of the group, creating it if needed. Groups are not removed or
    // reordered, so a position stays good for the life of the set, while a pointer to a group
    // could break when the vector grows. tagGroups relies on this when it stores positions.
    int indexOf(const QString &label) {
        const auto found = m_index.constFind(label);
        if (found != m_index.cend()) return *found;
        const int index = static_cast<int>(m_groups.size());
        m_index.insert(label, index);
        m_groups.emplace_back(label);
        return index;
    }
    // The index must come from indexOf of the same set; it is not checked.
    void add(int index, const Decimal &value) { m_groups[static_cast<std::size_t>(index)].add(value); }

    // Equal sums keep their first-use order.
    std::vector<GroupStat> sorted(bool descending) const {
        std::vector<GroupStat> stats;
        stats.reserve(m_groups.size());
        for (const GroupSums &group : m_groups) stats.push_back(group.stat());
        // Works on the finished copies, so m_groups keeps its order and the indices handed out
        // still fit.
        std::stable_sort(stats.begin(), stats.end(), [descending](const GroupStat &a, const GroupStat &b) {
            return descending ? a.netPnl > b.netPnl : a.netPnl < b.netPnl;
        });
        return stats;
    }

private:
    QHash<QString, int> m_index;
    std::vector<GroupSums> m_groups;
};

// One group per tag of `column`; trades without a tag go to `untagged`, or nowhere when it is null.
GroupSet tagGroups(std::span<const Trade> trades, QStringView currency, const OptText Trade::*column,
                   ListDecoder decoder, const QString *untagged) {
    InstantClock clock;
    // Going through the closed trades in result-time order fixes the order in which groups are
    // created, and with it the order of groups with equal sums.
    const std::vector<ClosedRef> closed = sortedClosed(trades, clock);
    const bool usd = isUsd(currency);
    GroupSet groups;
    // Journals reuse a handful of tag lists, so each distinct stored text is decoded once per call.
    QHash<QString, std::vector<int>> groupsOfText;
    std::vector<QStringView> tags;
    QStringList scratch;
    for (const ClosedRef &ref : closed) {
        const Trade &trade = *ref.trade;
        const Decimal pnl = convertedPnl(trade, usd);
        const OptText &text = trade.*column;
        // A trade without stored text has no key for the cache and is settled here.
        if (!text) {
            if (untagged) groups.add(groups.indexOf(*untagged), pnl);
            continue;
        }
        auto found = groupsOfText.constFind(*text);
        if (found == groupsOfText.cend()) {
            listViews(text, decoder, tags, scratch);
            std::vector<int> indices;
            indices.reserve(tags.size());
            // The view does not own its characters, and tags and scratch are reused for the next
            // text, so the group gets a string of its own.
            for (const QStringView tag : tags) indices.push_back(groups.indexOf(tag.toString()));
            // Text that decodes to no tags is treated like missing text. When untagged is null,
            // the empty list is cached as well and such trades add to no group.
            if (indices.empty() && untagged) indices.push_back(groups.indexOf(*untagged));
            found = groupsOfText.insert(*text, std::move(indices));
        }
        // The full result goes to each tag, not a share: a loss of 50 with two different tags adds
        // -50 to both groups. The group sums can therefore add up to more than the trades made or
        // lost.
        for (const int index : *found) groups.add(index, pnl);
    }
    return groups;
}

// The static string lives until the program ends, so strategyStats can pass its address.
const QString &untaggedStrategy() {
    static const QString label = QStringLiteral("未標記");
    return label;
}

}  // namespace

// The key puts each closed trade into exactly one group, so here, unlike with tags, the counts add
// up to the number of closed trades. The highest net result comes first.
std::vector<GroupStat> groupStats(std::span<const Trade> trades, QStringView currency, const TradeKey &key) {
    InstantClock clock;
    const std::vector<ClosedRef> closed = sortedClosed(trades, clock);
    const bool usd = isUsd(currency);
    GroupSet groups;
    for (const ClosedRef &ref : closed) {
        const Trade &trade = *ref.trade;
        groups.add(groups.indexOf(key(trade)), convertedPnl(trade, usd));
    }
    return groups.sorted(true);
}

// Ratings 0 to 5 share prepared strings. Any other stored number still gets a group of its own, so
// 7 becomes "7 星" instead of reading past the array.
QString keyByRating(const Trade &trade) {
    if (!trade.rating) return QStringLiteral("未評分");
    static const std::array<QString, 6> common = {
        QStringLiteral("0 星"), QStringLiteral("1 星"), QStringLiteral("2 星"),
        QStringLiteral("3 星"), QStringLiteral("4 星"), QStringLiteral("5 星"),
    };
    const std::int64_t rating = *trade.rating;
    if (rating >= 0 && rating < static_cast<std::int64_t>(common.size()))
        return common[static_cast<std::size_t>(rating)];
    return QString::number(rating) + QStringLiteral(" 星");
}

// Only the stored code "short" counts as short; a missing direction or any other text falls to the
// long side.
QString keyByDirection(const Trade &trade) {
    return trade.direction && *trade.direction == u"short" ? QStringLiteral("做空") : QStringLiteral("做多");
}

QString keyByAsset(const Trade &trade) {
    return AssetClassX::label(AssetClassX::fromCode(trade.assetClass));
}

QString keyByLeverage(const Trade &trade) {
    const std::optional<Decimal> leverage = lenient(trade.leverage);
    if (!leverage) return QStringLiteral("無槓桿/現貨");
    // Each upper bound belongs to its band and fractions fall into the next one: 10 is "≤10x",
    // while 10.5 is already "11–25x".
    const double x = leverage->toDouble();
    if (x <= 10) return QStringLiteral("≤10x");
    if (x <= 25) return QStringLiteral("11–25x");
    if (x <= 50) return QStringLiteral("26–50x");
    return QStringLiteral(">50x");
}

QString keyByHour(const Trade &trade) {
    // The labels are built on the first call and shared afterwards; the language makes this
    // initialization safe when several threads arrive at once.
    static const std::array<QString, 24> labels = [] {
        std::array<QString, 24> hours;
        for (int hour = 0; hour < 24; ++hour)
            hours[static_cast<std::size_t>(hour)] =
                QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        return hours;
    }();
    // Qt gives -1 as the hour of an invalid time, which the range test sends to the "00:00" group
    // instead of using it as an index.
    const int hour = trade.openedAt.time().hour();
    return hour >= 0 && hour < 24 ? labels[static_cast<std::size_t>(hour)] : QStringLiteral("00:00");
}

QString keyByWeekday(const Trade &trade) {
    static const std::array<QString, 7> labels = {
        QStringLiteral("週一"), QStringLiteral("週二"), QStringLiteral("週三"), QStringLiteral("週四"),
        QStringLiteral("週五"), QStringLiteral("週六"), QStringLiteral("週日"),
    };
    // An invalid date gives 0 and ends up in the Monday group.
    const int day = trade.openedAt.date().dayOfWeek();  // 1 = Monday
    return day >= 1 && day <= 7 ? labels[static_cast<std::size_t>(day - 1)] : labels[0];
}

std::vector<GroupStat> strategyStats(std::span<const Trade> trades, QStringView currency) {
    return tagGroups(trades, currency, &Trade::strategyTag, &parseStrategyTags, &untaggedStrategy())
        .sorted(true);
}

// The null label leaves out trades without a mistake tag, and ascending order puts the costliest
// mistake first.
std::vector<GroupStat> mistakeCosts(std::span<const Trade> trades, QStringView currency) {
    return tagGroups(trades, currency, &Trade::mistakeTags, &parseMistakeTags, nullptr).sorted(false);
}

// Splits the closed trades by whether the trade opened just before was a loss that ended at most
// 30 minutes before this one opened. Results are looked up in opening order, so the list, which
// arrives in result-time order, is sorted again. Each trade lands in exactly one of the two
// groups, and a group without trades still returns its label with zero figures.
RevengeSplit revengeSplit(std::span<const Trade> trades, QStringView currency) {
    InstantClock clock;
    const std::vector<ClosedRef> closed = sortedClosed(trades, clock);
    const bool usd = isUsd(currency);

    struct Entry {
        std::int64_t openedMs;
        std::size_t order;   // position in result-time order, for equal opening times
        std::int64_t endMs;  // the result time
        Decimal pnl;
    };
    std::vector<Entry> entries;
    entries.reserve(closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const Trade &trade = *closed[i].trade;
        entries.push_back(Entry{clock.msecs(trade.openedAt), i, closed[i].timeMs, convertedPnl(trade, usd)});
    }
    // Breaking ties by order leaves no two entries equal, so the outcome is fixed although
    // std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.openedMs != b.openedMs ? a.openedMs < b.openedMs : a.order < b.order;
    });

    GroupSums normal(QStringLiteral("一般交易"));
    GroupSums revenge(QStringLiteral("虧損後 30 分內開倉"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool isRevenge = false;
        if (i > 0) {
            const Entry &previous = entries[i - 1];
            // After a loss that ended at 10:00, an opening at 10:30 counts and one at 10:31 does
            // not. An opening at 09:50 gives a negative gap: the loss was not yet final, so the
            // trade stays normal.
            const std::int64_t gap = entries[i].openedMs - previous.endMs;
            isRevenge = previous.pnl.sign() < 0 && gap >= 0 && gap <= kRevengeWindowMs;
        }
        (isRevenge ? revenge : normal).add(entries[i].pnl);
    }
    return RevengeSplit{normal.stat(), revenge.stat()};
}

// Adds each result to its year and month, creating both on first use. Because the trades come in
// result-time order, appending keeps years and months ascending without a sort. Months without a
// closed trade get no entry.
MonthlyPnl monthlyPnl(std::span<const Trade> trades, QStringView currency) {
    InstantClock clock;
    const std::vector<ClosedRef> closed = sortedClosed(trades, clock);
    const bool usd = isUsd(currency);
    MonthlyPnl years;
    for (const ClosedRef &ref : closed) {
        const Trade &trade = *ref.trade;
        const QDate date = resultTime(trade).date();
        auto year = std::find_if(years.begin(), years.end(),
                                 [&](const YearPnl &y) { return y.year == date.year(); });
        // Inserting may move the vector's elements, so the iterator is replaced by the one insert
        // returns; the month below follows the same pattern.
        if (year == years.end()) year = years.insert(years.end(), YearPnl{date.year(), {}});
        auto month = std::find_if(year->months.begin(), year->months.end(),
                                  [&](const MonthPnl &m) { return m.month == date.month(); });
        if (month == year->months.end())
            month = year->months.insert(year->months.end(), MonthPnl{date.month(), {}});
        month->pnl += convertedPnl(trade, usd);
    }
    return years;
}

}  // namespace pennaro

/*
 * Keeps one ordered state of the trades table and derives the next one from it, sharing unchanged
 * records. Records live in jointly owned blocks; a snapshot holds pointers into them, newest
 * opening first, with a parallel list of small entries carrying the sort key, result dates and
 * flags. A patch merges the surviving pointers with freshly read rows, then either drops the
 * blocks it no longer lists or copies the live rows into one. The id lookup, open, closed and date
 * views are filled lazily behind once flags, so rows and entries must be complete before a
 * snapshot is handed out.
 */
#include "domain/trading/trade_snapshot.h"

#include "domain/trading/datetime.h"
#include "domain/trading/large_pages.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace pennaro {

namespace {

// An exact match: a trade with any other status counts as not closed, and so appears in open().
bool statusClosed(const Trade& trade) { return trade.status == u"closed"; }

// Dead rows a block may keep before the live ones are copied out: replaced rows stay in their block
// while a live row shares it, and a journal edited row by row would otherwise keep every old
// version of its rows.
bool worthCompacting(std::size_t stored, std::size_t live) { return stored > 2 * live + 4096; }

// Consecutive months get consecutive numbers across a year's end: December 2023 is 24287, January
// 2024 is 24288.
std::int64_t monthKey(QDate date) { return std::int64_t(date.year()) * 12 + (date.month() - 1); }

void sortDamaged(QList<DamagedRow>& damaged)
{
    std::sort(
        damaged.begin(), damaged.end(), [](const DamagedRow& a, const DamagedRow& b) { return a.id < b.id; });
}

} // namespace

// The status plays no part: a trade without closedAt is dated by its opening, even if its status
// is "closed".
QDate tradeResultDate(const Trade& trade)
{
    return trade.closedAt ? trade.closedAt->date() : trade.openedAt.date();
}

TradeSnapshot::TradeSnapshot(std::uint64_t generation) : m_generation(generation) {}

TradeSnapshot::~TradeSnapshot() = default;

// Works out the date keys once, while the record is at hand. A result date that is invalid or
// outside 32 bits gets the lowest int32 as both keys, so such rows still form a group of their own
// in the date indexes. The test is day > none, so no accepted day can equal that marker.
TradeSnapshot::Entry TradeSnapshot::entryOf(const Trade& row, std::int64_t openedAt, std::uint32_t block)
{
    const QDate date = tradeResultDate(row);
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    const qint64 day = date.toJulianDay();
    const bool fits = date.isValid() && day > none && day <= std::numeric_limits<std::int32_t>::max();
    return Entry{openedAt,
                 row.id,
                 block,
                 fits ? std::int32_t(day) : none,
                 fits ? std::int32_t(monthKey(date)) : none,
                 statusClosed(row),
                 row.realizedPnl.has_value()};
}

// Takes over the rows as a single block and sorts positions instead of records. rows.openedAt must
// run parallel to rows.trades, as TradeRows::add keeps them, because both are read with the same
// position.
TradeSnapshotPtr TradeSnapshot::make(TradeRows rows, std::uint64_t generation)
{
    std::shared_ptr<TradeSnapshot> snapshot(new TradeSnapshot(generation));
    const std::size_t n = rows.trades.size();
    auto block = std::make_shared<const std::vector<Trade>>(std::move(rows.trades));
    // Stays good after block is moved into m_blocks below: moving the shared pointer leaves the
    // vector, and so the row pointers into it, where they are.
    const std::vector<Trade>& records = *block;

    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
        return before(rows.openedAt[a], records[a].id, rows.openedAt[b], records[b].id);
    };
    // Rows that arrive in watch order already cost one pass here instead of a sort.
    if (!std::is_sorted(order.begin(), order.end(), earlier))
        std::sort(order.begin(), order.end(), earlier);

    reserveLarge(snapshot->m_rows, n);
    reserveLarge(snapshot->m_entries, n);
    for (const std::uint32_t i : order) {
        snapshot->m_rows.push_back(&records[i]);
        snapshot->m_entries.push_back(entryOf(records[i], rows.openedAt[i], 0));
    }
    // An empty table gets no block at all; otherwise every row of the block is listed, so live
    // starts at n.
    if (n > 0)
        snapshot->m_blocks.push_back(BlockUse{std::move(block), n});
    snapshot->m_damaged = std::move(rows.damaged);
    sortDamaged(snapshot->m_damaged);
    return snapshot;
}

// Copies each record into a new block, so the snapshot does not depend on the lifetime of the
// range passed in.
TradeSnapshotPtr TradeSnapshot::of(TradeRange trades, std::uint64_t generation)
{
    TradeRows rows;
    rows.trades.reserve(trades.size());
    rows.openedAt.reserve(trades.size());
    for (const Trade& trade : trades)
        rows.add(trade, datetime::toEpochSeconds(trade.openedAt));
    return make(std::move(rows), generation);
}

// Leaves this snapshot as it is and fills a new one in a single merge pass. Every id in reread
// should also be in touched: an old row is dropped only for being touched, so otherwise its old
// and new versions would both be listed.
TradeSnapshotPtr TradeSnapshot::patched(std::span<const std::int64_t> touched, TradeRows reread,
                                        std::uint64_t generation) const
{
    // Sorted for the binary searches here and in DateIndex::patched; repeated ids are dropped.
    std::vector<std::int64_t> ids(touched.begin(), touched.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto isTouched = [&ids](std::int64_t id) { return std::binary_search(ids.begin(), ids.end(), id); };

    std::shared_ptr<TradeSnapshot> next(new TradeSnapshot(generation));
    // Shares the blocks, not the records. The live counts restart at zero because append counts
    // afresh the rows that the new snapshot lists.
    next->m_blocks = m_blocks;
    for (BlockUse& use : next->m_blocks)
        use.live = 0;

    // The rows read again, as one new block, in watch order.
    const std::size_t added = reread.trades.size();
    // The index the new block gets if it is pushed below. With nothing read again it is not
    // pushed, and no entry uses this number.
    const auto newBlock = std::uint32_t(next->m_blocks.size());
    auto block = std::make_shared<const std::vector<Trade>>(std::move(reread.trades));
    std::vector<std::uint32_t> order(added);
    std::iota(order.begin(), order.end(), 0u);
    const std::vector<Trade>& records = *block;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return before(reread.openedAt[a], records[a].id, reread.openedAt[b], records[b].id);
    });
    if (added > 0)
        next->m_blocks.push_back(BlockUse{std::move(block), 0});

    // Merge the untouched rows of this snapshot with the new ones; both are in watch order.
    reserveLarge(next->m_rows, m_rows.size() + added);
    reserveLarge(next->m_entries, m_rows.size() + added);
    // The one place where rows, entries and live counts grow during the merge, which keeps
    // m_entries parallel to m_rows. The new block must already be in m_blocks, since its count is
    // raised here.
    const auto append = [&next](const Trade* row, const Entry& entry) {
        next->m_rows.push_back(row);
        next->m_entries.push_back(entry);
        ++next->m_blocks[entry.block].live;
    };
    // The dates of the rows going and coming, for the date views.
    std::vector<std::int64_t> goneDays, goneMonths;
    std::vector<std::pair<std::int64_t, const Trade*>> cameDays, cameMonths;
    const auto came = [&](const Trade* row, const Entry& entry) {
        cameDays.emplace_back(entry.resultDay, row);
        cameMonths.emplace_back(entry.resultMonth, row);
        append(row, entry);
    };
    std::size_t fresh = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // A touched row is always left out here, even when it was read again: its new version
        // comes in from reread, perhaps at another position if its opening time changed.
        if (isTouched(m_entries[i].id)) {
            goneDays.push_back(m_entries[i].resultDay);
            goneMonths.push_back(m_entries[i].resultMonth);
            continue;
        }
        // Puts in the new rows that belong before old row i. With an old row opened at 100 and new
        // ones at 120 and 90, the first goes in now and the second waits for a later row or for
        // the loop after this one.
        while (fresh < added) {
            const std::uint32_t r = order[fresh];
            if (!before(reread.openedAt[r], records[r].id, m_entries[i].openedAt, m_entries[i].id))
                break;
            came(&records[r], entryOf(records[r], reread.openedAt[r], newBlock));
            ++fresh;
        }
        append(m_rows[i], m_entries[i]);
    }
    for (; fresh < added; ++fresh) {
        const std::uint32_t r = order[fresh];
        came(&records[r], entryOf(records[r], reread.openedAt[r], newBlock));
    }

    // Blocks no row uses any more go; a journal whose blocks hold mostly replaced rows is copied out.
    std::size_t stored = 0;
    for (const BlockUse& use : next->m_blocks)
        stored += use.rows->size();
    // With 10,000 live rows, copying out starts once the blocks hold more than 24,096 records.
    const bool compacting = worthCompacting(stored, next->m_rows.size());
    // Derives the date views only if this snapshot's are finished; the acquire load pairs with the
    // release store in buildDateIndexes and avoids waiting for a build on another thread. When
    // compacting they are skipped, since their pointers would lead into the blocks about to be let
    // go. Without them, the new snapshot groups its rows on first use.
    if (!compacting && m_datesBuilt.load(std::memory_order_acquire)) {
        // Came in watch order; grouped by date, watch order kept within a date.
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(cameDays.begin(), cameDays.end(), byKey);
        std::stable_sort(cameMonths.begin(), cameMonths.end(), byKey);
        std::optional<DateIndex> days = m_days.patched(std::move(goneDays), cameDays, ids);
        std::optional<DateIndex> months =
            days ? m_months.patched(std::move(goneMonths), cameMonths, ids) : std::nullopt;
        if (months) {
            // Going through the once flag marks the views as made, so that a later onDay or
            // inMonth does not run buildDateIndexes and append every row a second time.
            std::call_once(next->m_datesOnce, [&] {
                next->m_days = std::move(*days);
                next->m_months = std::move(*months);
                next->m_datesBuilt.store(true, std::memory_order_release);
            });
        }
    }
    if (compacting) {
        auto compact = std::make_shared<std::vector<Trade>>();
        compact->reserve(next->m_rows.size());
        for (const Trade* row : next->m_rows)
            compact->push_back(*row);
        // Rows are pointed at their copies before the old blocks are cleared, because those blocks
        // keep the previous records alive. Order is unchanged, so the position in the copy equals
        // the position in m_rows.
        for (std::size_t i = 0; i < next->m_rows.size(); ++i) {
            next->m_rows[i] = &(*compact)[i];
            next->m_entries[i].block = 0;
        }
        next->m_blocks.clear();
        if (!compact->empty())
            next->m_blocks.push_back(BlockUse{std::move(compact), next->m_rows.size()});
    } else {
        // Dropping a block shifts the indexes after it. Live counts 5, 0, 3 give renumbered 0, 1,
        // 1: entries of block 2 move to 1, and the value for block 1 goes unread because no entry
        // refers to it.
        std::vector<std::uint32_t> renumbered(next->m_blocks.size());
        std::vector<BlockUse> kept;
        for (std::size_t b = 0; b < next->m_blocks.size(); ++b) {
            renumbered[b] = std::uint32_t(kept.size());
            if (next->m_blocks[b].live > 0)
                kept.push_back(std::move(next->m_blocks[b]));
        }
        if (kept.size() != next->m_blocks.size())
            for (Entry& entry : next->m_entries)
                entry.block = renumbered[entry.block];
        next->m_blocks = std::move(kept);
    }

    // A damaged row that was touched is forgotten here and comes back only if the new read failed
    // as well; if it could be read, it is among the rows by now.
    for (const DamagedRow& row : m_damaged)
        if (!isTouched(row.id))
            next->m_damaged.append(row);
    next->m_damaged.append(reread.damaged);
    sortDamaged(next->m_damaged);
    return next;
}

const Trade* TradeSnapshot::find(std::int64_t id) const
{
    std::call_once(m_idsOnce, [this] {
        m_byId.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_byId.emplace_back(m_entries[i].id, m_rows[i]);
        std::sort(m_byId.begin(), m_byId.end());
    });
    // Lands on the first id not below the one asked for, which for a missing id is a larger one or
    // the end; hence the second comparison.
    const auto found =
        std::lower_bound(m_byId.begin(), m_byId.end(), std::pair<std::int64_t, const Trade*>(id, nullptr));
    return found != m_byId.end() && found->first == id ? found->second : nullptr;
}

TradeRange TradeSnapshot::open() const
{
    std::call_once(m_openOnce, [this] {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (!m_entries[i].closed)
                m_open.push_back(m_rows[i]);
    });
    return TradeRange(std::span<const Trade* const>(m_open));
}

TradeRange TradeSnapshot::closedByResult() const
{
    std::call_once(m_closedOnce, [this] {
        std::vector<std::pair<std::int64_t, const Trade*>> timed;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const Trade* row = m_rows[i];
            // The flags come from the entries, so only records that qualify are read for their
            // time.
            if (m_entries[i].realized && m_entries[i].closed)
                timed.emplace_back((row->closedAt ? *row->closedAt : row->openedAt).toMSecsSinceEpoch(), row);
        }
        // Watch order is newest opening first, so most journals need only turning round.
        std::reverse(timed.begin(), timed.end());
        const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(timed.begin(), timed.end(), earlier)) {
            // Back to watch order first, so that the stable sort leaves equal times in that order.
            std::reverse(timed.begin(), timed.end());
            std::stable_sort(timed.begin(), timed.end(), earlier);
        } else {
            // Turned round, equal times came out in reverse watch order; put them back.
            for (auto run = timed.begin(); run != timed.end();) {
                const auto end =
                    std::find_if(run, timed.end(), [&](const auto& e) { return e.first != run->first; });
                // For ids 9 and 7 at time 5 and id 3 at time 1, turning round gives 3, 7, 9;
                // reversing the run at time 5 gives 3, 9, 7.
                std::reverse(run, end);
                run = end;
            }
        }
        m_closed.reserve(timed.size());
        for (const auto& entry : timed)
            m_closed.push_back(entry.second);
    });
    return TradeRange(std::span<const Trade* const>(m_closed));
}

namespace {

// Positions 0..n-1 grouped by key, watch order kept within a key: a counting sort when the keys
// span a modest range (days of a few decades), a sort otherwise (a journal with absurd dates).
std::vector<std::uint32_t> groupByKey(const std::vector<std::int64_t>& keys)
{
    std::vector<std::uint32_t> order(keys.size());
    if (keys.empty())
        return order;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const std::int64_t span = *high - *low + 1;
    // One row without a usable date among dated ones is enough to take this path, as its marker
    // key lies some two thousand million below ordinary days.
    if (span > std::int64_t(4) * 1024 * 1024) {
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
            return keys[a] < keys[b];
        });
        return order;
    }
    // Counts go one slot up, so that after the running sum next[k] is the first position for key
    // low + k. Keys 7, 5, 7 give starts 0 for 5 and 1 for 7, and the order 1, 0, 2.
    std::vector<std::uint32_t> next(std::size_t(span) + 1, 0);
    for (const std::int64_t key : keys)
        ++next[std::size_t(key - *low) + 1];
    for (std::size_t k = 1; k < next.size(); ++k)
        next[k] += next[k - 1];
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[next[std::size_t(keys[i] - *low)]++] = std::uint32_t(i);
    return order;
}

} // namespace

// Must run at most once per snapshot, under m_datesOnce, because it appends to both indexes.
void TradeSnapshot::buildDateIndexes() const
{
    std::vector<std::int64_t> days(m_rows.size());
    std::vector<std::int64_t> months(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        days[i] = m_entries[i].resultDay;
        months[i] = m_entries[i].resultMonth;
    }
    const auto fill = [this](DateIndex& index, const std::vector<std::int64_t>& keys) {
        const std::vector<std::uint32_t> order = groupByKey(keys);
        index.rows.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            // A group starts wherever the key differs from the one before: sorted keys 5, 7, 7
            // give the starts (5, 0) and (7, 1).
            if (i == 0 || keys[order[i]] != keys[order[i - 1]])
                index.starts.emplace_back(keys[order[i]], std::uint32_t(i));
            index.rows.push_back(m_rows[order[i]]);
        }
    };
    fill(m_days, days);
    fill(m_months, months);
    // Stored last, so that a thread which sees true also sees both indexes complete.
    m_datesBuilt.store(true, std::memory_order_release);
}

// Walks the old groups and the changed keys side by side in ascending order. A trade whose result
// moves from day 10 to day 12 makes both days changed: the first group loses the row, the second
// gains it, and the others are copied whole.
std::optional<TradeSnapshot::DateIndex>
TradeSnapshot::DateIndex::patched(std::vector<std::int64_t> changedKeys,
                                  const std::vector<std::pair<std::int64_t, const Trade*>>& added,
                                  const std::vector<std::int64_t>& touched) const
{
    for (const auto& row : added)
        changedKeys.push_back(row.first);
    std::sort(changedKeys.begin(), changedKeys.end());
    changedKeys.erase(std::unique(changedKeys.begin(), changedKeys.end()), changedKeys.end());

    DateIndex out;
    reserveLarge(out.rows, rows.size() + added.size());
    out.starts.reserve(starts.size() + changedKeys.size());
    const auto groupEnd = [this](std::size_t g) {
        return g + 1 < starts.size() ? starts[g + 1].second : rows.size();
    };
    const auto isTouched = [&touched](const Trade* row) {
        return std::binary_search(touched.begin(), touched.end(), row->id);
    };
    // Cleared by earlier when it compares a row whose opening time is invalid. The index holds no
    // entries, so times are read from the records, and an invalid one cannot stand in for the sort
    // key. The caller then leaves grouping to buildDateIndexes, which relies on the order of
    // m_rows.
    bool orderable = true;
    const auto earlier = [&orderable](const Trade* a, const Trade* b) {
        orderable = orderable && a->openedAt.isValid() && b->openedAt.isValid();
        return before(a->openedAt.toSecsSinceEpoch(), a->id, b->openedAt.toSecsSinceEpoch(), b->id);
    };
    std::size_t g = 0, c = 0, a = 0;
    while (g < starts.size() || c < changedKeys.size()) {
        // On equal keys either side gives the same key; hasOld and changed are then both true, and
        // the group is handled and passed in one step.
        const bool oldFirst =
            g < starts.size() && (c >= changedKeys.size() || starts[g].first <= changedKeys[c]);
        const std::int64_t key = oldFirst ? starts[g].first : changedKeys[c];
        const bool hasOld = g < starts.size() && starts[g].first == key;
        const bool changed = c < changedKeys.size() && changedKeys[c] == key;
        const std::size_t first = out.rows.size();
        if (!changed) {
            out.rows.insert(
                out.rows.end(), rows.begin() + starts[g].second, rows.begin() + std::ptrdiff_t(groupEnd(g)));
        } else {
            // The date's rows that stay, merged with those that came, both in watch order.
            std::size_t at = hasOld ? starts[g].second : 0;
            const std::size_t end = hasOld ? groupEnd(g) : 0;
            for (;;) {
                // Old versions are skipped before each comparison, so a row that has been replaced
                // is never weighed against its successor.
                while (at < end && isTouched(rows[at]))
                    ++at;
                const bool more = a < added.size() && added[a].first == key;
                if (at >= end && !more)
                    break;
                if (more && (at >= end || earlier(added[a].second, rows[at])))
                    out.rows.push_back(added[a++].second);
                else
                    out.rows.push_back(rows[at++]);
            }
            if (!orderable)
                return std::nullopt;
        }
        // A date that lost its last row gets no start, so each listed key has at least one row and
        // the next start marks its end.
        if (out.rows.size() > first)
            out.starts.emplace_back(key, std::uint32_t(first));
        if (hasOld)
            ++g;
        if (changed)
            ++c;
    }
    return out;
}

void TradeSnapshot::prepareHomeViews() const
{
    // Called only to fill m_open; the returned range is not needed.
    open();
    std::call_once(m_datesOnce, [this] { buildDateIndexes(); });
}

// With starts (5, 0) and (7, 1) over three rows, key 7 yields positions 1 and 2; key 6 lands on 7,
// does not match and yields an empty range.
TradeRange TradeSnapshot::DateIndex::of(std::int64_t key) const
{
    const auto found = std::lower_bound(
        starts.begin(), starts.end(), key, [](const auto& start, std::int64_t k) { return start.first < k; });
    if (found == starts.end() || found->first != key)
        return {};
    const std::size_t begin = found->second;
    const std::size_t end = std::next(found) == starts.end() ? rows.size() : std::next(found)->second;
    return TradeRange(std::span<const Trade* const>(rows.data() + begin, end - begin));
}

// The first call to this, inMonth or prepareHomeViews builds the day and month indexes together;
// callers arriving meanwhile wait for it. An invalid day gives an empty range, not the rows
// without a date.
TradeRange TradeSnapshot::onDay(QDate day) const
{
    std::call_once(m_datesOnce, [this] { buildDateIndexes(); });
    return day.isValid() ? m_days.of(day.toJulianDay()) : TradeRange();
}

// Only the year and month of the argument count: 1 and 31 March 2024 both look up 24290.
TradeRange TradeSnapshot::inMonth(QDate day) const
{
    std::call_once(m_datesOnce, [this] { buildDateIndexes(); });
    return day.isValid() ? m_months.of(monthKey(day)) : TradeRange();
}

} // namespace pennaro

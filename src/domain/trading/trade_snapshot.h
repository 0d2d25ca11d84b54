#pragma once

// One state of the journal's trades table, shared by every screen that watches it. A snapshot never
// changes once made: a change to the table makes a new snapshot from the last one, replacing only
// the rows the change touched and sharing every other row with it, so a delivery to many screens
// costs no copy of a record. Hold it as TradeSnapshotPtr; it may be read from any thread.
//
// Rows are in the order of the trades watch: newest opening first; rows opened in the same second
// with the higher id (the later insert) first. The derived views below are computed at most once
// per snapshot, on first use, and then shared by everyone who asks.

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDate>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace pennaro {

class TradeSnapshot;
using TradeSnapshotPtr = std::shared_ptr<const TradeSnapshot>;

// A stored row that could not be read into a record (a NULL where a value is required, say). It is
// left out of the rows; the screens say the journal could not be read, as for any read failure.
struct DamagedRow {
    std::int64_t id = 0;
    QString message;
    bool operator==(const DamagedRow&) const = default;
};

// Rows read from the table, for making a snapshot: each record with its opened_at in whole seconds
// since the epoch (the sort key; reading it back out of the record would ask the time zone).
struct TradeRows {
    std::vector<Trade> trades;
    std::vector<std::int64_t> openedAt;
    QList<DamagedRow> damaged;

    void add(Trade trade, std::int64_t openedAtSeconds)
    {
        trades.push_back(std::move(trade));
        openedAt.push_back(openedAtSeconds);
    }
};

class TradeSnapshot
{
public:
    // ---- the rows ----

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Trade& operator[](std::size_t i) const { return *m_rows[i]; }
    TradeRange::iterator begin() const { return rows().begin(); }
    TradeRange::iterator end() const { return rows().end(); }
    // Every row in watch order, for loops and for the analytics engine.
    TradeRange rows() const { return TradeRange(std::span<const Trade* const>(m_rows)); }
    // The row with this id, or null.
    const Trade* find(std::int64_t id) const;
    // Rows that could not be read, by ascending id; empty for a sound journal.
    const QList<DamagedRow>& damaged() const { return m_damaged; }
    // Grows with every snapshot one database makes; a result computed from an older generation than
    // the newest delivered one is stale.
    std::uint64_t generation() const { return m_generation; }

    // ---- derived views: computed once, on first use, safe to call from any thread ----

    // Trades whose status is not "closed" (open positions and pending orders), in watch order.
    TradeRange open() const;
    // Closed trades (status "closed" with a realised result) ascending by result time (closedAt, or
    // openedAt without one); equal times keep watch order. The same list as closedTrades(rows()).
    TradeRange closedByResult() const;
    // Trades whose result date (the local date of closedAt, or of openedAt without one) is `day`,
    // whatever their status, in watch order.
    TradeRange onDay(QDate day) const;
    // Trades whose result date falls in the month of `day`, whatever their status, in watch order.
    TradeRange inMonth(QDate day) const;
    // Works out the views the home screen asks for (open trades, days and months) now, on the
    // calling thread: a million rows take a good part of a second to group by date, which must not
    // happen on the interface thread. A patch of a snapshot whose date views are made derives its own
    // from them, touching only the dates of the changed rows.
    void prepareHomeViews() const;

    // ---- making snapshots (the data layer) ----

    static TradeSnapshotPtr make(TradeRows rows, std::uint64_t generation);
    // A snapshot of records made elsewhere (tests, benchmarks, a list kept by hand).
    static TradeSnapshotPtr of(TradeRange trades, std::uint64_t generation = 0);
    // This snapshot with every row whose id is in `touched` replaced by what was read again:
    // `reread` holds the touched rows that exist and could be read, `reread.damaged` those that exist
    // but could not; a touched id in neither is gone from the table.
    TradeSnapshotPtr patched(std::span<const std::int64_t> touched, TradeRows reread,
                             std::uint64_t generation) const;

    TradeSnapshot(const TradeSnapshot&) = delete;
    TradeSnapshot& operator=(const TradeSnapshot&) = delete;
    ~TradeSnapshot();

private:
    // Records read together, owned jointly by every snapshot that lists one of them.
    using Block = std::shared_ptr<const std::vector<Trade>>;
    // What the views need of a row, worked out once when the row is read, so that a new snapshot's
    // views cost a pass over these rather than over the records.
    struct Entry {
        std::int64_t openedAt;    // seconds since the epoch: the sort key
        std::int64_t id;          // the row's id, read without touching the record
        std::uint32_t block;      // index into m_blocks
        std::int32_t resultDay;   // Julian day of the result date
        std::int32_t resultMonth; // year × 12 + month − 1 of the result date
        bool closed;              // status "closed"
        bool realized;            // with a realised result
    };
    struct BlockUse {
        Block rows;
        std::size_t live = 0; // rows of the block this snapshot lists
    };
    // A lazily made list of rows keyed by a date, in watch order within each key.
    struct DateIndex {
        std::vector<const Trade*> rows;
        std::vector<std::pair<std::int64_t, std::uint32_t>> starts; // key, first position in rows
        TradeRange of(std::int64_t key) const;
        // This index with the rows of `touched` ids (sorted) taken out and `added` rows (key and row,
        // by key and in watch order within a key) put in: groups of other keys are copied as they
        // stand. Nothing when a row in a changed group has no valid opening time to order it by.
        std::optional<DateIndex> patched(std::vector<std::int64_t> changedKeys,
                                         const std::vector<std::pair<std::int64_t, const Trade*>>& added,
                                         const std::vector<std::int64_t>& touched) const;
    };

    explicit TradeSnapshot(std::uint64_t generation);
    static Entry entryOf(const Trade& row, std::int64_t openedAt, std::uint32_t block);
    // Watch order: newest opening first, then the higher id.
    static bool before(std::int64_t openedA, std::int64_t idA, std::int64_t openedB, std::int64_t idB)
    {
        return openedA != openedB ? openedA > openedB : idA > idB;
    }
    void finish();
    void buildDateIndexes() const;

    std::uint64_t m_generation = 0;
    std::vector<const Trade*> m_rows; // watch order
    std::vector<Entry> m_entries;     // parallel to m_rows
    std::vector<BlockUse> m_blocks;
    QList<DamagedRow> m_damaged;

    mutable std::once_flag m_idsOnce, m_openOnce, m_closedOnce, m_datesOnce;
    mutable std::vector<std::pair<std::int64_t, const Trade*>> m_byId;
    mutable std::vector<const Trade*> m_open;
    mutable std::vector<const Trade*> m_closed;
    mutable DateIndex m_days;
    mutable DateIndex m_months;
    mutable std::atomic<bool> m_datesBuilt{false};
};

// The local date on which a trade's result counts: its closedAt's, or its openedAt's without one.
QDate tradeResultDate(const Trade& trade);

} // namespace pennaro

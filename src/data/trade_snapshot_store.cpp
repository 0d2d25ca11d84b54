#include "data/trade_snapshot_store.h"

#include "data/operations.h"
#include "data/trade_reader.h"
#include "domain/trading/settings_keys.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace pennaro {

namespace {

// Rows read per step of a load: a few tens of milliseconds of the worker's time.
constexpr int rowsPerStep = 4000;

std::int64_t appendRuns(SQLite::Database& db)
{
    SQLite::Statement q(db, "SELECT value FROM app_settings WHERE key = ?");
    q.bind(1, keys::journalAppends);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

} // namespace

struct TradeSnapshotStore::Loading {
    Loading(SQLite::Database& db, std::int64_t version)
        : reader(db), connection(db.getHandle()), dataVersion(version), appendRuns(pennaro::appendRuns(db))
    {
        reader.reserveForAll(rows);
    }
    TradeReader reader;
    TradeRows rows;
    std::int64_t lastId = std::numeric_limits<std::int64_t>::min();
    sqlite3* connection;
    std::int64_t dataVersion;
    std::int64_t appendRuns;
};

TradeSnapshotStore::TradeSnapshotStore() = default;
TradeSnapshotStore::~TradeSnapshotStore() = default;

bool TradeSnapshotStore::noteTask(SQLite::Database* db, const TaskChanges& changes)
{
    if (m_month) {
        if (changes.untracked)
            m_month.reset();
        else
            m_month->pending.insert(m_month->pending.end(), changes.tradeIds.begin(), changes.tradeIds.end());
    }
    if (!m_snapshot && !m_loading)
        return false; // nothing read yet: the first ask reads everything
    if (changes.untracked) {
        m_reload = true;
        m_loading.reset(); // rows already read may have gone without a trace: start again
    }
    m_pending.insert(m_pending.end(), changes.tradeIds.begin(), changes.tradeIds.end());
    // An import of this program counts itself in the settings as it commits: this connection's own
    // count is known, so the next look at another program's commit sees only theirs.
    if (db && (changes.tables & table::appSettings) && !changes.outside) {
        try {
            m_appendRuns = appendRuns(*db);
            if (m_loading)
                m_loading->appendRuns = m_appendRuns;
        } catch (const std::exception&) {
            m_reload = true;
        }
    }
    if (m_heldBack && db && sqlite3_get_autocommit(db->getHandle()) != 0) {
        m_heldBack = false;
        return true;
    }
    return false;
}

TradeSnapshotPtr TradeSnapshotStore::step(SQLite::Database& db) { return advance(db, false); }

TradeSnapshotPtr TradeSnapshotStore::month(SQLite::Database& db, QDate month, QDate today)
{
    // The whole journal is here (an ask that was queued before the month view learnt it): no month of
    // its own is kept any longer.
    if (loaded()) {
        m_month.reset();
        return m_snapshot;
    }
    sqlite3* const connection = db.getHandle();
    const std::int64_t dataVersion = db.execAndGet("PRAGMA data_version").getInt64();
    if (!m_month || m_month->month != month || m_month->today != today || m_month->connection != connection ||
        m_month->dataVersion != dataVersion) {
        m_month = Month{month, today, connection, dataVersion, ops::tradesOfMonth(db, month, today), {}};
        return m_month->snapshot;
    }
    std::vector<std::int64_t>& pending = m_month->pending;
    // Rows of an open transaction could still be rolled back: they wait for its end.
    if (!pending.empty() && sqlite3_get_autocommit(connection) != 0) {
        std::sort(pending.begin(), pending.end());
        pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
        // A touched row outside the month stays in: the month view picks its own rows.
        m_month->snapshot = m_month->snapshot->patched(pending, TradeReader(db).readIds(pending), 0);
        pending.clear();
    }
    return m_month->snapshot;
}

TradeSnapshotPtr TradeSnapshotStore::current(SQLite::Database& db) { return advance(db, true); }

bool TradeSnapshotStore::takeOutsideAppends(SQLite::Database& db)
{
    try {
        // One read transaction: the count and the new ids are of the same committed state.
        SQLite::Transaction read(db);
        const std::int64_t runs = appendRuns(db);
        // A program that counts nothing (a database tool, a sync) may have changed any row.
        if (runs == m_appendRuns)
            return false;
        std::int64_t lastKnown = std::numeric_limits<std::int64_t>::min();
        for (const Trade& trade : m_snapshot->rows())
            lastKnown = std::max(lastKnown, trade.id);
        for (const DamagedRow& row : m_snapshot->damaged())
            lastKnown = std::max(lastKnown, row.id);
        SQLite::Statement above(db, "SELECT id FROM trades WHERE id > ? ORDER BY id");
        above.bind(1, static_cast<int64_t>(lastKnown));
        std::vector<std::int64_t> added;
        while (above.executeStep())
            added.push_back(above.getColumn(0).getInt64());
        // Every row the snapshot holds must still be there, besides the new ones; rows this
        // connection changed and has not patched in yet are among the pending ones either way.
        const std::int64_t total = db.execAndGet("SELECT COUNT(*) FROM trades").getInt64();
        const std::size_t known = m_snapshot->size() + std::size_t(m_snapshot->damaged().size());
        const std::size_t ownPending = std::size_t(std::count_if(
            m_pending.begin(), m_pending.end(), [lastKnown](std::int64_t id) { return id <= lastKnown; }));
        read.commit();
        if (ownPending != 0 || std::size_t(total) != known + added.size())
            return false;
        m_pending.insert(m_pending.end(), added.begin(), added.end());
        m_appendRuns = runs;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TradeSnapshotPtr TradeSnapshotStore::advance(SQLite::Database& db, bool whole)
{
    sqlite3* const connection = db.getHandle();
    // Rows read inside an open transaction could still be rolled back; keep the last committed
    // state and ask again once the transaction has ended.
    if (sqlite3_get_autocommit(connection) == 0) {
        m_heldBack = true;
        if (m_snapshot || !whole)
            return m_snapshot;
    }
    // Another connection (the command-line tool, another copy of the program) changed the file, or
    // this is a new connection: nothing says which rows changed.
    const std::int64_t dataVersion = db.execAndGet("PRAGMA data_version").getInt64();
    if (m_loading && (m_loading->connection != connection || m_loading->dataVersion != dataVersion))
        m_loading.reset();
    if (!m_loading && m_snapshot && !m_reload && connection == m_connection && dataVersion != m_dataVersion &&
        takeOutsideAppends(db))
        m_dataVersion = dataVersion;
    const bool stale = !m_snapshot || m_reload || connection != m_connection || dataVersion != m_dataVersion;
    if (!m_loading && stale) {
        m_loading = std::make_unique<Loading>(db, dataVersion);
        m_pending.clear();
        m_reload = false;
    }
    if (m_loading) {
        bool done = false;
        do {
            done = m_loading->reader.readChunk(m_loading->lastId, rowsPerStep, m_loading->rows);
        } while (!done && whole);
        if (!done)
            return nullptr;
        m_snapshot = TradeSnapshot::make(std::move(m_loading->rows), ++m_generation);
        m_appendRuns = m_loading->appendRuns;
        m_loading.reset();
        m_month.reset(); // the whole journal is here: the month view takes it
        m_connection = connection;
        m_dataVersion = dataVersion;
    }
    if (!m_pending.empty()) {
        std::sort(m_pending.begin(), m_pending.end());
        m_pending.erase(std::unique(m_pending.begin(), m_pending.end()), m_pending.end());
        TradeRows reread = TradeReader(db).readIds(m_pending);
        m_snapshot = m_snapshot->patched(m_pending, std::move(reread), ++m_generation);
        m_pending.clear();
    }
    // Here, on the database's thread, rather than when the home screen first asks.
    m_snapshot->prepareHomeViews();
    return m_snapshot;
}

} // namespace pennaro

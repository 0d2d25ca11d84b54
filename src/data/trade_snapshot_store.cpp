#include "data/trade_snapshot_store.h"

#include "data/trade_reader.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>

namespace pennaro {

bool TradeSnapshotStore::noteTask(SQLite::Database *db, const TaskChanges &changes) {
    if (!m_snapshot) return false;  // nothing to patch: the first ask reads everything
    if (changes.untracked) m_reload = true;
    m_pending.insert(m_pending.end(), changes.tradeIds.begin(), changes.tradeIds.end());
    if (m_heldBack && db && sqlite3_get_autocommit(db->getHandle()) != 0) {
        m_heldBack = false;
        return true;
    }
    return false;
}

TradeSnapshotPtr TradeSnapshotStore::current(SQLite::Database &db) {
    sqlite3 *const connection = db.getHandle();
    // Rows read inside an open transaction could still be rolled back; keep the last committed
    // state and ask again once the transaction has ended.
    if (m_snapshot && sqlite3_get_autocommit(connection) == 0) {
        m_heldBack = true;
        return m_snapshot;
    }
    // Another connection (the command-line tool, another copy of the program) changed the file, or
    // this is a new connection: nothing says which rows changed.
    const std::int64_t dataVersion = db.execAndGet("PRAGMA data_version").getInt64();
    if (connection != m_connection || dataVersion != m_dataVersion) m_reload = true;

    if (!m_snapshot || m_reload) {
        m_snapshot = TradeSnapshot::make(TradeReader(db).readAll(), ++m_generation);
        m_reload = false;
        m_pending.clear();
    } else if (!m_pending.empty()) {
        std::sort(m_pending.begin(), m_pending.end());
        m_pending.erase(std::unique(m_pending.begin(), m_pending.end()), m_pending.end());
        TradeRows reread = TradeReader(db).readIds(m_pending);
        m_snapshot = m_snapshot->patched(m_pending, std::move(reread), ++m_generation);
        m_pending.clear();
    }
    m_connection = connection;
    m_dataVersion = dataVersion;
    return m_snapshot;
}

}  // namespace pennaro

#pragma once

// The trades snapshot on the database worker: loaded in full at the first ask, then brought up to
// date from the ids of the rows each finished task touched, re-reading only those rows. Every
// member runs on the worker thread; what leaves it is the immutable snapshot.

#include "data/db_worker.h"
#include "domain/trading/trade_snapshot.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <vector>

struct sqlite3;

namespace pennaro {

class TradeSnapshotStore {
public:
    // After every task. True when changes that an open transaction held back have now been
    // committed, so the watchers must ask again although this task touched no trade.
    bool noteTask(SQLite::Database *db, const TaskChanges &changes);
    // The current snapshot, loaded or brought up to date first.
    TradeSnapshotPtr current(SQLite::Database &db);

private:
    TradeSnapshotPtr m_snapshot;
    std::vector<std::int64_t> m_pending;  // touched since m_snapshot was made
    bool m_reload = false;                // rows changed without their ids being known
    bool m_heldBack = false;              // a transaction was open at the last ask
    std::int64_t m_dataVersion = -1;
    sqlite3 *m_connection = nullptr;  // the connection m_snapshot was read through
    std::uint64_t m_generation = 0;
};

}  // namespace pennaro

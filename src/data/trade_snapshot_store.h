#pragma once

// The trades snapshot on the database worker: loaded in full at the first ask, then brought up to
// date from the ids of the rows each finished task touched, re-reading only those rows. Every
// member runs on the worker thread; what leaves it is the immutable snapshot.
//
// The first load reads the table a slice at a time, one slice per ask, so that the statements
// other screens issue meanwhile (settings, accounts) run between the slices instead of waiting for
// a hundred thousand rows; rows written during the load are read again when it ends.

#include "data/db_worker.h"
#include "domain/trading/trade_snapshot.h"

#include <SQLiteCpp/Database.h>

#include <QDate>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace pennaro {

class TradeReader;

class TradeSnapshotStore
{
public:
    TradeSnapshotStore();
    ~TradeSnapshotStore();

    // After every task. True when changes that an open transaction held back have now been
    // committed, so the watchers must ask again although this task touched no trade.
    bool noteTask(SQLite::Database* db, const TaskChanges& changes);
    // One step towards the current snapshot: the snapshot, brought up to date, or null while a load
    // still has rows to read (ask again, after the tasks queued meanwhile).
    TradeSnapshotPtr step(SQLite::Database& db);
    // The current snapshot, loading it whole first when needed.
    TradeSnapshotPtr current(SQLite::Database& db);
    // What a month view needs (ops::tradesOfMonth), for the home screen while the whole journal is
    // still being read: read once, then patched with the rows each later change touched, so a change
    // shows after a look-up of those rows instead of a new read of the month. Generation 0; once the
    // whole journal has been read, that snapshot instead.
    TradeSnapshotPtr month(SQLite::Database& db, QDate month, QDate today);
    // True once a snapshot has been made and no load is under way: a change can be patched at once.
    bool loaded() const { return m_snapshot && !m_loading; }

private:
    struct Loading;
    TradeSnapshotPtr advance(SQLite::Database& db, bool whole);
    // After another connection's commit: true, with the new rows pending, when it only added rows
    // through an import of this program (see keys::journalAppends); false when the whole table must be
    // read again.
    bool takeOutsideAppends(SQLite::Database& db);

    TradeSnapshotPtr m_snapshot;
    std::unique_ptr<Loading> m_loading;
    std::vector<std::int64_t> m_pending; // touched since m_snapshot was made, or since the load began
    bool m_reload = false;               // rows changed without their ids being known
    bool m_heldBack = false;             // a transaction was open at the last ask
    std::int64_t m_dataVersion = -1;
    std::int64_t m_appendRuns = 0;   // keys::journalAppends as m_snapshot knows the journal
    sqlite3* m_connection = nullptr; // the connection m_snapshot was read through
    std::uint64_t m_generation = 0;
    struct Month {
        QDate month;
        QDate today;
        sqlite3* connection = nullptr;
        std::int64_t dataVersion = -1;
        TradeSnapshotPtr snapshot;
        std::vector<std::int64_t> pending; // touched since `snapshot` was read or patched
    };
    std::optional<Month> m_month;
};

} // namespace pennaro

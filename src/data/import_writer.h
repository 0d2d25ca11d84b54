#pragma once

// The database side of an import run: the look-ups for duplicates and the inserts of each built
// batch, and what a long run changes on the connection for its length.

#include "data/import_batches.h"
#include "data/import_run.h"
#include "data/key_table.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennaro::importrun {

struct Run {
    std::int64_t accountId = 0; // none chosen yet
    ImportCounts counts;
};

// Puts the connection's page cache setting back when the run ends, however it ends.
class CacheSetting
{
public:
    CacheSetting(SQLite::Database& db, int kib) : m_db(db)
    {
        // A run that finds the cache already raised leaves the setting as it is, so the connection
        // always ends up with its own setting again.
        const int before = db.execAndGet("PRAGMA cache_size").getInt();
        if (before == -kib)
            return;
        m_before = before;
        db.exec("PRAGMA cache_size = -" + std::to_string(kib));
    }
    ~CacheSetting()
    {
        try {
            if (m_before)
                m_db.exec("PRAGMA cache_size = " + std::to_string(*m_before));
        } catch (...) {
        }
    }
    CacheSetting(const CacheSetting&) = delete;
    CacheSetting& operator=(const CacheSetting&) = delete;

private:
    SQLite::Database& m_db;
    std::optional<int> m_before;
};

// A statement prepared once for a batch of rows, bound and stepped through SQLite's own calls.
class RawStatement
{
public:
    RawStatement(sqlite3* db, const std::string& text) : m_db(db)
    {
        const int rc = sqlite3_prepare_v2(db, text.c_str(), int(text.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK)
            throw SQLite::Exception(db, rc);
    }
    ~RawStatement() { sqlite3_finalize(m_statement); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bindText(int index, const char* text, int length)
    {
        check(sqlite3_bind_text(m_statement, index, text, length, SQLITE_STATIC));
    }
    void bindInteger(int index, std::int64_t value) { check(sqlite3_bind_int64(m_statement, index, value)); }
    void bindNull(int index) { check(sqlite3_bind_null(m_statement, index)); }
    sqlite3_stmt* handle() { return m_statement; }
    // Steps once and resets, ready for the next binding; true when a row came back.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            sqlite3_reset(m_statement);
            return rc == SQLITE_ROW;
        }
        const SQLite::Exception error(m_db, rc);
        sqlite3_reset(m_statement);
        throw error;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(m_db, rc);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// The order numbers and row hashes of the stored trades, kept in memory by a run that writes without
// the indexes on them: the same answers as the look-ups on those indexes (the same bytes compared).
struct StoredKeys {
    KeyTable refs, hashes;

    explicit StoredKeys(std::size_t expected) : refs(expected), hashes(expected) {}

    void read(sqlite3* db)
    {
        RawStatement all(db, "SELECT source_ref, row_hash FROM trades");
        sqlite3_stmt* q = all.handle();
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            for (int column = 0; column < 2; ++column) {
                // Only a text can equal the text a look-up binds.
                if (sqlite3_column_type(q, column) != SQLITE_TEXT)
                    continue;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
                (column == 0 ? refs : hashes).insert({text, std::size_t(sqlite3_column_bytes(q, column))});
            }
        }
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(db, rc);
    }
};

// The plain indexes of the trades table that the look-ups for duplicates use, dropped for a run that
// adds many rows (which then looks the keys up in memory) and made again at its end, in the run's
// transaction: building an index from all its rows at once costs a fraction of inserting the rows one
// by one at random places of it, as the keys of these (hashes, order numbers) fall. The other indexes
// stay: their keys (times) mostly come in order. Unique indexes stay, as they refuse rows.
class DroppedIndexes
{
public:
    // Lists the indexes; they are dropped at the first row the run stores, so that a run of
    // duplicates only looks up.
    explicit DroppedIndexes(sqlite3* db) : m_db(db)
    {
        RawStatement list(db,
                          "SELECT i.name, m.sql FROM pragma_index_list('trades') AS i "
                          "JOIN sqlite_master AS m ON m.type = 'index' AND m.name = i.name "
                          "WHERE i.\"unique\" = 0 AND m.sql IS NOT NULL AND "
                          "(SELECT name FROM pragma_index_info(i.name) WHERE seqno = 0) "
                          "IN ('row_hash', 'source_ref')");
        sqlite3_stmt* q = list.handle();
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW)
            m_indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(db, rc);
    }

    void dropOnce()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        for (const auto& [name, sql] : m_indexes)
            exec("DROP INDEX \"" + name + "\"");
    }

    void makeAgain()
    {
        if (!m_dropped)
            return;
        // Sorting the keys of an index can use a second thread, idle by now.
        exec("PRAGMA threads = 2");
        for (const auto& [name, sql] : m_indexes)
            exec(sql);
        exec("PRAGMA threads = 0");
    }

private:
    void exec(const std::string& sql)
    {
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw SQLite::Exception(m_db, rc);
    }

    sqlite3* m_db;
    std::vector<std::pair<std::string, std::string>> m_indexes; // name, CREATE INDEX text
    bool m_dropped = false;
};

// The look-ups and inserts of one batch of rows.
class RowWriter
{
public:
    // With `keys`, the look-ups ask them instead of the table, and every row stored is added to them.
    RowWriter(SQLite::Database& db, const BuiltBatch& batch, StoredKeys* keys, DroppedIndexes* dropped)
        : m_db(db.getHandle()), m_batch(batch), m_keys(keys), m_dropped(dropped),
          m_inserts(batch.shapes.size())
    {
        // Both look-ups in one statement: one step per row instead of two. A row without an order
        // number looks for a NULL one, which matches nothing.
        if (!keys)
            m_stored =
                std::make_unique<RawStatement>(m_db,
                                               "SELECT 1 FROM trades WHERE source_ref = ?1 "
                                               "UNION ALL SELECT 1 FROM trades WHERE row_hash = ?2 LIMIT 1");
    }

    void write(Run& run, const BuiltBatch::Row& row)
    {
        if (row.shape < 0) {
            if (row.skipped != SkipReason::none)
                run.counts.skipped.add(row.skipped);
            else
                ++run.counts.unparsable;
            return;
        }
        try {
            if (m_keys) {
                // Where the keys would go is found once, and they go there when the row is stored.
                KeyTable::Probe ref;
                if (row.refCell >= 0)
                    ref = m_keys->refs.probe(text(row.refCell));
                const KeyTable::Probe hash =
                    ref.found ? KeyTable::Probe{} : m_keys->hashes.probe(text(row.hashCell));
                if (ref.found || hash.found) {
                    ++run.counts.duplicates;
                } else {
                    if (m_dropped)
                        m_dropped->dropOnce();
                    insert(run, row);
                    ++run.counts.imported;
                    if (row.refCell >= 0)
                        m_keys->refs.add(ref, text(row.refCell));
                    m_keys->hashes.add(hash, text(row.hashCell));
                }
            } else if (stored(row)) {
                ++run.counts.duplicates;
            } else {
                insert(run, row);
                ++run.counts.imported;
            }
        } catch (...) {
            if (sqlite3_get_autocommit(m_db) != 0)
                throw; // SQLite gave up the whole transaction: the run has stored nothing
            ++run.counts.unparsable;
        }
    }

private:
    std::string_view text(int cellIndex) const
    {
        const BuiltBatch::Cell& cell = m_batch.cells[std::size_t(cellIndex)];
        return {m_batch.textOf(cell), std::size_t(cell.length)};
    }

    bool stored(const BuiltBatch::Row& row)
    {
        if (row.refCell >= 0) {
            const BuiltBatch::Cell& ref = m_batch.cells[std::size_t(row.refCell)];
            m_stored->bindText(1, m_batch.textOf(ref), ref.length);
        } else {
            m_stored->bindNull(1);
        }
        const BuiltBatch::Cell& hash = m_batch.cells[std::size_t(row.hashCell)];
        m_stored->bindText(2, m_batch.textOf(hash), hash.length);
        return m_stored->step();
    }

    // The same insert as a single trade's; rows built alike share one prepared statement.
    void insert(const Run& run, const BuiltBatch::Row& row)
    {
        const BuiltBatch::Shape& shape = m_batch.shapes[std::size_t(row.shape)];
        auto& statement = m_inserts[std::size_t(row.shape)];
        if (!statement)
            statement = std::make_unique<RawStatement>(m_db, shape.insertText);
        for (std::size_t i = 0; i < shape.names.size(); ++i) {
            const BuiltBatch::Cell& cell = m_batch.cells[std::size_t(row.firstCell) + i];
            const int index = int(i) + 1;
            switch (cell.kind) {
            case BuiltBatch::Cell::null:
                statement->bindNull(index);
                break;
            case BuiltBatch::Cell::integer:
                statement->bindInteger(index, cell.number);
                break;
            case BuiltBatch::Cell::account:
                statement->bindInteger(index, run.accountId);
                break;
            case BuiltBatch::Cell::text:
                statement->bindText(index, m_batch.textOf(cell), cell.length);
                break;
            }
        }
        statement->step();
    }

    sqlite3* m_db;
    const BuiltBatch& m_batch;
    StoredKeys* m_keys;
    DroppedIndexes* m_dropped;
    std::unique_ptr<RawStatement> m_stored;
    std::vector<std::unique_ptr<RawStatement>> m_inserts;
};

} // namespace pennaro::importrun

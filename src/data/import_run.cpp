#include "data/import_run.h"

#include "data/key_table.h"
#include "data/operations.h"
#include "data/sql.h"

#include <SQLiteCpp/Transaction.h>

#include <QPromise>
#include <QScopeGuard>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <deque>
#include <string_view>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pennaro {

namespace {

// The whole run is one transaction, so that a cancelled, failed or killed run leaves the journal as
// it was. A failing insert is undone by SQLite on its own (a statement is atomic) while the transaction
// goes on, so the counts and the stored rows are those of storing the rows one by one.
// Rows are built in batches of this many, so that writing starts soon after the run does; the run
// looks for a cancel and reports its progress between batches.
constexpr int rowsPerBatch = 2500;
// Batches built ahead of the one being written.
constexpr int batchesAhead = 8;
constexpr int importCacheKiB = 64 * 1024;

// One batch of rows, built and laid out for binding off the database thread: each value ready
// as an integer or as UTF-8, all texts in one buffer, so that the database thread only looks up,
// binds and steps, and a batch costs a handful of allocations instead of dozens per row.
struct BuiltBatch {
    struct Cell {
        enum Kind : std::uint8_t { null, integer, text, account } kind = null;
        std::int64_t number = 0; // the integer, or the text's offset in `texts`
        int length = 0;          // the text's length in bytes
    };
    struct Row {
        int shape = -1; // index into `shapes`; -1: the row cannot be imported
        int firstCell = 0;
        int refCell = -1; // the order number's cell, when the row has a non-empty one
        int hashCell = -1;
    };
    struct Shape {
        std::vector<const char*> names; // column names, as the companion lists them
        std::string insertText;
        int account = -1, hash = -1, ref = -1; // positions of the columns the run treats apart
    };
    std::vector<Shape> shapes;
    std::vector<Cell> cells;
    std::string texts;
    std::vector<Row> rows;

    const char* textOf(const Cell& cell) const { return texts.data() + cell.number; }
};

// What a run reads: set before any row is built and never changed after, so the building threads
// share it without locks. They hold it only as const: a non-const access to one of its implicitly
// shared Qt containers (QList::operator[], begin()) would detach it, and two threads detaching the
// same list at once free the copy the other one is reading.
struct RunInput {
    QList<QStringList> rows;
    ImportSettings settings;
    FxPair fx;
};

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

class BatchBuilder
{
public:
    BatchBuilder(BuiltBatch& batch, int rows) : m_batch(batch), m_rows(std::size_t(rows)) {}

    void add(std::optional<TradesCompanion> companion)
    {
        BuiltBatch::Row row;
        if (companion) {
            companion->accountId = 0; // a placeholder: the run's account is bound on the database thread
            const SqlColumns columns = companion->toColumns();
            // Rows of one file are much alike: the first one tells how much room the batch needs, so
            // that its buffers are not copied over and over as they grow.
            if (m_batch.cells.empty())
                m_batch.cells.reserve(m_rows * columns.size());
            row.shape = shapeOf(columns);
            const BuiltBatch::Shape& shape = m_batch.shapes[std::size_t(row.shape)];
            row.firstCell = int(m_batch.cells.size());
            for (const auto& [name, value] : columns) {
                BuiltBatch::Cell cell;
                if (const auto* number = std::get_if<std::int64_t>(&value)) {
                    cell.kind = BuiltBatch::Cell::integer;
                    cell.number = *number;
                } else if (const auto* text = std::get_if<QString>(&value)) {
                    cell.kind = BuiltBatch::Cell::text;
                    appendUtf8(*text, cell);
                }
                m_batch.cells.push_back(cell);
            }
            if (m_batch.texts.capacity() < m_rows * 8)
                m_batch.texts.reserve(m_rows * (m_batch.texts.size() + 8) * 5 / 4);
            if (shape.account >= 0)
                m_batch.cells[std::size_t(row.firstCell + shape.account)].kind = BuiltBatch::Cell::account;
            if (shape.hash >= 0)
                row.hashCell = row.firstCell + shape.hash;
            if (shape.ref >= 0) {
                const BuiltBatch::Cell& ref = m_batch.cells[std::size_t(row.firstCell + shape.ref)];
                if (ref.kind == BuiltBatch::Cell::text && ref.length > 0)
                    row.refCell = row.firstCell + shape.ref;
            }
        }
        m_batch.rows.push_back(row);
    }

private:
    static bool sameName(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

    int shapeOf(const SqlColumns& columns)
    {
        const auto same = [&](const BuiltBatch::Shape& shape) {
            if (shape.names.size() != columns.size())
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (!sameName(shape.names[i], columns[i].first))
                    return false;
            return true;
        };
        if (m_last >= 0 && same(m_batch.shapes[std::size_t(m_last)]))
            return m_last;
        for (std::size_t i = 0; i < m_batch.shapes.size(); ++i)
            if (same(m_batch.shapes[i]))
                return m_last = int(i);
        BuiltBatch::Shape shape;
        for (const auto& column : columns) {
            const int index = int(shape.names.size());
            if (sameName(column.first, "account_id"))
                shape.account = index;
            if (sameName(column.first, "row_hash"))
                shape.hash = index;
            if (sameName(column.first, "source_ref"))
                shape.ref = index;
            shape.names.push_back(column.first);
        }
        if (shape.hash < 0)
            throw std::logic_error("a trade row without its row hash");
        shape.insertText = sql::insertText("trades", columns);
        m_batch.shapes.push_back(std::move(shape));
        return m_last = int(m_batch.shapes.size() - 1);
    }

    void appendUtf8(const QString& text, BuiltBatch::Cell& cell)
    {
        std::string& out = m_batch.texts;
        const std::size_t start = out.size();
        out.resize(start + std::size_t(m_encoder.requiredSpace(text.size())));
        char* end = m_encoder.appendToBuffer(out.data() + start, text);
        out.resize(std::size_t(end - out.data()));
        cell.number = std::int64_t(start);
        cell.length = int(out.size() - start);
    }

    BuiltBatch& m_batch;
    std::size_t m_rows; // in the batch
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    int m_last = -1;
};

// A batch of rows to build: built by the building thread, or by the database thread itself when it
// needs the batch before that thread got to it. It reads its rows only as const input.
class BuildTask
{
public:
    BuildTask(std::shared_ptr<const RunInput> input, int start, int end)
        : m_input(std::move(input)), m_start(start), m_end(end)
    {}

    void run()
    {
        std::optional<BuiltBatch> batch;
        std::exception_ptr error;
        try {
            batch = build();
        } catch (...) {
            error = std::current_exception(); // out of memory, say: the run fails
        }
        std::lock_guard lock(m_mutex);
        m_batch = std::move(batch);
        m_error = error;
        m_done = true;
        // Under the lock: the waiter may destroy the task as soon as it wakes.
        m_finished.notify_all();
    }

    // Waits for the end of run(); its batch, or what it threw.
    BuiltBatch take()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_batch);
    }
    void waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
    }

private:
    BuiltBatch build() const
    {
        datetime::LocalClock clock;
        BuiltBatch batch;
        batch.rows.reserve(std::size_t(m_end - m_start));
        BatchBuilder builder(batch, m_end - m_start);
        for (int i = m_start; i < m_end; ++i) {
            std::optional<TradesCompanion> companion;
            try {
                companion = importing::build(m_input->rows.at(i), m_input->settings, m_input->fx, &clock);
            } catch (...) {
                companion.reset();
            }
            builder.add(std::move(companion));
        }
        return batch;
    }

    const std::shared_ptr<const RunInput> m_input;
    const int m_start, m_end;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::optional<BuiltBatch> m_batch;
    std::exception_ptr m_error;
};

// Building rows needs no database, so it runs on a thread of its own, a few batches ahead of the
// database thread, which is left with the look-ups and the inserts. One thread: the database thread
// is the slower side, and two runs at once simply take turns. Its queue is this class's own, under a
// mutex that ThreadSanitizer sees (a QThreadPool keeps its queue under Qt's locks, which it does not).
class BuildingThread
{
public:
    static BuildingThread& instance()
    {
        static BuildingThread thread; // stopped at exit, once every run has ended with its database
        return thread;
    }

    void start(BuildTask* task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(task);
        }
        m_wake.notify_one();
    }
    // Takes the task back when it has not started; the caller then runs it or drops it.
    bool tryTake(BuildTask* task)
    {
        std::lock_guard lock(m_mutex);
        const auto at = std::find(m_queue.begin(), m_queue.end(), task);
        if (at == m_queue.end())
            return false;
        m_queue.erase(at);
        return true;
    }

private:
    BuildingThread() : m_thread([this] { loop(); }) {}
    ~BuildingThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_queue.empty()) {
                BuildTask* task = m_queue.front();
                m_queue.pop_front();
                lock.unlock();
                task->run();
                lock.lock();
                continue;
            }
            if (m_stopping)
                return;
            m_wake.wait(lock);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<BuildTask*> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

// One batch being built, from queuing to taking its rows.
class Building
{
public:
    Building(std::shared_ptr<const RunInput> input, int start, int end)
        : m_task(std::make_unique<BuildTask>(std::move(input), start, end))
    {
        BuildingThread::instance().start(m_task.get());
    }
    ~Building()
    {
        // The building thread's queue holds the task until it has run: take it back, or wait for its end.
        if (m_task && !BuildingThread::instance().tryTake(m_task.get()))
            m_task->waitForEnd();
    }
    Building(Building&&) = default;
    Building& operator=(Building&&) = delete;
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    BuiltBatch take()
    {
        if (BuildingThread::instance().tryTake(m_task.get()))
            m_task->run(); // not started: built here
        BuiltBatch batch = m_task->take();
        m_task.reset();
        return batch;
    }

private:
    std::unique_ptr<BuildTask> m_task;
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
        for (const auto& [name, sql] : m_indexes)
            exec("DROP INDEX \"" + name + "\"");
    }

    void makeAgain()
    {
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
};

// The look-ups and inserts of one batch of rows.
class RowWriter
{
public:
    // With `keys`, the look-ups ask them instead of the table, and every row stored is added to them.
    RowWriter(SQLite::Database& db, const BuiltBatch& batch, StoredKeys* keys)
        : m_db(db.getHandle()), m_batch(batch), m_keys(keys), m_inserts(batch.shapes.size())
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
    std::unique_ptr<RawStatement> m_stored;
    std::vector<std::unique_ptr<RawStatement>> m_inserts;
};

// Where a run's batches come from, on the database thread: each is started building when it is taken.
class BatchSource
{
public:
    virtual ~BatchSource() = default;
    // The next batch, building; none at the end. Without `wait`, none also when the rows of the next
    // one are not there yet.
    virtual std::optional<Building> next(bool wait) = 0;
};

// The batches of rows all read before the run.
class ListSource final : public BatchSource
{
public:
    explicit ListSource(std::shared_ptr<const RunInput> input) : m_input(std::move(input)) {}
    std::optional<Building> next(bool) override
    {
        const int total = int(m_input->rows.size());
        if (m_next >= total)
            return std::nullopt;
        const int start = m_next;
        m_next = std::min(total, start + rowsPerBatch);
        return Building(m_input, start, m_next);
    }

private:
    std::shared_ptr<const RunInput> m_input;
    int m_next = 0;
};

// The batches handed over by a reader while the run goes on.
class FeedSource final : public BatchSource
{
public:
    FeedSource(std::shared_ptr<ImportFeed> feed, std::shared_ptr<const RunInput> config)
        : m_feed(std::move(feed)), m_config(std::move(config))
    {}
    std::optional<Building> next(bool wait) override
    {
        std::optional<QList<QStringList>> rows = m_feed->take(wait);
        if (!rows)
            return std::nullopt;
        const int count = int(rows->size());
        auto input =
            std::make_shared<const RunInput>(RunInput{std::move(*rows), m_config->settings, m_config->fx});
        return Building(std::move(input), 0, count);
    }

private:
    std::shared_ptr<ImportFeed> m_feed;
    std::shared_ptr<const RunInput> m_config; // its settings and rates; no rows
};

// The run on the database thread, in one transaction: the account chosen, then every batch written in
// order, the next few building meanwhile. `written(batch)` follows each batch.
// A run of at least this many rows, and of at least half as many as the journal holds, writes without
// the plain indexes (DroppedIndexes).
constexpr int bulkRows = 20000;

ImportCounts writeRun(SQLite::Database& c, BatchSource& source, int expectedRows,
                      std::optional<std::int64_t> preferredAccount, const ImportCancel* cancel,
                      const std::function<void(int batch)>& written)
{
    // The duplicate look-ups and the index inserts land on pages all over the indexes; with the
    // default cache of 2 MB a long run spends its time writing pages out and reading them back. A
    // larger cache for the run's length keeps them in memory.
    const CacheSetting cache(c, importCacheKiB);
    const QList<Account> accounts = ops::getAccounts(c);
    if (accounts.isEmpty())
        throw NoAccountError();
    Run run;
    run.accountId = accounts.first().id;
    if (preferredAccount)
        for (const Account& a : accounts)
            if (a.id == *preferredAccount)
                run.accountId = a.id;

    std::deque<Building> ahead;
    SQLite::Transaction transaction(c, SQLite::TransactionBehavior::IMMEDIATE);
    std::unique_ptr<StoredKeys> keys;
    std::optional<DroppedIndexes> dropped;
    const std::int64_t storedRows = c.execAndGet("SELECT COUNT(*) FROM trades").getInt64();
    if (expectedRows >= bulkRows && std::int64_t(expectedRows) * 2 >= storedRows) {
        // Room for every key from the start: a table that grows places every key it holds again.
        keys = std::make_unique<StoredKeys>(std::size_t(storedRows + expectedRows));
        keys->read(c.getHandle());
        dropped.emplace(c.getHandle());
    }
    for (int batch = 0;; ++batch) {
        while (int(ahead.size()) < batchesAhead) {
            std::optional<Building> next = source.next(ahead.empty());
            if (!next)
                break;
            ahead.push_back(std::move(*next));
        }
        if (ahead.empty())
            break; // waited for the next batch, and there is none
        if (cancel && cancel->cancelled())
            throw ImportCancelled(); // the transaction rolls back
        const BuiltBatch built = ahead.front().take();
        ahead.pop_front();
        RowWriter writer(c, built, keys.get());
        for (const BuiltBatch::Row& row : built.rows)
            writer.write(run, row);
        if (written)
            written(batch);
    }
    // A cancel that came while the last batch was written still stores nothing.
    if (cancel && cancel->cancelled())
        throw ImportCancelled();
    std::thread freeing;
    const auto joined = qScopeGuard([&freeing] {
        if (freeing.joinable())
            freeing.join();
    });
    if (dropped) {
        // Giving back the keys' memory (over a hundred megabytes at a million rows) takes a while:
        // another thread does it while the indexes are made.
        freeing = std::thread([gone = std::move(keys)] {});
        dropped->makeAgain();
    }
    // Counted with the rows, so that a window on the journal reads only the new rows.
    if (run.counts.imported > 0)
        ops::countAppend(c);
    transaction.commit();
    return run.counts;
}

} // namespace

void ImportFeed::add(QList<QStringList> rows)
{
    if (rows.isEmpty())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || m_chunks.size() < partsAhead; });
        if (m_closed)
            return;
        m_chunks.push_back(std::move(rows));
    }
    m_changed.notify_all();
}

void ImportFeed::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_chunks.clear();
    }
    m_changed.notify_all();
}

void ImportFeed::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

std::optional<QList<QStringList>> ImportFeed::take(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_changed.wait(lock, [this] { return m_finished || !m_chunks.empty(); });
    if (m_chunks.empty())
        return std::nullopt;
    QList<QStringList> rows = std::move(m_chunks.front());
    m_chunks.pop_front();
    lock.unlock();
    m_changed.notify_all(); // room for the reader
    return rows;
}

QFuture<ImportCounts> runImport(AppDatabase& db, QList<QStringList> rows, ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount, QObject* progressContext,
                                std::function<void(int done, int total)> onProgress,
                                std::shared_ptr<const ImportCancel> cancel)
{
    auto input =
        std::make_shared<const RunInput>(RunInput{std::move(rows), std::move(settings), std::move(fx)});
    const int total = int(input->rows.size());
    const int batches = (total + rowsPerBatch - 1) / rowsPerBatch;

    // One promise per batch, finished on the database thread once the batch is written; the caller's
    // continuations run on the context's thread and are dropped with the context. A run that ends
    // early leaves the rest unfinished, and their continuations never run.
    auto progress = std::make_shared<std::vector<QPromise<void>>>();
    if (progressContext && onProgress) {
        progress->resize(std::size_t(batches));
        for (int batch = 0; batch < batches; ++batch) {
            QPromise<void>& promise = (*progress)[std::size_t(batch)];
            promise.start();
            const int done = std::min(total, (batch + 1) * rowsPerBatch);
            promise.future().then(progressContext, [onProgress, done, total] { onProgress(done, total); });
        }
    }

    return db.run([input, preferredAccount, progress, cancel](SQLite::Database& c) {
        ListSource source(input);
        const auto written = [&progress](int batch) {
            if (!progress->empty())
                (*progress)[std::size_t(batch)].finish();
        };
        return writeRun(c, source, int(input->rows.size()), preferredAccount, cancel.get(), written);
    });
}

QFuture<ImportCounts> runImport(AppDatabase& db, std::shared_ptr<ImportFeed> feed, int expectedRows,
                                ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount)
{
    auto config = std::make_shared<const RunInput>(RunInput{{}, std::move(settings), std::move(fx)});
    return db.run([feed = std::move(feed), expectedRows, config, preferredAccount](SQLite::Database& c) {
        // However the run ends, a reader waiting for room goes on.
        const auto closed = qScopeGuard([&feed] { feed->close(); });
        FeedSource source(feed, config);
        return writeRun(c, source, expectedRows, preferredAccount, nullptr, {});
    });
}

} // namespace pennaro

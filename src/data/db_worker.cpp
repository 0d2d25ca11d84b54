#include "data/db_worker.h"

#include "data/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pennaro {

namespace {

unsigned tableBit(const char* name)
{
    if (std::strcmp(name, "trades") == 0)
        return table::trades;
    if (std::strcmp(name, "accounts") == 0)
        return table::accounts;
    if (std::strcmp(name, "app_settings") == 0)
        return table::appSettings;
    if (std::strcmp(name, "executions") == 0)
        return table::executions;
    if (std::strcmp(name, "instruments") == 0)
        return table::instruments;
    if (std::strcmp(name, "fills") == 0)
        return table::fills;
    return 0;
}

template <class Record>
void onRowChanged(void* context, int, const char*, const char* tableName, sqlite3_int64 rowid)
{
    auto* record = static_cast<Record*>(context);
    const unsigned bit = tableBit(tableName);
    record->changes.tables |= bit;
    ++record->rows;
    if (bit == table::trades)
        record->changes.tradeIds.push_back(rowid);
}

} // namespace

DbWorker::DbWorker(PathResolver resolvePath, OpenSteps openSteps, ChangeListener onChange)
    : m_resolvePath(std::move(resolvePath)), m_openSteps(std::move(openSteps)),
      m_onChange(std::move(onChange)), m_thread([this] { loop(); })
{}

DbWorker::~DbWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void DbWorker::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DbWorker::enqueueQuiet(Job job, std::chrono::milliseconds quiet)
{
    {
        std::lock_guard lock(m_mutex);
        m_quietJobs.push_back({std::move(job), Clock::now(), quiet});
    }
    m_wake.notify_one();
}

DbWorker::Job DbWorker::nextJob()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            return job;
        }
        // Only an open connection looks: the first statement opens the journal, never a timer.
        const bool looks = m_db != nullptr && !m_stopping;
        const Clock::time_point lookDue = std::max(m_lastLook, m_lastBusy) + outsidePoll;
        if (looks && Clock::now() >= lookDue)
            return {}; // the caller looks for outside changes, then asks again
        if (m_quietJobs.empty()) {
            if (m_stopping)
                return {};
            if (looks)
                m_wake.wait_until(lock, lookDue);
            else
                m_wake.wait(lock);
            continue;
        }
        const QuietJob& first = m_quietJobs.front();
        const Clock::time_point due = std::max(first.queued, m_lastBusy) + first.quiet;
        if (m_stopping || Clock::now() >= due) {
            Job job = std::move(m_quietJobs.front().job);
            m_quietJobs.pop_front();
            return job;
        }
        m_wake.wait_until(lock, looks ? std::min(due, lookDue) : due);
    }
}

bool DbWorker::changedOutside()
{
    m_lastLook = Clock::now();
    try {
        // Counts the commits of other connections only; reading it takes the file's shared lock for
        // a moment, and a look that meets another program's write waits like any statement.
        const std::int64_t version = m_db->execAndGet("PRAGMA data_version").getInt64();
        const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
        m_dataVersion = version;
        return changed;
    } catch (const std::exception&) {
        return false; // looked at again at the next look
    }
}

std::exception_ptr DbWorker::ensureOpen()
{
    if (m_db)
        return nullptr;
    std::unique_ptr<SQLite::Database> db;
    try {
        const QByteArray path = m_resolvePath().toUtf8();
        // The connection never leaves this thread, so SQLite's own per-call locking is not needed.
        db = std::make_unique<SQLite::Database>(
            path.constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        db->setBusyTimeout(journalBusyTimeoutMs);
        hardenConnection(*db);
        m_openSteps(*db);
        sqlite3_update_hook(db->getHandle(), &onRowChanged<HookRecord>, &m_hook);
        m_dataVersion = db->execAndGet("PRAGMA data_version").getInt64();
        m_db = std::move(db);
        return nullptr;
    } catch (...) {
        // The connection stays closed; the next task tries to open again and fails the same way.
        return classifyStorageFailure(std::current_exception(), db ? db->getHandle() : nullptr);
    }
}

void DbWorker::loop()
{
    for (;;) {
        Job job = nextJob();
        if (!job) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping && m_jobs.empty() && m_quietJobs.empty())
                    break;
            }
            if (m_db && changedOutside() && m_onChange) {
                TaskChanges changes;
                changes.outside = true;
                m_onChange(m_db.get(), std::move(changes));
            }
            continue;
        }
        const std::exception_ptr openError = ensureOpen();
        const std::int64_t changesBefore = m_db ? sqlite3_total_changes64(m_db->getHandle()) : 0;
        job(m_db.get(), openError);
        m_lastBusy = Clock::now();
        HookRecord record = std::exchange(m_hook, HookRecord{});
        // Every row a statement changes passes the hook, and cascades pass it too; a count of direct
        // changes above what the hook saw means rows went without it.
        if (m_db && sqlite3_total_changes64(m_db->getHandle()) - changesBefore > record.rows)
            record.changes.untracked = true;
        {
            std::lock_guard lock(m_mutex);
            record.changes.queuedBehind = !m_jobs.empty();
        }
        if (m_onChange)
            m_onChange(m_db.get(), std::move(record.changes));
    }
    m_db.reset();
}

} // namespace pennaro

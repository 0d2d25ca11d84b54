#pragma once

// The one thread that owns the SQLite connection. Tasks run there one at a time, in the order they
// were issued; the connection opens lazily at the first task and runs the open steps first.

#include "data/storage_errors.h"

#include <SQLiteCpp/Database.h>

#include <QFuture>
#include <QPromise>
#include <QString>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>
#include <utility>

namespace pennaro {

// Bits of the tables whose rows a task changed.
namespace table {
inline constexpr unsigned trades = 1u << 0;
inline constexpr unsigned accounts = 1u << 1;
inline constexpr unsigned appSettings = 1u << 2;
inline constexpr unsigned executions = 1u << 3;
inline constexpr unsigned instruments = 1u << 4;
inline constexpr unsigned fills = 1u << 5;
} // namespace table

// What one task changed, as SQLite's update hook saw it.
struct TaskChanges {
    unsigned tables = 0;                // bits of the tables whose rows changed
    std::vector<std::int64_t> tradeIds; // ids of the trades rows inserted, updated or deleted; may repeat
    // Rows changed that the hook did not report (a DELETE without WHERE clears a table silently):
    // whoever keeps rows must read them all again.
    bool untracked = false;
    // Other tasks were already waiting when this one ended: more changes are on their way.
    bool queuedBehind = false;
    // Another connection (the command line, another program) committed changes since the last look:
    // nothing says which rows.
    bool outside = false;
};

class DbWorker
{
public:
    using PathResolver = std::function<QString()>;
    using OpenSteps = std::function<void(SQLite::Database&)>;
    // Called on the worker thread after every task, with the open connection (none when it could
    // not be opened) and what the task changed.
    using ChangeListener = std::function<void(SQLite::Database* db, TaskChanges changes)>;

    // While idle, the open connection looks this often for changes committed by other connections;
    // the listener hears of them as a task whose changes say `outside`.
    static constexpr std::chrono::milliseconds outsidePoll{1000};

    DbWorker(PathResolver resolvePath, OpenSteps openSteps, ChangeListener onChange);
    ~DbWorker(); // finishes the queued tasks, then closes the connection
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    template <class Task>
    auto run(Task task) -> QFuture<std::invoke_result_t<Task, SQLite::Database&>>
    {
        auto [job, future] = package(std::move(task));
        enqueue(std::move(job));
        return future;
    }

    // Runs the task once no other task has run or waited for `quiet`: work that must not hold up
    // the screens' reads (the daily backup). Tasks still waiting when the worker stops run then.
    template <class Task>
    auto runWhenQuiet(Task task, std::chrono::milliseconds quiet)
        -> QFuture<std::invoke_result_t<Task, SQLite::Database&>>
    {
        auto [job, future] = package(std::move(task));
        enqueueQuiet(std::move(job), quiet);
        return future;
    }

private:
    using Job = std::function<void(SQLite::Database*, std::exception_ptr)>;
    using Clock = std::chrono::steady_clock;
    struct QuietJob {
        Job job;
        Clock::time_point queued;
        std::chrono::milliseconds quiet;
    };

    template <class Task>
    static auto package(Task task)
    {
        using T = std::invoke_result_t<Task, SQLite::Database&>;
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        Job job = [promise, task = std::move(task)](SQLite::Database* db,
                                                    std::exception_ptr openError) mutable {
            try {
                if (openError)
                    std::rethrow_exception(openError);
                if constexpr (std::is_void_v<T>)
                    task(*db);
                else
                    promise->addResult(task(*db));
            } catch (...) {
                // A lock held too long or a full disk reaches the caller as the error it shows as such.
                promise->setException(
                    classifyStorageFailure(std::current_exception(), db ? db->getHandle() : nullptr));
            }
            promise->finish();
        };
        return std::pair{std::move(job), std::move(future)};
    }

    void enqueue(Job job);
    void enqueueQuiet(Job job, std::chrono::milliseconds quiet);
    Job nextJob();
    void loop();
    std::exception_ptr ensureOpen();
    // True when another connection committed since the last look.
    bool changedOutside();

    PathResolver m_resolvePath;
    OpenSteps m_openSteps;
    ChangeListener m_onChange;
    std::unique_ptr<SQLite::Database> m_db;
    // Filled by the update hook during a task; only the worker thread touches it.
    struct HookRecord {
        TaskChanges changes;
        std::int64_t rows = 0;
    } m_hook;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::deque<QuietJob> m_quietJobs;
    Clock::time_point m_lastBusy;    // the worker thread's own
    Clock::time_point m_lastLook;    // the worker thread's own: the last look for outside changes
    std::int64_t m_dataVersion = -1; // as the last look saw it; the worker thread's own
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pennaro

#pragma once

// The import run: every data row checked, built, tested for duplicates and stored, in file order.
// Both the import screen and the command line run it, so their counts can never disagree.

#include "data/app_database.h"
#include "domain/csv/import_rows.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace pennaro {

struct ImportCounts {
    int imported = 0;
    int duplicates = 0;
    int unparsable = 0;
    bool operator==(const ImportCounts&) const = default;
};

// The journal has no account to import into.
class NoAccountError : public std::runtime_error
{
public:
    NoAccountError() : std::runtime_error("請先到「帳戶」建立一個帳戶再匯入") {}
};

inline const QString noAccountMessage = QStringLiteral("請先到「帳戶」建立一個帳戶再匯入");

// The run was stopped before its end; nothing of it was stored.
class ImportCancelled : public std::runtime_error
{
public:
    ImportCancelled() : std::runtime_error("the import was cancelled") {}
};

// Stops a run from any thread: the run gives up at its next batch of rows and stores nothing.
class ImportCancel
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

// Rows go to `preferredAccount` when it exists, else to the first account. The run belongs to the
// database, not to the caller: it goes on when the caller goes away. `onProgress(done, total)` is
// called on `progressContext`'s thread while that object lives.
// The run is one transaction: it stores every row it counts as imported, or, when it is cancelled,
// fails or the process ends before it is done, nothing at all. Other statements wait until it ends.
QFuture<ImportCounts> runImport(AppDatabase& db, QList<QStringList> rows, ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount,
                                QObject* progressContext = nullptr,
                                std::function<void(int done, int total)> onProgress = {},
                                std::shared_ptr<const ImportCancel> cancel = {});

// The data rows of a file handed to a run while the file is still being read, so that the first rows
// are written while the last are read. The reader adds the rows in file order, in parts of any size,
// and must call finish() in the end, whatever happens: the run waits for it.
class ImportFeed
{
public:
    // Waits while `partsAhead` parts wait for the run, so that a reader faster than the run holds only
    // those in memory; returns at once when the run has ended.
    void add(QList<QStringList> rows);
    void finish();

    // The run's side: the next part; none at the end, or, without `wait`, when no part is there yet.
    std::optional<QList<QStringList>> take(bool wait);
    // The run's side: it has ended and takes no more parts.
    void close();

    static constexpr std::size_t partsAhead = 16;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<QStringList>> m_chunks;
    bool m_finished = false;
    bool m_closed = false;
};

// The same run over the rows of a feed, without progress reports or cancel (the command line's).
// `expectedRows`, about how many rows the feed will bring, chooses how the run writes; any guess gives
// the same result.
QFuture<ImportCounts> runImport(AppDatabase& db, std::shared_ptr<ImportFeed> feed, int expectedRows,
                                ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount);

} // namespace pennaro

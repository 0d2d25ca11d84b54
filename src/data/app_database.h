#pragma once

// The journal database as the screens see it: every operation returns a future that finishes on
// the database worker, and watches re-deliver their lists after changes to their tables.

#include "data/db_worker.h"
#include "data/fill_store.h"
#include "data/journal_copier.h"
#include "data/operations.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_snapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pennaro {

class AppDatabase;
class TradeSnapshotStore;

// One subscription to a table's full list. It lives as a child of the subscriber's context object
// and ends when that object is destroyed or the watch is deleted.
class Watch : public QObject
{
    Q_OBJECT
public:
    using Query = std::function<void(Watch*)>;
    Watch(unsigned tables, Query query, QObject* context);
    unsigned tables() const { return m_tables; }

    // A change of one of the watched tables: re-queries now, or once the running query is back.
    void tablesChanged();
    // Called by the query when its list has been delivered.
    void queryDone();
    void start();

private:
    unsigned m_tables;
    Query m_query;
    bool m_running = false;
    bool m_stale = false;
};

class AppDatabase : public QObject
{
    Q_OBJECT
public:
    // Opens the file at `path` lazily, at the first statement, on the worker thread.
    explicit AppDatabase(QString path, QObject* parent = nullptr);
    // Opens the file that `resolvePath` names when the first statement arrives.
    explicit AppDatabase(DbWorker::PathResolver resolvePath, QObject* parent = nullptr);
    ~AppDatabase() override;

    static int schemaVersion();
    // pennaro.sqlite in the user's documents folder.
    static QString defaultPath();

    // The trades table as one immutable snapshot shared by every watcher (see trade_snapshot.h):
    // `onSnapshot` gets the current one soon after the call, on the interface thread, and a newer one
    // after changes of the table; changes that come quickly one after another are delivered
    // together, and the last delivery always holds every committed change. `onError` gets the text
    // of a failed read (the journal cannot be opened, say). The watch ends with `context` or when
    // the returned Watch is deleted.
    Watch* watchTradeSnapshot(QObject* context, std::function<void(const TradeSnapshotPtr&)> onSnapshot,
                              std::function<void(const QString&)> onError = {});
    // The current snapshot, once.
    QFuture<TradeSnapshotPtr> tradeSnapshot();
    // At start, before the first snapshot: what a month view needs (see ops::tradesOfMonth), read
    // in a fraction of the time the whole table takes. Generation 0; the watch's snapshot replaces it.
    QFuture<TradeSnapshotPtr> tradesOfMonth(QDate month, QDate today);
    // The same, read again after every change of the trades table, for a month view while the whole
    // journal is still being read: a change the user makes meanwhile shows at once instead of after
    // that read. End it (delete the Watch) once the whole snapshot has come.
    Watch* watchTradesOfMonth(QObject* context, QDate month, QDate today,
                              std::function<void(const TradeSnapshotPtr&)> onSnapshot,
                              std::function<void(const QString&)> onError = {});

    // Watches: `onList` gets the full list at once and after every change of the table.
    // watchTrades copies every record for every delivery: new code watches the snapshot instead.
    Watch* watchTrades(QObject* context, std::function<void(const QList<Trade>&)> onList,
                       std::function<void(const QString&)> onError = {});
    Watch* watchAccounts(QObject* context, std::function<void(const QList<Account>&)> onList,
                         std::function<void(const QString&)> onError = {});

    // A fresh read of the whole table, apart from the snapshot, in the snapshot's order.
    QFuture<QList<Trade>> getTrades();
    QFuture<std::int64_t> insertTrade(TradesCompanion companion);
    QFuture<int> updateTrade(std::int64_t id, TradesCompanion companion);
    // A trade built from fills is deleted with its fills, and its position built again.
    QFuture<int> deleteTrade(std::int64_t id);
    // Stores the fills of one file (keys assigned, in file order) in one transaction and builds every
    // position they touch again (fill_store::addFills), with the stored fee settings.
    QFuture<fill_store::AddResult> addFills(std::vector<Fill> fills);
    // A trade's shares of its fills, in time order; empty for a trade not built from fills.
    QFuture<QList<fill_store::TradeFill>> fillsOfTrade(std::int64_t tradeId);
    QFuture<int> fillCountOf(std::int64_t tradeId);
    // The stored fills of the position a trade was built in; empty for a trade not built from fills.
    QFuture<std::vector<Fill>> positionFillsOfTrade(std::int64_t tradeId);
    // Closes an open position at `price`: one built from fills with a closing fill (closeWithFill), any
    // other with the update `closeRow` (buildCloseCompanion). The number of trades closed.
    QFuture<int> closePosition(std::int64_t tradeId, Decimal price, TradesCompanion closeRow,
                               QDateTime at = QDateTime::currentDateTime());
    // Closes an open trade built from fills with a closing fill at `price` and `at` (fill_store).
    QFuture<std::int64_t> closeWithFill(std::int64_t tradeId, Decimal price,
                                        QDateTime at = QDateTime::currentDateTime());
    QFuture<bool> existsByRowHash(QString hash);
    QFuture<bool> existsBySourceRef(QString ref);

    QFuture<QList<Account>> getAccounts();
    QFuture<std::int64_t> insertAccount(AccountsCompanion companion);
    QFuture<int> updateAccount(std::int64_t id, AccountsCompanion companion);
    QFuture<std::int64_t> countTradesOf(std::int64_t accountId);
    QFuture<std::optional<QString>> deleteAccount(std::int64_t id);
    QFuture<Decimal> capitalOf(std::optional<QList<std::int64_t>> accountIds);

    QFuture<std::optional<QString>> getSetting(QString key);
    QFuture<void> setSetting(QString key, QString value);
    // Every pair in one transaction: all of them are stored, or on a failure none.
    QFuture<void> setSettings(QList<std::pair<QString, QString>> values);
    QFuture<QString> getSelectedAccount();
    QFuture<void> setSelectedAccount(QString value);
    QFuture<QStringList> getTagList(QString key, QStringList builtIn);
    QFuture<void> addCustomTag(QString key, QString tag);
    QFuture<std::optional<ops::Capital>> getCapital();
    QFuture<QMap<QString, QString>> getFeeSettings();

    QFuture<QList<Instrument>> getInstruments();
    // A copy of the journal at path (ops::copyJournal), taken once the statements issued before it are
    // done, on the copying thread: the statements issued after it do not wait for it.
    QFuture<void> backupTo(QString path);
    // `copy` on the copying thread with the journal's path, once the worker has had nothing else to do
    // for `quiet` (the daily backup).
    QFuture<void> copyWhenQuiet(std::function<void(const QString& journal)> copy,
                                std::chrono::milliseconds quiet);

    // Runs any sequence of statements on the worker, in order with every other operation; for the
    // data layer's own multi-statement jobs (the import, the CLI's counts).
    template <class Task>
    auto run(Task task)
    {
        return m_worker->run(std::move(task));
    }
    // The same, once the worker has had nothing else to do for `quiet` (DbWorker::runWhenQuiet).
    template <class Task>
    auto runWhenQuiet(Task task, std::chrono::milliseconds quiet)
    {
        return m_worker->runWhenQuiet(std::move(task), quiet);
    }

private:
    void onTablesChanged();
    void deliverPatched();
    void deliverSnapshot(const TradeSnapshotPtr& snapshot);
    template <class V>
    Watch* watchValue(unsigned tables, std::function<V(SQLite::Database&)> query, QObject* context,
                      std::function<void(const V&)> onValue, std::function<void(const QString&)> onError);

    std::atomic<unsigned> m_pendingChanges{0};
    // The newest snapshot patched on the worker that the interface thread has not taken yet; one
    // delivery is posted while it waits, and a newer patch replaces it in the meantime.
    std::mutex m_patchedMutex;
    TradeSnapshotPtr m_patched;
    // Used on the worker only; it outlives the worker, which is stopped first.
    std::shared_ptr<TradeSnapshotStore> m_snapshots;
    QList<QPointer<Watch>> m_watches;
    // The snapshot watches and their deliveries, for a snapshot patched as soon as a change commits.
    std::vector<std::pair<QPointer<Watch>, std::function<void(const TradeSnapshotPtr&)>>> m_snapshotWatches;
    // Declared before the worker, so that it is stopped after it: a copy waits for the worker's answer.
    std::unique_ptr<JournalCopier> m_copier;
    std::unique_ptr<DbWorker> m_worker;
};

// The text of an error carried by a failed future, for messages.
QString errorText(const std::exception_ptr& error);

} // namespace pennaro

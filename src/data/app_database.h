#pragma once

// The journal database as the screens see it: every operation returns a future that finishes on
// the database worker, and watches re-deliver their lists after changes to their tables.

#include "data/db_worker.h"
#include "data/operations.h"
#include "domain/trading/records.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pennaro {

class AppDatabase;

// One subscription to a table's full list. It lives as a child of the subscriber's context object
// and ends when that object is destroyed or the watch is deleted.
class Watch : public QObject {
    Q_OBJECT
public:
    using Query = std::function<void(Watch *)>;
    Watch(unsigned tables, Query query, QObject *context);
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

class AppDatabase : public QObject {
    Q_OBJECT
public:
    // Opens the file at `path` lazily, at the first statement, on the worker thread.
    explicit AppDatabase(QString path, QObject *parent = nullptr);
    // Opens the file that `resolvePath` names when the first statement arrives.
    explicit AppDatabase(DbWorker::PathResolver resolvePath, QObject *parent = nullptr);
    ~AppDatabase() override;

    static int schemaVersion();
    // pennaro.sqlite in the user's documents folder.
    static QString defaultPath();

    // Watches: `onList` gets the full list at once and after every change of the table.
    Watch *watchTrades(QObject *context, std::function<void(const QList<Trade> &)> onList,
                       std::function<void(const QString &)> onError = {});
    Watch *watchAccounts(QObject *context, std::function<void(const QList<Account> &)> onList,
                         std::function<void(const QString &)> onError = {});

    QFuture<QList<Trade>> getTrades();
    QFuture<std::int64_t> insertTrade(TradesCompanion companion);
    QFuture<int> updateTrade(std::int64_t id, TradesCompanion companion);
    QFuture<int> deleteTrade(std::int64_t id);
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
    QFuture<void> backupTo(QString path);

    // Runs any sequence of statements on the worker, in order with every other operation; for the
    // data layer's own multi-statement jobs (the import, the CLI's counts).
    template <class Task>
    auto run(Task task) {
        return m_worker->run(std::move(task));
    }
    // The same, once the worker has had nothing else to do for `quiet` (DbWorker::runWhenQuiet).
    template <class Task>
    auto runWhenQuiet(Task task, std::chrono::milliseconds quiet) {
        return m_worker->runWhenQuiet(std::move(task), quiet);
    }

private:
    void onTablesChanged();
    template <class T>
    Watch *watchList(unsigned tables, std::function<QList<T>(SQLite::Database &)> query, QObject *context,
                     std::function<void(const QList<T> &)> onList, std::function<void(const QString &)> onError);

    std::atomic<unsigned> m_pendingChanges{0};
    QList<QPointer<Watch>> m_watches;
    std::unique_ptr<DbWorker> m_worker;
};

// The text of an error carried by a failed future, for messages.
QString errorText(const std::exception_ptr &error);

}  // namespace pennaro

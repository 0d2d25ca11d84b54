/*
 * Turns every journal operation into a task on the database worker and returns its result as a
 * future, while backups copy the file on a separate thread. After a task, a listener on the worker
 * collects the changed tables as bits and posts one wake-up to the interface thread, where the
 * matching watches query again. A change of the trades can also take a shorter path, as a patched
 * snapshot handed directly to the snapshot watches. The worker and the interface thread share just
 * the pending bits, the patched snapshot under its mutex, and the snapshot store, whose use stays
 * on the worker.
 */
#include "data/app_database.h"

#include "data/documents.h"
#include "data/fill_store.h"
#include "data/schema.h"
#include "data/trade_snapshot_store.h"
#include "domain/trading/settings_keys.h"

#include <QDir>

#include <SQLiteCpp/Transaction.h>

namespace pennaro {

// A new watch is idle: nothing is read until start() is called. The context becomes its parent and
// so owns it.
Watch::Watch(unsigned tables, Query query, QObject* context)
    : QObject(context), m_tables(tables), m_query(std::move(query))
{}

void Watch::start()
{
    m_running = true;
    // Cleared before the query goes out, so that a change arriving while it runs can set it again
    // and is not lost.
    m_stale = false;
    m_query(this);
}

void Watch::tablesChanged()
{
    if (m_running)
        m_stale = true; // one more query once the running one is back, however many changes
    else
        start();
}

// Has to follow every query, failed ones included. Without it m_running stays true and later
// changes would only set m_stale, so the watch would fall silent. Three changes during one query
// lead to one further query here, not three.
void Watch::queryDone()
{
    m_running = false;
    if (m_stale)
        start();
}

// A fixed path is wrapped as a resolver that returns it, so both constructors share one way of
// opening the file.
AppDatabase::AppDatabase(QString path, QObject* parent)
    : AppDatabase(DbWorker::PathResolver([path] { return path; }), parent)
{}

AppDatabase::AppDatabase(DbWorker::PathResolver resolvePath, QObject* parent)
    : QObject(parent), m_snapshots(std::make_shared<TradeSnapshotStore>()),
      m_copier(std::make_unique<JournalCopier>())
{
    // Runs on the worker thread, so it may touch only the snapshot store, the mutex-guarded patch
    // and the atomic bits, and must post everything else. The store is captured as a shared
    // pointer of its own.
    const auto onTask = [this, snapshots = m_snapshots](SQLite::Database* db, const TaskChanges& changes) {
        unsigned tables = changes.tables;
        // The store hears of every task, before anything below asks whether it is loaded, and may
        // report the trades as changed even when the task's own bits do not. The database pointer
        // can be null here, which is why the patch below tests it.
        if (snapshots->noteTask(db, changes))
            tables |= table::trades;
        // With every bit set, the mask test in onTablesChanged matches each watch that names at
        // least one table.
        if (changes.untracked || changes.outside)
            tables = ~0u; // which table lost rows is not known
        // A change with nothing queued behind it is patched into the snapshot at once and handed to
        // the snapshot watches directly, sparing them a round trip through the queue; a burst of
        // changes waits for its last one, and the watches' own queries coalesce it as before.
        if (db && (tables & table::trades) && snapshots->loaded() && !changes.queuedBehind) {
            try {
                if (TradeSnapshotPtr snapshot = snapshots->step(*db)) {
                    bool posted = false;
                    {
                        // A patch still lying here means its delivery is already posted and will
                        // pick up whatever is stored by then, so replacing it is enough. Only the
                        // change from empty to filled posts a new one.
                        std::lock_guard lock(m_patchedMutex);
                        posted = m_patched != nullptr;
                        m_patched = std::move(snapshot);
                    }
                    if (!posted)
                        QMetaObject::invokeMethod(this, &AppDatabase::deliverPatched, Qt::QueuedConnection);
                }
            } catch (const std::exception&) {
                // The watches' own queries read again and report the failure.
            }
        }
        // Posts at most one notification while the interface thread has not taken the last one.
        if (tables != 0 && m_pendingChanges.fetch_or(tables) == 0)
            QMetaObject::invokeMethod(this, &AppDatabase::onTablesChanged, Qt::QueuedConnection);
    };
    m_worker = std::make_unique<DbWorker>(std::move(resolvePath), &schema::open, onTask);
}

AppDatabase::~AppDatabase()
{
    // Finishes the queued statements before the watches go. m_worker is already null while they run,
    // so the change listener learns what waits behind a task from the worker, never through m_worker.
    m_worker.reset();
    m_copier.reset();
}

int AppDatabase::schemaVersion() { return schema::schemaVersion; }

QString AppDatabase::defaultPath()
{
    const QString documents = documentsDir();
    QDir().mkpath(documents); // a fresh account may have no documents folder yet
    return QDir(documents).filePath(QStringLiteral("pennaro.sqlite"));
}

void AppDatabase::deliverPatched()
{
    // Taking the patch leaves null behind, which is what makes the worker post again for the next
    // one. The lock ends before the delivery, so the worker never waits for the watchers'
    // callbacks.
    TradeSnapshotPtr snapshot;
    {
        std::lock_guard lock(m_patchedMutex);
        snapshot = std::exchange(m_patched, nullptr);
    }
    if (snapshot)
        deliverSnapshot(snapshot);
}

void AppDatabase::deliverSnapshot(const TradeSnapshotPtr& snapshot)
{
    std::erase_if(m_snapshotWatches, [](const auto& entry) { return entry.first.isNull(); });
    // The pointers in the copy are still tested one by one in the loop, because an earlier
    // delivery may have destroyed a later watch.
    const auto watches = m_snapshotWatches; // a delivery may add or end watches
    for (const auto& [watch, deliver] : watches)
        if (watch)
            deliver(snapshot);
}

void AppDatabase::onTablesChanged()
{
    // Takes all the bits and resets them in one step. If trades changed and then accounts before
    // this ran, the second change found the value non-zero and posted nothing, and both bits are
    // read here. A change after this line finds zero and posts again.
    const unsigned tables = m_pendingChanges.exchange(0);
    m_watches.removeAll(nullptr);
    // A copy for the same reason as in deliverSnapshot: a watch may be added or end during the
    // loop.
    const auto watches = m_watches;
    for (const QPointer<Watch>& watch : watches)
        if (watch && (watch->tables() & tables))
            watch->tablesChanged();
}

// The common core of all watches. Each start() queues the query on the worker, and the
// continuations run in the thread of the watch, which is their context: they are dropped if it is
// destroyed first. Both outcomes end in queryDone, so a failed read does not stop later ones.
template <class V>
Watch* AppDatabase::watchValue(unsigned tables, std::function<V(SQLite::Database&)> query, QObject* context,
                               std::function<void(const V&)> onValue,
                               std::function<void(const QString&)> onError)
{
    auto* watch = new Watch(
        tables,
        [this, query, onValue, onError](Watch* self) {
            // The query is copied into the task, not moved, since the same watch runs it again
            // after each change.
            m_worker->run(query)
                .then(self,
                      [self, onValue](const V& value) {
                          if constexpr (std::is_same_v<V, TradeSnapshotPtr>) {
                              // No snapshot yet: a load has more rows to read. Ask again, behind
                              // the tasks queued meanwhile.
                              if (!value) {
                                  // The order matters. While the query still counts as running,
                                  // tablesChanged only marks the watch stale, and queryDone then
                                  // starts exactly one new query. The other way round, a change
                                  // that had already marked it stale would cause two.
                                  self->tablesChanged();
                                  self->queryDone();
                                  return;
                              }
                          }
                          // Delivered before queryDone, so the next query is not issued until this
                          // value has been handled.
                          onValue(value);
                          self->queryDone();
                      })
                .onFailed(self, [self, onError](const std::exception& e) {
                    if (onError)
                        onError(QString::fromUtf8(e.what()));
                    self->queryDone();
                });
        },
        context);
    // The list holds a guarded pointer that turns null when the context destroys the watch;
    // onTablesChanged clears out such entries.
    m_watches.append(watch);
    watch->start();
    return watch;
}

Watch* AppDatabase::watchTradeSnapshot(QObject* context,
                                       std::function<void(const TradeSnapshotPtr&)> onSnapshot,
                                       std::function<void(const QString&)> onError)
{
    // A snapshot arrives both from the watch's own query and, for a change patched at once, straight
    // from the worker: each is delivered once, and never after a newer one.
    auto delivered = std::make_shared<std::uint64_t>(0);
    // This function is copied, once for the watch's query and once for the patched deliveries. The
    // counter is shared through a pointer so that both copies see the same last generation.
    auto onNew = [onSnapshot = std::move(onSnapshot), delivered](const TradeSnapshotPtr& snapshot) {
        // If generation 7 came as a patch and the query then also returns 7, the second is
        // dropped, while 8 passes. The counter starts at 0, so a snapshot of generation 0 is never
        // delivered here.
        if (snapshot->generation() <= *delivered)
            return;
        *delivered = snapshot->generation();
        onSnapshot(snapshot);
    };
    // Uses step, which may return null while the table is still being loaded; watchValue then asks
    // again. Other tasks thus get their turn between the parts of a long load.
    Watch* watch = watchValue<TradeSnapshotPtr>(
        table::trades,
        [snapshots = m_snapshots](SQLite::Database& db) { return snapshots->step(db); },
        context,
        onNew,
        std::move(onError));
    m_snapshotWatches.emplace_back(watch, std::move(onNew));
    return watch;
}

QFuture<TradeSnapshotPtr> AppDatabase::tradeSnapshot()
{
    return run([snapshots = m_snapshots](SQLite::Database& db) { return snapshots->current(db); });
}

QFuture<TradeSnapshotPtr> AppDatabase::tradesOfMonth(QDate month, QDate today)
{
    return run([month, today](SQLite::Database& db) { return ops::tradesOfMonth(db, month, today); });
}

Watch* AppDatabase::watchTradesOfMonth(QObject* context, QDate month, QDate today,
                                       std::function<void(const TradeSnapshotPtr&)> onSnapshot,
                                       std::function<void(const QString&)> onError)
{
    // Not entered in m_snapshotWatches, so its deliveries come from its own queries alone, with no
    // comparison of generations.
    return watchValue<TradeSnapshotPtr>(
        table::trades,
        [month, today, snapshots = m_snapshots](SQLite::Database& db) {
            return snapshots->month(db, month, today);
        },
        context,
        std::move(onSnapshot),
        std::move(onError));
}

Watch* AppDatabase::watchTrades(QObject* context, std::function<void(const QList<Trade>&)> onList,
                                std::function<void(const QString&)> onError)
{
    const auto query = [snapshots = m_snapshots](SQLite::Database& db) {
        return ops::tradeList(*snapshots->current(db));
    };
    return watchValue<QList<Trade>>(table::trades, query, context, std::move(onList), std::move(onError));
}

Watch* AppDatabase::watchAccounts(QObject* context, std::function<void(const QList<Account>&)> onList,
                                  std::function<void(const QString&)> onError)
{
    return watchValue<QList<Account>>(
        table::accounts, &ops::getAccounts, context, std::move(onList), std::move(onError));
}

QFuture<QList<Trade>> AppDatabase::getTrades() { return run(&ops::getTrades); }

QFuture<std::int64_t> AppDatabase::insertTrade(TradesCompanion companion)
{
    // Refused here, before anything reaches the worker, when required columns are missing.
    const QStringList missing = companion.missingRequired();
    // The caller gets a future that has already failed with the names of the missing columns, so
    // this error arrives the same way as one from the database.
    if (!missing.isEmpty())
        return QtFuture::makeExceptionalFuture<std::int64_t>(
            std::make_exception_ptr(InvalidDataError(missing)));
    return run([c = std::move(companion)](SQLite::Database& db) { return ops::insertTrade(db, c); });
}

QFuture<int> AppDatabase::updateTrade(std::int64_t id, TradesCompanion companion)
{
    // Unlike an insert, the companion is passed on with no check for required columns.
    return run([id, c = std::move(companion)](SQLite::Database& db) { return ops::updateTrade(db, id, c); });
}

QFuture<int> AppDatabase::deleteTrade(std::int64_t id)
{
    // The count of fills and the deletion are one task, so no other operation on the worker can
    // add or remove fills between them.
    return run([id](SQLite::Database& db) {
        // A trade built from fills goes with its fills, and its position is built again without them.
        if (fill_store::fillCountOf(db, id) > 0)
            return fill_store::deleteTradeWithFills(db, id, TaxCalculator::fromMap(ops::getFeeSettings(db)));
        return ops::deleteTrade(db, id);
    });
}

QFuture<fill_store::AddResult> AppDatabase::addFills(std::vector<Fill> fills)
{
    return run([f = std::move(fills)](SQLite::Database& db) mutable {
        // If anything below throws, the transaction is rolled back as it goes out of scope and
        // none of the fills are stored. The fee settings are read inside it as well.
        SQLite::Transaction transaction(db);
        fill_store::AddResult result =
            fill_store::addFills(db, std::move(f), TaxCalculator::fromMap(ops::getFeeSettings(db)));
        transaction.commit();
        return result;
    });
}

QFuture<QList<fill_store::TradeFill>> AppDatabase::fillsOfTrade(std::int64_t tradeId)
{
    return run([tradeId](SQLite::Database& db) { return fill_store::fillsOfTrade(db, tradeId); });
}

QFuture<int> AppDatabase::fillCountOf(std::int64_t tradeId)
{
    return run([tradeId](SQLite::Database& db) { return fill_store::fillCountOf(db, tradeId); });
}

QFuture<int> AppDatabase::closePosition(std::int64_t tradeId, Decimal price, TradesCompanion closeRow,
                                        QDateTime at)
{
    // The fill count decides which arguments matter: without fills only closeRow is used, with
    // fills only the price and the time. The check and the closing share one task, so the answer
    // cannot go out of date in between.
    return run([tradeId, p = std::move(price), row = std::move(closeRow), at](SQLite::Database& db) {
        if (fill_store::fillCountOf(db, tradeId) == 0)
            return ops::updateTrade(db, tradeId, row);
        fill_store::closeWithFill(db, tradeId, p, at, TaxCalculator::fromMap(ops::getFeeSettings(db)));
        // The fill store returns an id, not a count, so the one closed trade is reported here.
        return 1;
    });
}

QFuture<std::vector<Fill>> AppDatabase::positionFillsOfTrade(std::int64_t tradeId)
{
    return run([tradeId](SQLite::Database& db) { return fill_store::positionFillsOfTrade(db, tradeId); });
}

QFuture<std::int64_t> AppDatabase::closeWithFill(std::int64_t tradeId, Decimal price, QDateTime at)
{
    // Goes straight to the fill store without the test for fills that closePosition makes, so the
    // trade has to be one built from fills.
    return run([tradeId, p = std::move(price), at](SQLite::Database& db) {
        return fill_store::closeWithFill(db, tradeId, p, at, TaxCalculator::fromMap(ops::getFeeSettings(db)));
    });
}

QFuture<bool> AppDatabase::existsByRowHash(QString hash)
{
    return run([h = std::move(hash)](SQLite::Database& db) { return ops::existsByRowHash(db, h); });
}

QFuture<bool> AppDatabase::existsBySourceRef(QString ref)
{
    return run([r = std::move(ref)](SQLite::Database& db) { return ops::existsBySourceRef(db, r); });
}

QFuture<QList<Account>> AppDatabase::getAccounts() { return run(&ops::getAccounts); }

QFuture<std::int64_t> AppDatabase::insertAccount(AccountsCompanion companion)
{
    // The same early refusal as in insertTrade: nothing is queued when required columns are
    // missing.
    const QStringList missing = companion.missingRequired();
    if (!missing.isEmpty())
        return QtFuture::makeExceptionalFuture<std::int64_t>(
            std::make_exception_ptr(InvalidDataError(missing)));
    return run([c = std::move(companion)](SQLite::Database& db) { return ops::insertAccount(db, c); });
}

QFuture<int> AppDatabase::updateAccount(std::int64_t id, AccountsCompanion companion)
{
    return run(
        [id, c = std::move(companion)](SQLite::Database& db) { return ops::updateAccount(db, id, c); });
}

QFuture<std::int64_t> AppDatabase::countTradesOf(std::int64_t accountId)
{
    return run([accountId](SQLite::Database& db) { return ops::countTradesOf(db, accountId); });
}

QFuture<std::optional<QString>> AppDatabase::deleteAccount(std::int64_t id)
{
    return run([id](SQLite::Database& db) { return ops::deleteAccount(db, id); });
}

QFuture<Decimal> AppDatabase::capitalOf(std::optional<QList<std::int64_t>> accountIds)
{
    // No list and an empty list stay different values on their way to ops::capitalOf.
    return run([ids = std::move(accountIds)](SQLite::Database& db) { return ops::capitalOf(db, ids); });
}

QFuture<std::optional<QString>> AppDatabase::getSetting(QString key)
{
    return run([k = std::move(key)](SQLite::Database& db) { return ops::getSetting(db, k); });
}

QFuture<void> AppDatabase::setSetting(QString key, QString value)
{
    return run(
        [k = std::move(key), v = std::move(value)](SQLite::Database& db) { ops::setSetting(db, k, v); });
}

QFuture<void> AppDatabase::setSettings(QList<std::pair<QString, QString>> values)
{
    return run([v = std::move(values)](SQLite::Database& db) { ops::setSettings(db, v); });
}

QFuture<QString> AppDatabase::getSelectedAccount() { return run(&ops::getSelectedAccount); }

QFuture<void> AppDatabase::setSelectedAccount(QString value)
{
    // The selection is an ordinary setting under a fixed key, so it is stored in order with the
    // other settings.
    return setSetting(QString::fromLatin1(keys::selectedAccount), std::move(value));
}

QFuture<QStringList> AppDatabase::getTagList(QString key, QStringList builtIn)
{
    return run([k = std::move(key), b = std::move(builtIn)](SQLite::Database& db) {
        return ops::getTagList(db, k, b);
    });
}

QFuture<void> AppDatabase::addCustomTag(QString key, QString tag)
{
    return run(
        [k = std::move(key), t = std::move(tag)](SQLite::Database& db) { ops::addCustomTag(db, k, t); });
}

QFuture<std::optional<ops::Capital>> AppDatabase::getCapital() { return run(&ops::getCapital); }

QFuture<QMap<QString, QString>> AppDatabase::getFeeSettings() { return run(&ops::getFeeSettings); }

QFuture<QList<Instrument>> AppDatabase::getInstruments() { return run(&ops::getInstruments); }

namespace {

QString journalPath(SQLite::Database& db) { return QString::fromStdString(db.getFilename()); }

} // namespace

// Asking the worker for the file's path first opens the journal (and brings it up to date) and orders
// the copy after every statement issued before it.
QFuture<void> AppDatabase::backupTo(QString path)
{
    const QFuture<QString> journal = run(&journalPath);
    // The wait in result() blocks the copying thread, not the worker. If the journal could not be
    // opened, result() rethrows that error and no copy is begun.
    return m_copier->run([journal, p = std::move(path)] { ops::copyJournal(journal.result(), p); });
}

QFuture<void> AppDatabase::copyWhenQuiet(std::function<void(const QString& journal)> copy,
                                         std::chrono::milliseconds quiet)
{
    // The quiet time applies to the moment the path is asked for. Statements issued after that may
    // run on the worker while the copy is being made.
    const QFuture<QString> journal = runWhenQuiet(&journalPath, quiet);
    return m_copier->run([journal, copy = std::move(copy)] { copy(journal.result()); });
}

QString errorText(const std::exception_ptr& error)
{
    // An exception pointer can be read only by throwing it again. A null pointer, or an exception
    // not derived from std::exception, falls through to the general text at the end.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace pennaro

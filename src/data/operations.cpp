/*
 * Turns each data operation on the journal into SQL on the connection the caller passes in, and
 * maps rows back to records. Trade reads go through TradeReader into a TradeSnapshot; the other
 * reads step a statement and take columns by name or position. Inserts check the required fields
 * first. The account deletion and the bulk settings write open their own transactions, while
 * single statements leave that to the caller. The file copy works differently: it opens two
 * connections of its own, fills a partial file step by step, and renames it over the target when
 * it is whole.
 */
#include "data/operations.h"

#include "data/durable_file.h"
#include "data/sql.h"
#include "data/storage_errors.h"
#include "data/trade_reader.h"
#include "domain/trading/settings_keys.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <chrono>
#include <thread>

namespace pennaro::ops {

namespace {

// Called before an insert builds its statement, so an incomplete record is refused with the list
// of its missing fields and the table is not touched.
void requireComplete(const QStringList& missing)
{
    if (!missing.isEmpty())
        throw InvalidDataError(missing);
}

// Reads the row the statement currently stands on, so executeStep() must have returned true.
// Columns are looked up by name: their order in the table does not matter, but the query has to
// select each one under this name.
Account readAccount(SQLite::Statement& q)
{
    Account a;
    a.id = sql::integer(q.getColumn("id"), "id");
    a.name = sql::text(q.getColumn("name"), "name");
    a.broker = sql::text(q.getColumn("broker"), "broker");
    a.type = sql::text(q.getColumn("type"), "type");
    a.currency = sql::text(q.getColumn("currency"), "currency");
    a.initialCapital = sql::text(q.getColumn("initial_capital"), "initial_capital");
    a.feeProfile = sql::text(q.getColumn("fee_profile"), "fee_profile");
    a.isActive = sql::integer(q.getColumn("is_active"), "is_active") != 0;
    a.sortOrder = sql::integer(q.getColumn("sort_order"), "sort_order");
    a.note = sql::optText(q.getColumn("note"));
    a.createdAt = sql::dateTime(q.getColumn("created_at"), "created_at");
    return a;
}

// A stored JSON array of texts, or nothing when the value is missing, not JSON or not an array.
QStringList storedList(const std::optional<QString>& value)
{
    QStringList list;
    if (!value)
        return list;
    // Text that does not parse gives a null document, for which isArray() is false, so a broken
    // value ends as an empty list instead of an error.
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    if (!doc.isArray())
        return list;
    for (const QJsonValue& element : doc.array()) {
        // Elements that are not texts are kept as their JSON spelling: [1.5, true, null, {"a":1}]
        // gives "1.5", "true", "null" and {"a":1}. An object or array is wrapped in a one-element
        // array, as QJsonDocument holds no bare value, and the outer brackets are then cut off by
        // mid(1) and chopped(1).
        if (element.isString())
            list << element.toString();
        else if (element.isDouble())
            list << QString::number(element.toDouble(), 'g', QLocale::FloatingPointShortest);
        else if (element.isBool())
            list << (element.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (element.isNull())
            list << QStringLiteral("null");
        else
            list << QString::fromUtf8(QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact))
                        .mid(1)
                        .chopped(1);
    }
    return list;
}

QString trimmedOrEmpty(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

} // namespace

TradeSnapshotPtr tradesOfMonth(SQLite::Database& db, QDate month, QDate today)
{
    // Local midnight as epoch seconds. Each range ends at the next day's or month's own midnight
    // rather than a fixed number of seconds later, because a local day can last 23 or 25 hours
    // when the clocks change.
    const auto localSeconds = [](QDate day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); };
    const QDate first(month.year(), month.month(), 1);
    // Both ranges are half-open: for any day in February, ?1 is 1 February 00:00 and ?2 is 1 March
    // 00:00, so a trade closed exactly at that midnight belongs to March. The numbered parameters
    // let four values serve eight places. opened_at counts only when closed_at is null, so a
    // closed trade opened this month but closed in another is not picked up by its opening.
    return TradeSnapshot::make(
        TradeReader(db).readWhere("status <> 'closed' "
                                  "OR (closed_at >= ?1 AND closed_at < ?2) "
                                  "OR (closed_at IS NULL AND opened_at >= ?1 AND opened_at < ?2) "
                                  "OR (closed_at >= ?3 AND closed_at < ?4) "
                                  "OR (closed_at IS NULL AND opened_at >= ?3 AND opened_at < ?4)",
                                  {localSeconds(first),
                                   localSeconds(first.addMonths(1)),
                                   localSeconds(today),
                                   localSeconds(today.addDays(1))}),
        0);
}

QList<Trade> tradeList(const TradeSnapshot& snapshot)
{
    // Checked before any row is copied: one damaged row fails the whole call, so a caller cannot
    // take a shortened list for the full one.
    if (!snapshot.damaged().isEmpty())
        throw sql::DataError(snapshot.damaged().first().message.toStdString());
    QList<Trade> trades;
    trades.reserve(qsizetype(snapshot.size()));
    for (const Trade& trade : snapshot)
        trades.append(trade);
    return trades;
}

QList<Trade> getTrades(SQLite::Database& db)
{
    // The temporary snapshot lives until the full expression ends, long enough for tradeList to
    // copy its rows out.
    return tradeList(*TradeSnapshot::make(TradeReader(db).readAll(), 0));
}

std::int64_t insertTrade(SQLite::Database& db, const TradesCompanion& companion)
{
    requireComplete(companion.missingRequired());
    return sql::insertRow(db, "trades", companion.toColumns());
}

int updateTrade(SQLite::Database& db, std::int64_t id, const TradesCompanion& companion)
{
    // Required fields are not checked here, unlike in insertTrade, so a companion may carry just
    // the columns to change.
    return sql::updateRows(db, "trades", companion.toColumns(), "id", SqlValue(id));
}

int deleteTrade(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement q(db, "DELETE FROM trades WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    // The number of rows deleted: 0 when no trade has this id, which is not an error.
    return q.exec();
}

bool existsByRowHash(SQLite::Database& db, const QString& hash)
{
    SQLite::Statement q(db, "SELECT 1 FROM trades WHERE row_hash = ? LIMIT 1");
    sql::bind(q, 1, hash);
    // A step that yields a row means a match; the row's content is not read, and LIMIT 1 ends the
    // search at the first one.
    return q.executeStep();
}

bool existsBySourceRef(SQLite::Database& db, const QString& ref)
{
    SQLite::Statement q(db, "SELECT 1 FROM trades WHERE source_ref = ? LIMIT 1");
    sql::bind(q, 1, ref);
    return q.executeStep();
}

QList<Account> getAccounts(SQLite::Database& db)
{
    // id settles equal sort_order values, so the order stays the same from one read to the next.
    SQLite::Statement q(db, "SELECT * FROM accounts ORDER BY sort_order ASC, id ASC");
    QList<Account> accounts;
    while (q.executeStep())
        accounts.append(readAccount(q));
    return accounts;
}

std::int64_t insertAccount(SQLite::Database& db, const AccountsCompanion& companion)
{
    requireComplete(companion.missingRequired());
    return sql::insertRow(db, "accounts", companion.toColumns());
}

int updateAccount(SQLite::Database& db, std::int64_t id, const AccountsCompanion& companion)
{
    return sql::updateRows(db, "accounts", companion.toColumns(), "id", SqlValue(id));
}

std::int64_t countTradesOf(SQLite::Database& db, std::int64_t accountId)
{
    SQLite::Statement q(db, "SELECT COUNT(*) AS c FROM trades WHERE account_id = ?");
    q.bind(1, static_cast<int64_t>(accountId));
    // COUNT without GROUP BY yields exactly one row, even for an account without trades, so the
    // step's result needs no check.
    q.executeStep();
    return q.getColumn("c").getInt64();
}

std::optional<QString> deleteAccount(SQLite::Database& db, std::int64_t id)
{
    // The refusal comes back as a text and not as an exception; nullopt means the deletion was
    // committed.
    if (getAccounts(db).size() <= 1)
        return lastAccountMessage;
    const std::int64_t count = countTradesOf(db, id);
    // From here the trades, the fills and the account go together or not at all: if a statement
    // throws, the transaction's destructor rolls back. SQLite does not nest BEGIN, so the caller
    // must not already be in a transaction.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (count > 0) {
        SQLite::Statement trades(db, "DELETE FROM trades WHERE account_id = ?");
        trades.bind(1, static_cast<int64_t>(id));
        trades.exec();
    }
    // The account's fills go with its trades: nothing is left to build them again.
    SQLite::Statement fills(db, "DELETE FROM fills WHERE account_id = ?");
    fills.bind(1, static_cast<int64_t>(id));
    fills.exec();
    SQLite::Statement account(db, "DELETE FROM accounts WHERE id = ?");
    account.bind(1, static_cast<int64_t>(id));
    account.exec();
    transaction.commit();
    return std::nullopt;
}

Decimal capitalOf(SQLite::Database& db, const std::optional<QList<std::int64_t>>& accountIds)
{
    Decimal sum;
    for (const Account& account : getAccounts(db)) {
        // No list means every account, while an empty list matches none and gives a sum of zero.
        if (accountIds && !accountIds->contains(account.id))
            continue;
        const QString text = account.initialCapital.trimmed();
        if (text.isEmpty())
            continue;
        // Text that is not a number adds nothing and does not stop the sum.
        if (const auto value = Decimal::parse(text))
            sum += *value;
    }
    return sum;
}

std::optional<QString> getSetting(SQLite::Database& db, const QString& key)
{
    SQLite::Statement q(db, "SELECT value FROM app_settings WHERE key = ?");
    sql::bind(q, 1, key);
    // A missing key gives nullopt, which differs from a key stored with an empty value; callers
    // that treat both alike go through trimmedOrEmpty.
    if (!q.executeStep())
        return std::nullopt;
    return sql::text(q.getColumn(0), "value");
}

void setSetting(SQLite::Database& db, const QString& key, const QString& value)
{
    // Inserts or overwrites in one statement. ON CONFLICT (key) needs a unique constraint or
    // primary key on key; without one SQLite rejects the statement.
    SQLite::Statement q(db,
                        "INSERT INTO app_settings (key, value) VALUES (?, ?) "
                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    sql::bind(q, 1, key);
    sql::bind(q, 2, value);
    q.exec();
}

void setSettings(SQLite::Database& db, const QList<std::pair<QString, QString>>& values)
{
    // Holds one transaction around all the writes, so it cannot be called inside another. If a key
    // appears twice, the later value stays.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const auto& [key, value] : values)
        setSetting(db, key, value);
    transaction.commit();
}

void countAppend(SQLite::Database& db)
{
    // The counter is stored as text like the other settings: the first call writes '1', and a
    // stored '7' is cast to 7, raised to 8 and written back as '8'. Text that does not start with
    // a number casts to 0 and so becomes '1'.
    SQLite::Statement q(db,
                        "INSERT INTO app_settings (key, value) VALUES (?, '1') "
                        "ON CONFLICT (key) DO UPDATE SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)");
    q.bind(1, keys::journalAppends);
    q.exec();
}

QString getSelectedAccount(SQLite::Database& db)
{
    const QString value = trimmedOrEmpty(getSetting(db, QString::fromLatin1(keys::selectedAccount)));
    // A missing or blank setting selects "all".
    return value.isEmpty() ? QStringLiteral("all") : value;
}

QStringList getTagList(SQLite::Database& db, const QString& key, const QStringList& builtIn)
{
    // Built-in tags keep their order and come first. With A, B built in and B, C, C stored the
    // result is A, B, C, since each stored tag is checked against the list as it grows. The
    // comparison is case-sensitive.
    QStringList list = builtIn;
    for (const QString& tag : storedList(getSetting(db, key)))
        if (!list.contains(tag))
            list << tag;
    return list;
}

void addCustomTag(SQLite::Database& db, const QString& key, const QString& tag)
{
    // Just the stored list is checked, without the built-in tags; a stored tag that equals a
    // built-in one is dropped again by getTagList.
    QStringList list = storedList(getSetting(db, key));
    if (list.contains(tag))
        return;
    list << tag;
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
    setSetting(db, key, QString::fromUtf8(json));
}

std::optional<Capital> getCapital(SQLite::Database& db)
{
    std::optional<QString> amount = getSetting(db, QString::fromLatin1(keys::capitalAmount));
    std::optional<QString> currency = getSetting(db, QString::fromLatin1(keys::capitalCurrency));
    // Without an amount under the present key, the older per-currency keys are tried, USD before
    // TWD. An older TWD value of 500000 with no USD one is written back as amount 500000 and
    // currency TWD, so the next call finds it at once. This read can therefore write, and needs a
    // connection that allows it.
    if (trimmedOrEmpty(amount).isEmpty()) {
        const auto usd = getSetting(db, QString::fromLatin1(keys::legacyCapitalUsd));
        const auto twd = getSetting(db, QString::fromLatin1(keys::legacyCapitalTwd));
        if (!trimmedOrEmpty(usd).isEmpty()) {
            amount = usd;
            currency = QStringLiteral("USD");
        } else if (!trimmedOrEmpty(twd).isEmpty()) {
            amount = twd;
            currency = QStringLiteral("TWD");
        }
        if (amount) {
            setSetting(db, QString::fromLatin1(keys::capitalAmount), *amount);
            setSetting(
                db, QString::fromLatin1(keys::capitalCurrency), currency.value_or(QStringLiteral("TWD")));
        }
    }
    if (trimmedOrEmpty(amount).isEmpty())
        return std::nullopt;
    return Capital{amount->trimmed(), currency.value_or(QStringLiteral("TWD"))};
}

QMap<QString, QString> getFeeSettings(SQLite::Database& db)
{
    QMap<QString, QString> fees;
    // Each key in feeDefaults gets an entry, so callers find a value for every one of them; a
    // blank stored value counts as unset and takes the fallback.
    for (const auto& [key, fallback] : keys::feeDefaults) {
        const QString stored = trimmedOrEmpty(getSetting(db, QString::fromLatin1(key)));
        fees.insert(QString::fromLatin1(key), stored.isEmpty() ? QString::fromLatin1(fallback) : stored);
    }
    return fees;
}

QList<Instrument> getInstruments(SQLite::Database& db)
{
    SQLite::Statement q(db, "SELECT * FROM instruments ORDER BY symbol ASC");
    QList<Instrument> list;
    while (q.executeStep()) {
        Instrument i;
        i.symbol = sql::text(q.getColumn("symbol"), "symbol");
        i.name = sql::text(q.getColumn("name"), "name");
        i.assetClass = sql::text(q.getColumn("asset_class"), "asset_class");
        i.pointValue = sql::text(q.getColumn("point_value"), "point_value");
        i.tickSize = sql::text(q.getColumn("tick_size"), "tick_size");
        i.currency = sql::text(q.getColumn("currency"), "currency");
        i.taxRule = sql::text(q.getColumn("tax_rule"), "tax_rule");
        // A null margin stays absent instead of becoming an empty text.
        i.margin = sql::optText(q.getColumn("margin"));
        i.isBuiltIn = sql::integer(q.getColumn("is_built_in"), "is_built_in") != 0;
        list.append(i);
    }
    return list;
}

QList<Execution> getExecutions(SQLite::Database& db)
{
    // Executions of one trade come out next to each other and in their sort order, so a caller can
    // group them in a single pass.
    SQLite::Statement q(db, "SELECT * FROM executions ORDER BY trade_id ASC, sort_order ASC, id ASC");
    QList<Execution> list;
    while (q.executeStep()) {
        Execution e;
        e.id = sql::integer(q.getColumn("id"), "id");
        e.tradeId = sql::integer(q.getColumn("trade_id"), "trade_id");
        e.side = sql::text(q.getColumn("side"), "side");
        e.executedAt = sql::dateTime(q.getColumn("executed_at"), "executed_at");
        e.price = sql::text(q.getColumn("price"), "price");
        e.quantity = sql::text(q.getColumn("quantity"), "quantity");
        e.fee = sql::text(q.getColumn("fee"), "fee");
        e.tax = sql::text(q.getColumn("tax"), "tax");
        e.note = sql::optText(q.getColumn("note"));
        e.sortOrder = sql::integer(q.getColumn("sort_order"), "sort_order");
        // A null fill_id leaves the field at its default and is not passed to sql::integer.
        if (!q.getColumn("fill_id").isNull())
            e.fillId = sql::integer(q.getColumn("fill_id"), "fill_id");
        list.append(e);
    }
    return list;
}

namespace {

// Pages copied in one step: a few megabytes, read in a few milliseconds. The source is locked only
// during a step, so a write of the worker waits at most that long.
constexpr int pagesPerCopyStep = 1024;

} // namespace

void copyJournal(const QString& journal, const QString& path)
{
    // A copy renamed over the open journal would take its name while every later change went to the
    // file it replaced, and be lost at the next start.
    const QString canonicalJournal = QFileInfo(journal).canonicalFilePath();
    // canonicalFilePath() resolves symbolic links and relative parts, so the journal is recognised
    // under another spelling too. It returns an empty text for a file that does not exist, hence
    // the first test: two missing files must not count as the same one.
    if (!canonicalJournal.isEmpty() && QFileInfo(path).canonicalFilePath() == canonicalJournal)
        throw std::runtime_error("a backup cannot replace the journal it is taken from: " +
                                 path.toStdString());
    const QString partial = durable::partialName(path);
    // SQLite writes the copy with a rollback journal of its own; one left by a copy cut short must
    // not be taken for the new copy's.
    const auto removePartial = [&partial] {
        // True when neither file is left, whether it was removed now or was never there.
        return (!QFile::exists(partial) || QFile::remove(partial)) &&
               (!QFile::exists(partial + QStringLiteral("-journal")) ||
                QFile::remove(partial + QStringLiteral("-journal")));
    };
    if (!removePartial())
        throw std::runtime_error("cannot replace the existing file " + partial.toStdString());
    try {
        {
            // Connections of the copy's own, never the worker's: the journal is read a step at a time,
            // and SQLite starts the copy over when another connection changed it between two steps, so
            // the copy is always one committed state of the journal.
            SQLite::Database source(journal.toUtf8().constData(), SQLite::OPEN_READWRITE);
            // SQLite itself waits this long for a lock before a step returns SQLITE_BUSY; the loop
            // below then takes over.
            source.setBusyTimeout(journalBusyTimeoutMs);
            SQLite::Database copy(partial.toUtf8().constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // A copy that finds no room fails as the full disk it met, not as SQLite's own text.
            const auto fail = [&copy](int rc) {
                // With no storage failure to report, the pointer is null and SQLite's own
                // exception is thrown instead.
                if (std::exception_ptr storage = storageFailureOf(rc, copy.getHandle()))
                    std::rethrow_exception(storage);
                throw SQLite::Exception(copy.getHandle(), rc);
            };
            sqlite3_backup* backup =
                sqlite3_backup_init(copy.getHandle(), "main", source.getHandle(), "main");
            // On failure sqlite3_backup_init leaves its error on the destination connection, so
            // the code is read from the copy and not from the source.
            if (!backup)
                fail(sqlite3_errcode(copy.getHandle()));
            int rc = SQLITE_OK;
            // SQLITE_OK means that pages remain, SQLITE_DONE that the last one is copied; any
            // other code except busy or locked ends the loop as a failure. A journal of 10000
            // pages takes ten steps if nothing interrupts it: nine of 1024, then the last 784.
            do {
                rc = sqlite3_backup_step(backup, pagesPerCopyStep);
                // A long write of the worker (an import) holds the journal: try again after it.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // Finishing releases the backup object, so it comes before the checks, which may
            // throw. The step's code is judged first because it tells what went wrong originally.
            const int finished = sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                fail(rc);
            if (finished != SQLITE_OK)
                fail(finished);
            // The copy is page for page; pages the journal no longer uses are left out of a backup.
            try {
                // VACUUM rewrites the whole copy, so it is skipped when there are no free pages to
                // drop. It runs on the partial file, and the journal stays as it is.
                if (copy.execAndGet("PRAGMA freelist_count").getInt64() > 0)
                    copy.exec("VACUUM");
            } catch (const SQLite::Exception& error) {
                // VACUUM needs room of its own, so a full disk here is passed through fail and
                // reported like one met while copying.
                fail(error.getErrorCode());
            }
        }
        // Both connections were closed at the end of the block above, so SQLite has finished with
        // the file. Its content is synced before the rename; otherwise a power cut could leave the
        // final name on a file whose data never reached the disk.
        durable::syncFile(partial);
        durable::replaceFile(partial, path);
    } catch (...) {
        // The result is ignored so that the original error is the one the caller sees.
        removePartial();
        throw;
    }
    // Comes after the rename, because it is the folder's entry that the rename changed. It stands
    // outside the try block: the finished copy is already in place and there is no partial file to
    // remove.
    durable::syncFolder(QFileInfo(path).absolutePath());
}

void backupTo(SQLite::Database& db, const QString& path)
{
    // Just the file name is taken from db; the pages are read through copyJournal's own
    // connection.
    copyJournal(QString::fromStdString(db.getFilename()), path);
}

} // namespace pennaro::ops

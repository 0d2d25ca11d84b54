#pragma once

// The journal's data operations as plain calls on an open connection. They run on the database
// worker; AppDatabase wraps each of them in a future for the screens.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_snapshot.h"

#include <SQLiteCpp/Database.h>

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pennaro::ops {

struct Capital {
    QString amount;
    QString currency;
    bool operator==(const Capital&) const = default;
};

// The message deleteAccount returns instead of deleting the last account.
inline const QString lastAccountMessage = QStringLiteral("至少要留一個帳戶。要換名字請用編輯。");

// A fresh read of the whole table, newest opened_at first (the later insert first within a second).
QList<Trade> getTrades(SQLite::Database& db);
// The rows a month view needs before the whole table is read: those whose result date (local date of
// closed_at, or of opened_at without one) falls in the month of `month` or on `today`, and every
// trade whose status is not "closed". A snapshot of generation 0: not the journal's whole state.
TradeSnapshotPtr tradesOfMonth(SQLite::Database& db, QDate month, QDate today);
// The snapshot's rows as a list of records; throws the first damaged row's error as a read would.
QList<Trade> tradeList(const TradeSnapshot& snapshot);
std::int64_t insertTrade(SQLite::Database& db, const TradesCompanion& companion);
int updateTrade(SQLite::Database& db, std::int64_t id, const TradesCompanion& companion);
int deleteTrade(SQLite::Database& db, std::int64_t id);
bool existsByRowHash(SQLite::Database& db, const QString& hash);
bool existsBySourceRef(SQLite::Database& db, const QString& ref);

QList<Account> getAccounts(SQLite::Database& db); // by sort_order, then id
std::int64_t insertAccount(SQLite::Database& db, const AccountsCompanion& companion);
int updateAccount(SQLite::Database& db, std::int64_t id, const AccountsCompanion& companion);
std::int64_t countTradesOf(SQLite::Database& db, std::int64_t accountId);
std::optional<QString> deleteAccount(SQLite::Database& db, std::int64_t id);
Decimal capitalOf(SQLite::Database& db, const std::optional<QList<std::int64_t>>& accountIds);

std::optional<QString> getSetting(SQLite::Database& db, const QString& key);
void setSetting(SQLite::Database& db, const QString& key, const QString& value);
void setSettings(SQLite::Database& db, const QList<std::pair<QString, QString>>& values); // all or none
QString getSelectedAccount(SQLite::Database& db);
QStringList getTagList(SQLite::Database& db, const QString& key, const QStringList& builtIn);
void addCustomTag(SQLite::Database& db, const QString& key, const QString& tag);
std::optional<Capital> getCapital(SQLite::Database& db);
QMap<QString, QString> getFeeSettings(SQLite::Database& db);

// Counts one more run that only added trades (keys::journalAppends), inside the run's transaction.
void countAppend(SQLite::Database& db);

QList<Instrument> getInstruments(SQLite::Database& db);
QList<Execution> getExecutions(SQLite::Database& db);
// A complete, compacted copy of the journal file at `journal` at path, read on connections of its own
// (the caller's connection must not be inside a transaction). It is written beside path and renamed
// over it once complete, so path never holds a partial copy and an existing file is replaced only by a
// whole one.
void copyJournal(const QString& journal, const QString& path);
// copyJournal of the file `db` has open.
void backupTo(SQLite::Database& db, const QString& path);

} // namespace pennaro::ops

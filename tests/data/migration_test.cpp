// Journal files written by every earlier version open and end with the current schema (the old files
// are built in old_journal.h from the history of the schema, version by version).
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "data/old_journal.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace pennaro;

namespace {

using pennaro::test::addThreeTrades;
using pennaro::test::buildOldFile;

std::set<std::string> tradeColumns(SQLite::Database& db)
{
    std::set<std::string> names;
    SQLite::Statement q(db, "PRAGMA table_info(trades)");
    while (q.executeStep())
        names.insert(q.getColumn("name").getString());
    return names;
}

std::int64_t scalar(AppDatabase& db, const char* sql)
{
    return db.run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }).result();
}

class OldVersionTest : public ::testing::TestWithParam<int>
{};

TEST_P(OldVersionTest, OpensAndIsUpgradedToTheCurrentSchema)
{
    const int version = GetParam();
    const QString path = pennaro::test::freshDbPath();
    {
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, version);
        addThreeTrades(old, version);
    }
    std::set<std::string> expectedColumns;
    {
        AppDatabase fresh(pennaro::test::freshDbPath());
        expectedColumns = fresh.run([](SQLite::Database& c) { return tradeColumns(c); }).result();
    }
    AppDatabase db(path);
    const QList<Trade> trades = db.getTrades().result();
    ASSERT_EQ(trades.size(), 3);
    for (const Trade& t : trades) {
        EXPECT_EQ(t.status, QStringLiteral("closed"));
        EXPECT_EQ(t.accountId, 1);
        EXPECT_FALSE(t.closedAt.has_value());
    }
    EXPECT_EQ(db.run([](SQLite::Database& c) { return tradeColumns(c); }).result(), expectedColumns);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 8);
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM instruments WHERE is_built_in = 1"), 3);
    EXPECT_EQ(scalar(db,
                     "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('accounts', "
                     "'trades', 'app_settings', 'executions', 'instruments', 'corporate_actions')"),
              6);

    const QList<Account> accounts = db.getAccounts().result();
    ASSERT_EQ(accounts.size(), 1);
    if (version < 7) {
        EXPECT_EQ(accounts[0].name, QStringLiteral("預設帳戶"));
        EXPECT_EQ(accounts[0].initialCapital, QStringLiteral("0"));
        EXPECT_EQ(accounts[0].currency, QStringLiteral("TWD"));
        // One entry fill per trade at its opening time; one exit fill where an exit price was stored.
        const bool hasExit = version >= 2;
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions"), hasExit ? 4 : 3);
        EXPECT_EQ(scalar(db,
                         "SELECT COUNT(*) FROM executions WHERE side = 'entry' AND sort_order = 0 AND "
                         "executed_at = (SELECT opened_at FROM trades t WHERE t.id = trade_id) "
                         "AND fee = '855' AND tax = '1800'"),
                  3);
        EXPECT_EQ(scalar(db,
                         "SELECT COUNT(*) FROM executions WHERE side = 'exit' AND sort_order = 1 AND "
                         "price = '650' AND fee = '0' AND executed_at = 1700000060"),
                  hasExit ? 1 : 0);
    } else {
        EXPECT_EQ(accounts[0].name, QStringLiteral("我的帳戶")); // seeding is not repeated
    }

    // The upgraded file, with its columns in another order, takes and returns new rows.
    const auto id = db.insertTrade(pennaro::test::sampleTrade(QStringLiteral("NEW"))).result();
    TradesCompanion close;
    close.closedAt = OptDateTime(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    EXPECT_EQ(db.updateTrade(id, close).result(), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM trades WHERE closed_at IS NOT NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest, ::testing::Range(1, 8));

TEST(MigrationTest, VersionSevenThatAlreadyHasClosedAtOpens)
{
    const QString path = pennaro::test::freshDbPath();
    {
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, 7, true);
        addThreeTrades(old, 7);
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 8);
}

TEST(MigrationTest, LegacyCapitalBecomesTheDefaultAccountsCapital)
{
    const QString path = pennaro::test::freshDbPath();
    {
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, 6);
        old.exec("INSERT INTO app_settings (key, value) VALUES ('capital_TWD', '500000')");
    }
    AppDatabase db(path);
    const QList<Account> accounts = db.getAccounts().result();
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].initialCapital, QStringLiteral("500000"));
    EXPECT_EQ(accounts[0].currency, QStringLiteral("TWD"));
    EXPECT_EQ(db.getSetting(QStringLiteral("capital_amount")).result(), QStringLiteral("500000"));
}

TEST(MigrationTest, AnInterruptedUpgradeIsFinishedWithoutDuplicates)
{
    const QString path = pennaro::test::freshDbPath();
    {
        // A version 6 file whose step to version 7 stopped half-way: accounts, executions and
        // account_id are there, and the first trade already has its fill.
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, 6);
        addThreeTrades(old, 6);
        old.exec(
            "CREATE TABLE accounts (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
            "broker TEXT NOT NULL DEFAULT '', type TEXT NOT NULL DEFAULT '現股', currency TEXT NOT NULL "
            "DEFAULT 'TWD', initial_capital TEXT NOT NULL DEFAULT '0', fee_profile TEXT NOT NULL DEFAULT '', "
            "is_active INTEGER NOT NULL DEFAULT 1, sort_order INTEGER NOT NULL DEFAULT 0, note TEXT NULL, "
            "created_at INTEGER NOT NULL DEFAULT 0)");
        old.exec(
            "CREATE TABLE executions (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, trade_id INTEGER NOT "
            "NULL, side TEXT NOT NULL, executed_at INTEGER NOT NULL, price TEXT NOT NULL, quantity TEXT NOT "
            "NULL, fee TEXT NOT NULL DEFAULT '0', tax TEXT NOT NULL DEFAULT '0', note TEXT NULL, "
            "sort_order INTEGER NOT NULL DEFAULT 0)");
        old.exec("ALTER TABLE trades ADD COLUMN account_id INTEGER NOT NULL DEFAULT 1");
        old.exec("INSERT INTO executions (trade_id, side, executed_at, price, quantity) "
                 "VALUES (1, 'entry', 1700000000, '600', '1000')");
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions"), 4);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions WHERE trade_id = 1"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM accounts"), 1);
}

TEST(MigrationTest, ANewerVersionIsSetToTheCurrentOneWithoutSteps)
{
    const QString path = pennaro::test::freshDbPath();
    {
        AppDatabase created(path);
        created.getAccounts().waitForFinished();
    }
    {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        file.exec("PRAGMA user_version = 9");
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getAccounts().result().size(), 1);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 8);
}

} // namespace

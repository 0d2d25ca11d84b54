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

// A set drops the column order, which can differ between an upgraded file and a new one because
// ALTER TABLE adds columns at the end.
std::set<std::string> tradeColumns(SQLite::Database& db)
{
    std::set<std::string> names;
    SQLite::Statement q(db, "PRAGMA table_info(trades)");
    while (q.executeStep())
        names.insert(q.getColumn("name").getString());
    return names;
}

// Every table with its columns (name, type, nullability, default) and every index with its table: a
// file upgraded from any version has the schema of a new one, whatever the order of its columns.
std::set<std::string> schemaOf(SQLite::Database& db)
{
    std::set<std::string> items;
    // Names beginning with sqlite_ are SQLite's own, such as sqlite_sequence and the automatic
    // indexes. Leaving them out limits the comparison to what the schema itself declares.
    SQLite::Statement objects(db,
                              "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                              "ORDER BY name");
    while (objects.executeStep()) {
        const std::string type = objects.getColumn(0).getString();
        const std::string name = objects.getColumn(1).getString();
        items.insert(type + ' ' + name + " on " + objects.getColumn(2).getString());
        // Only tables have columns and foreign keys to list; an index is fully described by the
        // item just added.
        if (type != "table")
            continue;
        SQLite::Statement columns(db, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)");
        columns.bind(1, name);
        while (columns.executeStep())
            items.insert(name + '.' + columns.getColumn(0).getString() + ' ' +
                         columns.getColumn(1).getString() +
                         (columns.getColumn(2).getInt() ? " NOT NULL" : "") + " DEFAULT " +
                         columns.getColumn(3).getString());
        // Foreign keys do not appear in the column list, so a column added without its REFERENCES
        // clause, or with another ON DELETE action, would otherwise compare as equal.
        SQLite::Statement keys(db, "SELECT \"table\", \"from\", on_delete FROM pragma_foreign_key_list(?)");
        keys.bind(1, name);
        while (keys.executeStep())
            items.insert(name + '.' + keys.getColumn(1).getString() + " REFERENCES " +
                         keys.getColumn(0).getString() + " ON DELETE " + keys.getColumn(2).getString());
    }
    return items;
}

// Takes the first column of the first row, so the query has to return at least one row. Waiting on
// result() keeps the sql pointer valid until the database has used it, and a failed query throws
// here in the test.
std::int64_t scalar(AppDatabase& db, const char* sql)
{
    return db.run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }).result();
}

// The parameter is the schema version that the old file is built at.
class OldVersionTest : public ::testing::TestWithParam<int>
{};

TEST_P(OldVersionTest, OpensAndIsUpgradedToTheCurrentSchema)
{
    const int version = GetParam();
    const QString path = pennaro::test::freshDbPath();
    {
        // The inner scope closes this connection before AppDatabase opens the same file, so the
        // upgrade meets a finished file with no other user.
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, version);
        addThreeTrades(old, version);
    }
    std::set<std::string> expectedColumns;
    std::set<std::string> expectedSchema;
    {
        // What to expect is read from a newly made journal instead of being listed here, so a
        // change of the schema needs no second copy in this test.
        AppDatabase fresh(pennaro::test::freshDbPath());
        expectedColumns = fresh.run([](SQLite::Database& c) { return tradeColumns(c); }).result();
        expectedSchema = fresh.run([](SQLite::Database& c) { return schemaOf(c); }).result();
    }
    AppDatabase db(path);
    const QList<Trade> trades = db.getTrades().result();
    // An ASSERT, because the checks further down count on exactly three old trades.
    ASSERT_EQ(trades.size(), 3);
    for (const Trade& t : trades) {
        EXPECT_EQ(t.status, QStringLiteral("closed"));
        EXPECT_EQ(t.accountId, 1);
        EXPECT_FALSE(t.closedAt.has_value());
    }
    EXPECT_EQ(db.run([](SQLite::Database& c) { return tradeColumns(c); }).result(), expectedColumns);
    EXPECT_EQ(db.run([](SQLite::Database& c) { return schemaOf(c); }).result(), expectedSchema);
    // The current version is written as a number here and in the tests below. Raising it means
    // changing each of them, and the end of the version range too.
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 9);
    // SQLite keeps this setting per connection and not in the file, so the query has to go through
    // the connection that db itself uses.
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM instruments WHERE is_built_in = 1"), 3);
    EXPECT_EQ(scalar(db,
                     "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('accounts', "
                     "'trades', 'app_settings', 'executions', 'instruments', 'corporate_actions', 'fills')"),
              7);
    // The old trades mean what they meant: no fills, and no execution row tied to one.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions WHERE fill_id IS NOT NULL"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM trades WHERE realized_pnl IS NOT NULL OR status <> 'closed'"),
              0);

    const QList<Account> accounts = db.getAccounts().result();
    ASSERT_EQ(accounts.size(), 1);
    // Files older than version 7 have no accounts of their own, so the one found here was made by
    // the upgrade, with its default name, capital and currency.
    if (version < 7) {
        EXPECT_EQ(accounts[0].name, QStringLiteral("預設帳戶"));
        EXPECT_EQ(accounts[0].initialCapital, QStringLiteral("0"));
        EXPECT_EQ(accounts[0].currency, QStringLiteral("TWD"));
        // One entry fill per trade at its opening time; one exit fill where an exit price was stored.
        const bool hasExit = version >= 2;
        // Three trades give three entry rows, and one of them has an exit price, which adds a
        // fourth. Version 1 files have no exit price, so they stay at three.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions"), hasExit ? 4 : 3);
        // The whole fee and tax of a trade go on its entry row. The exit row checked next has a
        // fee of 0, so adding up a trade's rows does not count the fee twice.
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
    // Only closedAt is set. The three old trades have no closing time, so the count of one below
    // shows that the update reached the new row alone.
    TradesCompanion close;
    close.closedAt = OptDateTime(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    EXPECT_EQ(db.updateTrade(id, close).result(), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM trades WHERE closed_at IS NOT NULL"), 1);
}

// The end of Range is not included: this runs versions 1 to 8, each of which needs at least one
// step to reach 9.
INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest, ::testing::Range(1, 9));

TEST(MigrationTest, VersionSevenThatAlreadyHasClosedAtOpens)
{
    const QString path = pennaro::test::freshDbPath();
    {
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // SQLite refuses ALTER TABLE ADD COLUMN for a column that exists, so the upgrade has to
        // look at the table and cannot go by the version number alone.
        buildOldFile(old, 7, true);
        addThreeTrades(old, 7);
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 9);
}

TEST(MigrationTest, AnInterruptedStepToVersionNineIsFinished)
{
    const QString path = pennaro::test::freshDbPath();
    {
        // A version 8 file whose step to version 9 stopped after making the fills table.
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, 8);
        addThreeTrades(old, 8);
        // Only the table is made here. The file still counts as version 8, so the step runs again
        // and must accept the table it finds and go on to add fill_id to executions.
        old.exec("CREATE TABLE fills (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, account_id INTEGER NOT "
                 "NULL DEFAULT 1 REFERENCES accounts (id), asset_class TEXT NOT NULL, symbol TEXT NOT NULL, "
                 "contract_month TEXT NOT NULL DEFAULT '', side TEXT NOT NULL CHECK (side IN ('buy', "
                 "'sell')), position_effect TEXT NOT NULL DEFAULT '', day_trade INTEGER NOT NULL DEFAULT 0 "
                 "CHECK (day_trade IN (0, 1)), quantity TEXT NOT NULL, price TEXT NOT NULL, quote_currency "
                 "TEXT NOT NULL, point_value TEXT NOT NULL DEFAULT '1', fee TEXT NULL, tax TEXT NULL, "
                 "coin_fee TEXT NOT NULL DEFAULT '0', fee_asset TEXT NULL, executed_at INTEGER NOT NULL, "
                 "time_rank INTEGER NOT NULL DEFAULT 0, fx_to_twd TEXT NOT NULL, fx_to_usd TEXT NOT NULL, "
                 "source TEXT NOT NULL DEFAULT 'csv', source_ref TEXT NULL, execution_ref TEXT NULL, "
                 "fill_key BLOB NOT NULL, created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
                 "CURRENT_TIMESTAMP) AS INTEGER)))");
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 9);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM pragma_table_info('executions') WHERE name = 'fill_id'"), 1);
}

TEST(MigrationTest, LegacyCapitalBecomesTheDefaultAccountsCapital)
{
    const QString path = pennaro::test::freshDbPath();
    {
        SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(old, 6);
        // This is the only capital setting the test writes. Its amount has to reach both the new
        // account, in place of the usual 0, and the capital_amount setting read at the end.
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
        // The accounts table is left empty, so finding the table does not mean that the default
        // account was made; the upgrade still has to add it.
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
        // Stands for the part of the copying that was done before the stop: trade 1 has its entry
        // row, trades 2 and 3 have none.
        old.exec("INSERT INTO executions (trade_id, side, executed_at, price, quantity) "
                 "VALUES (1, 'entry', 1700000000, '600', '1000')");
    }
    AppDatabase db(path);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    // One row was there, two entries are added for trades 2 and 3, and one exit makes four.
    // Copying trade 1 again would give five, and the next check would find two rows for it.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions"), 4);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions WHERE trade_id = 1"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM accounts"), 1);
}

TEST(MigrationTest, ANewerVersionIsSetToTheCurrentOneWithoutSteps)
{
    const QString path = pennaro::test::freshDbPath();
    {
        AppDatabase created(path);
        // Waiting for a first query makes sure the file exists with its full schema before the
        // scope closes it.
        created.getAccounts().waitForFinished();
    }
    {
        // Without OPEN_CREATE this throws if the file is not there, instead of making an empty
        // one.
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
        file.exec("PRAGMA user_version = 10");
    }
    AppDatabase db(path);
    // Still one account: opening the file again does not seed a second.
    EXPECT_EQ(db.getAccounts().result().size(), 1);
    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 9);
}

} // namespace

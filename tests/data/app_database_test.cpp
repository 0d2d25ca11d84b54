/*
 * Drives the journal database through its asynchronous interface on fresh files, then checks the
 * rows, schema and file contents that result. Calls hand back futures: result() and
 * waitForFinished() block until the work is done and rethrow what it threw, so a refused statement
 * shows up as an exception in the test. Raw SQL goes through run on the database's own connection,
 * in line with the calls issued before it. Watches deliver through the Qt event loop, so those
 * tests must pump events before they look at a list. The last group prepares a file first and
 * checks that a refused or interrupted opening leaves it as it was.
 */
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "data/schema.h"
#include "domain/csv/trade_export.h"
#include "domain/trading/datetime.h"
#include "domain/trading/trade_service.h"
#include "support/time_zone.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

using namespace pennaro;
using pennaro::test::freshDbPath;
using pennaro::test::sampleTrade;
using pennaro::test::waitUntil;

namespace {

// GoogleTest makes a new fixture object for each test, so no test sees the rows or the file of
// another.
class AppDatabaseTest : public ::testing::Test
{
protected:
    // Constructing the database does not touch the file yet; the first test relies on that.
    void SetUp() override
    {
        path = freshDbPath();
        db = std::make_unique<AppDatabase>(path);
    }
    // Asks the database's own connection, not a second one, so settings that belong to a
    // connection can be read as well as rows. The lambda holds just the pointer, which is enough
    // because result() blocks until the statement has run.
    std::int64_t count(const char* sql)
    {
        return db->run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }).result();
    }
    QString path;
    // A pointer, because the database can be built only once SetUp has a path for it.
    std::unique_ptr<AppDatabase> db;
};

// Covers what the first statement has to make out of nothing: file, tables, indexes, the seeded
// rows and the schema version.
TEST_F(AppDatabaseTest, NewFileIsCreatedAndSeeded)
{
    // Has to stay ahead of getAccounts, which is the call that brings the file into being.
    EXPECT_FALSE(QFile::exists(path)) << "nothing may happen before the first statement";
    const QList<Account> accounts = db->getAccounts().result();
    // ASSERT rather than EXPECT, since the lines below index into the list and an empty one must
    // stop the test here.
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].id, 1);
    EXPECT_EQ(accounts[0].name, QStringLiteral("預設帳戶"));
    EXPECT_EQ(accounts[0].currency, QStringLiteral("TWD"));
    EXPECT_EQ(accounts[0].initialCapital, QStringLiteral("0"));
    EXPECT_EQ(accounts[0].type, QStringLiteral("現股"));

    const QList<Instrument> instruments = db->getInstruments().result();
    ASSERT_EQ(instruments.size(), 3); // ordered by symbol
    // Symbol order by letters: M comes before T, and of the two T names the second letter decides,
    // M before X, hence MTX, TMF, TX.
    EXPECT_EQ(instruments[0].symbol, QStringLiteral("MTX"));
    EXPECT_EQ(instruments[0].pointValue, QStringLiteral("50"));
    EXPECT_EQ(instruments[1].symbol, QStringLiteral("TMF"));
    EXPECT_EQ(instruments[2].symbol, QStringLiteral("TX"));
    EXPECT_EQ(instruments[2].name, QStringLiteral("臺股期貨（大台）"));
    EXPECT_EQ(instruments[2].assetClass, QStringLiteral("twFutures"));
    EXPECT_EQ(instruments[2].taxRule, QStringLiteral("tw_futures"));
    EXPECT_TRUE(instruments[2].isBuiltIn);
    EXPECT_FALSE(instruments[2].margin.has_value());

    EXPECT_EQ(count("SELECT COUNT(*) FROM trades"), 0);
    // Foreign keys are switched on per connection in SQLite and are not stored in the file, so
    // this means something only because count uses the database's own connection.
    EXPECT_EQ(count("PRAGMA foreign_keys"), 1);
    // A literal on purpose of pinning the number: a schema step has to change it here and in the
    // backup test further down.
    EXPECT_EQ(count("PRAGMA user_version"), 9);
    // The list holds seven names, so 7 proves that each of them exists; a table outside the list
    // would not be noticed.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('accounts', 'trades', "
              "'app_settings', 'executions', 'instruments', 'corporate_actions', 'fills')"),
        7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fills"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_trades_%'"),
              3);
}

// The sample trade leaves the optional columns absent, and the read-back row shows what each of
// them becomes.
TEST_F(AppDatabaseTest, InsertWithOnlyRequiredColumnsTakesTheDefaults)
{
    // The 789 milliseconds tell dropping from rounding: 09:30:15.789 must come back as second 15,
    // where rounding would give 16.
    const QDateTime opened(QDate(2024, 3, 5), QTime(9, 30, 15, 789));
    // Brackets the creation time in whole seconds, the precision it is stored in. Against a clock
    // with milliseconds, a row written at 10.6 and stored as 10 would seem older than a start at
    // 10.4.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto id = db->insertTrade(sampleTrade(QStringLiteral("2330"), opened)).result();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QList<Trade> trades = db->getTrades().result();
    ASSERT_EQ(trades.size(), 1);
    const Trade& t = trades[0];
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(t.kind, QStringLiteral("trade"));
    EXPECT_EQ(t.tradeFlag, QStringLiteral("normal"));
    EXPECT_EQ(t.fee, QStringLiteral("0"));
    EXPECT_EQ(t.tax, QStringLiteral("0"));
    EXPECT_EQ(t.source, QStringLiteral("manual"));
    EXPECT_EQ(t.status, QStringLiteral("closed"));
    EXPECT_EQ(t.accountId, 1);
    EXPECT_FALSE(t.side.has_value());
    EXPECT_FALSE(t.closedAt.has_value());
    EXPECT_GE(t.createdAt.toSecsSinceEpoch(), before);
    EXPECT_LE(t.createdAt.toSecsSinceEpoch(), after);
    // The milliseconds are dropped: the same whole second comes back, as the local date and time at
    // the local offset; what counts is the wall clock, the instant and the texts.
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 30, 15), Qt::LocalTime);
    EXPECT_EQ(t.openedAt, local);
    EXPECT_EQ(t.openedAt.date(), local.date());
    EXPECT_EQ(t.openedAt.time(), local.time());
    EXPECT_EQ(t.openedAt.offsetFromUtc(), local.offsetFromUtc());
    EXPECT_EQ(t.openedAt.toDateTime(), local);
    // Equality of two QDateTime values compares the instant alone, so the line above would also
    // pass for a UTC value; the time spec needs its own check.
    EXPECT_EQ(t.openedAt.toDateTime().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(datetime::isoWithMillis(t.openedAt), QStringLiteral("2024-03-05T09:30:15.000"));
    EXPECT_EQ(datetime::localIso(t.openedAt), QStringLiteral("2024-03-05T09:30:15"));
    EXPECT_EQ(t.symbol, QStringLiteral("2330"));
    EXPECT_EQ(t.fxToUsd, QStringLiteral("0.03125"));
    // Texts are stored as TEXT, so the file reads the same in any SQLite tool.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE typeof(symbol) = 'text' AND typeof(price) = 'text' "
                    "AND typeof(row_hash) = 'text' AND typeof(opened_at) = 'integer'"),
              1);
}

// Zones that share an offset at an instant must read a stored time into the same texts: the row hash
// of an edited trade, the export and the command line are made from read-back times. One pair has a
// clock change on the day in one zone only (Berlin on 31 March; Lagos keeps +1).
TEST(ReadBackTimes, ZonesSharingAnOffsetGiveTheSameTexts)
{
    // At the given instant both zones must have the same offset, otherwise their local texts would
    // rightly differ.
    struct Pair {
        const char* a;
        const char* b;
        qint64 seconds;
    };
    // The trade closes 600 seconds after it opens, and that must fall under the shared offset too:
    // Berlin opens at 01:30 and closes at 01:40 local time, before its clocks change at 01:00 UTC.
    // The last pair is 05:46:40 on 3 July 2024 in both cities, in summer time.
    const Pair pairs[] = {
        {"Asia/Taipei", "Asia/Shanghai", 1709602215},  // 2024-03-05 01:30:15 UTC
        {"UTC", "Europe/London", 1705312800},          // 2024-01-15 10:00 UTC
        {"Europe/Berlin", "Africa/Lagos", 1711845000}, // 2024-03-31 00:30 UTC, before the change
        {"America/New_York", "America/Toronto", 1720000000},
    };
    // Writes and reads one trade entirely under the given zone, in a database of its own that
    // closes before the zone is left, and returns the texts made from the read-back times.
    const auto textsIn = [](const char* zone, qint64 seconds) {
        QStringList texts;
        pennaro::test::inTimeZone(zone, [&] {
            const QString path = freshDbPath();
            AppDatabase db(path);
            TradesCompanion row = sampleTrade(QStringLiteral("2330"), QDateTime::fromSecsSinceEpoch(seconds));
            row.closedAt = OptDateTime(QDateTime::fromSecsSinceEpoch(seconds + 600));
            db.insertTrade(row).result();
            const Trade t = db.getTrades().result().value(0);
            ActivePositionArgs args;
            args.symbol = t.symbol;
            // Quantity and price are fixed, so a difference between two row hashes can come only
            // from the opening time.
            args.quantity = Decimal::fromInt(1000);
            args.entryPrice = Decimal::fromInt(600);
            // The read-back time goes in, not the one inserted, because an edited trade is hashed
            // from what was read.
            args.openedAt = t.openedAt.toDateTime();
            texts << datetime::isoWithMillis(t.openedAt) << datetime::localIso(t.openedAt)
                  << datetime::isoWithMillis(*t.closedAt)
                  << t.openedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                  << tradeExportRow(t).join(u',') << buildActiveIntradayCompanion(args).rowHash.value();
        });
        return texts;
    };
    for (const Pair& p : pairs) {
        const QStringList a = textsIn(p.a, p.seconds);
        EXPECT_EQ(a, textsIn(p.b, p.seconds)) << p.a << " and " << p.b;
        // Equal lists are not enough for UTC and London, which share offset zero in January: both
        // could carry a trailing Z and still match.
        EXPECT_FALSE(a.first().endsWith(u'Z')) << p.a << ": a local time is written without a zone";
    }
}

// A refused insert has to report all the missing columns at once, not just the first, and leave
// the tables alone.
TEST_F(AppDatabaseTest, InsertLackingRequiredColumnsNamesThemAndWritesNothing)
{
    TradesCompanion incomplete = sampleTrade();
    // Absent means that the column was not given at all, which is different from a value that is
    // present but empty.
    incomplete.symbol = Value<QString>::absent();
    incomplete.rowHash = Value<QString>::absent();
    // Caught by hand because the exception's field list is checked too. The list is compared in
    // order, symbol before rowHash.
    try {
        db->insertTrade(incomplete).result();
        FAIL() << "the insert must be refused";
    } catch (const InvalidDataError& e) {
        EXPECT_EQ(e.fields(), (QStringList{QStringLiteral("symbol"), QStringLiteral("rowHash")}));
    }
    EXPECT_THROW(db->insertAccount(AccountsCompanion()).result(), InvalidDataError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades"), 0);
    // The one account is the seeded one; the refused insert added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);
}

// A column of a companion has three states: absent leaves the stored value, a present value
// replaces it, and a present empty value clears it. The test goes through all three on one row.
TEST_F(AppDatabaseTest, UpdateWritesOnlyPresentColumns)
{
    TradesCompanion round = sampleTrade();
    round.closedAt = OptDateTime(QDateTime(QDate(2024, 3, 8), QTime(13, 0)));
    round.note = OptText(QStringLiteral("keep me"));
    const auto id = db->insertTrade(round).result();

    TradesCompanion absentClose;
    absentClose.symbol = QStringLiteral("2317");
    // The result is the number of rows changed, so 1 says that the id was found.
    EXPECT_EQ(db->updateTrade(id, absentClose).result(), 1);
    Trade t = db->getTrades().result().at(0);
    EXPECT_EQ(t.symbol, QStringLiteral("2317"));
    ASSERT_TRUE(t.closedAt.has_value());
    EXPECT_EQ(*t.note, QStringLiteral("keep me"));

    TradesCompanion clearClose;
    // Assigning an empty OptDateTime makes the column present and null; leaving the member alone
    // would keep the old closing time.
    clearClose.closedAt = OptDateTime();
    EXPECT_EQ(db->updateTrade(id, clearClose).result(), 1);
    t = db->getTrades().result().at(0);
    EXPECT_FALSE(t.closedAt.has_value());
    EXPECT_EQ(*t.note, QStringLiteral("keep me"));
    // An id without a row is not an error: the update reports 0.
    EXPECT_EQ(db->updateTrade(id + 100, absentClose).result(), 0);
}

// A is older and is inserted first, so finding B at the front shows that the opening time sets the
// order, not the insertion.
TEST_F(AppDatabaseTest, TradesComeNewestFirstAndLookupsFindExactValues)
{
    TradesCompanion a = sampleTrade(QStringLiteral("A"), QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    a.sourceRef = OptText(QStringLiteral("ORD-1"));
    TradesCompanion b = sampleTrade(QStringLiteral("B"), QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
    b.rowHash = QString(64, QLatin1Char('b'));
    // This future is dropped. The two inserts run in the order issued, so waiting for the second
    // covers the first, and the size check below would reveal a failed one.
    db->insertTrade(a);
    db->insertTrade(b).result();
    const QList<Trade> trades = db->getTrades().result();
    ASSERT_EQ(trades.size(), 2);
    EXPECT_EQ(trades[0].symbol, QStringLiteral("B"));
    EXPECT_TRUE(db->existsByRowHash(QString(64, QLatin1Char('b'))).result());
    // Capitals instead of small letters must not match: hashes are compared with case.
    EXPECT_FALSE(db->existsByRowHash(QString(64, QLatin1Char('B'))).result());
    EXPECT_TRUE(db->existsBySourceRef(QStringLiteral("ORD-1")).result());
    // A mere prefix of the stored "ORD-1" must not match either.
    EXPECT_FALSE(db->existsBySourceRef(QStringLiteral("ORD-")).result());
}

TEST_F(AppDatabaseTest, DeletingATradeDeletesItsFillsAndForeignKeysGuardAccounts)
{
    const auto id = db->insertTrade(sampleTrade()).result();
    // The execution row is added with plain SQL, so the later check concerns the schema's link
    // between the two tables and no method that fills them.
    db->run([id](SQLite::Database& c) {
          SQLite::Statement q(c,
                              "INSERT INTO executions (trade_id, side, executed_at, price, quantity) "
                              "VALUES (?, 'entry', 0, '1', '1')");
          q.bind(1, static_cast<int64_t>(id));
          q.exec();
      }).waitForFinished();
    // The account still has a trade: the foreign key refuses the bare delete.
    EXPECT_ANY_THROW(
        db->run([](SQLite::Database& c) { c.exec("DELETE FROM accounts WHERE id = 1"); }).waitForFinished());
    // The 1 counts the trade alone, although its execution row disappears with it.
    EXPECT_EQ(db->deleteTrade(id).result(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM executions"), 0);
    // Deleting the same id again is harmless and reports 0.
    EXPECT_EQ(db->deleteTrade(id).result(), 0);
}

TEST_F(AppDatabaseTest, DeleteAccountRemovesItsTradesInOneGoAndKeepsTheLastAccount)
{
    // Refusing to delete the last account is an ordinary result, the message to show, not an
    // exception. An empty optional means that the account was deleted.
    EXPECT_EQ(db->deleteAccount(1).result(), std::optional<QString>(ops::lastAccountMessage));
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);

    const auto second = db->insertAccount(AccountsCompanion::insert(QStringLiteral("美股帳戶"))).result();
    // Each trade gets an execution, so the deletion has to reach two levels down: from the account
    // to its trades and from those to their executions.
    for (int i = 0; i < 5; ++i) {
        TradesCompanion t = sampleTrade(QString::number(i));
        t.accountId = second;
        const auto tradeId = db->insertTrade(t).result();
        db->run([tradeId](SQLite::Database& c) {
              SQLite::Statement q(c,
                                  "INSERT INTO executions (trade_id, side, executed_at, price, quantity) "
                                  "VALUES (?, 'entry', 0, '1', '1')");
              q.bind(1, static_cast<int64_t>(tradeId));
              q.exec();
          }).waitForFinished();
    }
    // Names no account and so lands in account 1. With the five above that makes the six trades
    // the watch waits for.
    db->insertTrade(sampleTrade(QStringLiteral("stays"))).waitForFinished();
    // Fills of both accounts: only the deleted account's go with it.
    db->run([second](SQLite::Database& c) {
          SQLite::Statement q(c,
                              "INSERT INTO fills (account_id, asset_class, symbol, side, quantity, price, "
                              "quote_currency, executed_at, fx_to_twd, fx_to_usd, fill_key) "
                              "VALUES (?, 'stock_us', 'AAPL', 'buy', '1', '100', 'USD', 0, '32', '1', ?)");
          for (const std::int64_t account : {std::int64_t(1), second}) {
              q.bind(1, static_cast<int64_t>(account));
              // Gives the two fills different keys, for example "b" for account 1.
              q.bind(2, std::string(1, char('a' + account)));
              q.exec();
              // SQLite refuses new bindings on a statement that has been stepped and not reset, so
              // the second account needs this.
              q.reset();
          }
      }).waitForFinished();

    QList<Trade> trades;
    QList<Account> accounts;
    // Declared after the two lists so that it is destroyed before them: the watches end with it,
    // and their callbacks write into those lists.
    QObject context;
    db->watchTrades(&context, [&](const QList<Trade>& list) { trades = list; });
    db->watchAccounts(&context, [&](const QList<Account>& list) { accounts = list; });
    ASSERT_TRUE(waitUntil([&] { return trades.size() == 6 && accounts.size() == 2; }));

    EXPECT_EQ(db->countTradesOf(second).result(), 5);
    EXPECT_EQ(db->deleteAccount(second).result(), std::nullopt);
    // One deletion has to set off both watches, since the trades and the account vanish together.
    ASSERT_TRUE(waitUntil([&] { return trades.size() == 1 && accounts.size() == 1; }));
    EXPECT_EQ(trades[0].symbol, QStringLiteral("stays"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM executions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fills"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fills WHERE account_id = 1"), 1);
}

TEST_F(AppDatabaseTest, DeleteAccountRollsBackBothDeletesOnError)
{
    const auto second = db->insertAccount(AccountsCompanion::insert(QStringLiteral("B"))).result();
    TradesCompanion t = sampleTrade();
    t.accountId = second;
    db->insertTrade(t).waitForFinished();
    // A trigger makes the account delete fail after the trades were deleted in the same transaction.
    db->run([](SQLite::Database& c) {
          // RAISE(ABORT) undoes just the failing statement and leaves the transaction open. The
          // trade therefore survives only if deleteAccount rolls the whole transaction back.
          c.exec("CREATE TRIGGER refuse BEFORE DELETE ON accounts BEGIN SELECT RAISE(ABORT, 'no'); END");
      }).waitForFinished();
    EXPECT_ANY_THROW(db->deleteAccount(second).result());
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades"), 1);
    // The seeded account and the one added above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 2);
}

TEST_F(AppDatabaseTest, WatchDeliversAtOnceAndCoalescesBursts)
{
    int deliveries = 0;
    QList<Trade> last;
    QObject context;
    db->watchTrades(&context, [&](const QList<Trade>& list) {
        ++deliveries;
        last = list;
    });
    // The first delivery comes without a write. Waiting for it here keeps it apart from those the
    // burst causes.
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));
    EXPECT_TRUE(last.isEmpty());

    QFuture<std::int64_t> lastInsert;
    for (int i = 0; i < 300; ++i)
        lastInsert = db->insertTrade(sampleTrade(QString::number(i)));
    lastInsert.waitForFinished();
    // Waits for the content, because the number of deliveries depends on timing; the bound of 20
    // below is loose for the same reason.
    ASSERT_TRUE(waitUntil([&] { return last.size() == 300; }));
    QCoreApplication::processEvents();
    EXPECT_LT(deliveries, 20) << "a burst of writes must not reload the list once per row";
    EXPECT_EQ(last.size(), 300);

    // Settings changes do not touch the trades watch. A re-query the burst set off may still be on
    // its way: a pending change notice queues it, a read queued after it lets it finish, and the
    // event loop then hands its list over.
    for (int i = 0; i < 2; ++i) {
        // Two rounds, so that a notice arriving during the first is followed through as well.
        QCoreApplication::processEvents();
        db->getTrades().waitForFinished();
        QCoreApplication::processEvents();
    }
    const int before = deliveries;
    db->setSetting(QStringLiteral("display_currency"), QStringLiteral("USD")).waitForFinished();
    db->getTrades().waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, before);
}

TEST_F(AppDatabaseTest, WatchEndsWithItsContext)
{
    int deliveries = 0;
    // On the heap, so the test can destroy it in the middle while the counter that the callback
    // writes to lives on.
    auto context = std::make_unique<QObject>();
    db->watchTrades(context.get(), [&](const QList<Trade>&) { ++deliveries; });
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));
    context.reset();
    // A write, a read queued behind it and a turn of the event loop: the steps that would bring a
    // second delivery if the watch were still alive.
    db->insertTrade(sampleTrade()).waitForFinished();
    db->getTrades().waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 1);
}

TEST_F(AppDatabaseTest, BackupToWritesACompleteCopyAndReplacesAnOldFile)
{
    db->insertTrade(sampleTrade()).waitForFinished();
    const QString target = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("copy.sqlite"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    db->backupTo(target).waitForFinished();
    // Opened with plain SQLiteCpp and read-only, so nothing can create or complete the copy while
    // it is being checked.
    SQLite::Database copy(target.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM trades").getInt(), 1);
    // The version has to travel with the copy, as a later opening goes by it.
    EXPECT_EQ(copy.execAndGet("PRAGMA user_version").getInt(), 9);
}

TEST(AppDatabaseFiles, AFileThatIsNotADatabaseFailsTheFirstStatementAndStaysAsItWas)
{
    const QString path = freshDbPath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    // Closing flushes the bytes, so the database below meets the full 4096 of them.
    file.close();
    {
        // The constructor does not throw; the file is opened, and refused, with the first
        // statement.
        AppDatabase db(path);
        EXPECT_ANY_THROW(db.getAccounts().result());
        EXPECT_ANY_THROW(db.getTrades().result()); // still failing, not created over
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(AppDatabaseFiles, AnotherProgramsDatabaseIsRefusedUntouched)
{
    // With the journal at version 9, these are the value of a file that never set one, a lower
    // version and a higher one. None may be taken as leave to create or upgrade tables in a file
    // that holds something else.
    for (const int version : {0, 3, 12}) {
        const QString path = freshDbPath();
        {
            SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            other.exec("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)");
            other.exec("PRAGMA user_version = " + std::to_string(version));
        }
        {
            AppDatabase db(path);
            EXPECT_THROW(db.getAccounts().result(), std::runtime_error) << version;
        }
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READONLY);
        // The customers table is the single schema entry; a journal table or index added to the
        // file would raise the count.
        EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt(), 1) << version;
        EXPECT_EQ(other.execAndGet("PRAGMA user_version").getInt(), version);
    }
}

// Refuses the last statement of a journal's creation, as a crash or a full disk would stop it there.
int refuseTheLastIndex(void*, int action, const char* name, const char*, const char*, const char*)
{
    // The action is tested first because the name can be null for other actions, and a string_view
    // must not be built from null.
    const bool last = action == SQLITE_CREATE_INDEX && std::string_view(name) == "idx_trades_opened_at";
    return last ? SQLITE_DENY : SQLITE_OK;
}

TEST(AppDatabaseFiles, ACreationStoppedPartWayLeavesNoHalfMadeJournal)
{
    const QString path = freshDbPath();
    {
        // A bare connection instead of AppDatabase, because the authorizer is set on a handle and
        // has to be in place before schema::open runs.
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        sqlite3_set_authorizer(file.getHandle(), &refuseTheLastIndex, nullptr);
        EXPECT_ANY_THROW(schema::open(file));
        // Taken off again so that the checks below run without the callback.
        sqlite3_set_authorizer(file.getHandle(), nullptr, nullptr);
        // Not even the tables made before the refused index remain, so the creation succeeds or
        // vanishes as a whole.
        EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt(), 0);
        EXPECT_EQ(schema::userVersion(file), 0);
    }
    // The next open makes the whole journal.
    AppDatabase db(path);
    const auto scalar = [&](const char* sql) {
        return db.run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }).result();
    };
    // One account, not two: the failed attempt left no seeded row behind.
    EXPECT_EQ(db.getAccounts().result().size(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM instruments WHERE is_built_in = 1"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_trades%'"),
              3);
    EXPECT_EQ(scalar("PRAGMA user_version"), schema::schemaVersion);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
}

} // namespace

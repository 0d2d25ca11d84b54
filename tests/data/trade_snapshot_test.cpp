/*
 * Exercises the in-memory snapshot of the trades table and the background work helpers. The
 * snapshot tests change rows through AppDatabase, through raw SQL on its connection or through a
 * second connection, then compare the delivered snapshot with a plain read or with the stored
 * text. Deliveries reach a callback tied to a context object, so a test has to wait with waitUntil
 * or settled() before it looks at the result. The last tests hold jobs back with atomic flags to
 * fix the order in which work starts, finishes and is applied.
 */
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "data/import_run.h"
#include "data/latest_task.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

using namespace pennaro;
using pennaro::test::freshDbPath;
using pennaro::test::sampleTrade;
using pennaro::test::waitUntil;

namespace {

// Copies the snapshot into a plain list in the same order, so that one comparison with getTrades()
// checks the values, the count and the sort order together.
QList<Trade> rowsOf(const TradeSnapshot& snapshot)
{
    QList<Trade> rows;
    for (const Trade& trade : snapshot)
        rows.append(trade);
    return rows;
}

class TradeSnapshotWatchTest : public ::testing::Test
{
protected:
    // Waits for the first delivery, because settled() and the tests dereference latest without a
    // null check.
    void SetUp() override
    {
        path = freshDbPath();
        db = std::make_unique<AppDatabase>(path);
        db->watchTradeSnapshot(&context, [this](const TradeSnapshotPtr& snapshot) {
            latest = snapshot;
            ++deliveries;
        });
        EXPECT_TRUE(waitUntil([this] { return latest != nullptr; }));
    }

    // Waits until every statement issued so far has run and its delivery has arrived.
    TradeSnapshotPtr settled()
    {
        // The empty job serves as a barrier: it is queued behind the statements issued before it,
        // so once it has finished they have run too.
        db->run([](SQLite::Database&) {}).waitForFinished();
        const std::uint64_t expected = db->tradeSnapshot().result()->generation();
        // A later delivery may stand in for several changes, so a generation at or past the
        // expected one is enough; waiting for an exact match could miss it.
        EXPECT_TRUE(waitUntil([&] { return latest->generation() >= expected; }));
        return latest;
    }

    TradesCompanion trade(const QString& symbol, QDateTime opened, std::int64_t account = 1)
    {
        TradesCompanion c = sampleTrade(symbol, opened);
        c.accountId = account;
        return c;
    }

    // Members are destroyed in reverse order: context and latest go before db, and path outlives
    // it.
    QString path;
    std::unique_ptr<AppDatabase> db;
    QObject context;
    TradeSnapshotPtr latest;
    int deliveries = 0;
};

TEST_F(TradeSnapshotWatchTest, RandomChangesEndInAFreshRead)
{
    // The fixed seed makes the sequence of changes repeatable, so a failing round can be run
    // again.
    std::mt19937 random(20240305);
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    const auto other = db->insertAccount(AccountsCompanion::insert(QStringLiteral("B"))).result();
    std::vector<std::int64_t> ids;
    int importRun = 0;
    for (int round = 0; round < 60; ++round) {
        const int steps = 1 + int(random() % 6);
        for (int step = 0; step < steps; ++step) {
            // One of ten values picks the action: 0 to 3 insert, 4 to 6 update, 7 and 8 delete, 9
            // runs an import. With no known ids an insert is forced, since the other branches take
            // a remainder by ids.size(), which must not be zero.
            const unsigned what = random() % 10;
            // Many rows in one second, so the tie order is tested as well.
            const QDateTime opened = start.addSecs(qint64(random() % 40) * 3600 + (random() % 2));
            if (what < 4 || ids.empty()) {
                ids.push_back(db->insertTrade(trade(QStringLiteral("S%1").arg(random() % 9),
                                                    opened,
                                                    random() % 3 == 0 ? other : 1))
                                  .result());
            } else if (what < 7) {
                TradesCompanion change;
                // Only one column changes per update, so a change that leaves the row in its place
                // and one that moves it are tried separately.
                const unsigned column = random() % 4;
                if (column == 0)
                    change.rating = OptInt(1 + random() % 5);
                if (column == 1)
                    change.openedAt = opened; // moves the row in the order
                if (column == 2)
                    change.status = QStringLiteral("open");
                if (column == 3)
                    change.realizedPnl = OptText(QString::number(int(random() % 2001) - 1000));
                db->updateTrade(ids[random() % ids.size()], change);
            } else if (what < 9) {
                // The id is dropped from the list along with the row, so later steps do not pick a
                // trade that is already deleted.
                const std::size_t at = random() % ids.size();
                db->deleteTrade(ids[at]);
                ids.erase(ids.begin() + std::ptrdiff_t(at));
            } else {
                // An import run: its rows arrive in transactions of their own.
                QList<QStringList> rows;
                // The day runs from 1 to 27 and then wraps, so r = 26 gives day 27 and r = 27
                // gives day 1 again. The minute comes from the run counter, which gives successive
                // runs different times: the first run uses 10:00, the second 10:01.
                for (int r = 0; r < 30; ++r)
                    rows.append({QStringLiteral("2024-02-%1 10:%2")
                                     .arg(1 + r % 27)
                                     .arg(importRun % 60, 2, 10, QChar(u'0')),
                                 QStringLiteral("IMP%1").arg(r),
                                 QStringLiteral("long"),
                                 QStringLiteral("1"),
                                 QStringLiteral("100"),
                                 QStringLiteral("110")});
                ++importRun;
                ImportSettings settings;
                // Each number is the position of that field in the row lists built above, so the
                // two have to be changed together.
                settings.mapping = {{QStringLiteral("datetime"), 0},
                                    {QStringLiteral("symbol"), 1},
                                    {QStringLiteral("direction"), 2},
                                    {QStringLiteral("quantity"), 3},
                                    {QStringLiteral("entry"), 4},
                                    {QStringLiteral("exit"), 5}};
                runImport(*db, rows, settings, ImportRates{}, std::nullopt);
            }
        }
        if (round % 7 == 0)
            QCoreApplication::processEvents(); // deliveries between the writes
        // True in rounds 11, 23, 35, 47 and 59, so the last check falls in the final round. In
        // between, changes pile up without being compared.
        if (round % 12 == 11) {
            const TradeSnapshotPtr snapshot = settled();
            ASSERT_EQ(rowsOf(*snapshot), db->getTrades().result()) << "round " << round;
            // The ids are rebuilt from the snapshot because the import branch does not record the
            // ids of its rows; from here on those can be updated and deleted as well.
            ids.clear();
            for (const Trade& t : *snapshot)
                ids.push_back(t.id);
        }
    }
    // The account goes with its trades.
    ASSERT_EQ(db->deleteAccount(other).result(), std::nullopt);
    const TradeSnapshotPtr last = settled();
    EXPECT_EQ(rowsOf(*last), db->getTrades().result());
    for (const Trade& t : *last)
        EXPECT_NE(t.accountId, other);
    EXPECT_LT(deliveries, 200) << "deliveries are coalesced";
}

// Compares the addresses of rows in two snapshots to see which row objects they share.
TEST_F(TradeSnapshotWatchTest, AChangeSharesEveryUntouchedRow)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    for (int i = 0; i < 50; ++i)
        db->insertTrade(trade(QStringLiteral("S%1").arg(i), start.addSecs(60 * i)));
    // Holding this pointer keeps the old rows alive, so their addresses cannot be reused and an
    // equal address later really means the same object.
    const TradeSnapshotPtr before = settled();
    ASSERT_EQ(before->size(), 50u);
    // The row is taken from the middle of the list, so there are untouched neighbours on both
    // sides of it.
    const std::int64_t rated = (*before)[10].id;
    TradesCompanion rating;
    rating.rating = OptInt(4);
    db->updateTrade(rated, rating);
    const TradeSnapshotPtr after = settled();
    ASSERT_EQ(after->size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        if ((*after)[i].id == rated) {
            EXPECT_EQ((*after)[i].rating, OptInt(4));
            EXPECT_NE(&(*after)[i], &(*before)[i]);
        } else {
            EXPECT_EQ(&(*after)[i], &(*before)[i]) << "row " << i << " was copied";
        }
    }
    // The old snapshot is untouched: whoever still holds it reads what it read before.
    EXPECT_EQ(before->find(rated)->rating, std::nullopt);
}

TEST_F(TradeSnapshotWatchTest, AStatementThatChangesNoRowDeliversNothing)
{
    db->insertTrade(trade(QStringLiteral("2330"), QDateTime(QDate(2024, 1, 1), QTime(9, 0))))
        .waitForFinished();
    settled();
    const int before = deliveries;
    // No row has the id -1, so the UPDATE runs without changing anything; the setting written next
    // does change the file, but not the trades.
    db->run([](SQLite::Database& c) { c.exec("UPDATE trades SET symbol = symbol WHERE id = -1"); });
    db->setSetting(QStringLiteral("k"), QStringLiteral("v"));
    settled();
    // settled() can return at once, as latest may already have the expected generation. Running
    // the pending events gives an unwanted delivery the chance to arrive before the count is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, before);
}

TEST_F(TradeSnapshotWatchTest, RowsChangedWithoutTheHookAreReadAgain)
{
    for (int i = 0; i < 5; ++i)
        db->insertTrade(trade(QStringLiteral("S%1").arg(i), QDateTime(QDate(2024, 1, 2 + i), QTime(9, 0))));
    ASSERT_EQ(settled()->size(), 5u);
    // A DELETE without a WHERE clause may clear the table without reporting a single row.
    db->run([](SQLite::Database& c) {
        c.exec("PRAGMA foreign_keys = OFF");
        c.exec("DELETE FROM executions");
        c.exec("DELETE FROM trades");
        // The setting belongs to the connection, which db goes on using, so it is switched back
        // on.
        c.exec("PRAGMA foreign_keys = ON");
    });
    EXPECT_TRUE(waitUntil([this] { return latest->empty(); }));
    EXPECT_TRUE(db->getTrades().result().isEmpty());
}

TEST_F(TradeSnapshotWatchTest, AnOpenTransactionIsShownOnlyOnceCommitted)
{
    // The transaction stays open after this job ends. That works because the later job with the
    // COMMIT runs on the same connection.
    db->run([](SQLite::Database& c) {
        c.exec("BEGIN");
        c.exec("INSERT INTO trades (asset_class, symbol, quantity, price, quote_currency, gross_amount, "
               "fee_currency, opened_at, fx_to_twd, fx_to_usd, row_hash) "
               "VALUES ('stock_tw', 'HELD', '1', '1', 'TWD', '1', 'TWD', 1700000000, '1', '1', 'h')");
    });
    EXPECT_TRUE(db->tradeSnapshot().result()->empty()) << "a row that could still be rolled back";
    db->run([](SQLite::Database& c) { c.exec("COMMIT"); });
    EXPECT_TRUE(waitUntil([this] { return latest->size() == 1; }));
    EXPECT_EQ((*latest)[0].symbol, QStringLiteral("HELD"));
}

TEST_F(TradeSnapshotWatchTest, AnotherConnectionsWritesAreReadInFull)
{
    db->insertTrade(trade(QStringLiteral("OURS"), QDateTime(QDate(2024, 1, 1), QTime(9, 0))))
        .waitForFinished();
    // Makes sure the snapshot is loaded with the old symbol before the other connection writes;
    // otherwise the final read could be a first load and would prove nothing about noticing the
    // change.
    settled();
    {
        // SQLite's update hook reports only changes made through its own connection, so this write
        // has to be noticed in another way. The block closes the connection before the snapshot is
        // requested.
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE trades SET symbol = 'THEIRS'");
    }
    EXPECT_EQ((*db->tradeSnapshot().result())[0].symbol, QStringLiteral("THEIRS"));
}

// A stored empty text ('') and NULL stay apart in the records, also written back from a record and
// compared (an empty QString equals a null one, so the records must not rely on that).
TEST_F(TradeSnapshotWatchTest, EmptyTextsAndNullsStayApart)
{
    TradesCompanion row = trade(QStringLiteral("2330"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    // A null QString inside a filled OptText still counts as a text and is stored as ''. Only
    // nullopt, as for direction below, becomes NULL.
    row.note = OptText(QString());
    row.strategyTag = OptText(QStringLiteral(""));
    row.direction = OptText(std::nullopt);
    const std::int64_t id = db->insertTrade(row).result();
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        // quote() turns an empty text into two quote marks and NULL into the word NULL. Two empty
        // texts and one NULL therefore join to four quote marks followed by NULL.
        EXPECT_EQ(raw.execAndGet("SELECT quote(note) || quote(strategy_tag) || quote(direction) FROM trades")
                      .getString(),
                  "''''NULL");
    }
    // The record is copied, because the next delivery replaces latest and may release the snapshot
    // this row came from.
    const Trade stored = *settled()->find(id);
    EXPECT_TRUE(stored.note.has_value());
    EXPECT_TRUE(stored.note->isEmpty());
    EXPECT_TRUE(stored.strategyTag.has_value());
    EXPECT_FALSE(stored.direction.has_value());
    EXPECT_NE(std::optional<QString>(stored.note), std::optional<QString>(stored.direction));
    EXPECT_EQ(stored.note, OptText(QString()));
    EXPECT_EQ(std::optional<QString>(stored.note), std::optional<QString>(QString()));
    EXPECT_EQ(std::optional<QString>(stored.direction), std::nullopt);

    TradesCompanion swap;
    // Assigning nullopt must write NULL. A field that is never assigned, such as symbol here, is
    // left as it is, so the companion has to tell the two cases apart.
    swap.note = stored.direction;
    swap.direction = stored.note;
    db->updateTrade(id, swap);
    const Trade swapped = *settled()->find(id);
    EXPECT_FALSE(swapped.note.has_value());
    ASSERT_TRUE(swapped.direction.has_value());
    EXPECT_TRUE(swapped.direction->isEmpty());
}

// Codes and hashes are held in a compact form in memory; texts this program does not write must
// still come back exactly, and go back unchanged when the record is written again.
TEST_F(TradeSnapshotWatchTest, UnknownCodesAndOddHashesReadBackAndWriteBackAsStored)
{
    const std::int64_t id =
        db->insertTrade(trade(QStringLiteral("7203"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)))).result();
    // quote() is applied to each column because joining a bare NULL with || would make the whole
    // result NULL. It also keeps '' and NULL distinguishable in the joined text.
    const char* columns =
        "quote(asset_class) || quote(kind) || quote(side) || quote(trade_flag) || "
        "quote(quote_currency) || quote(fee_currency) || quote(source) || quote(row_hash) || "
        "quote(direction) || quote(status)";
    // Reads through a connection of its own, so it sees only committed data. Changes made through
    // db must therefore be waited for before this is called.
    const auto stored = [&] {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet(std::string("SELECT ") + columns + " FROM trades").getString();
    };
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.setBusyTimeout(5000); // the journal may still be reading the last change
        // The values differ from ordinary codes in small ways: a capital letter, a leading space,
        // an empty text or an unlisted word. The hash is 64 hex digits in upper case, so keeping
        // only their numeric value would lose the case.
        raw.exec(
            "UPDATE trades SET asset_class = 'stock_jp', kind = 'Trade', side = '', trade_flag = ' normal', "
            "quote_currency = 'JPY', fee_currency = '日圓', source = 'broker-x', "
            "row_hash = 'ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789', "
            "direction = NULL, status = 'Closed'");
    }
    db->run([](SQLite::Database&) {}).waitForFinished(); // another connection's write: read in full
    const std::string before = stored();
    const Trade read = *settled()->find(id);
    EXPECT_EQ(read.assetClass.text(), QStringLiteral("stock_jp"));
    EXPECT_EQ(read.kind.text(), QStringLiteral("Trade"));
    ASSERT_TRUE(read.side.has_value());
    EXPECT_TRUE(read.side->isEmpty());
    EXPECT_FALSE(read.direction.has_value());
    EXPECT_EQ(read.tradeFlag.text(), QStringLiteral(" normal"));
    EXPECT_EQ(read.feeCurrency.text(), QStringLiteral("日圓"));
    // Known codes match exactly, so 'Closed' with a capital is not taken for closed.
    EXPECT_FALSE(read.status.is(KnownCode::closed));
    EXPECT_EQ(read.rowHash.toString(),
              QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"));

    // Every column listed in columns is copied from the record, so comparing the joined text
    // before and after the update covers the whole round trip.
    TradesCompanion back;
    back.assetClass = read.assetClass;
    back.kind = read.kind;
    back.side = read.side;
    back.tradeFlag = read.tradeFlag;
    back.quoteCurrency = read.quoteCurrency;
    back.feeCurrency = read.feeCurrency;
    back.source = read.source;
    back.rowHash = read.rowHash;
    back.direction = read.direction;
    back.status = read.status;
    db->updateTrade(id, back).waitForFinished();
    EXPECT_EQ(stored(), before);
    // The record read after the write must also equal the first one, so the odd values compare
    // equal to themselves.
    EXPECT_EQ(*settled()->find(id), read);
}

TEST_F(TradeSnapshotWatchTest, OddAmountTextsAndRareTextsReadBackAndWriteBackAsStored)
{
    const std::int64_t id =
        db->insertTrade(trade(QStringLiteral("7203"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)))).result();
    const char* columns =
        "quote(quantity) || quote(price) || quote(gross_amount) || quote(fee) || quote(tax) || "
        "quote(fx_to_twd) || quote(fx_to_usd) || quote(exit_price) || quote(leverage) || "
        "quote(realized_pnl) || quote(stop_loss) || quote(mfe_price) || quote(mae_price) || "
        "quote(note) || quote(source_ref) || quote(extras) || quote(symbol) || quote(strategy_tag)";
    const auto stored = [&] {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet(std::string("SELECT ") + columns + " FROM trades").getString();
    };
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.setBusyTimeout(5000); // the journal may still be reading the last change
        // Several texts share a number with a simpler spelling: '1e3' is 1000, '007' is 7 and
        // '12.50' is 12.5. Writing back the number instead of the text would change the stored
        // row, which the comparison below would catch.
        raw.exec(
            "UPDATE trades SET quantity = '+5', price = '1e3', gross_amount = '12.50', fee = '007', "
            "tax = '-0', fx_to_twd = '31.123456789012345678901234567890', fx_to_usd = '144115188075855872', "
            "exit_price = '', leverage = ' 10', realized_pnl = '-0.000', stop_loss = 'abc', "
            "mfe_price = '0.50', mae_price = NULL, note = '', source_ref = '單號 42', extras = NULL, "
            "symbol = ' 2330 ', strategy_tag = ''");
    }
    db->run([](SQLite::Database&) {}).waitForFinished();
    const std::string before = stored();
    const Trade read = *settled()->find(id);
    EXPECT_EQ(read.quantity.toString(), QStringLiteral("+5"));
    // The number is worked out from the text '1e3', while the write-back below has to keep that
    // spelling.
    EXPECT_EQ(read.price.decimal(), Decimal::parse(std::string_view("1000")));
    EXPECT_EQ(read.grossAmount.toString(), QStringLiteral("12.50"));
    EXPECT_TRUE(read.exitPrice.has_value());
    EXPECT_EQ(read.exitPrice->toString(), QString());
    // 'abc' is kept as a text but has no numeric value, so decimal() gives nothing instead of
    // zero.
    EXPECT_FALSE(read.stopLoss.decimal().has_value());
    EXPECT_FALSE(read.maePrice.has_value());
    EXPECT_TRUE(read.note.has_value());
    EXPECT_TRUE(read.note->isEmpty());
    EXPECT_EQ(*read.sourceRef, QStringLiteral("單號 42"));

    TradesCompanion back;
    back.quantity = read.quantity;
    back.price = read.price;
    back.grossAmount = read.grossAmount;
    back.fee = read.fee;
    back.tax = read.tax;
    back.fxToTwd = read.fxToTwd;
    back.fxToUsd = read.fxToUsd;
    // The optional amounts go back as OptText, which keeps the empty exit price as '' and the
    // absent mae price as NULL.
    back.exitPrice = OptText(read.exitPrice);
    back.leverage = OptText(read.leverage);
    back.realizedPnl = OptText(read.realizedPnl);
    back.stopLoss = OptText(read.stopLoss);
    back.mfePrice = OptText(read.mfePrice);
    back.maePrice = OptText(read.maePrice);
    back.note = read.note;
    back.sourceRef = read.sourceRef;
    back.extras = read.extras;
    back.symbol = read.symbol;
    back.strategyTag = OptText(read.strategyTag);
    db->updateTrade(id, back).waitForFinished();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(*settled()->find(id), read);
}

// A month view's own read, before the whole journal has been read, shows each change at once: it is
// patched with the touched rows. A journal nobody has asked whole for stays in that state.
TEST(TradeSnapshotMonth, TheMonthsOwnReadIsPatchedAfterEveryChange)
{
    AppDatabase db(freshDbPath());
    QObject context;
    const QDateTime opened(QDate(2024, 3, 5), QTime(9, 0));
    const std::int64_t id = db.insertTrade(sampleTrade(QStringLiteral("2330"), opened)).result();
    TradeSnapshotPtr month;
    db.watchTradesOfMonth(&context,
                          QDate(2024, 3, 1),
                          QDate(2024, 3, 5),
                          [&](const TradeSnapshotPtr& snapshot) { month = snapshot; });
    // month is null until the first delivery, so it is tested before it is used; the later waits
    // can rely on it being set.
    ASSERT_TRUE(waitUntil([&] { return month && month->find(id); }));
    EXPECT_EQ(month->find(id)->rating, std::nullopt);
    TradesCompanion rating;
    rating.rating = OptInt(5);
    db.updateTrade(id, rating);
    // The row is looked up for null before its rating is read, since a snapshot need not contain
    // it.
    EXPECT_TRUE(waitUntil([&] { return month->find(id) && month->find(id)->rating == OptInt(5); }));
    // The new trade opens on 6 March, still inside the watched month, so it has to appear there.
    const std::int64_t added =
        db.insertTrade(sampleTrade(QStringLiteral("2603"), opened.addDays(1))).result();
    EXPECT_TRUE(waitUntil([&] { return month->find(added) != nullptr; }));
    db.deleteTrade(id);
    EXPECT_TRUE(waitUntil([&] { return month->find(id) == nullptr; }));
    EXPECT_EQ(month->generation(), 0u); // still the month's own read, not the whole journal

    // Once the whole journal has been read, the month view is handed that.
    const TradeSnapshotPtr whole = db.tradeSnapshot().result();
    TradesCompanion note;
    note.note = OptText(QStringLiteral("改"));
    db.updateTrade(added, note);
    EXPECT_TRUE(
        waitUntil([&] { return month->generation() > 0 && month->find(added)->note == note.note.value(); }));
}

// Closing the journal finishes the statements still queued; each of them is a change that the
// snapshot, already loaded, takes in as the worker runs it, while the database is being destroyed.
TEST_F(TradeSnapshotWatchTest, ChangesStillQueuedWhenTheDatabaseCloses)
{
    // The returned results are not waited for, so inserts may still be queued when the database is
    // destroyed on the next line.
    for (int i = 0; i < 20; ++i)
        db->insertTrade(trade(QStringLiteral("Q%1").arg(i), QDateTime(QDate(2024, 1, 1), QTime(9, i))));
    db.reset();
    AppDatabase reopened(path);
    // All 20 rows must be in the file, which shows that closing ran the queued inserts instead of
    // dropping them.
    EXPECT_EQ(reopened.getTrades().result().size(), 20);
}

// A file whose table lost a NOT NULL constraint, as a damaged or foreign file may have.
TEST(TradeSnapshotDamage, AnUnreadableRowIsReportedAndALaterGoodWriteClearsIt)
{
    const QString path = freshDbPath();
    {
        // Opening the database once creates the tables, and waiting for a query makes sure that
        // has happened before the file is altered.
        AppDatabase(path).getAccounts().waitForFinished();
    }
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA writable_schema = ON");
        // Edits the stored table definition as text. It depends on the exact spelling 'symbol TEXT
        // NOT NULL'; if that changed, nothing would be replaced and the NULL insert below would
        // fail.
        raw.exec("UPDATE sqlite_master SET sql = replace(sql, 'symbol TEXT NOT NULL', 'symbol TEXT') "
                 "WHERE name = 'trades'");
        raw.exec("PRAGMA writable_schema = OFF");
    }
    {
        // A new connection is opened because the previous one had already parsed the old
        // definition and could go on enforcing it.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec(
            "INSERT INTO trades (id, asset_class, symbol, quantity, price, quote_currency, gross_amount, "
            "fee_currency, opened_at, fx_to_twd, fx_to_usd, row_hash) VALUES "
            "(1, 'stock_tw', '2330', '1', '1', 'TWD', '1', 'TWD', 1700000000, '1', '1', 'a'), "
            "(2, 'stock_tw', NULL, '1', '1', 'TWD', '1', 'TWD', 1700000100, '1', '1', 'b')");
    }
    AppDatabase db(path);
    QObject context;
    TradeSnapshotPtr latest;
    db.watchTradeSnapshot(&context, [&](const TradeSnapshotPtr& s) { latest = s; });
    ASSERT_TRUE(waitUntil([&] { return latest != nullptr; }));
    // The unreadable row is left out of the list and reported under damaged() with its id, while
    // the good row stays usable.
    ASSERT_EQ(latest->size(), 1u);
    EXPECT_EQ((*latest)[0].id, 1);
    ASSERT_EQ(latest->damaged().size(), 1);
    EXPECT_EQ(latest->damaged()[0].id, 2);
    EXPECT_TRUE(latest->damaged()[0].message.contains(QStringLiteral("symbol")));
    EXPECT_THROW(db.getTrades().result(), std::exception) << "a plain read still fails";

    TradesCompanion repair;
    repair.symbol = QStringLiteral("2317");
    db.updateTrade(2, repair);
    ASSERT_TRUE(waitUntil([&] { return latest->damaged().isEmpty(); }));
    ASSERT_EQ(latest->size(), 2u);
    // The repaired row comes first because its opening time, 1700000100, is later than the
    // 1700000000 of row 1: the list runs from newest to oldest.
    EXPECT_EQ((*latest)[0].symbol, QStringLiteral("2317"));
}

} // namespace

namespace {

// Work off the interface thread: a result whose run was overtaken by a newer one is dropped, and
// none is applied once the context is gone.
TEST(LatestTask, OnlyTheNewestRunsResultIsApplied)
{
    auto context = std::make_unique<QObject>();
    LatestTask<int> task(context.get());
    std::atomic<bool> release{false};
    QList<int> applied;
    // This run is held until release is set, so the second run is certain to be started while the
    // first is still unfinished.
    task.run(
        [&release] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        [&applied](const int& value) { applied << value; });
    task.run([] { return 2; }, [&applied](const int& value) { applied << value; });
    release = true;
    ASSERT_TRUE(waitUntil([&task] { return !task.busy(); }));
    // The 1 must be dropped whichever run ends first, as the second run made it outdated when it
    // was started.
    EXPECT_EQ(applied, QList<int>{2});

    QString failure;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void. The exception's text reaches the third callback.
    task.run([]() -> int { throw std::runtime_error("not a number"); },
             [](const int&) {},
             [&failure](const QString& message) { failure = message; });
    ASSERT_TRUE(waitUntil([&task] { return !task.busy(); }));
    EXPECT_EQ(failure, QStringLiteral("not a number"));

    std::atomic<bool> ran{false};
    task.run(
        [&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = true;
            return 3;
        },
        [&applied](const int& value) { applied << value; });
    // The context goes while the work may still be sleeping. The work itself runs on to its end;
    // only its result must not be applied.
    context.reset();
    ASSERT_TRUE(waitUntil([&ran] { return ran.load(); }));
    // Lets a result that was already queued arrive, so the check below would notice a 3 that was
    // wrongly applied.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, QList<int>{2});
}

// The work keeps off Qt's global pool, which the raster paint engine waits on for its large fills:
// a recompute there held up the repaint of the screen it was computed for.
TEST(LatestTask, LeavesQtsGlobalPoolToThePainting)
{
    QObject context;
    LatestTask<int> task(&context);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    task.run(
        [&] {
            started = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        [](const int&) {});
    // The count below means something only while the job is occupying a thread, so the test first
    // waits until it has started.
    ASSERT_TRUE(waitUntil([&started] { return started.load(); }));
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    release = true;
    // The job refers to started and release on this stack, so it has to finish before the test
    // returns.
    ASSERT_TRUE(waitUntil([&task] { return !task.busy(); }));
}

// Jobs queued faster than the threads take them, more of them than there are threads: every one
// runs, and never more at once than the machine has cores.
TEST(BackgroundThreads, RunsEveryQueuedJobOnAtMostOneThreadPerCore)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    std::atomic<bool> release{false};
    // More than three full loads: with 4 cores there are 13 jobs, of which 4 run and 9 wait until
    // release is set.
    const int jobs = 3 * cores + 1;
    for (int i = 0; i < jobs; ++i) {
        BackgroundThreads::instance().start([&] {
            const int now = ++running;
            int seen = most.load();
            // Raises most to the highest count seen. A failed exchange reloads seen, so if now is
            // 3 and another thread has just stored 4, the loop ends and the 4 stays.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // running is lowered before done is raised, so once done has reached jobs no job is
            // counted as running any more.
            --running;
            ++done;
        });
    }
    // The jobs hold their threads until release is set, so the count can reach the number of cores
    // only if that many really run side by side.
    ASSERT_TRUE(waitUntil([&] { return running.load() == cores; }));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return done.load() == jobs; }));
    EXPECT_EQ(most.load(), cores);

    // Once idle, the threads still answer a single job.
    std::atomic<bool> again{false};
    BackgroundThreads::instance().start([&again] { again = true; });
    EXPECT_TRUE(waitUntil([&again] { return again.load(); }));
}

} // namespace

#include "data/import_run.h"
#include "data/db_test_util.h"

#include <gtest/gtest.h>

#include <QSet>

#include <sqlite3.h>

#include <memory>
#include <thread>

using namespace pennaro;

namespace {

ImportSettings settings()
{
    ImportSettings s;
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("direction"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("entry"), 4},
                 {QStringLiteral("exit"), 5}};
    return s;
}

QStringList row(const QString& date, const QString& symbol, const QString& entry = QStringLiteral("100"))
{
    return {date, symbol, QStringLiteral("long"), QStringLiteral("1"), entry, QStringLiteral("110")};
}

class ImportRunTest : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<AppDatabase>(pennaro::test::freshDbPath()); }
    ImportCounts import(const QList<QStringList>& rows, ImportSettings s = settings(),
                        std::optional<std::int64_t> account = std::nullopt)
    {
        return runImport(*db, rows, s, ImportRates{}, account).result();
    }
    std::unique_ptr<AppDatabase> db;
};

// What a journal holds, to the row: its trades, the next id the table would hand out, and its schema
// (a large run writes without the indexes and makes them again).
struct JournalState {
    QStringList trades;
    std::int64_t sequence = 0;
    QStringList schema;
    bool operator==(const JournalState&) const = default;
};

JournalState journalState(AppDatabase& db)
{
    return db
        .run([](SQLite::Database& c) {
            JournalState state;
            SQLite::Statement q(c, "SELECT id, symbol, account_id FROM trades ORDER BY id");
            while (q.executeStep())
                state.trades << QString::number(q.getColumn(0).getInt64()) + QLatin1Char(' ') +
                                    QString::fromStdString(q.getColumn(1).getString()) + QLatin1Char(' ') +
                                    QString::number(q.getColumn(2).getInt64());
            SQLite::Statement seq(c, "SELECT seq FROM sqlite_sequence WHERE name = 'trades'");
            if (seq.executeStep())
                state.sequence = seq.getColumn(0).getInt64();
            SQLite::Statement schema(c, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
            while (schema.executeStep())
                state.schema << QString::fromStdString(schema.getColumn(0).getString() + ' ' +
                                                       schema.getColumn(1).getString() + ' ' +
                                                       schema.getColumn(2).getString());
            return state;
        })
        .result();
}

TEST_F(ImportRunTest, ImportsCountsAndSkipsDuplicatesOnTheSecondRun)
{
    const QList<QStringList> rows{
        row(QStringLiteral("2024-01-05 10:00"), QStringLiteral("BTC")),
        row(QStringLiteral("2024-01-06 10:00"), QStringLiteral("ETH")),
        row(QStringLiteral("2024-01-06 10:00"), QStringLiteral("ETH")), // same again
        row(QStringLiteral("not a date"), QStringLiteral("SOL"))};
    EXPECT_EQ(import(rows), (ImportCounts{2, 1, 1, {}, {}}));
    EXPECT_EQ(import(rows), (ImportCounts{0, 3, 1, {}, {}}));
    const QList<Trade> trades = db->getTrades().result();
    ASSERT_EQ(trades.size(), 2);
    EXPECT_EQ(trades[0].source, QStringLiteral("csv"));
    EXPECT_EQ(trades[0].accountId, 1);
}

TEST_F(ImportRunTest, OrderIdsFindDuplicatesAcrossAccounts)
{
    ImportSettings s = settings();
    s.mapping.insert(QStringLiteral("orderId"), 6);
    QStringList first = row(QStringLiteral("2024-01-05 10:00"), QStringLiteral("BTC"));
    first << QStringLiteral("A-1");
    const auto other = db->insertAccount(AccountsCompanion::insert(QStringLiteral("B"))).result();
    EXPECT_EQ(import({first}, s, other), (ImportCounts{1, 0, 0, {}, {}}));
    // Another price, same order id: still the same order.
    QStringList again = row(QStringLiteral("2024-01-05 10:00"), QStringLiteral("BTC"), QStringLiteral("101"));
    again << QStringLiteral("A-1");
    EXPECT_EQ(import({again}, s), (ImportCounts{0, 1, 0, {}, {}}));
    EXPECT_EQ(db->getTrades().result().at(0).accountId, other);
}

TEST_F(ImportRunTest, AMissingAccountFallsBackToTheFirst)
{
    EXPECT_EQ(import({row(QStringLiteral("2024-01-05"), QStringLiteral("BTC"))}, settings(), 99),
              (ImportCounts{1, 0, 0, {}, {}}));
    EXPECT_EQ(db->getTrades().result().at(0).accountId, 1);
}

// A long file crosses many write batches: a refused insert in a late batch, a duplicate of a row from
// the first one and an unparsable row give the counts and the stored rows of writing the rows one by
// one, in file order.
TEST_F(ImportRunTest, ALongRunCountsAndStoresLikeOneRowAtATime)
{
    db->run([](SQLite::Database& c) {
          c.exec("CREATE TRIGGER refuse BEFORE INSERT ON trades WHEN NEW.symbol = 'BAD' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
      }).waitForFinished();
    constexpr int total = 27500; // more than one transaction's worth
    QList<QStringList> rows;
    QStringList stored;
    for (int i = 0; i < total; ++i) {
        if (i == 26100) {
            rows << row(QStringLiteral("2024-01-05 10:00"), QStringLiteral("BAD"));
        } else if (i == 27000) {
            rows << rows[5];
        } else if (i == 2600) {
            rows << row(QStringLiteral("not a date"), QStringLiteral("X"));
        } else {
            rows << row(QStringLiteral("2024-01-05 10:00"), QString::number(i));
            stored << QString::number(i);
        }
    }
    const QStringList schemaBefore = journalState(*db).schema;
    int lastDone = 0;
    QObject context;
    const ImportCounts counts =
        runImport(*db, rows, settings(), ImportRates{}, std::nullopt, &context, [&](int done, int count) {
            EXPECT_EQ(count, total);
            EXPECT_GT(done, lastDone);
            lastDone = done;
        }).result();
    EXPECT_EQ(counts, (ImportCounts{total - 3, 1, 2, {}, {}}));
    const QStringList symbols = db->run([](SQLite::Database& c) {
                                      QStringList out;
                                      SQLite::Statement q(c, "SELECT symbol FROM trades ORDER BY id");
                                      while (q.executeStep())
                                          out << QString::fromStdString(q.getColumn(0).getString());
                                      return out;
                                  }).result();
    EXPECT_EQ(symbols, stored);
    EXPECT_EQ(journalState(*db).schema, schemaBefore); // its indexes made again
    ASSERT_TRUE(pennaro::test::waitUntil([&] { return lastDone == total; }));
    // The run's larger page cache is the connection's own setting again afterwards.
    EXPECT_EQ(
        db->run([](SQLite::Database& c) { return c.execAndGet("PRAGMA cache_size").getInt(); }).result(),
        -2000);
}

// Two runs at once take turns on the one building thread, and a run's database thread builds a batch
// itself when it finds the batch not started yet: one run's batches are then built on two threads at
// once, while its rows are still shared with the caller's list. Each run stores exactly its own rows.
TEST_F(ImportRunTest, TwoRunsAtOnceEachStoreTheirOwnRows)
{
    const auto rowsOf = [](const QString& prefix, int count) {
        QList<QStringList> rows;
        for (int i = 0; i < count; ++i)
            rows << row(QStringLiteral("2024-01-05 10:00"), prefix + QString::number(i));
        return rows;
    };
    const QList<QStringList> first = rowsOf(QStringLiteral("A"), 2500);
    const QList<QStringList> second = rowsOf(QStringLiteral("B"), 7500);
    AppDatabase other(pennaro::test::freshDbPath());
    other.getAccounts().waitForFinished(); // open, so that its run reaches its first batch at once
    const ImportRates fx;
    QFuture<ImportCounts> firstRun = runImport(*db, first, settings(), fx, std::nullopt);
    QFuture<ImportCounts> secondRun = runImport(other, second, settings(), fx, std::nullopt);
    EXPECT_EQ(secondRun.result(), (ImportCounts{7500, 0, 0, {}, {}}));
    EXPECT_EQ(firstRun.result(), (ImportCounts{2500, 0, 0, {}, {}}));
    const auto symbols = [](AppDatabase& journal) {
        QSet<QString> out;
        for (const Trade& trade : journal.getTrades().result())
            out.insert(trade.symbol);
        return out;
    };
    const auto symbolsOf = [](const QList<QStringList>& rows) {
        QSet<QString> out;
        for (const QStringList& r : rows)
            out.insert(r.at(1));
        return out;
    };
    EXPECT_EQ(symbols(*db), symbolsOf(first));
    EXPECT_EQ(symbols(other), symbolsOf(second));
}

// A cancel leaves the journal exactly as it was, whether it comes before the first row or in the middle
// of the run (from a trigger, so that it falls at a known row, with thousands of rows already written),
// and the snapshot the screens see holds none of the run's rows.
TEST_F(ImportRunTest, ACancelledRunStoresNothing)
{
    EXPECT_EQ(import({row(QStringLiteral("2024-01-05 10:00"), QStringLiteral("KEEP"))}),
              (ImportCounts{1, 0, 0, {}, {}}));
    const auto before = journalState(*db);
    QList<QStringList> rows;
    // Enough rows for a run that writes without the indexes: a cancel puts them back too.
    for (int i = 0; i < 24000; ++i)
        rows << row(QStringLiteral("2024-01-06 10:00"), QString::number(i));

    for (const bool midway : {false, true}) {
        auto cancel = std::make_shared<ImportCancel>();
        if (midway) {
            db->run([cancel](SQLite::Database& c) {
                  c.createFunction("cancel_import",
                                   0,
                                   false,
                                   cancel.get(),
                                   [](sqlite3_context* context, int, sqlite3_value**) {
                                       static_cast<ImportCancel*>(sqlite3_user_data(context))->cancel();
                                       sqlite3_result_null(context);
                                   });
                  c.exec("CREATE TEMP TRIGGER cancel_at AFTER INSERT ON main.trades WHEN NEW.symbol = '6000' "
                         "BEGIN SELECT cancel_import(); END");
              }).waitForFinished();
        } else {
            cancel->cancel();
        }
        int reported = 0;
        QObject context;
        QFuture<ImportCounts> run = runImport(
            *db,
            rows,
            settings(),
            ImportRates{},
            std::nullopt,
            &context,
            [&](int done, int) { reported = done; },
            cancel);
        EXPECT_THROW(run.waitForFinished(), ImportCancelled) << midway;
        EXPECT_EQ(journalState(*db), before) << midway;
        QCoreApplication::processEvents();
        EXPECT_LE(reported, midway ? 7500 : 0);
        const TradeSnapshotPtr snapshot = db->tradeSnapshot().result();
        EXPECT_EQ(snapshot->size(), 1u) << midway;
    }
    // The same rows, not cancelled, are all new.
    EXPECT_EQ(import(rows.mid(0, 10)), (ImportCounts{10, 0, 0, {}, {}}));
}

// A run of many rows writes without the indexes and looks for duplicates in memory: it finds the same
// duplicates (stored before in any account, by order id or row hash, or earlier in the file) and
// leaves the same journal, indexes included, as runs of fewer rows each, which look them up.
TEST_F(ImportRunTest, ALongRunStoresWhatShortRunsStoreWithOrWithoutIndexes)
{
    ImportSettings s = settings();
    s.mapping.insert(QStringLiteral("orderId"), 6);
    const auto withId = [](QStringList cells, const QString& id) { return cells << id; };
    QList<QStringList> rows;
    for (int i = 0; i < 24000; ++i) // the last 2000 symbols again; every other row with an order id
        rows << withId(row(QStringLiteral("2024-01-05 10:00"), QString::number(i % 22000)),
                       i % 2 ? QStringLiteral("A-%1").arg(i) : QString());
    rows << row(QStringLiteral("not a date"), QStringLiteral("X"));
    rows << withId(row(QStringLiteral("2024-02-01 10:00"), QStringLiteral("NEW")), QStringLiteral("A-1"));
    const auto storedBefore = [&](AppDatabase& journal) {
        const auto other = journal.insertAccount(AccountsCompanion::insert(QStringLiteral("B"))).result();
        // One row stored by its row hash, one by its order id, in another account.
        EXPECT_EQ(runImport(journal,
                            {rows[2],
                             withId(row(QStringLiteral("2024-03-01 10:00"), QStringLiteral("OLD")),
                                    QStringLiteral("A-3"))},
                            s,
                            ImportRates{},
                            other)
                      .result(),
                  (ImportCounts{2, 0, 0, {}, {}}));
    };
    storedBefore(*db);
    // Again: the 1000 repeated rows without an order id (those with one differ by it), the two stored
    // before, and A-1.
    const ImportCounts expected{22998, 1003, 1, {}, {}};
    EXPECT_EQ(runImport(*db, rows, s, ImportRates{}, std::nullopt).result(), expected);
    const JournalState listed = journalState(*db);
    AppDatabase journal(pennaro::test::freshDbPath());
    storedBefore(journal);
    ImportCounts parts;
    for (qsizetype start = 0; start < rows.size(); start += 5000) {
        const ImportCounts part =
            runImport(journal, rows.mid(start, 5000), s, ImportRates{}, std::nullopt).result();
        parts.imported += part.imported;
        parts.duplicates += part.duplicates;
        parts.unparsable += part.unparsable;
    }
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(journalState(journal), listed);

    // The same rows again are all duplicates, and the indexes stay as they were.
    EXPECT_EQ(runImport(*db, rows, s, ImportRates{}, std::nullopt).result(),
              (ImportCounts{0, 24001, 1, {}, {}}));
    EXPECT_EQ(journalState(*db), listed);
}

TEST_F(ImportRunTest, NoAccountMeansNothingIsImported)
{
    db->run([](SQLite::Database& c) { c.exec("DELETE FROM accounts"); }).waitForFinished();
    EXPECT_THROW(import({row(QStringLiteral("2024-01-05"), QStringLiteral("BTC"))}), NoAccountError);
    EXPECT_TRUE(db->getTrades().result().isEmpty());
}

TEST_F(ImportRunTest, TheRunGoesOnWhenItsCallerIsGone)
{
    QFuture<ImportCounts> done;
    {
        auto screen = std::make_unique<QObject>();
        done = runImport(*db,
                         {row(QStringLiteral("2024-01-05"), QStringLiteral("BTC"))},
                         settings(),
                         ImportRates{},
                         std::nullopt,
                         screen.get(),
                         [](int, int) {});
    }
    EXPECT_EQ(done.result(), (ImportCounts{1, 0, 0, {}, {}}));
}

} // namespace

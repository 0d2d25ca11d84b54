// Writes that meet another program's lock or a full disk: they wait up to five seconds for a lock,
// fail with the message the screens and the command line show, and leave the journal as it was.
#include "data/app_database.h"
#include "data/daily_backup.h"
#include "data/db_test_util.h"
#include "data/import_run.h"
#include "data/journal_files.h"
#include "data/storage_errors.h"
#include "support/cli_process.h"

#include <SQLiteCpp/Database.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pennaro;
using namespace pennaro::test;

namespace {

ImportSettings importSettings()
{
    // Each number is the column of that field in the rows importRows builds; change the two
    // together.
    ImportSettings s;
    s.mapping = {{QStringLiteral("datetime"), 0},
                 {QStringLiteral("symbol"), 1},
                 {QStringLiteral("direction"), 2},
                 {QStringLiteral("quantity"), 3},
                 {QStringLiteral("entry"), 4},
                 {QStringLiteral("exit"), 5}};
    return s;
}

QList<QStringList> importRows(int count)
{
    QList<QStringList> rows;
    // The minute wraps at 60 to stay a valid time: row 75 is 09:15 with symbol SYM75. Times repeat
    // beyond 60 rows, but the symbols keep the rows apart.
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("2024-03-05 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                     QStringLiteral("SYM%1").arg(i),
                     QStringLiteral("long"),
                     QStringLiteral("1"),
                     QStringLiteral("100"),
                     QStringLiteral("110")});
    return rows;
}

// A CSV file of `count` round trips in the columns of a Taiwanese broker's export.
QString writeExport(const QString& path, int count)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("成交日期,股票代號,股票名稱,買賣別,成交股數,成交價,成交價金,手續費,交易稅,委託書號\n");
    for (int i = 0; i < count; ++i) {
        const QByteArray ref = QByteArray::number(i);
        // The quotes keep the comma in "580,000" from splitting the field. B0 and S0, B1 and S1
        // and so on give each line its own order number.
        file.write("2024/03/05,2330,台積電,買進,1000,580,\"580,000\",826,0,B" + ref + "\n");
        file.write("2024/03/05,2330,台積電,賣出,1000,590,\"590,000\",840,1770,S" + ref + "\n");
    }
    // The QFile destructor flushes and closes the file on return, so another program can read all
    // of it.
    return path;
}

// The caller names only Error; T comes from the future. waitForFinished rethrows what the write
// threw. Success and an exception of another type both give false, so a test that expects one
// error isn't satisfied by a different one.
template <class Error, class T>
bool failsWith(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const Error&) {
        return true;
    } catch (...) {
    }
    return false;
}

TradesCompanion withNote(const QString& symbol, int characters)
{
    TradesCompanion trade = sampleTrade(symbol);
    // Long notes make the row need new pages: 20000 characters fill about five of SQLite's usual
    // 4096-byte pages.
    trade.note = OptText(QString(characters, QLatin1Char('n')));
    return trade;
}

// Each test starts from a journal with one trade, so a count of 1 afterwards means nothing was
// added. The members depend on their order: db opens path, which is built from folder.
struct Storage : ::testing::Test {
    QString folder = freshDir();
    QString path = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));
    AppDatabase db{path};

    void SetUp() override { db.insertTrade(sampleTrade()).waitForFinished(); }
    std::int64_t trades()
    {
        return db
            .run([](SQLite::Database& c) { return c.execAndGet("SELECT COUNT(*) FROM trades").getInt64(); })
            .result();
    }
    bool whole()
    {
        // quick_check returns the single row "ok" when it finds nothing wrong; otherwise its first
        // row describes a problem.
        return db
            .run([](SQLite::Database& c) { return c.execAndGet("PRAGMA quick_check").getString() == "ok"; })
            .result();
    }
};

TEST_F(Storage, ALockHeldLongerThanTheWaitFailsEachWriteWithItsMessage)
{
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    // Held until the ROLLBACK below, so the insert and the import each wait their full time, one
    // after the other, before they fail.
    other.exec("BEGIN EXCLUSIVE");
    EXPECT_TRUE(failsWith<JournalBusyError>(db.insertTrade(sampleTrade(QStringLiteral("2317")))));
    EXPECT_TRUE(failsWith<JournalBusyError>(
        runImport(db, importRows(3), importSettings(), ImportRates{}, std::nullopt)));
    other.exec("ROLLBACK");
    // Counted after the lock is released. Only the trade from SetUp is there, so neither failed
    // write went through late.
    EXPECT_EQ(trades(), 1);
    EXPECT_EQ(QString::fromUtf8(JournalBusyError().what()),
              QStringLiteral("交易紀錄正被另一個程式使用，請稍後再試"));
}

TEST_F(Storage, ALockLetGoWithinTheWaitIsWaitedFor)
{
    // Another program in the middle of a write: reads go on, writes wait. The import's transaction,
    // which reads before it writes, must take its write lock when it begins: a read transaction that
    // asks for one later is refused at once, without waiting.
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    // Takes the write lock at once without changing anything, so the ROLLBACK has nothing to undo.
    other.exec("BEGIN IMMEDIATE");
    // The main thread is about to block on the futures, so another thread has to end the lock. 400
    // ms is well within the five seconds.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other.exec("ROLLBACK");
    });
    // Both writes are started before either is waited for, so both can meet the lock.
    const QFuture<ImportCounts> import =
        runImport(db, importRows(3), importSettings(), ImportRates{}, std::nullopt);
    QFuture<std::int64_t> insert = db.insertTrade(sampleTrade(QStringLiteral("2317")));
    EXPECT_NO_THROW(insert.waitForFinished());
    EXPECT_EQ(import.result().imported, 3);
    // A std::thread must be joined before it is destroyed, or the program is terminated. The
    // lambda also uses `other` by reference.
    release.join();
    // 1 from SetUp, 3 imported and 1 inserted.
    EXPECT_EQ(trades(), 5);
}

TEST_F(Storage, TheCommandLineSaysTheJournalIsBusy)
{
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    // The command runs as a process of its own and comes to its end while this test still holds
    // the lock.
    const CliResult run = runCli({QStringLiteral("--db"),
                                  path,
                                  QStringLiteral("import"),
                                  QStringLiteral("--single"),
                                  QStringLiteral("--asset"),
                                  QStringLiteral("stock_tw"),
                                  QStringLiteral("--quote"),
                                  QStringLiteral("twd"),
                                  writeExport(QDir(folder).filePath(QStringLiteral("in.csv")), 2)});
    other.exec("ROLLBACK");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(storage_message::busy)) << run.err.toStdString();
    EXPECT_EQ(trades(), 1);
}

// SQLite's page limit on the window's connection stands for a disk that has no room left.
TEST_F(Storage, AFullJournalFailsAnInsertAnEditAndAnImportAndKeepsItWhole)
{
    db.run([](SQLite::Database& c) {
          const std::int64_t pages = c.execAndGet("PRAGMA page_count").getInt64();
          // The limit is the present page count, so the file can't grow, though free room inside
          // its pages can still be used; hence the large writes below. SQLite keeps this limit per
          // connection and not in the file, so it has to be set through db.run.
          c.exec("PRAGMA max_page_count = " + std::to_string(pages));
      }).waitForFinished();
    EXPECT_TRUE(failsWith<DiskFullError>(db.insertTrade(withNote(QStringLiteral("2317"), 20000))));
    TradesCompanion edit;
    edit.note = OptText(QString(20000, QLatin1Char('e')));
    EXPECT_TRUE(failsWith<DiskFullError>(db.updateTrade(1, edit)));
    // Some of the 400 rows may fit in the room that is left. The count of 1 shows that those were
    // rolled back too.
    EXPECT_TRUE(failsWith<DiskFullError>(
        runImport(db, importRows(400), importSettings(), ImportRates{}, std::nullopt)));
    EXPECT_EQ(trades(), 1);
    EXPECT_TRUE(whole());
    const QList<Trade> stored = db.getTrades().result();
    ASSERT_EQ(stored.size(), 1);
    // The trade still has no note, so nothing of the failed edit was stored.
    EXPECT_FALSE(stored.first().note.has_value());
    EXPECT_EQ(QString::fromUtf8(DiskFullError().what()), QStringLiteral("磁碟空間不足，這次的變更沒有寫入"));
}

TEST(StorageFailureText, IsTheMessageAloneForAStorageErrorAndNamesTheActionOtherwise)
{
    // A storage error's message replaces the action text altogether; another exception is put
    // after the action and a full-width colon.
    EXPECT_EQ(failureText(QStringLiteral("刪除失敗"), DiskFullError()), storage_message::diskFull);
    EXPECT_EQ(failureText(QStringLiteral("刪除失敗"), JournalBusyError()), storage_message::busy);
    EXPECT_EQ(failureText(QStringLiteral("刪除失敗"), std::runtime_error("no such table")),
              QStringLiteral("刪除失敗：no such table"));
}

#ifndef _WIN32
// A file size limit in a child process stands for a disk that fills up part-way through a write.
struct FileSizeLimit : Storage {
    CliResult limited(qint64 bytes, const QStringList& arguments)
    {
        // The child gets the limit first, then "exec", the program to run and that program's own
        // arguments. The limit is not on the test's process, whose own connection can go on
        // working.
        return runProgram(
            QStringLiteral(FSIZE_CHILD_PATH),
            QStringList{QString::number(bytes), QStringLiteral("exec"), QStringLiteral(PENNARO_CLI_PATH)} +
                arguments);
    }
};

TEST_F(FileSizeLimit, TheCommandLineImportAndBackupSayTheDiskIsFullAndWriteNothing)
{
    // VACUUM rewrites the file without free pages. Otherwise the import could fill those and
    // succeed without the file growing.
    db.run([](SQLite::Database& c) { c.exec("VACUUM"); }).waitForFinished();
    const qint64 size = QFileInfo(path).size();
    const CliResult import = limited(size,
                                     {QStringLiteral("--db"),
                                      path,
                                      QStringLiteral("import"),
                                      QStringLiteral("--single"),
                                      QStringLiteral("--asset"),
                                      QStringLiteral("stock_tw"),
                                      QStringLiteral("--quote"),
                                      QStringLiteral("twd"),
                                      writeExport(QDir(folder).filePath(QStringLiteral("in.csv")), 400)});
    EXPECT_EQ(import.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(import.err).contains(storage_message::diskFull))
        << import.err.toStdString();
    EXPECT_EQ(trades(), 1);
    EXPECT_TRUE(whole());

    const QString copy = QDir(folder).filePath(QStringLiteral("copy.sqlite"));
    // Half the journal's size can't hold a full copy, so the backup has to fail part-way.
    const CliResult backup =
        limited(size / 2, {QStringLiteral("--db"), path, QStringLiteral("backup"), copy});
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(backup.err).contains(storage_message::diskFull))
        << backup.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    // filter matches any part of a name, so this also catches a temporary or side file named after
    // the copy.
    EXPECT_TRUE(folderNames(folder).filter(QStringLiteral("copy.sqlite")).isEmpty())
        << folderNames(folder).join(u' ').toStdString();
}

TEST_F(FileSizeLimit, ADailyBackupWithoutRoomKeepsTheOlderCopies)
{
    const QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    const QDate today = QDate::currentDate();
    // Makes copies dated from seven days ago up to yesterday, oldest first, and none for today, so
    // that today's is still to be made.
    for (int day = 7; day >= 1; --day)
        backup::autoBackup(path, backups, today.addDays(-day));
    const QStringList before = QDir(backups).entryList(QDir::Files);
    const CliResult run =
        runProgram(QStringLiteral(FSIZE_CHILD_PATH),
                   {QString::number(QFileInfo(path).size() / 2), QStringLiteral("daily"), path, backups});
    // Unlike the commands above, this run ends with 0 and gives the message on standard output.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.out).startsWith(storage_message::diskFull)) << run.out.toStdString();
    // The same names as before: no older copy was dropped to make way for today's, and no part of
    // today's was left behind. Only names are compared, not contents.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), before);
    EXPECT_TRUE(whole());
}
#endif

} // namespace

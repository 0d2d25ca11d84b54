// The daily backup and its retention, the check of a chosen file, scheduling a restore and the swap at
// the next start, with faults injected at each of its steps.
#include "data/app_database.h"
#include "data/backup.h"
#include "data/db_test_util.h"
#include "data/journal_files.h"
#include "data/old_journal.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace pennaro;
using namespace pennaro::test;
using backup::JournalFiles;
using backup::SwapOutcome;
using durable::Step;

namespace {

// A type of its own lets a test tell the planned failure from a real one. Deriving from
// runtime_error lets the code under test meet it as an ordinary exception.
struct InjectedFault : std::runtime_error {
    InjectedFault() : std::runtime_error("injected fault") {}
};

// Fails the n-th call of the given step (counted from 1).
durable::StepHook failAt(Step failing, int n = 1)
{
    // On the heap and shared, because the hook may be copied on its way to the step: the copies
    // must go on counting together, not each from zero.
    auto seen = std::make_shared<int>(0);
    return [=](Step s) {
        // The count grows only for the chosen step, since && skips the rest otherwise. With n = 2
        // the first such call passes, the second throws and a third would pass again.
        if (s == failing && ++*seen == n)
            throw InjectedFault();
    };
}

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// ---- automatic backup -----------------------------------------------------------------------------

struct AutoBackupTest : ::testing::Test {
    QString folder = freshDir();
    QString backups = inFolder(folder, QStringLiteral("backups"));
    // Built from folder, so it has to be declared after it; members are initialised in the order
    // of declaration.
    AppDatabase db{inFolder(folder, QStringLiteral("pennaro.sqlite"))};

    // Stands for a program start on the given day. The backup runs on the database's connection,
    // and waiting for it keeps the captured references valid and rethrows a failure.
    void startOn(QDate day)
    {
        db.run([&](SQLite::Database& c) { backup::autoBackup(c, backups, day); }).waitForFinished();
    }
    // The names that retention looks at, joined for readable failures.
    std::string autoFiles() const
    {
        // QDir::Files leaves out folders, and the prefix test respects case. Since the dates are
        // written year first, the order by name is also the order by day.
        QStringList names;
        for (const QString& name : QDir(backups).entryList(QDir::Files, QDir::Name))
            if (name.startsWith(QStringLiteral("auto_")))
                names << name;
        return names.join(u',').toStdString();
    }
};

TEST_F(AutoBackupTest, EightDaysKeepTheSevenNewestAndALaterStartThatDayChangesNothing)
{
    // Eight days from 26 February run to 4 March by way of the 29th. The first is dropped, leaving
    // 27 February to 4 March.
    const QDate first(2024, 2, 26); // across the end of February in a leap year
    for (int day = 0; day < 8; ++day)
        startOn(first.addDays(day));
    QStringList expected;
    for (int day = 1; day < 8; ++day)
        expected << backup::autoBackupName(first.addDays(day));
    EXPECT_EQ(autoFiles(), expected.join(u',').toStdString());
    EXPECT_EQ(expected.last(), QStringLiteral("auto_2024-03-04.sqlite"));

    const QString last = inFolder(backups, expected.last());
    // The journal had no trades when this backup was made, which is what lets the next step tell
    // an untouched file from a rewritten one.
    EXPECT_EQ(readJournal(last).trades, 0);
    EXPECT_TRUE(readJournal(last).whole);
    // Changes the journal, so a second backup on the same day would have different bytes.
    db.insertTrade(sampleTrade()).waitForFinished();
    const QByteArray before = fileBytes(last);
    // The same day as the last turn of the loop, 4 March: the file of that day exists already and
    // must be left alone.
    startOn(first.addDays(7));
    EXPECT_EQ(autoFiles(), expected.join(u',').toStdString());
    EXPECT_EQ(fileBytes(last), before);
    EXPECT_FALSE(QFileInfo::exists(backup::autoBackupName(first.addDays(7)) + QStringLiteral(".partial")));
}

TEST_F(AutoBackupTest, OtherFilesAreKeptAndANotesFileTakesAPlace)
{
    // Also creates the backups folder itself, which no backup has done yet.
    QDir().mkpath(inFolder(backups, QStringLiteral("auto_folder")));
    // These names test the prefix and its case. The capital "Auto_" carries the oldest date, so a
    // comparison that ignored case would make it the first to go.
    for (const char* name : {"auto_notes.txt",
                             "before_restore_20240101_120000.sqlite",
                             "pennaro_backup_1.sqlite",
                             "Auto_2000-01-01.sqlite"})
        writeFile(inFolder(backups, QString::fromLatin1(name)), "x");
    // A backup cut short by a crash is no backup: it neither stays nor takes a place.
    writeFile(inFolder(backups, QStringLiteral("auto_2024-03-01.sqlite.partial")), "torn");
    // The side file of the torn copy begins with "auto_" as well, so it would show up in autoFiles
    // if it were left behind.
    writeFile(inFolder(backups, QStringLiteral("auto_2024-03-01.sqlite.partial-journal")), "its journal");
    const QDate first(2024, 3, 1);
    for (int day = 0; day < 8; ++day)
        startOn(first.addDays(day));
    // Seven places, one of them held by the notes file, leave six for the eight daily backups: 3
    // to 8 March. The notes file itself stays because "n" sorts after the digit 2, which makes it
    // the newest by name.
    QStringList expected{QStringLiteral("auto_notes.txt")};
    for (int day = 2; day < 8; ++day)
        expected << backup::autoBackupName(first.addDays(day));
    expected.sort();
    EXPECT_EQ(autoFiles(), expected.join(u',').toStdString());
    for (const char* name : {"before_restore_20240101_120000.sqlite",
                             "pennaro_backup_1.sqlite",
                             "Auto_2000-01-01.sqlite",
                             "auto_folder"})
        EXPECT_TRUE(QFileInfo::exists(inFolder(backups, QString::fromLatin1(name)))) << name;
}

TEST_F(AutoBackupTest, StartedBackupWaitsForTheScreensReadsAndFailsSilently)
{
    backup::startAutoBackup(db, backups, QDate(2024, 3, 5));
    // The first screen's reads, issued just after start-up queued the backup, are answered first.
    std::atomic<bool> backupSeenByRead{true};
    const QString file = inFolder(backups, QStringLiteral("auto_2024-03-05.sqlite"));
    for (int i = 0; i < 5; ++i)
        db.run([&](SQLite::Database&) {
              // The flag stays true as long as no read finds the backup file, and one that does
              // turns it false for good. It is atomic because the worker writes it.
              backupSeenByRead = backupSeenByRead && !QFileInfo::exists(file);
          }).waitForFinished();
    EXPECT_TRUE(backupSeenByRead);
    // The file is checked as soon as its final name appears, so a backup that showed that name
    // before it was complete could fail the next line.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(file); }));
    EXPECT_TRUE(readJournal(file).whole);

    // A backups "folder" that is a file: the backup fails, and the started one says nothing of it.
    const QString blocked = inFolder(folder, QStringLiteral("blocked"));
    writeFile(blocked, "not a folder");
    // Run directly, the backup does throw. That proves the obstacle works, so the silence of the
    // started one below means something.
    EXPECT_THROW(db.run([&](SQLite::Database& c) {
                       backup::autoBackup(c, blocked, QDate(2024, 3, 6));
                   }).waitForFinished(),
                 std::exception);
    backup::startAutoBackup(db, blocked, QDate(2024, 3, 6));
}

TEST(QuietTasks, RunAfterEveryWaitingTaskAndOnlyOnceTheWorkerWasIdle)
{
    // The notes are written by tasks of the database, not by this thread, so the vector needs a
    // lock.
    std::mutex mutex;
    std::vector<int> order;
    const auto note = [&](int n) {
        std::lock_guard lock(mutex);
        order.push_back(n);
    };
    std::chrono::steady_clock::time_point lastRead, quietRan;
    {
        // The block ends the database's life inside the test, while the vector and the mutex,
        // declared outside, are still there for the task that runs at closing.
        AppDatabase db(freshDbPath());
        // Issued before the three reads and yet expected after them: waiting work goes first,
        // whatever the order of the calls.
        auto quiet = db.runWhenQuiet(
            [&](SQLite::Database&) {
                quietRan = std::chrono::steady_clock::now();
                note(0);
            },
            std::chrono::milliseconds(500));
        for (int i = 1; i <= 3; ++i)
            db.run([&, i](SQLite::Database&) {
                  note(i);
                  lastRead = std::chrono::steady_clock::now();
              }).waitForFinished();
        // Both time points are written by tasks, so they may be compared only after this wait.
        quiet.waitForFinished();
        // The half second counts from the last read, not from the call of runWhenQuiet.
        EXPECT_GE(quietRan - lastRead, std::chrono::milliseconds(500));
        // Still waiting when the database closes: it runs then.
        db.runWhenQuiet([&](SQLite::Database&) { note(4); }, std::chrono::hours(1));
    }
    // 1 to 3 are the reads and 0 is the quiet task queued ahead of them. The 4 had an hour to wait
    // and can be here only because closing the database ran it.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, 4}));
}

TEST(BackupTo, ReplacesAnExistingFileOnlyWithAWholeCopy)
{
    const QString folder = freshDir();
    AppDatabase db(inFolder(folder, QStringLiteral("pennaro.sqlite")));
    db.insertTrade(sampleTrade()).waitForFinished();
    const QString target = inFolder(folder, QStringLiteral("export.sqlite"));
    // Sets up the worst start: an older export at the target and the remains of a crashed copy
    // next to it.
    writeFile(target, "an older export");
    writeFile(durable::partialName(target), "left by a crash");
    // SQLite takes a file with this suffix for the rollback journal of its neighbour, so a
    // leftover must not be mistaken for that of the new partial copy.
    writeFile(durable::partialName(target) + QStringLiteral("-journal"), "with its journal");
    db.backupTo(target).waitForFinished();
    EXPECT_EQ(readJournal(target).trades, 1);
    EXPECT_TRUE(readJournal(target).whole);
    EXPECT_FALSE(QFileInfo::exists(durable::partialName(target)));
    EXPECT_FALSE(QFileInfo::exists(durable::partialName(target) + QStringLiteral("-journal")));

    // Never over the journal itself, whatever the path looks like.
    const QString journal = inFolder(folder, QStringLiteral("pennaro.sqlite"));
    const QByteArray before = fileBytes(journal);
    // The same file under another spelling: comparing the two paths as text would miss it and let
    // the copy overwrite the journal it reads from.
    EXPECT_THROW(db.backupTo(inFolder(folder, QStringLiteral("./pennaro.sqlite"))).waitForFinished(),
                 std::exception);
    EXPECT_EQ(fileBytes(journal), before);
    // A further insert shows that the refused backup left the connection usable.
    db.insertTrade(sampleTrade(QStringLiteral("AFTER"))).waitForFinished();
    EXPECT_EQ(readJournal(journal).trades, 2);

    // A copy that cannot be written leaves the file that was there.
    const QString intoFile =
        inFolder(inFolder(folder, QStringLiteral("export.sqlite")), QStringLiteral("x.sqlite"));
    // The parent "folder" is the exported file itself, so nothing can be created below it, and
    // that export must come through the attempt unchanged.
    EXPECT_THROW(db.backupTo(intoFile).waitForFinished(), std::exception);
    EXPECT_EQ(readJournal(target).trades, 1);
}

// A copy runs beside the worker, not on it: the statements issued after a backup are answered while the
// copy still waits its turn on the copying thread, and it then copies every change made before it.
TEST(BackupTo, StatementsIssuedAfterABackupDoNotWaitForIt)
{
    const QString folder = freshDir();
    AppDatabase db(inFolder(folder, QStringLiteral("pennaro.sqlite")));
    db.insertTrade(sampleTrade()).waitForFinished();
    std::mutex gate;
    // Locked before the holding task is queued; taken later, the task could slip through and the
    // copy would not be held up.
    std::unique_lock held(gate);
    // Holds the copying thread until the gate opens.
    QFuture<void> holding = db.copyWhenQuiet([&gate](const QString&) { std::lock_guard pass(gate); },
                                             std::chrono::milliseconds(0));
    const QString target = inFolder(folder, QStringLiteral("export.sqlite"));
    // Lines up behind the holding task on the copying thread, so it cannot finish while the gate
    // is shut.
    QFuture<void> copy = db.backupTo(target);
    db.insertTrade(sampleTrade(QStringLiteral("LATER"))).waitForFinished();
    EXPECT_EQ(db.getTrades().result().size(), 2);
    // This is the proof: two statements were answered while the backup issued before them was
    // still waiting.
    EXPECT_FALSE(copy.isFinished());
    // Has to come before the wait for the copy, or the test would block forever on a gate it keeps
    // shut itself.
    held.unlock();
    copy.waitForFinished();
    // The task uses the gate, which is destroyed before the database, so it must be over by the
    // end of the test.
    holding.waitForFinished();
    // The copy was asked for before the second trade; it may hold it, it must be whole either way.
    const JournalState copied = readJournal(target);
    EXPECT_TRUE(copied.whole);
    EXPECT_GE(copied.trades, 1);
}

// A backup leaves out the pages that the journal no longer uses, as VACUUM INTO did.
TEST(BackupTo, TheCopyHoldsNoFreePages)
{
    const QString folder = freshDir();
    AppDatabase db(inFolder(folder, QStringLiteral("pennaro.sqlite")));
    db.run([](SQLite::Database& c) {
          // One transaction for the 3000 rows, since a commit for each row would cost a sync to
          // disk each time.
          SQLite::Transaction transaction(c);
          for (int i = 0; i < 3000; ++i) {
              TradesCompanion trade = sampleTrade(QString::number(i));
              // Long notes spread the rows over many pages, which the deletion then sets free.
              trade.note = OptText(QString(300, QLatin1Char('n')));
              ops::insertTrade(c, trade);
          }
          transaction.commit();
          // Runs after the commit, so the rows are in the file by then. The ids of a new table
          // start at 1, so rows 1 to 10 remain.
          c.exec("DELETE FROM trades WHERE id > 10");
      }).waitForFinished();
    const auto freePages = [](const QString& path) {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
        return file.execAndGet("PRAGMA freelist_count").getInt64();
    };
    // Checks the premise: if the journal had no free pages, a copy without any would prove
    // nothing.
    ASSERT_GT(freePages(inFolder(folder, QStringLiteral("pennaro.sqlite"))), 0);
    const QString target = inFolder(folder, QStringLiteral("export.sqlite"));
    db.backupTo(target).waitForFinished();
    EXPECT_EQ(freePages(target), 0);
    EXPECT_EQ(readJournal(target).trades, 10);
    EXPECT_TRUE(readJournal(target).whole);
}

// Writes on the worker while a large journal is copied a few pages at a time: the copy is always one
// whole committed state of the journal, never a mix of pages from before and after a write.
TEST(BackupTo, WritesDuringTheCopyLeaveAWholeCopy)
{
    const QString folder = freshDir();
    const QString journal = inFolder(folder, QStringLiteral("pennaro.sqlite"));
    AppDatabase db(journal);
    db.run([](SQLite::Database& c) {
          SQLite::Transaction transaction(c);
          // Enough rows for the copy to take a while, so that some of the writes below have a
          // chance to fall into it.
          for (int i = 0; i < 20000; ++i) {
              TradesCompanion trade = sampleTrade(QString::number(i));
              trade.note = OptText(QString(200, QLatin1Char('n')));
              ops::insertTrade(c, trade);
          }
          transaction.commit();
      }).waitForFinished();
    for (int round = 0; round < 3; ++round) {
        const QString target = inFolder(folder, QStringLiteral("copy%1.sqlite").arg(round));
        QFuture<void> copy = db.backupTo(target);
        int written = 0;
        // The cap ends the loop even if the writes kept the copy from finishing; a quick copy ends
        // it sooner.
        while (!copy.isFinished() && written < 20) {
            db.insertTrade(sampleTrade(QStringLiteral("W"))).waitForFinished();
            ++written;
        }
        copy.waitForFinished();
        const JournalState copied = readJournal(target);
        EXPECT_TRUE(copied.whole) << round;
        // The bounds are the state before the round's writes and the one after them. With 20
        // writes in the first round, any count from 20000 to 20020 is a state the journal really
        // had.
        EXPECT_GE(copied.trades, 20000) << round;
        EXPECT_LE(copied.trades, readJournal(journal).trades) << round;
    }
}

// The platform's replace (rename on Linux, MoveFileExW on Windows) over an existing journal, in a
// folder whose name is not ASCII, as a Chinese user folder is.
TEST(DurableFile, ReplacesAnExistingFileAndCopiesInANonAsciiFolder)
{
    const QString folder = inFolder(freshDir(), QStringLiteral("交易紀錄 備份"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString journal = inFolder(folder, QStringLiteral("pennaro.sqlite"));
    const QString incoming = inFolder(folder, QStringLiteral("還原.sqlite"));
    writeFile(journal, "old journal");
    writeFile(incoming, "restored journal");
    // The new file takes over the journal's name and its own name disappears: a move, not a copy,
    // so there is no moment with a half-written journal.
    durable::replaceFile(incoming, journal);
    EXPECT_EQ(fileBytes(journal), QByteArray("restored journal"));
    EXPECT_FALSE(QFileInfo::exists(incoming));

    const QString copy = inFolder(folder, QStringLiteral("副本.sqlite"));
    writeFile(copy, "an older copy");
    // Goes by way of a partial file that takes the final name at the end, hence the check below
    // that none is left.
    durable::copyFile(journal, copy);
    EXPECT_EQ(fileBytes(copy), QByteArray("restored journal"));
    EXPECT_FALSE(QFileInfo::exists(durable::partialName(copy)));
    // A missing source has to fail before the target is touched; removing the old journal first
    // would lose it here.
    EXPECT_THROW(durable::replaceFile(inFolder(folder, QStringLiteral("gone.sqlite")), journal),
                 std::exception);
    EXPECT_EQ(fileBytes(journal), QByteArray("restored journal"));
}

// ---- validation -----------------------------------------------------------------------------------

TEST(ValidateBackup, RefusesWhatIsNotAWholeJournalAndChangesNothing)
{
    // Builds a good backup and derives the bad ones from it, so that each differs in one known
    // way, then compares verdict, bytes and folder contents.
    const QString folder = freshDir();
    const QString journal = inFolder(folder, QStringLiteral("journal.sqlite"));
    makeJournal(journal, 400, QStringLiteral("good"), 64);
    const QString good = inFolder(folder, QStringLiteral("good.sqlite"));
    {
        // The good file comes from backupTo, as a user's would, and not straight from makeJournal.
        AppDatabase db(journal);
        db.backupTo(good).waitForFinished();
    }
    const QString small = inFolder(folder, QStringLiteral("small.sqlite"));
    // The header of a SQLite file alone takes 100 bytes and its smallest page 512, so a file of
    // this size cannot be a database.
    writeFile(small, QByteArray(100, 'S'));
    const QString text = inFolder(folder, QStringLiteral("notes.db"));
    // Long enough to be a database but with the wrong opening bytes, so it gets another message
    // than the short one.
    writeFile(text, QByteArray(4096, 'a'));
    const QString foreign = inFolder(folder, QStringLiteral("other.sqlite"));
    {
        SQLite::Database other(foreign.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A proper SQLite file that has no trades table: only looking inside tells it from a
        // journal.
        other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        other.exec("INSERT INTO notes (body) VALUES ('mine')");
    }
    const QString old = inFolder(folder, QStringLiteral("old.sqlite"));
    {
        SQLite::Database file(old.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A journal of an older layout has to pass, because it is upgraded when it is opened after
        // the restore.
        buildOldFile(file, 5);
        addThreeTrades(file, 5);
    }

    // Damage where counting the trades reads it, and where only the full check finds it.
    const auto damage = [&](const QString& name, const char* table) {
        // Copies the good backup, looks up the page where the given table's tree begins and
        // overwrites the start of that page.
        const QString path = inFolder(folder, name);
        QFile::copy(good, path);
        int pageSize = 0, page = 0;
        {
            // The connection is closed at the end of this block, before the file is changed
            // underneath it.
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
            pageSize = db.execAndGet("PRAGMA page_size").getInt();
            SQLite::Statement q(db, "SELECT rootpage FROM sqlite_master WHERE name = ?");
            q.bind(1, table);
            q.executeStep();
            page = q.getColumn(0).getInt();
        }
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        // SQLite numbers pages from 1, so page 3 of a file with 4096-byte pages starts at byte
        // 8192.
        file.seek(qint64(page - 1) * pageSize);
        file.write(QByteArray(16, char(0xFF))); // no b-tree page starts like this
        return path;
    };
    const QString tradesDamaged = damage(QStringLiteral("trades_damaged.sqlite"), "trades");
    const QString accountsDamaged = damage(QStringLiteral("accounts_damaged.sqlite"), "accounts");
    const QString truncated = inFolder(folder, QStringLiteral("truncated.sqlite"));
    // The first half keeps a valid header, which still announces more pages than the file now has.
    writeFile(truncated, fileBytes(good).left(int(QFileInfo(good).size() / 2)));

    // Taken after the last file is made, so that a journal, WAL or temporary file created by the
    // check itself would show up as a difference.
    const QStringList namesBefore = folderNames(folder);
    struct Case {
        QString file;
        // Empty means that the file is accepted.
        std::optional<QString> message;
    };
    const std::vector<Case> cases{
        {inFolder(folder, QStringLiteral("missing.sqlite")), backup::message::incomplete},
        {small, backup::message::incomplete},
        {text, backup::message::notSqlite},
        {foreign, backup::message::notJournal},
        {tradesDamaged, backup::message::damaged},
        {accountsDamaged, backup::message::damaged},
        {truncated, backup::message::damaged},
        {good, std::nullopt},
        {old, std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray before = fileBytes(c.file);
        EXPECT_EQ(backup::validateBackup(c.file), c.message) << c.file.toStdString();
        // The check must not write, and that matters most for the old journal: upgrading it here
        // would alter the user's own backup.
        EXPECT_EQ(fileBytes(c.file), before) << c.file.toStdString();
    }
    // The texts are shown to the user and are pinned word for word; the cases above compare
    // against the constants and would not notice a changed wording.
    EXPECT_EQ(backup::message::incomplete, QStringLiteral("備份檔不完整或為空檔"));
    EXPECT_EQ(backup::message::notSqlite, QStringLiteral("這不是有效的 SQLite 備份檔"));
    EXPECT_EQ(backup::message::notJournal,
              QStringLiteral("這個 SQLite 檔不是交易紀錄的備份（找不到交易資料表）"));
    EXPECT_EQ(backup::message::damaged, QStringLiteral("備份檔已損壞，無法還原"));
    EXPECT_EQ(folderNames(folder), namesBefore) << "nothing was created beside the files";
}

// Triggers, views and the like would become part of the journal after a restore, and a trigger
// such as the first case would delete trades at the next insert. The check therefore goes by what
// a journal may hold.
TEST(ValidateBackup, RefusesAnyObjectTheJournalNeverHolds)
{
    const QString folder = freshDir();
    const QString journal = inFolder(folder, QStringLiteral("journal.sqlite"));
    makeJournal(journal, 50, QStringLiteral("good"), 16);
    const QString good = inFolder(folder, QStringLiteral("good.sqlite"));
    {
        AppDatabase db(journal);
        db.backupTo(good).waitForFinished();
    }
    struct Case {
        // Serves as the label of a failure and, with its spaces replaced, as the file name.
        const char* name;
        const char* sql;
    };
    // Two cases put one of the journal's own index names on a different table, which a check of
    // names alone would accept.
    const Case cases[] = {
        {"trigger",
         "CREATE TRIGGER wipe AFTER INSERT ON trades "
         "BEGIN DELETE FROM trades WHERE id != new.id; END"},
        {"view", "CREATE VIEW recent AS SELECT * FROM trades"},
        {"virtual table", "CREATE VIRTUAL TABLE notes USING fts5(body)"},
        {"unknown table", "CREATE TABLE notes (body TEXT)"},
        {"unknown index", "CREATE INDEX idx_trades_symbol ON trades (symbol)"},
        {"own index name on another table",
         "DROP INDEX idx_trades_opened_at; CREATE INDEX idx_trades_opened_at ON accounts (name)"},
        {"trigger on another table", "CREATE TRIGGER t AFTER UPDATE ON accounts BEGIN SELECT 1; END"},
        {"trigger on the fills", "CREATE TRIGGER f AFTER INSERT ON fills BEGIN DELETE FROM trades; END"},
        {"unknown index on the fills", "CREATE INDEX idx_fills_price ON fills (price)"},
        {"fills index name on another table",
         "DROP INDEX idx_fills_position; CREATE INDEX idx_fills_position ON trades (symbol)"},
    };
    for (const Case& c : cases) {
        const QString path = inFolder(folder, QString::fromLatin1(c.name).replace(u' ', u'_') + ".sqlite");
        // A fresh copy for each case, so that a refusal is due to this one object.
        QFile::copy(good, path);
        try {
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
            file.exec(c.sql);
        } catch (const SQLite::Exception&) {
            // A build of SQLite without the module of the virtual table cannot make this case.
            EXPECT_STREQ(c.name, "virtual table");
            // No file to judge was produced, so the checks below do not apply.
            continue;
        }
        // Read after the connection has closed at the end of the try block, so the added object is
        // already part of the bytes.
        const QByteArray before = fileBytes(path);
        EXPECT_EQ(backup::validateBackup(path), backup::message::foreignObjects) << c.name;
        EXPECT_EQ(fileBytes(path), before) << c.name;
    }
    EXPECT_EQ(backup::validateBackup(good), std::nullopt) << "the journal's own tables and indexes pass";
    {
        // A journal holding fills, with the automatic index behind none of its constraints.
        SQLite::Database file(good.toStdString(), SQLite::OPEN_READWRITE);
        // Adds a row but no new kind of object; the verdict has to depend on the schema and not on
        // which tables are in use.
        file.exec(
            "INSERT INTO fills (asset_class, symbol, side, quantity, price, quote_currency, executed_at, "
            "fx_to_twd, fx_to_usd, fill_key) VALUES ('stock_tw', '2330', 'buy', '1000', '600', 'TWD', "
            "1700000000, '1', '0.03125', x'00')");
    }
    EXPECT_EQ(backup::validateBackup(good), std::nullopt) << "a journal with fills passes";
    EXPECT_EQ(backup::message::foreignObjects,
              QStringLiteral("備份檔含有交易紀錄以外的資料庫物件，無法還原"));
}

TEST(Connection, EveryConnectionIsDefensiveAndTrustsNoSchema)
{
    const QString folder = freshDir();
    AppDatabase db(inFolder(folder, QStringLiteral("journal.sqlite")));
    // Both settings belong to a connection and not to the file, so they are read inside one task
    // on the database's own.
    const auto [defensive, trusted] =
        db.run([](SQLite::Database& c) {
              int on = -1;
              // The argument -1 asks for the current setting without changing it. The variable
              // starts at -1 as well, so a call that fails to report cannot pass for either
              // answer.
              sqlite3_db_config(c.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &on);
              return std::pair{on, c.execAndGet("PRAGMA trusted_schema").getInt()};
          }).result();
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    // Defensive mode refuses to rewrite the schema table even with writable_schema asked for.
    EXPECT_ANY_THROW(db.run([](SQLite::Database& c) {
                           c.exec("PRAGMA writable_schema = ON");
                           // Sets the text to itself, so the statement would do no harm if it did
                           // go through; what counts is that it is refused.
                           c.exec("UPDATE sqlite_master SET sql = sql WHERE name = 'trades'");
                       }).waitForFinished());
}

// ---- scheduling a restore and the swap at the next start -----------------------------------------

struct RestoreTest : ::testing::Test {
    QString folder = freshDir();
    JournalFiles files = JournalFiles::of(inFolder(folder, QStringLiteral("pennaro.sqlite")));
    // A fixed clock makes the names of the safety copies predictable: this moment gives
    // before_restore_20240305_213015.sqlite.
    QDateTime now{QDate(2024, 3, 5), QTime(21, 30, 15)};

    // The source journal lives in a folder of its own, so that only the finished backup appears
    // next to the journal under test. The marker is a setting by which a restored file can be
    // recognised.
    QString backupFile(const QString& name, int trades, const QString& marker)
    {
        const QString source = inFolder(freshDir(), QStringLiteral("source.sqlite"));
        makeJournal(source, trades, marker);
        const QString path = inFolder(folder, name);
        // The temporary database lives until the end of the whole statement, and the wait is part
        // of it, so the copy is complete when it closes.
        AppDatabase(source).backupTo(path).waitForFinished();
        return path;
    }

    // Only prepares: it writes the safety copy and the pending file. The journal itself is
    // replaced by the apply functions, which the tests call afterwards.
    backup::ScheduledRestore schedule(AppDatabase& db, const QString& chosen)
    {
        return backup::scheduleRestore(db, chosen, files, now).result();
    }
};

TEST_F(RestoreTest, PendingFileIsNamedAfterTheJournal)
{
    EXPECT_EQ(QFileInfo(files.pending).fileName(), QStringLiteral("pennaro_restore_pending.sqlite"));
    EXPECT_EQ(files.backups, inFolder(folder, QStringLiteral("backups")));
    // The part after the last dot alone counts as the extension, so "my.journal" stays together in
    // front of the addition.
    EXPECT_EQ(QFileInfo(JournalFiles::of(QStringLiteral("/x/my.journal.db")).pending).fileName(),
              QStringLiteral("my.journal_restore_pending.db"));
    // A name without an extension; the folder made absolute as the platform does ("C:/x" on Windows).
    EXPECT_EQ(JournalFiles::of(QStringLiteral("/x/journal")).pending,
              QFileInfo(QStringLiteral("/x/journal_restore_pending")).absoluteFilePath());
}

TEST_F(RestoreTest, RestartLaterThenANewTradeThenRestartGivesTheBackupAndKeepsTheNewTrade)
{
    // Different trade counts and markers make the two journals easy to tell apart: 3 and "live"
    // against 1 and "backup".
    makeJournal(files.journal, 3, QStringLiteral("live"));
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 1, QStringLiteral("backup"));
    {
        // The block closes the database before the swap, as the end of the program would; the
        // journal must not be open while it is replaced.
        AppDatabase db(files.journal);
        const backup::ScheduledRestore scheduled = schedule(db, chosen);
        EXPECT_EQ(scheduled.pending, files.pending);
        ASSERT_TRUE(scheduled.safetyCopy);
        EXPECT_EQ(*scheduled.safetyCopy,
                  inFolder(files.backups, QStringLiteral("before_restore_20240305_213015.sqlite")));
        EXPECT_EQ(readJournal(*scheduled.safetyCopy).marker, QStringLiteral("live"));
        // Byte for byte the chosen file: staging copies it as it is, without opening or upgrading
        // it.
        EXPECT_EQ(fileBytes(files.pending), fileBytes(chosen));
        // The program keeps working on the live journal until it is restarted.
        db.insertTrade(sampleTrade(QStringLiteral("LATE"))).waitForFinished();
        EXPECT_EQ(db.getTrades().result().size(), 4);
    }
    // The start copies the journal as it is then: the trade added after scheduling is kept there.
    const backup::AppliedRestore applied = backup::applyScheduledRestore(files, now.addSecs(3600));
    EXPECT_EQ(applied.outcome, SwapOutcome::applied);
    // Counts the trades of the restored journal, not of the one set aside.
    EXPECT_EQ(applied.trades, 1);
    ASSERT_TRUE(applied.safetyCopy);
    // An hour after 21:30:15, so this copy has a name of its own and the one made when scheduling
    // is kept beside it.
    EXPECT_EQ(*applied.safetyCopy,
              inFolder(files.backups, QStringLiteral("before_restore_20240305_223015.sqlite")));
    // The three original trades and the late one, which the earlier safety copy could not have.
    EXPECT_EQ(readJournal(*applied.safetyCopy).trades, 4);
    EXPECT_EQ(readJournal(*applied.safetyCopy).marker, QStringLiteral("live"));
    AppDatabase restarted(files.journal);
    EXPECT_EQ(restarted.getSetting(QString::fromLatin1(markerKey)).result(), QStringLiteral("backup"));
    EXPECT_EQ(restarted.getTrades().result().size(), 1);
    // A pending file left here would be applied again at the next start and would undo the work
    // done since.
    EXPECT_FALSE(QFileInfo::exists(files.pending));
    EXPECT_TRUE(QFileInfo::exists(chosen)) << "the chosen file stays where it was";
}

TEST_F(RestoreTest, AStartThatCannotCopyTheJournalKeepsItAndTheRestorePending)
{
    makeJournal(files.journal, 2, QStringLiteral("live"));
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 1, QStringLiteral("backup"));
    {
        AppDatabase db(files.journal);
        // Writes a safety copy and thereby creates the backups folder, which is why it has to be
        // cleared away below.
        schedule(db, chosen);
    }
    // A file where the backups folder should be: no safety copy can be written.
    ASSERT_TRUE(QDir(files.backups).removeRecursively());
    {
        QFile blocker(files.backups);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray journal = fileBytes(files.journal);
    const backup::AppliedRestore applied = backup::applyScheduledRestore(files, now.addSecs(60));
    // Without a copy of the current journal there is no swap: the restore waits instead of
    // replacing data that exists nowhere else.
    EXPECT_EQ(applied.outcome, SwapOutcome::rolledBack);
    EXPECT_FALSE(applied.safetyCopy);
    EXPECT_EQ(fileBytes(files.journal), journal);
    EXPECT_TRUE(QFileInfo::exists(files.pending));

    // Once a copy can be made, the next start applies it; without a journal there is nothing to copy.
    ASSERT_TRUE(QFile::remove(files.backups));
    // With the journal gone as well, there is nothing that a missing copy could lose, so the
    // restore goes ahead and reports no safety copy.
    ASSERT_TRUE(QFile::remove(files.journal));
    const backup::AppliedRestore later = backup::applyScheduledRestore(files, now.addSecs(120));
    EXPECT_EQ(later.outcome, SwapOutcome::applied);
    EXPECT_FALSE(later.safetyCopy);
    EXPECT_EQ(readJournal(files.journal).marker, QStringLiteral("backup"));
}

// Both schedules use the same fixed second, so their copies would collide without the added
// number.
TEST_F(RestoreTest, TwoRestoresInOneSecondKeepTheirOwnSafetyCopies)
{
    makeJournal(files.journal, 2, QStringLiteral("live"));
    const QString first = backupFile(QStringLiteral("first.sqlite"), 1, QStringLiteral("first"));
    const QString second = backupFile(QStringLiteral("second.sqlite"), 1, QStringLiteral("second"));
    AppDatabase db(files.journal);
    const auto a = schedule(db, first);
    // The trade in between makes the copies differ, 2 trades against 3, so that overwriting the
    // first would be noticed.
    db.insertTrade(sampleTrade(QStringLiteral("BETWEEN"))).waitForFinished();
    const auto b = schedule(db, second);
    ASSERT_TRUE(a.safetyCopy && b.safetyCopy);
    EXPECT_EQ(QFileInfo(*a.safetyCopy).fileName(), QStringLiteral("before_restore_20240305_213015.sqlite"));
    EXPECT_EQ(QFileInfo(*b.safetyCopy).fileName(), QStringLiteral("before_restore_20240305_213015_2.sqlite"));
    EXPECT_EQ(readJournal(*a.safetyCopy).trades, 2);
    EXPECT_EQ(readJournal(*b.safetyCopy).trades, 3);
    // The choice made last wins: scheduling again replaces the pending file.
    EXPECT_EQ(readJournal(files.pending).marker, QStringLiteral("second"));
}

TEST_F(RestoreTest, OldVersionBackupIsUnchangedByTheCheckAndUpgradedAtTheNextStart)
{
    makeJournal(files.journal, 2, QStringLiteral("live"));
    const QString old = inFolder(folder, QStringLiteral("old.sqlite"));
    {
        SQLite::Database file(old.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        buildOldFile(file, 4);
        addThreeTrades(file, 4);
    }
    const QByteArray before = fileBytes(old);
    // Accepts the older version as it is; the byte comparison below covers both this check and the
    // scheduling.
    EXPECT_EQ(backup::validateBackup(old), std::nullopt);
    {
        AppDatabase db(files.journal);
        schedule(db, old);
    }
    EXPECT_EQ(fileBytes(old), before);
    // Just exchanges the files. The upgrade happens when the first statement below opens the
    // restored journal.
    EXPECT_EQ(backup::applyPendingRestore(files), SwapOutcome::applied);
    AppDatabase db(files.journal);
    EXPECT_EQ(db.getTrades().result().size(), 3);
    EXPECT_EQ(
        db.run([](SQLite::Database& c) { return c.execAndGet("PRAGMA user_version").getInt(); }).result(),
        AppDatabase::schemaVersion());
    EXPECT_EQ(db.getAccounts().result().size(), 1);
}

TEST_F(RestoreTest, AJournalThatDoesNotOpenIsKeptAsItIs)
{
    // The first 15 bytes match a SQLite header, but the sixteenth should be zero and is 7 here, so
    // the file looks like a journal and does not open.
    const QByteArray broken = QByteArray("SQLite format 3") + QByteArray(8192, '\x07');
    writeFile(files.journal, broken);
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 1, QStringLiteral("backup"));
    AppDatabase db(files.journal);
    // Establishes that the journal is really unusable before the restore is scheduled on the same
    // object.
    EXPECT_THROW(db.getTrades().waitForFinished(), std::exception);
    const auto scheduled = schedule(db, chosen);
    ASSERT_TRUE(scheduled.safetyCopy);
    // A database that does not open cannot be copied through SQLite, so its raw bytes are kept; a
    // damaged journal may still be worth rescuing.
    EXPECT_EQ(fileBytes(*scheduled.safetyCopy), broken);
    EXPECT_EQ(fileBytes(files.pending), fileBytes(chosen));
}

TEST_F(RestoreTest, WithoutAJournalNothingIsCopiedOrCreated)
{
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 1, QStringLiteral("backup"));
    AppDatabase db(files.journal);
    const auto scheduled = schedule(db, chosen);
    EXPECT_EQ(scheduled.safetyCopy, std::nullopt);
    // Opening a missing journal would create an empty one, so scheduling has to notice its absence
    // before it runs a statement on it.
    EXPECT_FALSE(QFileInfo::exists(files.journal));
    EXPECT_TRUE(QFileInfo::exists(files.pending));
}

TEST_F(RestoreTest, AChosenFileThatCannotBeReadLeavesTheEarlierPendingFile)
{
    makeJournal(files.journal, 1, QStringLiteral("live"));
    const QString earlier = backupFile(QStringLiteral("earlier.sqlite"), 1, QStringLiteral("earlier"));
    AppDatabase db(files.journal);
    schedule(db, earlier);
    // Caught by hand to look at the message, which must name the file that could not be read.
    try {
        schedule(db, inFolder(folder, QStringLiteral("gone.sqlite")));
        ADD_FAILURE() << "a missing file was scheduled";
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("gone.sqlite"))) << error.what();
    }
    // The copy that fails here never gets as far as the pending name, so the earlier choice still
    // stands.
    EXPECT_EQ(readJournal(files.pending).marker, QStringLiteral("earlier"));
    EXPECT_FALSE(QFileInfo::exists(durable::partialName(files.pending)));
}

TEST_F(RestoreTest, StagingThatFailsAtAnyStepLeavesNoPendingFile)
{
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 1, QStringLiteral("backup"));
    // One failure while the data is written, one while it is synced and one while the copy gets
    // its final name. At none of these points may a start find a pending file.
    for (const Step step : {Step::copyChunk, Step::syncCopy, Step::placeCopy}) {
        EXPECT_THROW(durable::copyFile(chosen, files.pending, failAt(step)), InjectedFault);
        EXPECT_FALSE(QFileInfo::exists(files.pending));
        EXPECT_FALSE(QFileInfo::exists(durable::partialName(files.pending)));
    }
}

// A journal caught in the middle of a large transaction, as a crash leaves it: its pages partly
// overwritten, the originals in a hot "-journal" beside it. Returns the trade count before the
// transaction.
qint64 makeCrashedJournal(const QString& journal)
{
    // The transaction runs on a work file elsewhere, and only the copies made in the middle of it
    // become the crashed journal.
    const QString work = inFolder(freshDir(), QStringLiteral("work.sqlite"));
    makeJournal(work, 3000, QStringLiteral("crashed"), 64);
    SQLite::Database c(work.toStdString(), SQLite::OPEN_READWRITE);
    c.exec("PRAGMA cache_size = 8"); // the transaction's pages spill into the file before it ends
    c.exec("BEGIN");
    // Removing half of the rows and rewriting the others touches pages throughout the table, far
    // more than a cache of 8 can hold.
    c.exec("DELETE FROM trades WHERE id % 2 = 0");
    c.exec("UPDATE trades SET note = hex(randomblob(80))");
    // Both files have to be copied while the transaction is open: the rollback below restores the
    // first and finishes with the second.
    QFile::copy(work, journal);
    QFile::copy(work + QStringLiteral("-journal"), journal + QStringLiteral("-journal"));
    c.exec("ROLLBACK");
    // The count before the transaction, which a proper recovery gives back. Pages taken as they
    // are would lack the deleted half.
    return 3000;
}

TEST_F(RestoreTest, TheOldJournalsSideFilesNeverTouchTheRestoredOne)
{
    const qint64 before = makeCrashedJournal(files.journal);
    ASSERT_TRUE(QFileInfo::exists(files.journal + QStringLiteral("-journal")));
    writeFile(files.journal + QStringLiteral("-wal"), "old wal");
    writeFile(files.journal + QStringLiteral("-shm"), "old shm");
    // The pair is a genuine crash: opening it rolls the transaction back.
    {
        // Tried on a copy, because opening the journal itself would recover it and use up the hot
        // journal this test needs.
        const QString control = inFolder(freshDir(), QStringLiteral("control.sqlite"));
        QFile::copy(files.journal, control);
        QFile::copy(files.journal + QStringLiteral("-journal"), control + QStringLiteral("-journal"));
        AppDatabase db(control);
        EXPECT_EQ(db.getTrades().result().size(), before);
    }
    // Placed by hand instead of being scheduled, since scheduling works through a database on the
    // journal and could recover it.
    writeFile(files.pending,
              fileBytes(backupFile(QStringLiteral("chosen.sqlite"), 5, QStringLiteral("backup"))));

    EXPECT_EQ(backup::applyPendingRestore(files), SwapOutcome::applied);
    // A hot "-journal" left beside the restored file would be rolled back into it at the next
    // opening and overwrite good pages with old ones. So neither the original names nor the ones
    // set aside may remain.
    for (const char* suffix : backup::sideSuffixes) {
        EXPECT_FALSE(QFileInfo::exists(files.journal + QLatin1String(suffix))) << suffix;
        EXPECT_FALSE(QFileInfo::exists(backup::asideName(files.journal, suffix))) << suffix;
    }
    AppDatabase db(files.journal);
    EXPECT_EQ(db.getTrades().result().size(), 5);
    EXPECT_EQ(readJournal(files.journal).whole, true);
    EXPECT_EQ(readJournal(files.journal).marker, QStringLiteral("backup"));
}

TEST_F(RestoreTest, AFailureBeforeTheJournalIsReplacedPutsEverythingBack)
{
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 5, QStringLiteral("backup"));
    const qint64 before = makeCrashedJournal(files.journal);
    writeFile(files.journal + QStringLiteral("-shm"), "old shm");
    const QByteArray journalBytes = fileBytes(files.journal);
    // The hot journal matters as much as the main file: without it the half-changed pages could
    // not be recovered.
    const QByteArray hotBytes = fileBytes(files.journal + QStringLiteral("-journal"));

    struct Fault {
        Step step;
        int n;
    };
    // The journal has two side files here, "-journal" and "-shm". The second moveAside fault
    // therefore strikes when one file has already been moved and has to be brought back.
    for (const Fault fault : {Fault{Step::moveAside, 1},
                              Fault{Step::moveAside, 2},
                              Fault{Step::syncAside, 1},
                              Fault{Step::replace, 1}}) {
        // Each round starts with the same pending file, whatever the round before did to it.
        writeFile(files.pending, fileBytes(chosen));
        EXPECT_EQ(backup::applyPendingRestore(files, failAt(fault.step, fault.n)), SwapOutcome::rolledBack);
        EXPECT_EQ(fileBytes(files.journal), journalBytes);
        EXPECT_EQ(fileBytes(files.journal + QStringLiteral("-journal")), hotBytes);
        EXPECT_EQ(fileBytes(files.journal + QStringLiteral("-shm")), QByteArray("old shm"));
        EXPECT_EQ(fileBytes(files.pending), fileBytes(chosen)) << "kept for the next start";
        for (const char* suffix : backup::sideSuffixes)
            EXPECT_FALSE(QFileInfo::exists(backup::asideName(files.journal, suffix)));
    }
    // The old journal with its own hot journal is whole again.
    const QString copy = inFolder(freshDir(), QStringLiteral("copy.sqlite"));
    // Again a pair of copies, since opening the original would consume the hot journal that the
    // last part of the test still uses.
    QFile::copy(files.journal, copy);
    QFile::copy(files.journal + QStringLiteral("-journal"), copy + QStringLiteral("-journal"));
    EXPECT_EQ(AppDatabase(copy).getTrades().result().size(), before);

    // A swap cut short after it set the hot journal aside: the next one puts it back before failing,
    // and the one after that completes.
    QFile::rename(files.journal + QStringLiteral("-journal"), backup::asideName(files.journal, "-journal"));
    // Starts with the hot journal already under its aside name and fails at the replacement, so
    // putting everything back must include files that an earlier run had moved.
    EXPECT_EQ(backup::applyPendingRestore(files, failAt(Step::replace)), SwapOutcome::rolledBack);
    EXPECT_EQ(fileBytes(files.journal + QStringLiteral("-journal")), hotBytes);
    EXPECT_EQ(backup::applyPendingRestore(files), SwapOutcome::applied);
    EXPECT_EQ(readJournal(files.journal).marker, QStringLiteral("backup"));
}

TEST_F(RestoreTest, OnceTheJournalIsReplacedLaterFailuresAreIgnoredAndNothingIsAppliedTwice)
{
    const QString chosen = backupFile(QStringLiteral("chosen.sqlite"), 5, QStringLiteral("backup"));
    // The second removal is the "-wal" file's, the one set aside.
    for (const auto& [fault, n] : {std::pair{Step::syncFolder, 1}, std::pair{Step::removeAside, 2}}) {
        // Makes a new live journal for each fault, as the last line of the loop removes the one
        // just tested.
        makeJournal(files.journal, 2, QStringLiteral("live"));
        writeFile(files.journal + QStringLiteral("-wal"), "old wal");
        writeFile(files.pending, fileBytes(chosen));
        // After the replacement the restore counts as done. Reporting a rollback here would be
        // false, since the old journal is no longer in place.
        EXPECT_EQ(backup::applyPendingRestore(files, failAt(fault, n)), SwapOutcome::applied);
        EXPECT_FALSE(QFileInfo::exists(files.pending));
        // Only the failed removal leaves the old "-wal" behind; after a failed folder sync the
        // tidying still goes on.
        EXPECT_EQ(QFileInfo::exists(backup::asideName(files.journal, "-wal")), fault == Step::removeAside);
        {
            AppDatabase db(files.journal);
            EXPECT_EQ(db.getSetting(QString::fromLatin1(markerKey)).result(), QStringLiteral("backup"));
            // Work done after the restore, which a second application of the same backup would
            // wipe out.
            db.insertTrade(sampleTrade(QStringLiteral("AFTER"))).waitForFinished();
        }
        // The next start finds nothing to apply: the new trade stays, and leftovers are tidied.
        EXPECT_EQ(backup::applyPendingRestore(files), SwapOutcome::nothingPending);
        // The 5 trades of the backup and the new one; had the backup been applied again, there
        // would be 5.
        EXPECT_EQ(readJournal(files.journal).trades, 6);
        // Leftovers are cleared away even by a start that has nothing to apply.
        EXPECT_FALSE(QFileInfo::exists(backup::asideName(files.journal, "-wal")));
        QFile::remove(files.journal);
    }
}

} // namespace

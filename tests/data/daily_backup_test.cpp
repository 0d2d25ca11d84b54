// The daily backup's second folder and the check of every new copy.
#include "data/app_database.h"
#include "data/daily_backup.h"
#include "data/db_test_util.h"
#include "data/journal_files.h"
#include "domain/trading/settings_keys.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::test;

namespace {

// Each test builds a journal in a fresh folder, runs the backup for made-up days counted from
// `first`, then checks the report against the files on disk. The paths are built from `folder`, so
// it must stay declared above them. `SetUp` makes the second folder itself, since the backup is
// expected to fail on a missing one rather than create it.
struct DailyBackup : ::testing::Test {
    QString folder = freshDir();
    QString journal = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));
    QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    QString second = QDir(folder).filePath(QStringLiteral("usb"));
    QDate first{2024, 3, 1};

    void SetUp() override
    {
        makeJournal(journal, 50, QStringLiteral("m"), 200);
        QDir().mkpath(second);
    }
    QStringList autoFiles(const QString& in) const
    {
        // Sorted by name, and the tests take the first entry as the oldest day and the last as the
        // newest, so the names must sort in date order.
        return QDir(in).entryList({QStringLiteral("auto_*")}, QDir::Files, QDir::Name);
    }
};

TEST_F(DailyBackup, WritesACheckedCopyToBothFoldersAndKeepsSevenInEach)
{
    backup::DailyBackupReport report;
    // Nine days, 1 to 9 March, with seven kept: the copies of 1 and 2 March must go, which leaves
    // `first.addDays(2)` as the oldest.
    for (int day = 0; day < 9; ++day)
        report = backup::dailyBackup(journal, backups, second, first.addDays(day));
    EXPECT_TRUE(report.main.ok) << report.main.problem.toStdString();
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(report.second);
    EXPECT_TRUE(report.second->ok) << report.second->problem.toStdString();
    EXPECT_EQ(report.second->lastGood, first.addDays(8));
    for (const QString& in : {backups, second}) {
        const QStringList files = autoFiles(in);
        ASSERT_EQ(files.size(), 7);
        EXPECT_EQ(files.first(), backup::autoBackupName(first.addDays(2)));
        EXPECT_EQ(readJournal(QDir(in).filePath(files.last())).trades, 50);
        EXPECT_EQ(backup::newestGoodCopy(in), first.addDays(8));
    }
}

TEST_F(DailyBackup, AMissingOrUnwritableSecondFolderNeverStopsTheFirstCopy)
{
    const QString unplugged = QDir(folder).filePath(QStringLiteral("unplugged/backups"));
    backup::DailyBackupReport report = backup::dailyBackup(journal, backups, unplugged, first);
    EXPECT_TRUE(report.main.ok);
    EXPECT_FALSE(report.second->ok);
    EXPECT_FALSE(report.second->lastGood);
    // Not made: on a drive that is gone the folder would land on whatever disk holds its parent.
    EXPECT_FALSE(QFileInfo::exists(unplugged));
    EXPECT_FALSE(backup::folderWritable(unplugged));
    EXPECT_TRUE(backup::folderWritable(second));
#ifndef _WIN32
    // A file system that takes no files, whoever asks (the tests may run as root).
    report = backup::dailyBackup(journal, backups, QStringLiteral("/proc"), first.addDays(1));
    EXPECT_TRUE(report.main.ok);
    EXPECT_FALSE(report.second->ok);
    EXPECT_FALSE(backup::folderWritable(QStringLiteral("/proc")));
#endif
    // The failed second copies cost the main folder nothing: the first day's copy is still its
    // oldest.
    EXPECT_EQ(autoFiles(backups).first(), backup::autoBackupName(first));
}

TEST_F(DailyBackup, ADamagedCopyIsDeletedAndTheOlderOnesStay)
{
    // Seven days fill the folder to its limit, so an eighth copy that counted as good would push
    // out the oldest.
    for (int day = 0; day < 7; ++day)
        backup::dailyBackup(journal, backups, std::nullopt, first.addDays(day));
    const QStringList before = autoFiles(backups);
    // A page of the journal damaged where nothing reads it: the copy takes the page as it is.
    {
        // The inner scope closes the file, so the damage is written out before the journal is read
        // again.
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        // Overwrites the last page but one and leaves the file size unchanged.
        file.seek(file.size() - 2 * pageSize);
        file.write(QByteArray(int(pageSize), '\x5a'));
    }
    // Proves that the check notices this damage; without that the expectations below would mean
    // nothing.
    ASSERT_FALSE(readJournal(journal).whole);
    const backup::DailyBackupReport report = backup::dailyBackup(journal, backups, second, first.addDays(7));
    EXPECT_FALSE(report.main.ok);
    EXPECT_EQ(report.main.lastGood, first.addDays(6));
    // The same list as before: the bad copy is gone and no older one was removed to make room for
    // it.
    EXPECT_EQ(autoFiles(backups), before);
    EXPECT_FALSE(report.second->ok);
    EXPECT_TRUE(autoFiles(second).isEmpty());
    // The command line and the settings screen name the newest copy that passes the check.
    QFile::copy(journal, QDir(backups).filePath(backup::autoBackupName(first.addDays(8))));
    // The planted file has the newest name, 9 March, but holds the damaged journal, so the search
    // must go back to 7 March.
    EXPECT_EQ(backup::newestGoodCopy(backups), first.addDays(6));
}

TEST_F(DailyBackup, TheSecondFolderIsTheJournalsSetting)
{
    EXPECT_FALSE(backup::secondBackupFolder(journal));
    AppDatabase db(journal);
    // The folder is read back through the journal's path, not through `db`, so the write must have
    // finished first. It is stored with native separators and expected back with Qt's forward
    // slashes.
    db.setSetting(QString::fromLatin1(keys::backupSecondFolder), QDir::toNativeSeparators(second))
        .waitForFinished();
    EXPECT_EQ(backup::secondBackupFolder(journal), second);
    // A setting of only spaces counts as no second folder.
    db.setSetting(QString::fromLatin1(keys::backupSecondFolder), QStringLiteral("  ")).waitForFinished();
    EXPECT_FALSE(backup::secondBackupFolder(journal));
}

} // namespace

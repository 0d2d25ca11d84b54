// pennaro-cli backup and restore, and the pending restore that every other command applies first.
#include "cli/cli_run.h"
#include "data/journal_files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace pennaro::test;

namespace {

using pennaro::test::cli;
using pennaro::test::CliRun;

// GoogleTest builds a new fixture object for each test, so each test works in its own folder. The
// two paths are initialised from folder, which must therefore stay declared first.
struct CliBackup : ::testing::Test {
    QString folder = freshDir();
    QString journal = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));
    QString pending = QDir(folder).filePath(QStringLiteral("pennaro_restore_pending.sqlite"));

    // Leaving file out runs the command with no argument after it, which the backup test uses to
    // provoke a usage error.
    CliRun onJournal(const QString& command, const QString& file = {})
    {
        QStringList args{QStringLiteral("--db"), journal, command};
        if (!file.isEmpty())
            args << file;
        return cli(args);
    }
    // Makes the backup through the backup command itself, with source and target in fresh
    // directories of their own so that the fixture's folder stays untouched. The marker names the
    // file and is also stored in the journal, which lets a test tell later whose data it is
    // reading. The check is an EXPECT because ASSERT macros cannot be used in a function that
    // returns a value; after a failure the path is still returned.
    QString backupOf(int trades, const QString& marker)
    {
        const QString source = QDir(freshDir()).filePath(QStringLiteral("source.sqlite"));
        makeJournal(source, trades, marker);
        const QString target = QDir(freshDir()).filePath(marker + QStringLiteral(".sqlite"));
        EXPECT_EQ(cli({QStringLiteral("--db"), source, QStringLiteral("backup"), target}).exitCode, 0);
        return target;
    }
};

TEST_F(CliBackup, BackupWritesAWholeCopyAndReplacesTheFile)
{
    makeJournal(journal, 4, QStringLiteral("live"));
    const QString target = QDir(folder).filePath(QStringLiteral("copy.sqlite"));
    // Plain text, not a database: the four trades read from target below can only come from a file
    // that was replaced outright.
    writeFile(target, "an older copy");
    const CliRun r = onJournal(QStringLiteral("backup"), target);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.json.value(QStringLiteral("path")).toString(), target);
    EXPECT_EQ(r.json.value(QStringLiteral("bytes")).toInteger(), QFileInfo(target).size());
    EXPECT_EQ(readJournal(target).trades, 4);
    EXPECT_TRUE(readJournal(target).whole);

    // A wrong number of files is a usage error with exit code 2, for too few (backup with none) as
    // for too many (restore with two).
    EXPECT_EQ(onJournal(QStringLiteral("backup")).exitCode, 2);
    EXPECT_EQ(cli({QStringLiteral("--db"), journal, QStringLiteral("restore"), target, target}).exitCode, 2);
}

TEST_F(CliBackup, RestoreRefusesAFileThatIsNoJournal)
{
    makeJournal(journal, 1, QStringLiteral("live"));
    const QString small = QDir(folder).filePath(QStringLiteral("small.sqlite"));
    writeFile(small, QByteArray(100, 'x'));
    const CliRun r = onJournal(QStringLiteral("restore"), small);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), QStringLiteral("pennaro-cli: 備份檔不完整或為空檔"));
    EXPECT_TRUE(r.json.isEmpty());
    // The refusal comes before anything is written: no pending file, and no backups folder, where
    // the safety copy would go.
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("backups"))));
}

TEST_F(CliBackup, RestoreIsAppliedByTheNextCommand)
{
    makeJournal(journal, 3, QStringLiteral("live"));
    // The journals hold 3, 1 and 2 trades, so a count alone shows which one a command saw.
    const QString first = backupOf(1, QStringLiteral("first"));
    const QString second = backupOf(2, QStringLiteral("second"));

    const CliRun a = onJournal(QStringLiteral("restore"), first);
    ASSERT_EQ(a.exitCode, 0) << a.err.constData();
    EXPECT_EQ(a.json.value(QStringLiteral("pending")).toString(), pending);
    const QString safetyCopy = a.json.value(QStringLiteral("safetyCopy")).toString();
    EXPECT_TRUE(safetyCopy.startsWith(QDir(folder).filePath(QStringLiteral("backups/before_restore_"))));
    EXPECT_EQ(readJournal(safetyCopy).marker, QStringLiteral("live"));

    // A second restore replaces the first pending file without applying it: its safety copy is of
    // the live journal, as on the settings screen.
    const CliRun b = onJournal(QStringLiteral("restore"), second);
    ASSERT_EQ(b.exitCode, 0) << b.err.constData();
    EXPECT_EQ(readJournal(b.json.value(QStringLiteral("safetyCopy")).toString()).marker,
              QStringLiteral("live"));
    // Both copies are taken in quick succession; a shared name would let the second overwrite the
    // first.
    EXPECT_NE(b.json.value(QStringLiteral("safetyCopy")).toString(), safetyCopy);
    // This has to be read before info runs, since that command uses the pending file up.
    EXPECT_EQ(readJournal(pending).marker, QStringLiteral("second"));

    const CliRun info = onJournal(QStringLiteral("info"));
    ASSERT_EQ(info.exitCode, 0) << info.err.constData();
    // Two trades, not the live three: the restore is applied before info counts.
    EXPECT_EQ(info.json.value(QStringLiteral("trades")).toInt(), 2);
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_EQ(readJournal(journal).marker, QStringLiteral("second"));
}

TEST_F(CliBackup, RestoreWithoutAJournalTakesNoSafetyCopy)
{
    const QString chosen = backupOf(2, QStringLiteral("chosen"));
    const CliRun r = onJournal(QStringLiteral("restore"), chosen);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The key must be present with a JSON null; a missing key would give an undefined value, for
    // which isNull is false.
    EXPECT_TRUE(r.json.value(QStringLiteral("safetyCopy")).isNull());
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(onJournal(QStringLiteral("stats")).exitCode, 0);
    EXPECT_EQ(readJournal(journal).trades, 2);
}

} // namespace

/*
 * Runs the command-line program and checks what its info, --version and --help calls leave on
 * stdout, on stderr and as the exit code. A successful info run answers with one JSON object,
 * which the tests parse from stdout. The exit code is 0 for success, 1 for a file that cannot
 * serve as a journal and 2 for a command line that cannot be carried out. Tests that name a
 * journal put it in a temporary folder of their own, so they need no order among themselves.
 */
#include "support/cli_process.h"
#include "support/temp_home.h"

#include "pennaro_version.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using pennaro::test::CliResult;
using pennaro::test::runCli;

// Nothing exists at the path beforehand, so the info run itself has to make the file and fill in
// its first rows.
TEST(CliInfo, CreatesAndSeedsANewJournal)
{
    const QString path = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("new.sqlite"));
    const CliResult r = runCli({QStringLiteral("--db"), path, QStringLiteral("info")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(info.value(QStringLiteral("path")).toString(), path);
    // The number is matched exactly, so a change that raises the journal's schema version has to
    // change it here too.
    EXPECT_EQ(info.value(QStringLiteral("schemaVersion")).toInt(), 9);
    // A new journal already holds one account and three instruments but no trades; other starting
    // rows would fail these counts.
    EXPECT_EQ(info.value(QStringLiteral("accounts")).toInt(), 1);
    EXPECT_EQ(info.value(QStringLiteral("trades")).toInt(), 0);
    EXPECT_EQ(info.value(QStringLiteral("instruments")).toInt(), 3);
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CliInfo, NamesTheBackupFoldersWithTheirNewestSoundCopyAndNoWindow)
{
    const QString folder = pennaro::test::freshDir();
    const QString path = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));
    // This first run makes the journal and its tables, because the INSERT below needs app_settings
    // to exist.
    ASSERT_EQ(runCli({QStringLiteral("--db"), path, QStringLiteral("info")}).exitCode, 0);
    const QString usb = QDir(folder).filePath(QStringLiteral("usb"));
    {
        // The braces end the connection before the journal is copied and before the next run opens
        // it. The statement is declared after the database, so it is destroyed first, as SQLite
        // needs.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement set(db, "INSERT INTO app_settings (key, value) VALUES ('backup.secondFolder', ?)");
        set.bind(1, QDir::toNativeSeparators(usb).toStdString());
        set.exec();
    }
    const QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    // A copy of the real journal is a readable database, so this is the sound backup, dated one
    // day before the torn one.
    ASSERT_TRUE(QFile::copy(path, QDir(backups).filePath(QStringLiteral("auto_2024-03-04.sqlite"))));
    QFile torn(QDir(backups).filePath(QStringLiteral("auto_2024-03-05.sqlite")));
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly));
    // 4096 bytes of 't' lack the SQLite file header. Going by file names alone, 2024-03-05 would
    // be the newest; the expected answer of 2024-03-04 therefore shows that the contents are
    // looked at.
    torn.write(QByteArray(4096, 't'));
    torn.close();

    const CliResult r = runCli({QStringLiteral("--db"), path, QStringLiteral("info")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    const QJsonArray folders = info.value(QStringLiteral("backupFolders")).toArray();
    // ASSERT rather than EXPECT, because the lines below index both entries.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("daily"));
    EXPECT_EQ(folders[0].toObject().value(QStringLiteral("path")).toString(),
              QDir::toNativeSeparators(backups));
    EXPECT_EQ(folders[0].toObject().value(QStringLiteral("newestGoodCopy")).toString(),
              QStringLiteral("2024-03-04"));
    EXPECT_EQ(folders[1].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("second"));
    EXPECT_EQ(folders[1].toObject().value(QStringLiteral("path")).toString(), QDir::toNativeSeparators(usb));
    // The usb folder was never created, yet it is still listed. Its key must be there and hold
    // null: a missing key gives an undefined value, for which isNull() is false.
    EXPECT_TRUE(folders[1].toObject().value(QStringLiteral("newestGoodCopy")).isNull());
    EXPECT_FALSE(info.value(QStringLiteral("openInWindow")).toBool());
}

TEST(CliInfo, DefaultsToTheJournalInTheDocumentsFolder)
{
    // The test main points HOME at a temporary folder, so this is never the user's own journal.
    const CliResult r = runCli({QStringLiteral("info")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString path = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("path")).toString();
    EXPECT_TRUE(path.startsWith(QDir::homePath())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/pennaro.sqlite"))) << path.toStdString();
}

TEST(CliInfo, FailuresAndUsageErrorsHaveTheirExitCodes)
{
    const QString bad = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("bad.sqlite"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Without the SQLite header these bytes are no database, so info must fail and leave the
    // output empty.
    file.write(QByteArray(2048, 'z'));
    file.close();

    const CliResult notDb = runCli({QStringLiteral("--db"), bad, QStringLiteral("info")});
    EXPECT_EQ(notDb.exitCode, 1);
    EXPECT_EQ(notDb.err.count('\n'), 1) << "one clear line on stderr";
    EXPECT_TRUE(notDb.out.isEmpty());

    // In order: no command, an unknown command, --db without its path, a word too many and an
    // unknown option. The fourth names the bad file, which alone gives 1; getting 2 shows that the
    // arguments are judged before the file is.
    for (const QStringList& args :
         {QStringList{},
          QStringList{QStringLiteral("frobnicate")},
          QStringList{QStringLiteral("--db")},
          QStringList{QStringLiteral("--db"), bad, QStringLiteral("info"), QStringLiteral("extra")},
          QStringList{QStringLiteral("--verbose"), QStringLiteral("info")}}) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST(CliVersion, PrintsTheProjectVersionAlone)
{
    const CliResult r = runCli({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0);
    // The whole of stdout is compared, so one extra word or line fails. PENNARO_VERSION has to be
    // a string literal, since the compiler joins it to its neighbours.
    EXPECT_EQ(r.out, QByteArray("pennaro-cli " PENNARO_VERSION "\n"));
    EXPECT_TRUE(r.err.isEmpty());
    // Only on its own: beside a command it is an unknown option, as any other.
    EXPECT_EQ(runCli({QStringLiteral("--version"), QStringLiteral("info")}).exitCode, 2);
}

// Help is asked for in many places: alone, beside a command, even where --db expects its path (which
// once made a journal file named "--help" in the working folder). Each prints the usage and succeeds.
TEST(CliHelp, PrintsTheUsageAndSucceedsWhereverItIsAsked)
{
    const QString strayJournal = QDir::current().filePath(QStringLiteral("--help"));
    // A file left by an earlier run would fail the last check, so it is cleared away first.
    QFile::remove(strayJournal);
    for (const QStringList& args : {QStringList{QStringLiteral("--help")},
                                    QStringList{QStringLiteral("-h")},
                                    QStringList{QStringLiteral("import"), QStringLiteral("--help")},
                                    QStringList{QStringLiteral("--db"), QStringLiteral("--help")}}) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.startsWith("usage: pennaro-cli")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("  stats "));
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(strayJournal)) << "no journal was made";
}

} // namespace

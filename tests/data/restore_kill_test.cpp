// A restore killed at any point: while the chosen file is copied to the pending file, while the swap
// puts it in place, and at timed moments of a real `pennaro-cli restore`. After every kill the journal's
// name holds a whole journal, old or new, the pending file is whole or absent, and the next start
// (a `pennaro-cli info`) completes what was scheduled.
#include "data/backup.h"
#include "data/journal_files.h"
#include "support/cli_process.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::test;

namespace {

// Runs a program to its end; true when it ended by itself (not killed).
bool runToEnd(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    SpawnedProgram process(program, arguments);
    return process.waitForEnd(60000, exitCode);
}

void copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

class RestoreKill : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sources = new QString(freshDir());
        // About 20 MB to copy: twenty-odd chunks, each a point where the copy can be cut.
        makeJournal(source("new.sqlite"), 40000, QStringLiteral("new"), 120);
        makeJournal(source("old.sqlite"), 300, QStringLiteral("old"));
        makeJournal(source("earlier.sqlite"), 7, QStringLiteral("earlier"));
        digests = new std::map<QString, QByteArray>;
        for (const char* name : {"new.sqlite", "old.sqlite", "earlier.sqlite"})
            (*digests)[QString::fromLatin1(name)] = fileDigest(source(name));
    }
    static void TearDownTestSuite()
    {
        delete sources;
        delete digests;
    }
    static QString source(const char* name) { return QDir(*sources).filePath(QString::fromLatin1(name)); }
    static QByteArray digest(const char* name) { return digests->at(QString::fromLatin1(name)); }

    QString folder = freshDir();
    backup::JournalFiles files =
        backup::JournalFiles::of(QDir(folder).filePath(QStringLiteral("pennaro.sqlite")));

    // The old journal with stray side files beside it, and optionally a pending restore.
    void reset(const char* pending)
    {
        for (const QString& name : folderNames(folder))
            QFile::remove(QDir(folder).filePath(name));
        copyOver(source("old.sqlite"), files.journal);
        writeFile(files.journal + QStringLiteral("-wal"), "stray wal");
        writeFile(files.journal + QStringLiteral("-shm"), "stray shm");
        if (pending)
            copyOver(source(pending), files.pending);
    }

    // The journal's name holds a whole journal: the old one byte for byte, or a restored one.
    QString checkJournal()
    {
        const JournalState state = readJournal(files.journal);
        EXPECT_TRUE(state.readable && state.whole);
        if (state.marker == u"old") {
            EXPECT_EQ(fileDigest(files.journal), digest("old.sqlite"));
        }
        return state.marker;
    }

    // What the pending file holds: nothing, or one of the sources whole.
    QString pendingContent()
    {
        if (!QFileInfo::exists(files.pending))
            return {};
        const QByteArray pending = fileDigest(files.pending);
        for (const char* name : {"new.sqlite", "earlier.sqlite"})
            if (pending == digest(name))
                return QString::fromLatin1(name).section(u'.', 0, 0);
        ADD_FAILURE() << "the pending file is torn";
        return QStringLiteral("torn");
    }

    // The next start completes the restore: the journal is what was pending, or stays what it was.
    void nextStartCompletes(const QString& expected)
    {
        int exitCode = -1;
        ASSERT_TRUE(runToEnd(QStringLiteral(PENNARO_CLI_PATH),
                             {QStringLiteral("--db"), files.journal, QStringLiteral("info")},
                             &exitCode));
        EXPECT_EQ(exitCode, 0);
        const JournalState state = readJournal(files.journal);
        EXPECT_TRUE(state.whole);
        EXPECT_EQ(state.marker, expected);
        EXPECT_FALSE(QFileInfo::exists(files.pending));
        for (const char* suffix : backup::sideSuffixes)
            EXPECT_FALSE(QFileInfo::exists(backup::asideName(files.journal, suffix))) << suffix;
    }

    static QString* sources;
    static std::map<QString, QByteArray>* digests;
};

QString* RestoreKill::sources = nullptr;
std::map<QString, QByteArray>* RestoreKill::digests = nullptr;

TEST_F(RestoreKill, KilledAtEveryPointOfCopyingTheChosenFile)
{
    int points = 0;
    for (int killAt = 1;; ++killAt) {
        reset("earlier.sqlite");
        const bool finished =
            runToEnd(QStringLiteral(RESTORE_CHILD_PATH),
                     {QStringLiteral("stage"), source("new.sqlite"), files.journal, QString::number(killAt)});
        EXPECT_EQ(checkJournal(), QStringLiteral("old"));
        const QString pending = pendingContent();
        EXPECT_EQ(pending, finished ? QStringLiteral("new") : pending);
        nextStartCompletes(pending);
        if (finished)
            break;
        ++points;
        ASSERT_LT(points, 200) << "the copy never finished";
    }
    EXPECT_GE(points, 20);
    std::printf("copy of the pending file killed at %d points\n", points);
}

TEST_F(RestoreKill, KilledAtEveryPointOfTheSwap)
{
    int points = 0;
    for (int killAt = 1;; ++killAt) {
        reset("new.sqlite");
        const bool finished = runToEnd(QStringLiteral(RESTORE_CHILD_PATH),
                                       {QStringLiteral("swap"), files.journal, QString::number(killAt)});
        const QString journal = checkJournal();
        // Replacing the journal uses the pending file up in the same step.
        EXPECT_EQ(QFileInfo::exists(files.pending), journal == u"old");
        EXPECT_EQ(journal, finished ? QStringLiteral("new") : journal);
        nextStartCompletes(QStringLiteral("new"));
        if (finished)
            break;
        ++points;
        ASSERT_LT(points, 50) << "the swap never finished";
    }
    EXPECT_GE(points, 6);
    std::printf("swap killed at %d points\n", points);
}

TEST_F(RestoreKill, ARealRestoreKilledAtTimedMoments)
{
    const QString cli = QStringLiteral(PENNARO_CLI_PATH);
    const QStringList restore{
        QStringLiteral("--db"), files.journal, QStringLiteral("restore"), source("new.sqlite")};
    reset("earlier.sqlite");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runToEnd(cli, restore));
    const qint64 fullRun = std::max<qint64>(clock.elapsed(), 20);

    constexpr int kills = 16;
    for (int i = 0; i < kills; ++i) {
        reset("earlier.sqlite");
        SpawnedProgram process(cli, restore);
        ASSERT_TRUE(process.started());
        QThread::msleep(fullRun * i / kills);
        process.kill();
        process.waitForEnd();
        EXPECT_EQ(checkJournal(), QStringLiteral("old"));
        const QString pending = pendingContent();
        nextStartCompletes(pending);
        // A safety copy is whole, or still under its temporary name (with SQLite's journal for it), or
        // the empty file reserving its name; the next restore tidies the last two away.
        for (const QString& name : folderNames(files.backups)) {
            const QString path = QDir(files.backups).filePath(name);
            EXPECT_TRUE(name.contains(QStringLiteral(".partial")) || QFileInfo(path).size() == 0 ||
                        readJournal(path).marker == u"old")
                << name.toStdString();
        }
    }
    // A restore that runs to its end tidies what the killed ones left.
    reset("earlier.sqlite");
    ASSERT_TRUE(runToEnd(cli, restore));
    for (const QString& name : folderNames(files.backups)) {
        const QString path = QDir(files.backups).filePath(name);
        EXPECT_EQ(readJournal(path).marker, QStringLiteral("old")) << name.toStdString();
    }
    std::printf("a real restore killed at %d moments over %lld ms\n", kills, static_cast<long long>(fullRun));
}

} // namespace

// One window per user, with real processes: a later start brings the first window to the front and
// ends; a lock left by a crash or held by a program that hangs never stops a start. Every test has a
// runtime folder of its own (the test main points XDG_RUNTIME_DIR and LOCALAPPDATA at one).
#include "services/single_instance.h"
#include "support/cli_process.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::test;

namespace {

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer limit(ms);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

struct OneWindow : ::testing::Test {
    QString folder = freshDir();
    QString log = QDir(folder).filePath(QStringLiteral("log.txt"));
    QString journal = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));

    void SetUp() override
    {
        // A runtime folder of the test's own: no other test's window answers here.
        const QString runtime = QDir(folder).filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(runtime).toUtf8());
    }
    CliResult later(const QString& ownLog)
    {
        return runProgram(QStringLiteral(INSTANCE_CHILD_PATH), {ownLog, journal}, 60000);
    }
};

TEST_F(OneWindow, ALaterStartBringsTheFirstWindowBackAndEnds)
{
    SpawnedProgram first(QStringLiteral(INSTANCE_CHILD_PATH), {log, journal, QStringLiteral("minimised")});
    ASSERT_TRUE(waitFor([&] { return lines(log) == QStringList{QStringLiteral("first")}; }));
    const QString secondLog = QDir(folder).filePath(QStringLiteral("second.txt"));
    const CliResult second = later(secondLog);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(lines(secondLog), QStringList{QStringLiteral("handedOver")});
    // Restored from minimised, in front.
    EXPECT_TRUE(waitFor([&] { return lines(log).contains(QStringLiteral("activated 1 0")); }))
        << lines(log).join(u',').toStdString();

    // The command line asks the window which journal it shows, and never takes the lock. A restore
    // scheduled meanwhile waits for the window's next start instead of going in under it.
    EXPECT_EQ(windowJournal(instanceFolder()), QDir::fromNativeSeparators(journal));
    const QString pending = QDir(folder).filePath(QStringLiteral("pennaro_restore_pending.sqlite"));
    QFile scheduled(pending);
    ASSERT_TRUE(scheduled.open(QIODevice::WriteOnly));
    scheduled.write(QByteArray(1024, 'p'));
    scheduled.close();
    const CliResult info = runCli({QStringLiteral("--db"), journal, QStringLiteral("info")});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(info.out).object().value(QStringLiteral("openInWindow")).toBool());
    EXPECT_TRUE(QFile::exists(pending));
    const CliResult other = runCli({QStringLiteral("--db"),
                                    QDir(folder).filePath(QStringLiteral("other.sqlite")),
                                    QStringLiteral("info")});
    EXPECT_FALSE(QJsonDocument::fromJson(other.out).object().value(QStringLiteral("openInWindow")).toBool());
    EXPECT_EQ(lines(log).size(), 2);
}

TEST_F(OneWindow, ALockLeftByACrashDoesNotStopTheNextStart)
{
    {
        SpawnedProgram crashed(QStringLiteral(INSTANCE_CHILD_PATH), {log, journal});
        ASSERT_TRUE(waitFor([&] { return lines(log) == QStringList{QStringLiteral("first")}; }));
        crashed.kill();
        crashed.waitForEnd();
    }
    EXPECT_FALSE(windowJournal(instanceFolder()).has_value());
    const QString nextLog = QDir(folder).filePath(QStringLiteral("next.txt"));
    SpawnedProgram next(QStringLiteral(INSTANCE_CHILD_PATH), {nextLog, journal});
    EXPECT_TRUE(waitFor([&] { return lines(nextLog) == QStringList{QStringLiteral("first")}; }));
    EXPECT_TRUE(waitFor([&] { return windowJournal(instanceFolder()).has_value(); }));
}

TEST_F(OneWindow, AFirstProgramThatHangsDoesNotStopTheNextStart)
{
    SpawnedProgram hung(QStringLiteral(INSTANCE_CHILD_PATH), {log, journal, QStringLiteral("hang")});
    ASSERT_TRUE(waitFor([&] { return lines(log) == QStringList{QStringLiteral("first")}; }));
    const QString nextLog = QDir(folder).filePath(QStringLiteral("next.txt"));
    const CliResult next = later(nextLog);
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(lines(nextLog), QStringList{QStringLiteral("alone")});
    EXPECT_FALSE(windowJournal(instanceFolder()).has_value());
}

#ifndef _WIN32
// The program itself (Linux: there HOME moves its documents folder into the test's throw-away home).
TEST_F(OneWindow, TheProgramStartedTwiceKeepsOneWindow)
{
    SpawnedProgram first(QStringLiteral(PENNARO_APP_PATH), {});
    ASSERT_TRUE(waitFor([] { return windowJournal(instanceFolder()).has_value(); }));
    int code = -1;
    SpawnedProgram second(QStringLiteral(PENNARO_APP_PATH), {});
    EXPECT_TRUE(second.waitForEnd(30000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(windowJournal(instanceFolder())->endsWith(QStringLiteral("/pennaro.sqlite")));
}
#endif

} // namespace

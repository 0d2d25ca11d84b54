// Shared main of the GoogleTest programs: points HOME (and so the documents folder) at a temporary
// folder before Qt starts, so no test ever touches the real user's files nor sees their open window,
// and runs a Qt event loop
// host for the tests that wait on futures and watches.
#include "support/machine_zone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    pennaro::test::useTheMachineZone();
    QTemporaryDir home;
    if (!home.isValid())
        return 3;
    qputenv("HOME", home.path().toUtf8());
    qputenv("USERPROFILE", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    // The folder of the one-window lock, so that no test sees a window the developer has open.
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(runtime).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Makes test folders under HOME, each with a random UUID in its name, so that tests running
 * together do not share files.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QUuid>

namespace pennaro::test {

QString testHome()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::fromNativeSeparators(home);
}

QString freshDir()
{
    const QString path =
        QDir(testHome()).filePath(QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(path);
    return path;
}

} // namespace pennaro::test

#include "support/temp_home.h"

#include <QDir>
#include <QUuid>

namespace pennaro::test {

QString freshDir() {
    const QString path = QDir::home().filePath(QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(path);
    return path;
}

}  // namespace pennaro::test

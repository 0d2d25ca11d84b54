#include "data/documents.h"

#include <QDir>
#include <QStandardPaths>

namespace pennaro {

QString documentsDir()
{
#ifdef Q_OS_WIN
    // Windows answers the Documents known folder whatever the environment says, and Qt's test mode
    // leaves that folder alone. Tests point HOME at a throw-away folder, which on Linux moves the
    // documents folder with it; in test mode Windows follows HOME the same way.
    if (QStandardPaths::isTestModeEnabled() && qEnvironmentVariableIsSet("HOME"))
        return QDir(QDir::fromNativeSeparators(qEnvironmentVariable("HOME")))
            .filePath(QStringLiteral("Documents"));
#endif
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace pennaro

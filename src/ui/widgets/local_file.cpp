#include "ui/widgets/local_file.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace pennaro {

namespace {

// "http://…", "file:…", "smb:…": a scheme of two or more letters before a colon (one letter is a
// Windows drive).
bool looksLikeUrl(const QString& path)
{
    const qsizetype colon = path.indexOf(u':');
    if (colon < 2)
        return false;
    if (!path.at(0).isLetter())
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = path.at(i);
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

} // namespace

bool isLocalFile(const QString& path)
{
    if (path.isEmpty() || looksLikeUrl(path))
        return false;
    // UNC paths and Windows device paths ("\\?\UNC\host\…", "\\.\pipe\…") in either slash, on
    // every platform: a journal moves between them.
    const QString slashed = QString(path).replace(u'\\', u'/');
    if (slashed.startsWith(QStringLiteral("//")))
        return false;
#ifdef Q_OS_WIN
    const QString absolute = QDir::toNativeSeparators(QFileInfo(slashed).absoluteFilePath());
    if (absolute.size() < 3 || !absolute.at(0).isLetter() || absolute.at(1) != u':')
        return false;
    const std::wstring root = absolute.left(3).toStdWString();
    switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return true;
    default: // a network drive, or no drive at all
        return false;
    }
#else
    return true;
#endif
}

} // namespace pennaro

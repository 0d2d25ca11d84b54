#include "cli/process_setup.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace pennaro::cli {

void prepareProcess()
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8); // fails harmlessly without a console
#endif
#ifdef __GLIBC__
    // With TZ unset, glibc looks at /etc/localtime again (a stat of the path) on every local-time
    // conversion; the equity curve and the trades make hundreds of thousands of them. Naming the
    // same file keeps the zone and lets glibc keep what it read. A run lasts a second, so a zone
    // changed during it is of no concern. Only glibc reads TZ so: the Windows C runtime would take
    // the text for a zone name with no offset, which is UTC.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace pennaro::cli

#include "cli/cli.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
#ifdef __GLIBC__
    // With TZ unset, glibc looks at /etc/localtime again (a stat of the path) on every local-time
    // conversion; the equity curve and the trades make hundreds of thousands of them. Naming the
    // same file keeps the zone and lets glibc keep what it read. A run lasts a second, so a zone
    // changed during it is of no concern.
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pennaro-cli"));
    return pennaro::cli::run(QCoreApplication::arguments().mid(1));
}

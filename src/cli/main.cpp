/*
 * Prepares the process before Qt starts, then runs the command line and returns its exit code.
 */
#include "cli/cli.h"
#include "cli/process_setup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    pennaro::cli::prepareProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pennaro-cli"));
    return pennaro::cli::run(QCoreApplication::arguments().mid(1));
}

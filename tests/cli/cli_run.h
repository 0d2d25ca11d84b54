#pragma once

// Runs the built pennaro-cli and reads back what it printed, for the command-line tests.

#include "support/cli_process.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace pennaro::test {

struct CliRun {
    int exitCode;
    QJsonObject json;
    QByteArray err;
};

inline CliRun cli(const QStringList& arguments)
{
    const CliResult r = runCli(arguments);
    return {r.exitCode, QJsonDocument::fromJson(r.out).object(), r.err};
}

} // namespace pennaro::test

#pragma once

// Runs the built pennaro-cli and reads back what it printed, for the command-line tests.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace pennaro::test {

struct CliRun {
    int exitCode;
    QJsonObject json;
    QByteArray err;
};

inline CliRun cli(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(PENNARO_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            process.readAllStandardError()};
}

}  // namespace pennaro::test

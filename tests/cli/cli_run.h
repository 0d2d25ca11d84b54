#pragma once

// Runs pennaro-cli as a user would and keeps what it printed.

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

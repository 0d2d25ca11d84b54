#pragma once

#include <QByteArray>
#include <QStringList>

namespace pennaro::test {

struct CliResult {
    int exitCode = -1;  // -1 when the program did not exit normally in time
    QByteArray out;
    QByteArray err;
};

// Runs pennaro-cli with `arguments` and no standard input, and waits for it.
// The child is started with posix_spawn rather than QProcess: QProcess starts children with vfork
// semantics on Linux (the child runs in the parent's memory until exec), which ThreadSanitizer cannot
// follow, and the child's calls corrupt the parent's bookkeeping of the threads that follow.
CliResult runCli(const QStringList &arguments, int timeoutMs = 120000);

}  // namespace pennaro::test

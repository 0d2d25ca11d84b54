#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pennaro::test {

struct CliResult {
    int exitCode = -1; // -1 when the program did not exit normally in time
    QByteArray out;
    QByteArray err;
};

// Runs pennaro-cli with `arguments` and no standard input, and waits for it.
// On Linux the child is started with posix_spawn rather than QProcess: QProcess starts children with
// vfork semantics there (the child runs in the parent's memory until exec), which ThreadSanitizer
// cannot follow, and the child's calls corrupt the parent's bookkeeping of the threads that follow.
// On Windows it is started with CreateProcessW (cli_process_win.cpp).
CliResult runCli(const QStringList& arguments, int timeoutMs = 120000);
// Any program run the same way, with its output read.
CliResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

// Any program started the same way, for tests that kill it part-way; its output goes nowhere.
class SpawnedProgram
{
public:
    SpawnedProgram(const QString& program, const QStringList& arguments);
    ~SpawnedProgram(); // kills and reaps a program still running
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return m_pid > 0; }
    void kill(); // at once, as SIGKILL or TerminateProcess does
    // Waits for its end; true when it ended by itself (not killed) within the time, with its code.
    bool waitForEnd(int timeoutMs = 60000, int* exitCode = nullptr);

private:
    std::intptr_t m_pid = -1; // the process id on Linux, the process handle on Windows
    bool m_reaped = false;
    bool m_killed = false;
};

} // namespace pennaro::test

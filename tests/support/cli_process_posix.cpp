/*
 * Runs child programs with posix_spawn in two ways. runProgram joins the child's output to two
 * pipes, reads them with drain until both close or the time is up, then reaps the child and
 * returns its result. SpawnedProgram sends output to /dev/null and leaves the child running until
 * waitForEnd or the destructor reaps it; m_reaped then keeps the old process id from being used
 * again.
 */
#include "support/cli_process.h"

#include <QDeadlineTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

extern char** environ;

namespace pennaro::test {

namespace {

// Reads both pipes until each is closed or the deadline passes, then closes them; false on time-out.
bool drain(int outFd, int errFd, QByteArray& out, QByteArray& err, const QDeadlineTimer& deadline)
{
    // poll skips entries with a negative descriptor, so a closed pipe is set to -1 and keeps its
    // place, and index i still matches its sink.
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<QByteArray*, 2> sinks{&out, &err};
    int open = 2;
    while (open > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            for (const pollfd& p : fds)
                if (p.fd >= 0)
                    close(p.fd);
            return false;
        }
        // A poll interrupted by a signal goes round again, with the time left worked out afresh.
        if (poll(fds.data(), fds.size(), int(left)) < 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // revents can hold POLLHUP, which poll reports unasked; the read below then returns 0
            // at the end of the data.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

} // namespace

CliResult runCli(const QStringList& arguments, int timeoutMs)
{
    return runProgram(QStringLiteral(PENNARO_CLI_PATH), arguments, timeoutMs);
}

CliResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    CliResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0)
        return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The actions run in order, so the pipe ends are closed in the child only after they were
    // copied to 1 and 2.
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> texts{program.toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    // The pointers are taken once texts is complete, because a growing vector would move its
    // strings.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, texts.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before drain: a pipe reports its end only when no writer is
    // left.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const bool finished = drain(outPipe[0], errPipe[0], result.out, result.err, QDeadlineTimer(timeoutMs));
    // Without the kill, waitpid below would block for as long as the child runs.
    if (!finished)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (finished && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

SpawnedProgram::SpawnedProgram(const QString& program, const QStringList& arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> texts{program.toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // On failure m_pid stays -1, so started() is false and the other methods do nothing.
    if (posix_spawn(&pid, texts.front().c_str(), &actions, nullptr, argv.data(), environ) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

SpawnedProgram::~SpawnedProgram()
{
    if (started() && !m_reaped) {
        kill();
        waitForEnd();
    }
}

void SpawnedProgram::kill()
{
    // Once reaped, the id may belong to another process.
    if (started() && !m_reaped)
        ::kill(pid_t(m_pid), SIGKILL);
}

bool SpawnedProgram::waitForEnd(int timeoutMs, int* exitCode)
{
    if (!started() || m_reaped)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    int status = 0;
    bool timedOut = false;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    while (waitpid(pid_t(m_pid), &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            timedOut = true;
            ::kill(pid_t(m_pid), SIGKILL);
            waitpid(pid_t(m_pid), &status, 0);
            break;
        }
        usleep(2000);
    }
    m_reaped = true;
    if (exitCode && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    // A child ended by a signal fails WIFEXITED, so m_killed is not needed here. timedOut covers a
    // child that exits by itself just before the SIGKILL.
    return !timedOut && WIFEXITED(status);
}

} // namespace pennaro::test

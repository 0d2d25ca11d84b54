/*
 * Runs the command-line program as a child process and gathers what it prints and its exit code.
 * runCli makes two pipes, gives their write ends to the child as standard output and error, and
 * lets drain read the other ends into the result. Reaping comes after draining: a late child is
 * killed first, then waitpid collects it in either case, so none stays behind as a zombie.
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

extern char **environ;

namespace pennaro::test {

namespace {

// Reads both pipes until each is closed or the deadline passes, then closes them; false on time-out.
bool drain(int outFd, int errFd, QByteArray &out, QByteArray &err, const QDeadlineTimer &deadline) {
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<QByteArray *, 2> sinks{&out, &err};
    int open = 2;
    while (open > 0) {
        // For a timer that never expires this is -1, which poll also takes as no limit.
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            for (const pollfd &p : fds)
                if (p.fd >= 0) close(p.fd);
            return false;
        }
        if (poll(fds.data(), fds.size(), int(left)) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up sets revents although only POLLIN was asked for, so a bare end of output
            // gets through here too; the read then returns 0 and closes the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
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

}  // namespace

CliResult runCli(const QStringList &arguments, int timeoutMs) {
    CliResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return result;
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
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> texts{PENNARO_CLI_PATH};
    for (const QString &argument : arguments) texts.push_back(argument.toStdString());
    std::vector<char *> argv;
    // The pointers lead into texts, which must not grow after this.
    for (std::string &text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PENNARO_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never sees the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const bool finished = drain(outPipe[0], errPipe[0], result.out, result.err, QDeadlineTimer(timeoutMs));
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A time-out or a death by signal leaves -1, but the output read so far is kept.
    if (finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace pennaro::test

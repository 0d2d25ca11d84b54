// Runs with the process's file size limit set, as a full disk would stop its writes (Linux only):
//   fsize_child BYTES exec PROGRAM ARGS...             runs PROGRAM under the limit
//   fsize_child BYTES daily JOURNAL BACKUPS [SECOND]   the daily backup; prints one line per folder,
//                                                     "ok" or the problem
#include "data/daily_backup.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: fsize_child BYTES exec PROGRAM ARGS... | BYTES daily JOURNAL BACKUPS [SECOND]\n");
        return 2;
    }
    const rlim_t bytes = rlim_t(std::strtoull(argv[1], nullptr, 10));
    const rlimit limit{bytes, bytes};
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    const std::string mode = argv[2];
    if (mode == "exec") {
        execv(argv[3], argv + 3);
        return 4;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (mode != "daily" || args.size() < 5)
        return 2;
    const std::optional<QString> second = args.size() > 5 ? std::optional<QString>(args.at(5)) : std::nullopt;
    const pennaro::backup::DailyBackupReport report =
        pennaro::backup::dailyBackup(args.at(3), args.at(4), second, QDate::currentDate());
    std::printf("%s\n", report.main.ok ? "ok" : report.main.problem.toUtf8().constData());
    if (report.second)
        std::printf("%s\n", report.second->ok ? "ok" : report.second->problem.toUtf8().constData());
    return 0;
}

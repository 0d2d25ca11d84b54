// Runs one part of a restore and ends itself at a chosen point as abruptly as a crash or a killed
// process, for the kill test:
//   restore_child stage SOURCE JOURNAL KILL_AT   copies SOURCE to JOURNAL's pending restore file
//   restore_child swap JOURNAL KILL_AT           puts JOURNAL's pending restore in place
// KILL_AT counts the points where a step may be cut (1 is the first; 0 never). Exits 0 once the work
// is done, 1 when it failed.
#include "data/backup.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

[[noreturn]] void killSelf()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9); // the code the tests read as killed
#else
    std::raise(SIGKILL);
#endif
    for (;;) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Paths come from QCoreApplication, which reads them as Unicode on Windows too, where argv is
    // in the ANSI code page and loses the characters of a Chinese user folder.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto count = args.size();
    const QString mode = count > 1 ? args.at(1) : QString();
    const bool stage = mode == QLatin1String("stage") && count == 5;
    if (!stage && !(mode == QLatin1String("swap") && count == 4)) {
        std::fprintf(stderr, "usage: restore_child stage SOURCE JOURNAL KILL_AT | swap JOURNAL KILL_AT\n");
        return 2;
    }
    const long killAt = args.at(count - 1).toLong();
    long seen = 0;
    const pennaro::durable::StepHook hook = [&](pennaro::durable::Step) {
        if (++seen == killAt)
            killSelf();
    };
    const auto files = pennaro::backup::JournalFiles::of(args.at(stage ? 3 : 2));
    try {
        if (stage)
            pennaro::durable::copyFile(args.at(2), files.pending, hook);
        else if (pennaro::backup::applyPendingRestore(files, hook) ==
                 pennaro::backup::SwapOutcome::rolledBack)
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

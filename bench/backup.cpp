// Backing up a large journal (the diligent trader's, 1,000,000 trades by default) while the window
// goes on: how long the copy takes, against SQLite's own VACUUM INTO on a connection of its own (the
// floor), how long the screens' reads wait while it runs (a small read issued every 50 ms) and the
// longest stall of the interface thread (the gap between two ticks of a 5 ms timer).
// Three ways are timed: the export of the settings screen (AppDatabase::backupTo), the daily backup
// of the start (backup::startAutoBackup; its time includes the worker's quiet wait of 1.5 s), and for
// comparison the former way, VACUUM INTO run on the database worker itself.
// Goals: no read waits more than 50 ms and the interface thread never stalls more than 50 ms while a
// backup runs.
// Run: build/bench/bench_backup   PENNARO_BENCH_JOURNAL=PATH takes an existing journal (it is only read);
// PENNARO_BENCH_ROWS sets the size of a generated one (default 1000000).
#include "journal_gen.h"

#include "data/app_database.h"
#include "data/backup.h"
#include "data/durable_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace pennaro;

namespace {

QTemporaryDir* workDir = nullptr;
QString journal;
const int repeats = qEnvironmentVariableIsSet("PENNARO_BENCH_REPEATS")
                        ? qEnvironmentVariableIntValue("PENNARO_BENCH_REPEATS")
                        : 3;

struct Figures {
    std::vector<double> seconds, longestRead, longestStall;
};
std::map<std::string, Figures> figures;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString target() { return workDir->filePath(QStringLiteral("copy.sqlite")); }

// Runs the interface thread's event loop until `done` says so, while a 5 ms timer measures the gaps
// between its ticks and a read goes to the database every 50 ms; records the longest of each.
// Reads are asked only once `reading` holds (the daily backup waits for a quiet worker to start).
void watch(AppDatabase& db, const std::function<bool()>& done, const std::function<bool()>& reading,
           Figures& out)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0, longestRead = 0;
    int readsOut = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (done() && readsOut == 0)
            loop.quit();
    });
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (done() || !reading())
            return;
        ++readsOut;
        const qint64 asked = clock.elapsed();
        db.getSetting(QStringLiteral("display_currency"))
            .then(&loop, [&, asked](const std::optional<QString>&) {
                longestRead = std::max(longestRead, clock.elapsed() - asked);
                --readsOut;
            });
    });
    tick.start();
    reader.start();
    loop.exec();
    out.longestRead.push_back(double(longestRead) / 1000);
    out.longestStall.push_back(double(longestGap) / 1000);
}

// A copy under way: when it has started (the reads are then asked) and when it is done.
struct Copy {
    std::function<bool()> started, finished;
};

// The journal opened and its first read answered before the clock starts, as in a running program.
void timeCopy(benchmark::State& state, const std::string& name,
              const std::function<Copy(AppDatabase&)>& start)
{
    for (auto _ : state) {
        QFile::remove(target());
        AppDatabase db(journal);
        db.getSetting(QStringLiteral("display_currency")).waitForFinished();
        QElapsedTimer clock;
        clock.start();
        const Copy copy = start(db);
        double seconds = 0;
        watch(
            db,
            [&] {
                const bool finished = copy.finished();
                if (finished && seconds == 0)
                    seconds = double(clock.nsecsElapsed()) / 1e9;
                return finished;
            },
            copy.started,
            figures[name]);
        figures[name].seconds.push_back(seconds);
    }
}

Copy ofFuture(QFuture<void> future)
{
    return {[] { return true; }, [future] { return future.isFinished(); }};
}

void BM_VacuumIntoFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QFile::remove(target());
        QElapsedTimer clock;
        clock.start();
        SQLite::Database c(journal.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(c, "VACUUM INTO ?");
        q.bind(1, target().toStdString());
        q.exec();
        figures["floor"].seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_ExportBackup(benchmark::State& state)
{
    timeCopy(state, "export", [](AppDatabase& db) { return ofFuture(db.backupTo(target())); });
}

void BM_DailyBackup(benchmark::State& state)
{
    timeCopy(state, "daily", [](AppDatabase& db) {
        const QString folder = workDir->filePath(QStringLiteral("backups"));
        QDir(folder).removeRecursively();
        backup::startAutoBackup(db, folder, QDate::currentDate());
        // The daily backup reports nothing: it has started when its partial file appears (after the
        // worker's quiet wait) and is done when its file is in place.
        const QString file = QDir(folder).filePath(backup::autoBackupName(QDate::currentDate()));
        const auto done = [file] { return QFileInfo::exists(file); };
        return Copy{[file, done] { return done() || QFileInfo::exists(durable::partialName(file)); }, done};
    });
}

// The former way: the copy made by the worker, every read queued behind it.
void BM_VacuumIntoOnTheWorker(benchmark::State& state)
{
    timeCopy(state, "worker", [](AppDatabase& db) {
        return ofFuture(db.run([](SQLite::Database& c) {
            SQLite::Statement q(c, "VACUUM INTO ?");
            q.bind(1, target().toStdString());
            q.exec();
        }));
    });
}

BENCHMARK(BM_VacuumIntoFloor)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportBackup)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DailyBackup)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VacuumIntoOnTheWorker)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    journal = qEnvironmentVariable("PENNARO_BENCH_JOURNAL");
    if (journal.isEmpty()) {
        const int rows = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                             ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                             : 1000000;
        journal = dir.filePath(QStringLiteral("journal.sqlite"));
        bench::writeJournal(journal, bench::JournalShape::diligent(rows));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = median(figures["floor"].seconds);
    std::printf("\njournal %.0f MB, medians of %d runs: VACUUM INTO on its own connection %.2f s\n",
                double(QFileInfo(journal).size()) / 1e6,
                repeats,
                floor);
    for (const char* name : {"export", "daily", "worker"}) {
        const Figures& f = figures[name];
        std::printf("%-7s %.2f s (%.2fx the floor), longest wait of a read %.3f s, longest interface-thread "
                    "stall %.3f s\n",
                    name,
                    median(f.seconds),
                    median(f.seconds) / floor,
                    median(f.longestRead),
                    median(f.longestStall));
    }
    return 0;
}

// Importing a 100k-row round-trip CSV into an empty journal, then the same file again (every row a
// duplicate), against the floor of the sqlite3 shell's .import of the same file into a plain table.
// Run: build/bench_import   (prints the medians and the ratios at the end)
#include "data/app_database.h"
#include "data/import_run.h"
#include "domain/csv/import_source.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace pennaro;

namespace {

// PENNARO_BENCH_ROWS overrides the size, for profiling runs.
const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS") ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS") : 100000;
QTemporaryDir *workDir = nullptr;
// Each timed step runs this many times (PENNARO_BENCH_REPEATS overrides it); the summary takes the
// medians, since single wall-clock times on a shared machine wander with the disk.
const int repeats = qEnvironmentVariableIsSet("PENNARO_BENCH_REPEATS") ? qEnvironmentVariableIntValue("PENNARO_BENCH_REPEATS") : 3;
std::map<std::string, std::vector<double>> seconds;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString csvPath() { return workDir->filePath(QStringLiteral("trades.csv")); }
QString journalPath() { return workDir->filePath(QStringLiteral("journal.sqlite")); }

void writeCsv() {
    QFile file(csvPath());
    file.open(QIODevice::WriteOnly);
    QByteArray text = "Order ID,Time,Symbol,Side,Qty,Entry Price,Exit Price,Closed P&L,Fee\n";
    const char *symbols[] = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "DOGEUSDT"};
    for (int i = 0; i < rowCount; ++i) {
        const int day = i / 200;
        const double entry = 1000 + (i % 997) * 0.5;
        const double exit = entry + ((i % 7) - 3) * 1.25;
        text += "ORD" + QByteArray::number(i) + ",2023-" + QByteArray::number(1 + day % 12).rightJustified(2, '0') + "-" +
                QByteArray::number(1 + day % 28).rightJustified(2, '0') + " " +
                QByteArray::number(i % 24).rightJustified(2, '0') + ":" +
                QByteArray::number(i % 60).rightJustified(2, '0') + ":00," + symbols[i % 5] + "," +
                (i % 3 ? "Buy" : "Sell") + ",0." + QByteArray::number(1 + i % 9) + "," +
                QByteArray::number(entry, 'f', 2) + "," + QByteArray::number(exit, 'f', 2) + "," +
                QByteArray::number((exit - entry) * 0.5, 'f', 4) + ",0." + QByteArray::number(100 + i % 50) + "\n";
    }
    file.write(text);
}

// The journal is opened (and, the first time, created) before the clock starts: making a new file
// is not part of importing into it.
ImportCounts importOnce(std::chrono::steady_clock::time_point &start, double &reading) {
    AppDatabase db(journalPath());
    db.getAccounts().waitForFinished();
    start = std::chrono::steady_clock::now();
    QFile file(csvPath());
    file.open(QIODevice::ReadOnly);
    const ImportSource source = importSourceFromBytes(file.readAll());
    ImportSettings settings;
    applyGuess(settings, guessFor(source));
    reading = since(start);
    return runImport(db, source.rows, settings, importing::fallbackFx(settings.quoteCurrency), std::nullopt)
        .result();
}

void BM_SqliteShellImport(benchmark::State &state) {
    const QString floorDb = workDir->filePath(QStringLiteral("floor.sqlite"));
    for (auto _ : state) {
        QFile::remove(floorDb);
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {floorDb});
        shell.write(QStringLiteral(".mode csv\n.import %1 trades\n").arg(csvPath()).toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        seconds["floor"].push_back(since(start));
        if (shell.exitCode() != 0) state.SkipWithError("sqlite3 shell failed");
    }
}

void BM_FirstImport(benchmark::State &state) {
    for (auto _ : state) {
        QFile::remove(journalPath());
        std::chrono::steady_clock::time_point start;
        double reading = 0;
        const ImportCounts counts = importOnce(start, reading);
        seconds["first"].push_back(since(start));
        seconds["reading"].push_back(reading);
        if (counts.imported != rowCount) state.SkipWithError("not every row was imported");
    }
}

void BM_SecondImport(benchmark::State &state) {
    for (auto _ : state) {
        std::chrono::steady_clock::time_point start;
        double reading = 0;
        const ImportCounts counts = importOnce(start, reading);
        seconds["second"].push_back(since(start));
        if (counts.duplicates != rowCount) state.SkipWithError("not every row was a duplicate");
    }
}

// The pure part of the run alone: every row checked and built into its trade row.
void BM_BuildRows(benchmark::State &state) {
    QFile file(csvPath());
    file.open(QIODevice::ReadOnly);
    const ImportSource source = importSourceFromBytes(file.readAll());
    ImportSettings settings;
    applyGuess(settings, guessFor(source));
    const FxPair fx = importing::fallbackFx(settings.quoteCurrency);
    for (auto _ : state) {
        datetime::LocalClock clock;
        int built = 0;
        for (const QStringList &row : source.rows) built += importing::build(row, settings, fx, &clock) ? 1 : 0;
        if (built != rowCount) state.SkipWithError("not every row was built");
    }
}

BENCHMARK(BM_SqliteShellImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecondImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    writeCsv();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.size() == 4) {
        const double floor = median(seconds["floor"]), first = median(seconds["first"]),
                     second = median(seconds["second"]);
        std::printf("\n%d rows, medians of %d runs: sqlite3 .import %.2f s, first import %.2f s (%.2fx the floor), "
                    "second import %.2f s (%.2fx the first); reading and parsing the file %.2f s of the first\n",
                    rowCount, repeats, floor, first, first / floor, second, second / first, median(seconds["reading"]));
        // The process's first import also pays for growing the heap, as a fresh command-line run does.
        std::printf("the process's first import alone: %.2f s (%.2fx the floor), %.2f s of it reading and parsing\n",
                    seconds["first"].front(), seconds["first"].front() / floor, seconds["reading"].front());
    }
    return 0;
}

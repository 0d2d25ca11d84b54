// Importing a 100k-row round-trip CSV into an empty journal, then the same file again (every row a
// duplicate), against the floor of the sqlite3 shell's .import of the same file into a plain table.
// Run: build/bench_import   (prints the three times and the ratios at the end)
#include "data/app_database.h"
#include "data/import_run.h"
#include "domain/import_source.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace pennaro;

namespace {

// PENNARO_BENCH_ROWS overrides the size, for profiling runs.
const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS") ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS") : 100000;
QTemporaryDir *workDir = nullptr;
std::map<std::string, double> seconds;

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

ImportCounts importOnce() {
    QFile file(csvPath());
    file.open(QIODevice::ReadOnly);
    const ImportSource source = importSourceFromBytes(file.readAll());
    ImportSettings settings;
    applyGuess(settings, guessFor(source));
    AppDatabase db(journalPath());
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
        seconds["floor"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (shell.exitCode() != 0) state.SkipWithError("sqlite3 shell failed");
    }
}

void BM_FirstImport(benchmark::State &state) {
    for (auto _ : state) {
        QFile::remove(journalPath());
        const auto start = std::chrono::steady_clock::now();
        const ImportCounts counts = importOnce();
        seconds["first"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (counts.imported != rowCount) state.SkipWithError("not every row was imported");
    }
}

void BM_SecondImport(benchmark::State &state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ImportCounts counts = importOnce();
        seconds["second"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (counts.duplicates != rowCount) state.SkipWithError("not every row was a duplicate");
    }
}

BENCHMARK(BM_SqliteShellImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecondImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    writeCsv();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.size() == 3) {
        std::printf("\n%d rows: sqlite3 .import %.2f s, first import %.2f s (%.2fx the floor), "
                    "second import %.2f s (%.2fx the first)\n",
                    rowCount, seconds["floor"], seconds["first"], seconds["first"] / seconds["floor"], seconds["second"],
                    seconds["second"] / seconds["first"]);
    }
    return 0;
}

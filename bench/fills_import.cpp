// Importing a file of fills (time, symbol, side, price, quantity, fee, order id: half buys and half
// sells over 2,000 symbols, partial fills of one order, sales that cross from long to short) into an
// empty journal as the command line does, then the same file again (every fill a duplicate), against
// the sqlite3 shell's .import of the same file into a plain table; the process's peak resident memory
// during each. Then one fill added to a position of 10,000 fills: the store, the position built again
// and the snapshot patched, until the snapshot watch has the new trade.
// Goals: first import at most 8x the floor; the second at most 0.8x the first; at most 800 MB
// resident; one fill added to 10,000 at most 50 ms.
// Sizes: 100,000 fills; with PENNARO_BENCH_MILLION set, 1,000,000.
// Run: build/bench/bench_fills_import   (prints the medians and the ratios at the end)
#include "data/app_database.h"
#include "data/durable_file.h"
#include "data/import_run.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/trading/large_pages.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace pennaro;

namespace {

using pennaro::bench::median;
using pennaro::bench::since;

const int wantedFills = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                            ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                            : (qEnvironmentVariableIsSet("PENNARO_BENCH_MILLION") ? 1000000 : 100000);
constexpr int symbols = 2000;
int fillCount = 0; // as written: a partial fill's rest may go one past the wanted count
const int repeats = qEnvironmentVariableIsSet("PENNARO_BENCH_REPEATS")
                        ? qEnvironmentVariableIntValue("PENNARO_BENCH_REPEATS")
                        : 3;
QTemporaryDir* workDir = nullptr;
std::map<std::string, std::vector<double>> seconds;
std::map<std::string, std::vector<double>> peaks; // MB, the process's peak during each import
void resetPeakResident();
long peakResidentKiB();

QString csvPath() { return workDir->filePath(QStringLiteral("fills.csv")); }
QString journalPath() { return workDir->filePath(QStringLiteral("journal.sqlite")); }

// Each symbol trades in rounds: two or three buys (one of them split into two partial fills of one
// order), then sales until flat, every fourth round closing with a sale that crosses into a short
// which the next round's first buy covers. Half of the fills are buys.
int writeFills(const QString& path, int count)
{
    std::mt19937 random(42);
    QByteArray text = "Time,Symbol,Side,Price,Quantity,Fee,Order ID\n";
    text.reserve(qsizetype(count) * 64);
    std::vector<int> position(symbols, 0);
    std::vector<int> round(symbols, 0);
    qint64 second = QDateTime(QDate(2021, 1, 4), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    int order = 0;
    int written = 0;
    const auto add = [&](int symbol, bool buy, int quantity, int orderId) {
        const int price = 100 + symbol % 400 + int(random() % 20);
        text += QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss").toLatin1();
        text += ",C" + QByteArray::number(symbol) + "USDT," + (buy ? "Buy," : "Sell,") +
                QByteArray::number(price) + "," + QByteArray::number(quantity) + ",0." +
                QByteArray::number(1 + random() % 9) + ",O" + QByteArray::number(orderId) + '\n';
        second += 7;
        position[std::size_t(symbol)] += buy ? quantity : -quantity;
        ++written;
    };
    while (written < count) {
        const int symbol = int(random() % symbols);
        int& held = position[std::size_t(symbol)];
        if (held < 0) {
            add(symbol, true, -held, ++order); // covers the short of the last round
            continue;
        }
        if (held == 0 || random() % 2 == 0) {
            const int quantity = 2 + int(random() % 8);
            if (random() % 3 == 0) {
                ++order;
                add(symbol, true, quantity / 2, order); // a partial fill and its rest, one order
                add(symbol, true, quantity - quantity / 2, order);
            } else {
                add(symbol, true, quantity, ++order);
            }
            continue;
        }
        const bool crosses = ++round[std::size_t(symbol)] % 4 == 0;
        add(symbol, false, crosses ? held + 3 : std::min(held, 1 + int(random() % held)), ++order);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    durable::syncFile(path);
    return written;
}

ImportCounts importOnce(std::chrono::steady_clock::time_point& start)
{
    AppDatabase db(journalPath());
    db.getAccounts().waitForFinished();
    start = std::chrono::steady_clock::now();
    QFile file(csvPath());
    file.open(QIODevice::ReadOnly);
    ImportTable table = findTradeTable(importSourceFromBytes(readAllLarge(file)).grid);
    ImportSettings settings;
    applyFileGuess(settings, guessImport(table), table);
    importing::fitToFile(settings, table.headers, table.rows);
    return runImport(
               db, std::move(table.rows), settings, ImportRates{}, std::nullopt, nullptr, {}, {}, table.marks)
        .result();
}

void BM_SqliteShellImport(benchmark::State& state)
{
    const QString floorDb = workDir->filePath(QStringLiteral("floor.sqlite"));
    for (auto _ : state) {
        QFile::remove(floorDb);
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {floorDb});
        shell.write(QStringLiteral(".mode csv\n.import %1 fills\n").arg(csvPath()).toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        seconds["floor"].push_back(since(start));
        if (shell.exitCode() != 0)
            state.SkipWithError("sqlite3 shell failed");
    }
}

void BM_FirstImport(benchmark::State& state)
{
    for (auto _ : state) {
        QFile::remove(journalPath());
        std::chrono::steady_clock::time_point start;
        resetPeakResident();
        const ImportCounts counts = importOnce(start);
        seconds["first"].push_back(since(start));
        peaks["first"].push_back(peakResidentKiB() / 1024.0);
        if (counts.imported != fillCount) {
            std::fprintf(stderr,
                         "imported %d duplicates %d unparsable %d skipped %d\n",
                         counts.imported,
                         counts.duplicates,
                         counts.unparsable,
                         counts.skipped.total());
            state.SkipWithError("not every fill was imported");
        } else if (counts.fills)
            state.counters["trades"] = counts.fills->trades;
    }
}

void BM_SecondImport(benchmark::State& state)
{
    for (auto _ : state) {
        std::chrono::steady_clock::time_point start;
        resetPeakResident();
        const ImportCounts counts = importOnce(start);
        seconds["second"].push_back(since(start));
        peaks["second"].push_back(peakResidentKiB() / 1024.0);
        if (counts.duplicates != fillCount)
            state.SkipWithError("not every fill was a duplicate");
    }
}

// One position of 10,000 fills in 2,500 round trips (two buys, two sales), then one more fill: the
// time from the call until a snapshot holding the trade it opened has been delivered.
void BM_OneFillIntoALongPosition(benchmark::State& state)
{
    const QString path = workDir->filePath(QStringLiteral("position.sqlite"));
    QFile::remove(path);
    AppDatabase db(path);
    const qint64 first = QDateTime(QDate(2020, 1, 2), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    const auto fillAt = [](qint64 second, Side side, int quantity) {
        Fill f;
        f.assetClass = AssetClass::crypto;
        f.symbol = QStringLiteral("BTCUSDT");
        f.quoteCurrency = QStringLiteral("USDT");
        f.side = side;
        f.quantity = QString::number(quantity);
        f.price = QString::number(40000 + second % 997);
        f.fee = QStringLiteral("1.5");
        f.tax = QStringLiteral("0");
        f.executedAt = TradeTime::local(second);
        return f;
    };
    std::vector<Fill> held;
    for (int i = 0; i < 10000; ++i)
        held.push_back(fillAt(first + 60 * i, i % 4 < 2 ? Side::buy : Side::sell, 1));
    assignFillKeys(held);
    rankEqualTimes(held);
    db.addFills(held).waitForFinished();
    TradeSnapshotPtr latest;
    db.watchTradeSnapshot(QCoreApplication::instance(), [&latest](const TradeSnapshotPtr& s) { latest = s; });
    while (!latest)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int added = 0;
    for (auto _ : state) {
        const TradeSnapshot* before = latest.get();
        // A buy opens a trade, the next sale closes it: either way the position is built again.
        const Side side = added % 2 == 0 ? Side::buy : Side::sell;
        std::vector<Fill> one{fillAt(first + 60 * (10000 + added++), side, 1)};
        assignFillKeys(one);
        const auto start = std::chrono::steady_clock::now();
        db.addFills(one).waitForFinished();
        while (latest.get() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        seconds["oneFill"].push_back(since(start));
    }
}

// Starts the count of the peak afresh (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

BENCHMARK(BM_SqliteShellImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondImport)->Iterations(1)->Repetitions(repeats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFillIntoALongPosition)->Iterations(5)->Repetitions(repeats)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    qputenv("HOME", dir.path().toUtf8());
    fillCount = writeFills(csvPath(), wantedFills);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = median(seconds["floor"]);
    const double first = median(seconds["first"]);
    const double second = median(seconds["second"]);
    std::printf("\n%d fills over %d symbols\n", fillCount, symbols);
    std::printf("sqlite3 .import floor: %.2f s\n", floor);
    std::printf("first import:  %.2f s = %.2fx the floor (goal <= 8x)\n", first, first / floor);
    std::printf("second import: %.2f s = %.2fx the first (goal <= 0.8x)\n", second, second / first);
    std::printf(
        "peak resident during the first import: %.0f MB, during the second: %.0f MB (goal <= 800 MB)\n",
        median(peaks["first"]),
        median(peaks["second"]));
    std::printf("one fill into 10,000, rebuilt and delivered: %.1f ms (goal <= 50 ms)\n",
                median(seconds["oneFill"]) * 1000);
    return 0;
}

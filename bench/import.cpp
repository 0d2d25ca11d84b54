// Importing a round-trip CSV of 9 columns (order id, time, symbol, side, quantity, entry, exit,
// closed P&L, fee) into an empty journal as the command line does (the file read to its trade table,
// then the run), then the same file again (every row a duplicate), against
// the sqlite3 shell's .import of the same file into a plain table. For reference also the statements a
// run makes row by row (the duplicate look-up on the indexes and the insert, in one transaction) over
// values built beforehand, on the journal's schema with its indexes: a large run into a small journal
// writes without the look-ups' indexes instead and can be faster than this.
// Goals: first import at most 7x the plain-table floor; the second import at most 0.8x the first.
// Sizes: 100,000 rows; with PENNARO_BENCH_MILLION set, 1,000,000 rows too (the row-by-row statements,
// which hold every row's values in memory, only at the smaller size).
// Run: build/bench/bench_import   (prints the medians and the ratios at the end)
#include "data/app_database.h"
#include "data/durable_file.h"
#include "data/import_run.h"
#include "data/sql.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/trading/large_pages.h"

#include "journal_gen.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace pennaro;

namespace {

using pennaro::bench::median;
using pennaro::bench::since;

// PENNARO_BENCH_ROWS overrides the smaller size, for profiling runs.
const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;
constexpr int millionRows = 1000000;
const bool withMillion = qEnvironmentVariableIsSet("PENNARO_BENCH_MILLION");
QTemporaryDir* workDir = nullptr;
// Each timed step runs this many times (PENNARO_BENCH_REPEATS overrides it); the summary takes the
// medians, since single wall-clock times on a shared machine wander with the disk.
const int repeats = qEnvironmentVariableIsSet("PENNARO_BENCH_REPEATS")
                        ? qEnvironmentVariableIntValue("PENNARO_BENCH_REPEATS")
                        : 3;
// Per figure and size: "floor/100000".
std::map<std::string, std::vector<double>> seconds;
std::vector<double>& secondsOf(const char* figure, int rows)
{
    return seconds[std::string(figure) + "/" + std::to_string(rows)];
}

// NaN for a figure that did not run (a filter left it out).
QString csvPath(int rows) { return workDir->filePath(QStringLiteral("trades%1.csv").arg(rows)); }
QString journalPath() { return workDir->filePath(QStringLiteral("journal.sqlite")); }

void writeCsv(int rowCount)
{
    bench::writeRoundTripCsv(csvPath(rowCount), rowCount);
    // On the disk before anything is timed: otherwise the floor, which runs first, shares the disk
    // with the file's write-back.
    durable::syncFile(csvPath(rowCount));
}

// The file read to its trade table and its guess applied to `settings`, as an import does before its
// run.
ImportTable readGuessed(ImportSettings& settings, int rows)
{
    QFile file(csvPath(rows));
    file.open(QIODevice::ReadOnly);
    const ImportTable table = findTradeTable(importSourceFromBytes(readAllLarge(file)).grid);
    applyFileGuess(settings, guessImport(table), table);
    importing::fitToFile(settings, table.headers, table.rows);
    return table;
}

// The journal is opened (and, the first time, created) before the clock starts: making a new file
// is not part of importing into it. The rest is what `pennaro-cli import` does: the file read to its
// trade table, the guess, then the run.
ImportCounts importOnce(std::chrono::steady_clock::time_point& start, int rows)
{
    AppDatabase db(journalPath());
    db.getAccounts().waitForFinished();
    start = std::chrono::steady_clock::now();
    ImportSettings settings;
    const ImportTable table = readGuessed(settings, rows);
    const QFuture<ImportCounts> run =
        runImport(db, table.rows, settings, ImportRates{}, std::nullopt, nullptr, {}, {}, table.marks);
    return run.result();
}

// Reading and parsing the whole file alone, as the import screen does when a file is picked.
void BM_ReadFile(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ImportSettings settings;
        const ImportTable table = readGuessed(settings, rows);
        secondsOf("reading", rows).push_back(since(start));
        if (table.rows.size() != rows)
            state.SkipWithError("not every row was read");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString floorDb = workDir->filePath(QStringLiteral("floor.sqlite"));
    for (auto _ : state) {
        QFile::remove(floorDb);
        const auto start = std::chrono::steady_clock::now();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {floorDb});
        shell.write(QStringLiteral(".mode csv\n.import %1 trades\n").arg(csvPath(rows)).toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        secondsOf("floor", rows).push_back(since(start));
        if (shell.exitCode() != 0)
            state.SkipWithError("sqlite3 shell failed");
    }
}

void BM_FirstImport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        QFile::remove(journalPath());
        std::chrono::steady_clock::time_point start;
        const ImportCounts counts = importOnce(start, rows);
        secondsOf("first", rows).push_back(since(start));
        if (counts.imported != rows)
            state.SkipWithError("not every row was imported");
    }
}

void BM_SecondImport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        std::chrono::steady_clock::time_point start;
        const ImportCounts counts = importOnce(start, rows);
        secondsOf("second", rows).push_back(since(start));
        if (counts.duplicates != rows)
            state.SkipWithError("not every row was a duplicate");
    }
}

// A trade row's values, built and encoded as UTF-8 before any clock starts.
struct PreparedRow {
    std::vector<std::variant<std::nullptr_t, std::int64_t, std::string>> values;
    std::string ref, hash;
};

bool found(SQLite::Statement& query, const std::string& hash)
{
    query.bindNoCopy(2, hash);
    const bool hit = query.executeStep();
    query.reset();
    return hit;
}

// The run's statements and nothing else: per row the look-up by order id and row hash and the insert,
// each prepared once, in one transaction, as a run writes. Returns the rows inserted.
int writeRows(SQLite::Database& c, const std::vector<PreparedRow>& rows, const std::string& insertText)
{
    c.exec("PRAGMA cache_size = -65536"); // the cache a run sets for itself
    SQLite::Statement stored(c,
                             "SELECT 1 FROM trades WHERE source_ref = ?1 "
                             "UNION ALL SELECT 1 FROM trades WHERE row_hash = ?2 LIMIT 1");
    SQLite::Statement insert(c, insertText);
    int count = 0;
    {
        SQLite::Transaction transaction(c);
        for (const PreparedRow& row : rows) {
            if (row.ref.empty())
                stored.bind(1);
            else
                stored.bindNoCopy(1, row.ref);
            if (found(stored, row.hash))
                continue;
            for (std::size_t v = 0; v < row.values.size(); ++v) {
                const int index = int(v) + 1;
                const auto& value = row.values[v];
                if (const auto* number = std::get_if<std::int64_t>(&value))
                    insert.bind(index, *number);
                else if (const auto* text = std::get_if<std::string>(&value))
                    insert.bindNoCopy(index, *text);
                else
                    insert.bind(index);
            }
            insert.exec();
            insert.reset();
            ++count;
        }
        transaction.commit();
    }
    return count;
}

// The floor of the journal's schema: writeRows over the file's rows, built beforehand, into a new
// journal with its indexes.
void BM_SameStatementsFloor(benchmark::State& state)
{
    ImportSettings settings;
    const ImportTable table = readGuessed(settings, rowCount);
    const FxPair fx = importing::fallbackFx(settings.quoteCurrency);
    datetime::LocalClock clock;
    std::string insertText;
    std::vector<PreparedRow> rows;
    for (const QStringList& cells : table.rows) {
        std::optional<TradesCompanion> trade = importing::build(cells, settings, fx, &clock);
        if (!trade)
            continue;
        trade->accountId = 1;
        const SqlColumns columns = trade->toColumns();
        if (insertText.empty())
            insertText = sql::insertText("trades", columns);
        PreparedRow row;
        for (const auto& [name, value] : columns) {
            if (const auto* number = std::get_if<std::int64_t>(&value))
                row.values.emplace_back(*number);
            else if (const auto* text = std::get_if<QString>(&value))
                row.values.emplace_back(text->toStdString());
            else
                row.values.emplace_back(nullptr);
            const auto* encoded = std::get_if<std::string>(&row.values.back());
            if (encoded && std::string_view(name) == "source_ref")
                row.ref = *encoded;
            if (encoded && std::string_view(name) == "row_hash")
                row.hash = *encoded;
        }
        rows.push_back(std::move(row));
    }
    for (auto _ : state) {
        QFile::remove(journalPath());
        AppDatabase db(journalPath());
        db.getAccounts().waitForFinished();
        const auto start = std::chrono::steady_clock::now();
        const int inserted =
            db.run([&](SQLite::Database& c) { return writeRows(c, rows, insertText); }).result();
        secondsOf("statements", rowCount).push_back(since(start));
        if (inserted != rowCount)
            state.SkipWithError("not every row was inserted");
    }
}

// The pure part of the run alone: every row checked and built into its trade row.
void BM_BuildRows(benchmark::State& state)
{
    ImportSettings settings;
    const ImportTable table = readGuessed(settings, rowCount);
    const FxPair fx = importing::fallbackFx(settings.quoteCurrency);
    for (auto _ : state) {
        datetime::LocalClock clock;
        int built = 0;
        for (const QStringList& row : table.rows)
            built += importing::build(row, settings, fx, &clock) ? 1 : 0;
        if (built != rowCount)
            state.SkipWithError("not every row was built");
    }
}

// The sizes each of the whole-file benchmarks runs at.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(rowCount);
    if (withMillion)
        b->Arg(millionRows);
}

BENCHMARK(BM_SqliteShellImport)
    ->Apply(sizes)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SameStatementsFloor)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FirstImport)
    ->Apply(sizes)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SecondImport)
    ->Apply(sizes)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadFile)
    ->Apply(sizes)
    ->Iterations(1)
    ->Repetitions(repeats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    writeCsv(rowCount);
    if (withMillion)
        writeCsv(millionRows);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const int rows : {rowCount, millionRows}) {
        if (secondsOf("first", rows).empty() || secondsOf("floor", rows).empty())
            continue;
        const double floor = median(secondsOf("floor", rows)), first = median(secondsOf("first", rows)),
                     second = median(secondsOf("second", rows));
        std::printf(
            "\n%d rows, medians of %d runs: sqlite3 .import %.2f s, first import %.2f s (%.2fx the "
            "plain-table floor), second import %.2f s (%.2fx the first); reading and parsing the whole "
            "file alone %.2f s\n",
            rows,
            repeats,
            floor,
            first,
            first / floor,
            second,
            second / first,
            median(secondsOf("reading", rows)));
        if (!secondsOf("statements", rows).empty()) {
            const double statements = median(secondsOf("statements", rows));
            std::printf(
                "row by row, the look-up and insert statements on the journal's schema %.2f s: the first "
                "import is %.2fx them\n",
                statements,
                first / statements);
        }
        // The process's first import also pays for growing the heap, as a fresh command-line run does.
        std::printf("the process's first import alone: %.2f s (%.2fx the floor)\n",
                    secondsOf("first", rows).front(),
                    secondsOf("first", rows).front() / floor);
    }
    return 0;
}

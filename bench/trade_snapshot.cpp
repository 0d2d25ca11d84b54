// The live trade snapshot at 100k trades, against the SQLite floor measured in the same run:
//   - the first read of the table into a snapshot, against the sqlite3 shell's `select * from trades`;
//   - `pennaro-cli stats`, against the same shell read;
//   - one inserted, updated or deleted trade: from the write to the new snapshot delivered;
//   - the program itself (this benchmark started again as a child, doing what main() does): from
//     process start to the first painted month with data, the longest stall of the interface
//     thread, one change from the write to the repainted home screen, and its resident memory;
//     once with a realistic journal (40 open trades), again in the users' zone (Asia/Taipei), and once
//     with 10,000 open trades.
// Run: build/bench_trade_snapshot   (PENNARO_BENCH_ROWS overrides 100000, PENNARO_BENCH_DILIGENT=1 gives
// the journal of journal_gen.h's diligent trader, PENNARO_BENCH_JOURNAL=FILE measures a copy of that
// journal instead, one built from fills say, and leaves out the journal of 10,000 open trades; the
// summary is at the end)
#include "journal_gen.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "data/app_database.h"
#include "data/documents.h"
#include "data/trade_reader.h"
#include "services/fx_service.h"
#include "ui/home/home_page.h"
#include "ui/theme/theme.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace pennaro;

namespace {

const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;
// A journal to measure instead of the generated ones, and its number of trades.
const QString givenJournal = qEnvironmentVariable("PENNARO_BENCH_JOURNAL");
int journalRows = rowCount;
QDir* workDir = nullptr; // PENNARO_BENCH_DIR keeps the journals between runs
QString selfPath;
std::map<std::string, std::vector<double>> ms; // every timed run, in milliseconds

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::int64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A home folder whose documents hold the journal, as the program finds it.
QString homeWith(const char* name, bench::JournalShape shape)
{
    const QString home = workDir->absoluteFilePath(QString::fromLatin1(name));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    const QString journal = home + QStringLiteral("/Documents/pennaro.sqlite");
    if (!QFile::exists(journal) && !givenJournal.isEmpty())
        QFile::copy(givenJournal, journal); // the program writes to it: the given file stays as it is
    if (!QFile::exists(journal))
        bench::writeJournal(journal, shape);
    return home;
}

QString realisticJournal()
{
    static const QString home = homeWith(bench::realisticName(), bench::realisticShape(rowCount));
    return home + QStringLiteral("/Documents/pennaro.sqlite");
}

double runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double elapsed = msSince(start);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return elapsed;
}

// The floor: SQLite's own shell reading and printing every row.
void BM_ShellSelectAll(benchmark::State& state)
{
    const QString journal = realisticJournal();
    for (auto _ : state)
        ms["shell"].push_back(
            runProcess(QStringLiteral("sqlite3"), {journal, QStringLiteral("select * from trades")}));
}

// A new connection reads the whole table into a snapshot, as the first watch does.
void BM_FirstRead(benchmark::State& state)
{
    const QString journal = realisticJournal();
    for (auto _ : state) {
        SQLite::Database db(journal.toStdString(), SQLite::OPEN_READWRITE);
        const auto start = std::chrono::steady_clock::now();
        const TradeSnapshotPtr snapshot = TradeSnapshot::make(TradeReader(db).readAll(), 1);
        ms["first read"].push_back(msSince(start));
        if (int(snapshot->size()) != journalRows)
            state.SkipWithError("rows missing");
        // The views the home screen asks for on every new snapshot.
        const auto views = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(snapshot->open().size() + snapshot->inMonth(QDate::currentDate()).size() +
                                 snapshot->onDay(QDate::currentDate()).size());
        ms["views"].push_back(msSince(views));
    }
}

// The worker's part of one change: the touched row read again and the next snapshot made.
void BM_PatchOneRow(benchmark::State& state)
{
    SQLite::Database db(realisticJournal().toStdString(), SQLite::OPEN_READWRITE);
    TradeSnapshotPtr snapshot = TradeSnapshot::make(TradeReader(db).readAll(), 1);
    const std::int64_t touched[] = {(*snapshot)[snapshot->size() / 2].id};
    std::uint64_t generation = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        snapshot = snapshot->patched(touched, TradeReader(db).readIds(touched), ++generation);
        ms["patch one row"].push_back(msSince(start));
    }
}

void BM_CliStats(benchmark::State& state)
{
    const QString journal = realisticJournal();
    const QString cli = QFileInfo(selfPath).dir().filePath(QStringLiteral("pennaro-cli"));
    for (auto _ : state)
        ms["cli stats"].push_back(
            runProcess(cli, {QStringLiteral("--db"), journal, QStringLiteral("stats")}));
}

// From issuing one write to the watch delivering the snapshot that holds it.
// One write in a journal of 100k trades: from its commit (its task done on the worker) to the watch
// delivering the snapshot that holds it, and from issuing it (the statement and its disk sync too).
void BM_ChangeToSnapshot(benchmark::State& state)
{
    AppDatabase db(realisticJournal());
    QObject context;
    TradeSnapshotPtr latest;
    db.watchTradeSnapshot(&context, [&](const TradeSnapshotPtr& snapshot) { latest = snapshot; });
    while (!latest)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::atomic<std::int64_t> committed{0};
    const auto timeWrite = [&](const std::string& name, auto write) {
        const std::uint64_t before = latest->generation();
        committed = 0;
        const std::int64_t issued = monotonicNs();
        write();
        while (latest->generation() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::int64_t delivered = monotonicNs();
        ms[name + " to snapshot"].push_back(double(delivered - committed) / 1e6);
        ms[name + " issued to snapshot"].push_back(double(delivered - issued) / 1e6);
    };
    // Runs on the worker the moment the write's task finishes: its commit is done.
    const auto markCommit = [&committed](auto) { committed = monotonicNs(); };
    const Trade sample = (*latest)[latest->size() / 2];
    for (auto _ : state) {
        std::int64_t id = 0;
        timeWrite("insert", [&] {
            TradesCompanion row = TradesCompanion::insert(sample.assetClass,
                                                          sample.symbol,
                                                          sample.quantity,
                                                          sample.price,
                                                          sample.quoteCurrency,
                                                          sample.grossAmount,
                                                          sample.feeCurrency,
                                                          QDateTime::currentDateTime(),
                                                          sample.fxToTwd,
                                                          sample.fxToUsd,
                                                          sample.rowHash);
            db.insertTrade(row).then(QtFuture::Launch::Sync, [&id, &committed](std::int64_t newId) {
                id = newId;
                committed = monotonicNs();
            });
        });
        timeWrite("update", [&] {
            TradesCompanion rating;
            rating.rating = OptInt(3);
            db.updateTrade(id, rating).then(QtFuture::Launch::Sync, markCommit);
        });
        timeWrite("delete", [&] { db.deleteTrade(id).then(QtFuture::Launch::Sync, markCommit); });
    }
}

// Starts this program again as the application on `home`'s journal and reads what it reports.
QJsonObject runHomeChild(const QString& home, const char* zone)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (zone)
        environment.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    const std::int64_t spawned = monotonicNs();
    child.start(selfPath, {QStringLiteral("--home-child"), QString::number(spawned)});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const QJsonObject report = QJsonDocument::fromJson(out.mid(out.lastIndexOf('{'))).object();
    if (report.isEmpty())
        std::fprintf(stderr, "child failed: %s\n", child.readAllStandardError().constData());
    return report;
}

// zone: the child's TZ, or null for the machine's own. The users' zone (UTC+8 all year) gives
// date-times at a fixed offset, each with storage of its own; a zone at UTC gives local ones.
void BM_Program(benchmark::State& state, const char* name, bench::JournalShape shape, const char* zone)
{
    if (!givenJournal.isEmpty() && shape.open > 1000) {
        state.SkipWithError("a journal of its own shape, not the one given");
        return;
    }
    const QString home = homeWith(name, shape);
    const std::string label = zone ? std::string(name) + " in " + zone : std::string(name);
    for (auto _ : state) {
        // Every start is the first of a day: the daily backup runs beside the first screen.
        QDir(home + QStringLiteral("/Documents/backups")).removeRecursively();
        const QJsonObject report = runHomeChild(home, zone);
        for (auto it = report.begin(); it != report.end(); ++it)
            ms[label + " " + it.key().toStdString()].push_back(it.value().toDouble());
    }
}

// ---- the child: the program on a journal, measuring itself ----

int homeChild(int argc, char** argv, std::int64_t spawnedNs)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("交易紀錄"));
    QApplication::setOrganizationName(QStringLiteral("Pennaro"));
    const QString documents = documentsDir();
    AppDatabase db([documents] { return QDir(documents).filePath(QStringLiteral("pennaro.sqlite")); });
    FxService fx;
    startAutoBackup(db, documents); // in the program's order
    buildDarkTheme(app);
    auto* home = new HomePage(db, fx);
    MainWindow window(home);
    window.resize(1280, 860);

    QJsonObject report;
    std::int64_t lastTick = monotonicNs();
    double stallBefore = 0, stallAfter = 0;
    bool painted = false;
    std::uint64_t waitingFor = 0; // a generation whose repaint is being timed
    std::int64_t writeStarted = 0;
    std::vector<double> repaints;

    // The first paint of the calendar once the page holds a snapshot is the first frame with data;
    // after a write, the first paint once the page holds the new snapshot ends the repaint.
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && object->inherits("pennaro::MonthCalendar"))
                onPaint();
            return false;
        }
    } paintWatch;
    bool wholeShown = false;
    paintWatch.onPaint = [&] {
        const TradeSnapshotPtr& shown = home->snapshot();
        if (!shown)
            return;
        if (!painted) {
            painted = true;
            report[QStringLiteral("start to painted month")] = double(monotonicNs() - spawnedNs) / 1e6;
        }
        // Generation 0 is the month read first; the watch's snapshots follow.
        if (!wholeShown && shown->generation() > 0) {
            wholeShown = true;
            report[QStringLiteral("start to painted journal")] = double(monotonicNs() - spawnedNs) / 1e6;
        } else if (waitingFor != 0 && shown->generation() >= waitingFor) {
            repaints.push_back(double(monotonicNs() - writeStarted) / 1e6);
            waitingFor = 0;
        }
    };
    app.installEventFilter(&paintWatch);

    // The longest time the interface thread did not come back to its event loop: in wall time, and
    // in the thread's own CPU time (on a busy machine the wall time also counts the turns other
    // processes had; the CPU time is the work that kept the loop from running).
    double cpuStallBefore = 0, cpuStallAfter = 0;
    std::int64_t lastCpu = threadCpuNs();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::int64_t now = monotonicNs();
        const std::int64_t cpu = threadCpuNs();
        double& stall = painted ? stallAfter : stallBefore;
        double& cpuStall = painted ? cpuStallAfter : cpuStallBefore;
        stall = std::max(stall, double(now - lastTick) / 1e6);
        cpuStall = std::max(cpuStall, double(cpu - lastCpu) / 1e6);
        lastTick = now;
        lastCpu = cpu;
    });
    ticker.start(2);
    window.show();

    // After the first frame: rate an open trade (a row of the open panel and no day of the month)
    // and a closed one of this month, a few times each, timing each write to the repainted screen.
    int writes = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        const TradeSnapshotPtr& shown = home->snapshot();
        if (!wholeShown || !shown || waitingFor != 0)
            return;
        if (writes == 10) {
            writer.stop();
            QTimer::singleShot(500, &app, &QApplication::quit);
            return;
        }
        const TradeRange open = shown->open();
        const TradeRange month = shown->inMonth(QDate::currentDate());
        const TradeRange rows = writes % 2 == 0 && !open.empty() ? open : month;
        if (rows.empty())
            return;
        TradesCompanion rating;
        rating.rating = OptInt(1 + writes % 5);
        waitingFor = shown->generation() + 1;
        writeStarted = monotonicNs();
        db.updateTrade(rows[std::size_t(writes) % rows.size()].id, rating);
        ++writes;
    });
    writer.start(150);
    QTimer::singleShot(60000, &app, &QApplication::quit); // a hung child must not hang the benchmark
    app.exec();

    report[QStringLiteral("longest stall before data")] = stallBefore;
    report[QStringLiteral("longest stall after data")] = stallAfter;
    report[QStringLiteral("longest busy stretch before data")] = cpuStallBefore;
    report[QStringLiteral("longest busy stretch after data")] = cpuStallAfter;
    report[QStringLiteral("write to repainted (median)")] = median(repaints);
    report[QStringLiteral("write to repainted (max)")] =
        repaints.empty() ? 0 : *std::max_element(repaints.begin(), repaints.end());
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:"))
            report[QString::fromLatin1(line.left(5)) + QStringLiteral(" MB")] =
                line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}

BENCHMARK(BM_ShellSelectAll)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstRead)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PatchOneRow)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliStats)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangeToSnapshot)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Program, realistic, bench::realisticName(), bench::realisticShape(rowCount), nullptr)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Program, realistic_taipei, bench::realisticName(), bench::realisticShape(rowCount),
                  "Asia/Taipei")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Program, open10k, "open10k", bench::JournalShape{rowCount, 10000}, nullptr)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void summary()
{
    const auto m = [](const std::string& name) { return median(ms[name]); };
    const auto worst = [](const std::string& name) {
        return ms[name].empty() ? 0 : *std::max_element(ms[name].begin(), ms[name].end());
    };
    std::printf("\nMedians over the runs above (%d trades):\n", journalRows);
    std::printf("  sqlite3 shell select *             %8.1f ms\n", m("shell"));
    std::printf("  first read into a snapshot         %8.1f ms  ratio %.2f (goal <= 2)\n",
                m("first read"),
                m("first read") / m("shell"));
    std::printf("  the home screen's views of it      %8.1f ms\n", m("views"));
    std::printf("  pennaro-cli stats                  %8.1f ms  ratio %.2f (goal <= 2)\n",
                m("cli stats"),
                m("cli stats") / m("shell"));
    std::printf("  patching one row into the snapshot %8.2f ms  (the worker's part of a change)\n",
                m("patch one row"));
    for (const char* change : {"insert", "update", "delete"})
        std::printf(
            "  %-6s commit to snapshot delivered %6.2f ms  (max %.2f; goal <= 5); from issuing it %.2f ms\n",
            change,
            m(std::string(change) + " to snapshot"),
            worst(std::string(change) + " to snapshot"),
            m(std::string(change) + " issued to snapshot"));
    const std::string shaped = bench::realisticName(); // "diligent" with PENNARO_BENCH_DILIGENT
    for (const std::string& j : {shaped, shaped + " in Asia/Taipei", std::string("open10k")}) {
        std::printf("  program, %s journal:\n", j.c_str());
        std::printf("    start to painted month           %8.1f ms  (goal <= 1000)\n",
                    m(j + " start to painted month"));
        std::printf("    start to whole journal shown     %8.1f ms\n", m(j + " start to painted journal"));
        std::printf("    longest stall before/after data  %8.1f / %.1f ms wall, %.1f / %.1f ms busy "
                    "(worst busy %.1f; goal <= 100)\n",
                    m(j + " longest stall before data"),
                    m(j + " longest stall after data"),
                    m(j + " longest busy stretch before data"),
                    m(j + " longest busy stretch after data"),
                    std::max(worst(j + " longest busy stretch before data"),
                             worst(j + " longest busy stretch after data")));
        std::printf("    write to repainted home screen   %8.1f ms  (max %.1f; goal <= 50)\n",
                    m(j + " write to repainted (median)"),
                    worst(j + " write to repainted (max)"));
        std::printf("    resident memory (peak)           %8.1f MB  (%.1f; goal <= 150)\n",
                    m(j + " VmRSS MB"),
                    m(j + " VmHWM MB"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--home-child")
        return homeChild(argc, argv, std::stoll(argv[2]));
    QCoreApplication app(argc, argv); // the write benchmarks deliver through the event loop
    selfPath = QCoreApplication::applicationFilePath();
    QTemporaryDir temporary;
    QDir dir(qEnvironmentVariableIsSet("PENNARO_BENCH_DIR") ? qEnvironmentVariable("PENNARO_BENCH_DIR")
                                                            : temporary.path());
    dir.mkpath(QStringLiteral("."));
    workDir = &dir;
    if (!givenJournal.isEmpty())
        journalRows =
            SQLite::Database(givenJournal.toStdString()).execAndGet("SELECT COUNT(*) FROM trades").getInt();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}

// Opening a large journal as the home screen does: the month in view first (counter month_ms), the
// whole journal then (counter whole_ms); and a rating given while the whole journal is still being
// read, from the statement's issue until the month view shows it (the benchmark's time); then one
// given once the whole journal is here, until the whole journal's snapshot shows it (counter
// later_rating_ms; it includes the look-up by id of this benchmark, which sorts the ids on its first
// use in each snapshot, and the screens do not use: in a journal built from fills, stored position by
// position, that sort costs about 50 ms at a million trades), until the new snapshot is delivered
// (counter later_delivered_ms, what the screens take), with what the home screen then asks of it on
// the interface thread, the month's and a day's trades and the open ones (counter later_views_ms).
// Against
// the sqlite3 floor of the same file, `SELECT * FROM trades` read through the C interface in the
// same run (counter floor_ms), so the figures can be quoted as ratios.
// Run: build/bench_journal_open   (PENNARO_BENCH_ROWS=n for another size, 100000 by default;
// PENNARO_BENCH_DILIGENT=1 for the diligent trader's journal; PENNARO_BENCH_JOURNAL=FILE to open a
// copy of a journal made by bench_make_journal instead)

#include "data/app_database.h"

#include "journal_gen.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace pennaro;
using namespace pennaro::bench;

const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The journal, made once per run.
const QString& sourceJournal()
{
    static const QString path = [] {
        const QString given = qEnvironmentVariable("PENNARO_BENCH_JOURNAL");
        if (!given.isEmpty())
            return given;
        const QString made = workDir().filePath(QStringLiteral("source.sqlite"));
        writeJournal(made, realisticShape(rowCount));
        return made;
    }();
    return path;
}

bool waitFor(const std::function<bool()>& done, int ms = 600000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double floorMs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM trades", -1, &statement, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            sqlite3_column_text(statement, c);
            bytes += std::size_t(sqlite3_column_bytes(statement, c));
        }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_RatingWhileTheJournalLoads(benchmark::State& state)
{
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    double monthMs = 0;
    double wholeMs = 0;
    double floor = 0;
    double laterMs = 0;
    double laterDeliveredMs = 0;
    double laterViewsMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        const QString path = workDir().filePath(QStringLiteral("open.sqlite"));
        QFile::remove(path);
        QFile::copy(sourceJournal(), path);
        floor += floorMs(path);
        QObject context;
        auto db = std::make_unique<AppDatabase>(path);
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        TradeSnapshotPtr monthView;
        TradeSnapshotPtr whole;
        db->watchTradesOfMonth(&context, month, today, [&](const TradeSnapshotPtr& s) { monthView = s; });
        db->watchTradeSnapshot(&context, [&](const TradeSnapshotPtr& s) { whole = s; });
        if (!waitFor([&] { return monthView != nullptr; }))
            state.SkipWithError("no month");
        monthMs += double(sinceOpen.nsecsElapsed()) / 1e6;
        if (monthView->size() == 0 || whole) {
            state.SkipWithError("the month is empty, or the whole journal came first");
            break;
        }
        const Trade& rated = *monthView->begin();
        const std::int64_t id = rated.id;
        const OptInt rating = OptInt(rated.rating.value_or(0) % 5 + 1);
        TradesCompanion change;
        change.rating = rating;
        QElapsedTimer shown;
        shown.start();
        db->updateTrade(id, change);
        waitFor([&] { return monthView->find(id) && monthView->find(id)->rating == rating; });
        state.SetIterationTime(double(shown.nsecsElapsed()) / 1e9);
        if (whole)
            state.SkipWithError("the whole journal came before the rating showed");
        waitFor([&] { return whole != nullptr; });
        wholeMs += double(sinceOpen.nsecsElapsed()) / 1e6;

        const OptInt later = OptInt(rating.value_or(0) % 5 + 1);
        change.rating = later;
        QElapsedTimer rerated;
        rerated.start();
        const TradeSnapshot* const before = whole.get();
        db->updateTrade(id, change);
        waitFor([&] { return whole.get() != before; });
        laterDeliveredMs += double(rerated.nsecsElapsed()) / 1e6;
        waitFor([&] { return whole->find(id) && whole->find(id)->rating == later; });
        laterMs += double(rerated.nsecsElapsed()) / 1e6;
        QElapsedTimer views;
        views.start();
        benchmark::DoNotOptimize(whole->inMonth(month).size() + whole->onDay(today).size() +
                                 whole->open().size());
        laterViewsMs = std::max(laterViewsMs, double(views.nsecsElapsed()) / 1e6);
        ++rounds;
        db.reset();
    }
    if (rounds > 0) {
        state.counters["month_ms"] = monthMs / rounds;
        state.counters["whole_ms"] = wholeMs / rounds;
        state.counters["floor_ms"] = floor / rounds;
        state.counters["whole_per_floor"] = wholeMs / floor;
        state.counters["later_rating_ms"] = laterMs / rounds;
        state.counters["later_delivered_ms"] = laterDeliveredMs / rounds;
        state.counters["later_views_ms"] = laterViewsMs;
    }
}
BENCHMARK(BM_RatingWhileTheJournalLoads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

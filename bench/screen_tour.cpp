// Every screen opened from the home screen of the real window on a generated 100k-trade journal, as a
// trader opens them: from the push until the screen shows its figures (its recompute done, when it
// has one), with the longest stretch the interface thread was busy meanwhile (counter stall_ms, seen
// by a 1 ms heartbeat) and the resident memory once it is shown (rss_mb).
// Run: build/bench_screen_tour   (PENNARO_BENCH_ROWS=n for another size; PENNARO_TOUR_SHOTS=DIR saves
// a picture of every screen as it is shown, to look at; PENNARO_BENCH_DIR=DIR keeps the journal)
#include "app/destinations.h"
#include "app/main_window.h"
#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/analytics/analytics_page.h"
#include "ui/home/home_page.h"
#include "ui/import/import_page.h"
#include "ui/insights/insights_page.h"
#include "ui/report/report_page.h"
#include "ui/search/search_page.h"

#include "journal_gen.h"
#include "screen_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace pennaro;

const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;

struct Tour {
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FxService> fx;
    std::unique_ptr<MainWindow> window;
    HomePage* home = nullptr;
};
Tour* tour = nullptr;

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void saveShot(const QString& name)
{
    const QString dir = qEnvironmentVariable("PENNARO_TOUR_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    tour->window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A screen with a recompute off the interface thread is shown once that work has started and ended;
// at 100k trades it runs for far longer than one poll of the event loop.
template <class Page>
std::function<bool()> shownAfterWork(bool (*busy)(const Page&))
{
    struct Seen {
        const QWidget* page = nullptr; // each opening is a new page
        bool busy = false;
    };
    auto seen = std::make_shared<Seen>();
    return [busy, seen] {
        const auto* page = qobject_cast<const Page*>(tour->window->currentPage());
        if (page == nullptr)
            return false;
        if (seen->page != page)
            *seen = Seen{page, false};
        if (busy(*page))
            seen->busy = true;
        return seen->busy && !busy(*page);
    };
}

void openScreen(benchmark::State& state, const QString& name, const std::function<QWidget*()>& open,
                const std::function<bool()>& ready)
{
    double stall = 0;
    double rss = 0;
    bool shot = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        tour->window->pushPage(open());
        double pageStall = 0;
        bench::waitUntil(ready, pageStall);
        tour->window->grab(); // the first frame with the figures
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        stall = std::max(stall, pageStall);
        rss = residentMb();
        if (!shot) {
            bench::settle(200); // pending layouts done, for the picture only
            saveShot(name);
            shot = true;
        }
        tour->window->popPage();
        // Outside exec() a deferred delete waits for an explicit send; the program's loop does it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::settle(300); // the page's work let go before the next opening
    }
    state.counters["stall_ms"] = stall;
    state.counters["rss_mb"] = rss;
}

const auto always = [] { return true; };

void BM_Analytics(benchmark::State& state)
{
    openScreen(state,
               QStringLiteral("analytics"),
               tour->home->destinations().analytics,
               shownAfterWork<AnalyticsPage>([](const AnalyticsPage& p) { return p.isComputing(); }));
}
void BM_Insights(benchmark::State& state)
{
    openScreen(state,
               QStringLiteral("insights"),
               tour->home->destinations().insights,
               shownAfterWork<InsightsPage>([](const InsightsPage& p) { return p.computing(); }));
}
void BM_Report(benchmark::State& state)
{
    openScreen(
        state,
        QStringLiteral("report"),
        [] { return new ReportPage(*tour->db, QStringLiteral("TWD"), QStringLiteral("all")); },
        shownAfterWork<ReportPage>([](const ReportPage& p) { return p.computing(); }));
}
void BM_Search(benchmark::State& state)
{
    openScreen(state,
               QStringLiteral("search"),
               tour->home->destinations().search,
               shownAfterWork<SearchPage>([](const SearchPage& p) { return !p.isUpToDate(); }));
}
void BM_Risk(benchmark::State& state)
{
    openScreen(state, QStringLiteral("risk"), tour->home->destinations().risk, always);
}
void BM_Accounts(benchmark::State& state)
{
    openScreen(state, QStringLiteral("accounts"), tour->home->destinations().accounts, always);
}
void BM_Settings(benchmark::State& state)
{
    openScreen(state, QStringLiteral("settings"), tour->home->destinations().settings, always);
}
void BM_Import(benchmark::State& state)
{
    openScreen(state, QStringLiteral("import"), tour->home->destinations().importCsv, always);
}
// The import screen with a picked export of as many round trips as the journal has trades: from the
// pick until the file's mapping and preview are shown. Then, once the screen is gone, the resident
// memory (rss_after_mb) and the longest stall while the file's rows are let go (after_stall_ms).
void BM_ImportFile(benchmark::State& state)
{
    static QTemporaryDir files;
    const QString csv = files.filePath(QStringLiteral("export.csv"));
    if (!QFile::exists(csv))
        bench::writeRoundTripCsv(csv, rowCount);
    const auto load = std::make_shared<QFuture<void>>();
    openScreen(
        state,
        QStringLiteral("import_file"),
        [csv, load] {
            auto* page = qobject_cast<ImportPage*>(tour->home->destinations().importCsv());
            *load = page->loadFile(csv);
            return page;
        },
        [load] { return load->isFinished(); });
    // The page is gone: its rows are let go meanwhile.
    double releaseStall = 0;
    bench::waitUntil([] { return false; }, releaseStall, 3000);
    state.counters["rss_after_mb"] = residentMb();
    state.counters["after_stall_ms"] = releaseStall;
}
void BM_AddTrade(benchmark::State& state)
{
    openScreen(state, QStringLiteral("add_trade"), tour->home->destinations().addTrade, always);
}

} // namespace

BENCHMARK(BM_Analytics)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insights)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Risk)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accounts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Settings)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTrade)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The screens find backups, exports and images below the documents folder of this home.
    QTemporaryDir temporary;
    const QString home =
        qEnvironmentVariableIsSet("PENNARO_BENCH_DIR")
            ? QDir(qEnvironmentVariable("PENNARO_BENCH_DIR")).absoluteFilePath(QStringLiteral("tour"))
            : temporary.path();
    QDir().mkpath(home + QStringLiteral("/Documents"));
    qputenv("HOME", home.toUtf8());
    QApplication app(argc, argv);
    buildDarkTheme(app);
    const QString journal = home + QStringLiteral("/Documents/pennaro.sqlite");
    if (!QFile::exists(journal))
        bench::writeJournal(journal, bench::realisticShape(rowCount));

    Tour state;
    tour = &state;
    state.db = std::make_unique<AppDatabase>(journal);
    // Rates from nowhere: the screens fall back as they do offline, without waiting on a network.
    state.fx = std::make_unique<FxService>(QUrl(QStringLiteral("http://127.0.0.1:9")),
                                           std::chrono::milliseconds(200));
    state.home = new HomePage(*state.db, *state.fx);
    wireHomeDestinations(*state.home, *state.db, *state.fx);
    state.window = std::make_unique<MainWindow>(state.home);
    state.window->resize(1280, 860);
    state.window->show();
    // The whole journal in, on the home screen, before the first opening.
    state.db->tradeSnapshot().waitForFinished();
    bench::settle(1500);
    saveShot(QStringLiteral("home"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    state.window.reset();
    return 0;
}

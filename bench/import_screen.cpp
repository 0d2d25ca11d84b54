// The import screen of the real window storing a whole exchange export in a new journal, with the home
// screen beneath it following the journal, as a trader imports years of trades at once:
// - load_ms: from the pick until the file's mapping and preview are shown;
// - run_ms: from the click on the import button until the summary is shown;
// - stall_ms: the longest stretch the interface thread was busy during the run (a 1 ms heartbeat);
// - after_stall_ms: the same over the next 8 s, while the home screen takes the new trades in.
// Run: build/bench_import_screen   (PENNARO_BENCH_ROWS=n rows, 100,000 unless set; PENNARO_BENCH_FILLS=1
// imports an exchange's fills instead, that many fills of round trips, in the mode the screen picks for
// them, "成交明細（自動組成交易）")
#include "app/destinations.h"
#include "app/main_window.h"
#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/home/home_page.h"
#include "ui/import/import_page.h"

#include "journal_gen.h"
#include "screen_bench.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace pennaro;

const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;
const bool fills = qEnvironmentVariableIsSet("PENNARO_BENCH_FILLS");

void BM_ImportScreenRun(benchmark::State& state)
{
    QTemporaryDir files;
    const QString csv = files.filePath(QStringLiteral("export.csv"));
    if (fills)
        bench::writeFillsCsv(csv, (rowCount + 40) / 2); // two fills a trade but for 40 still open
    else
        bench::writeRoundTripCsv(csv, rowCount);
    double load = 0, stall = 0, afterStall = 0;
    for (auto _ : state) {
        // A new journal each time, in a home of its own: the screens keep their files below it.
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        auto db = std::make_unique<AppDatabase>(home.filePath(QStringLiteral("pennaro.sqlite")));
        // Rates from nowhere: the screens fall back as they do offline.
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        auto* homePage = new HomePage(*db, fx);
        wireHomeDestinations(*homePage, *db, fx);
        auto window = std::make_unique<MainWindow>(homePage);
        window->resize(1280, 860);
        window->show();
        db->tradeSnapshot().waitForFinished();
        bench::settle(500);

        auto* page = qobject_cast<ImportPage*>(homePage->destinations().importCsv());
        window->pushPage(page);
        const QFuture<void> loaded = page->loadFile(csv);
        double loadStall = 0;
        load = bench::waitUntil([&] { return loaded.isFinished(); }, loadStall);
        if (fills && !page->findChild<QCheckBox*>(QStringLiteral("fillsSwitch"))->isChecked())
            state.SkipWithError("the file was not read as fills");

        const auto summary = [page] {
            auto* dialog = page->findChild<QDialog*>(QStringLiteral("importSummaryDialog"));
            return dialog != nullptr && dialog->isVisible();
        };
        page->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
        const double run = bench::waitUntil(summary, stall, 600000);
        state.SetIterationTime(run / 1000);
        if (!summary())
            state.SkipWithError("no summary within 10 minutes");
        else if (!page->findChild<QLabel*>(QStringLiteral("summaryText"))
                      ->text()
                      .startsWith(QStringLiteral("成功匯入：%1 筆").arg(rowCount)))
            state.SkipWithError("not every row was imported");
        bench::waitUntil([] { return false; }, afterStall, 8000);

        window.reset();
        db.reset();
    }
    state.counters["rows"] = rowCount;
    state.counters["load_ms"] = load;
    state.counters["stall_ms"] = stall;
    state.counters["after_stall_ms"] = afterStall;
}

BENCHMARK(BM_ImportScreenRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return pennaro::bench::runScreenBenchmarks(argc, argv); }

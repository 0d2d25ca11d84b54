// The search screen at 1k, 10k and 100k trades: preparing a delivery for searching, one filter pass
// per query, and a keystroke from the typed character to the repainted page, against reading the
// same trades from SQLite in the same run.

#include "data/app_database.h"
#include "domain/analytics/trade_search.h"
#include "domain/trading/datetime.h"
#include "services/fx_service.h"
#include "ui/search/search_page.h"

#include "screen_bench.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <SQLiteCpp/Transaction.h>

#include <memory>

namespace {

using pennaro::Trade;

const char* const kSymbols[] = {
    "2330", "2317", "0050", "AAPL", "TSLA", "NVDA", "BTCUSDT", "ETHUSDT", "EURUSD", "XAUUSD", "TXF", "2454"};
const char* const kAssets[] = {"stock_tw",
                               "stock_tw",
                               "stock_tw",
                               "stock_us",
                               "stock_us",
                               "stock_us",
                               "crypto",
                               "crypto",
                               "forex",
                               "metal",
                               "tw_futures",
                               "stock_tw"};
const char* const kNotes[] = {"法說會前佈局，量縮整理後突破",
                              "follow the trend, tight stop",
                              "追高被套，下次等回測",
                              "earnings play",
                              "",
                              "均線糾結後放量"};
const char* const kStrategies[] = {
    R"(["突破"])", R"(["回踩","順勢"])", R"(["區間"])", nullptr, R"(["搶反彈"])"};
const char* const kMistakes[] = {
    nullptr, R"(["追單"])", nullptr, R"(["凹單","不守停損"])", nullptr, nullptr, nullptr};

// n trades, newest first as the journal delivers them, one every 20 minutes back from now, in
// twelve symbols over six asset classes, most with a note and some with tags; a few still open and
// one in ten a single buy or sell.
// Their times are made as the journal reads them back.
QList<Trade> makeTrades(int n)
{
    QList<Trade> trades;
    trades.reserve(n);
    pennaro::datetime::EpochClock clock;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < n; ++i) {
        const int k = i % 12;
        Trade t;
        t.id = n - i;
        t.assetClass = QString::fromLatin1(kAssets[k]);
        t.symbol = QString::fromLatin1(kSymbols[k]);
        t.kind = QStringLiteral("trade");
        t.side = QStringLiteral("buy");
        t.quantity = QString::number(1 + i % 40);
        t.price = QString::number(50 + i % 700) + QStringLiteral(".5");
        t.quoteCurrency = k >= 3 && k <= 9 ? QStringLiteral("USD") : QStringLiteral("TWD");
        t.grossAmount = QString::number((1 + i % 40) * (50 + i % 700));
        t.openedAt = clock.at(now - 60 - 1200LL * i);
        t.fxToTwd = t.quoteCurrency == QLatin1String("USD") ? QStringLiteral("31.85") : QStringLiteral("1");
        t.fxToUsd =
            t.quoteCurrency == QLatin1String("USD") ? QStringLiteral("1") : QStringLiteral("0.0313972");
        if (const char* note = kNotes[i % 6]; *note != 0)
            t.note = QString::fromUtf8(note);
        if (const char* tags = kStrategies[i % 5])
            t.strategyTag = QString::fromUtf8(tags);
        if (const char* tags = kMistakes[i % 7])
            t.mistakeTags = QString::fromUtf8(tags);
        t.accountId = 1 + i % 2;
        if (i % 500 == 11) {
            t.status = QStringLiteral("open");
        } else if (i % 10 == 4) {
            // A single buy or sell: a cash flow without a result, as a fills import leaves it.
            t.status = QStringLiteral("closed");
            t.side = i % 20 == 4 ? QStringLiteral("buy") : QStringLiteral("sell");
        } else {
            t.status = QStringLiteral("closed");
            t.closedAt = clock.at(now - 60 - 1200LL * i + 900);
            t.realizedPnl = QString::number((i * 7919) % 20001 - 10000) + QStringLiteral(".25");
        }
        trades.append(t);
    }
    return trades;
}

// Preparing one delivery: texts lower-cased, instants and converted results, once per snapshot.
void BM_PrepareDelivery(benchmark::State& state)
{
    const pennaro::TradeSnapshotPtr trades = pennaro::TradeSnapshot::of(makeTrades(int(state.range(0))));
    for (auto _ : state) {
        const pennaro::TradeSearchIndex index(trades, u"all", u"TWD");
        benchmark::DoNotOptimize(index.size());
    }
    state.counters["trades"] = double(trades->size());
}
BENCHMARK(BM_PrepareDelivery)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One filter pass with the total, the work of a keystroke before drawing. Queries: 0 empty (every
// trade kept), 1 "2" (a digit in most symbols), 2 "突破" (a tag), 3 "stop" (a note word), 4 "zzz"
// (nothing), 5 "btc" on the crypto chip over the last 30 days.
void BM_FilterPass(benchmark::State& state)
{
    static const char* const queries[] = {"", "2", "突破", "stop", "zzz", "btc"};
    const pennaro::TradeSearchIndex index(
        pennaro::TradeSnapshot::of(makeTrades(int(state.range(0)))), u"all", u"TWD");
    const int which = int(state.range(1));
    pennaro::TradeSearchFilter filter{
        QString::fromUtf8(queries[which]), std::nullopt, 0, QDateTime::currentDateTime()};
    if (which == 5) {
        filter.assetCode = QStringLiteral("crypto");
        filter.days = 30;
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        const pennaro::TradeSearchResult result = index.search(filter);
        kept = result.kept.size();
        benchmark::DoNotOptimize(result.total);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_FilterPass)->ArgsProduct({{100000}, {0, 1, 2, 3, 4, 5}})->Unit(benchmark::kMillisecond);

struct Page {
    QTemporaryDir dir;
    pennaro::AppDatabase db{dir.filePath(QStringLiteral("pennaro.sqlite"))};
    pennaro::FxService fx{QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(100)};
    std::unique_ptr<pennaro::SearchPage> page;

    explicit Page(const QList<Trade>& trades)
    {
        page = std::make_unique<pennaro::SearchPage>(db, fx, QStringLiteral("TWD"), QStringLiteral("all"));
        page->resize(1280, 800);
        page->show();
        pennaro::bench::settle(500); // the page's own (empty) delivery lands first
        page->applyTrades(pennaro::TradeSnapshot::of(trades));
        while (!page->isUpToDate())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// A keystroke at 1k, 100k and 1M trades: the field's text changes, the page filters, sums and redraws, and one
// synchronous render of the whole page follows. Alternates between a query that keeps most trades
// and one that narrows them, as typing and erasing does.
void BM_KeystrokeToRepaint(benchmark::State& state)
{
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    Page fixture(trades);
    const QStringList texts{QStringLiteral("2"),
                            QStringLiteral("23"),
                            QStringLiteral("233"),
                            QStringLiteral("2330"),
                            QStringLiteral("233"),
                            QStringLiteral("23")};
    int i = 0;
    for (auto _ : state) {
        fixture.page->queryField()->setText(texts[i++ % texts.size()]);
        const QPixmap frame = fixture.page->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
// Wall time wanders on a shared machine: three repetitions each, of which the median counts.
BENCHMARK(BM_KeystrokeToRepaint)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Clearing the field at 100k and 1M trades: every trade comes back into the list and the total.
void BM_ClearToRepaint(benchmark::State& state)
{
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    Page fixture(trades);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.page->queryField()->setText(QStringLiteral("zzz"));
        state.ResumeTiming();
        fixture.page->queryField()->clear();
        const QPixmap frame = fixture.page->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(BM_ClearToRepaint)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Scrolling the full 100k list by one screen and rendering it: only the visible rows are painted,
// so this stays flat whatever the length of the list.
void BM_ScrollFrame(benchmark::State& state)
{
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    Page fixture(trades);
    QScrollBar* bar = fixture.page->resultList()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position =
            (position + fixture.page->resultList()->viewport()->height()) % std::max(1, bar->maximum());
        bar->setValue(position);
        const QPixmap frame = fixture.page->resultList()->viewport()->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: reading the same number of trades back from SQLite through the data layer.
void BM_SqliteRead(benchmark::State& state)
{
    QTemporaryDir dir;
    pennaro::AppDatabase db(dir.filePath(QStringLiteral("pennaro.sqlite")));
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    db.run([&trades](SQLite::Database& connection) {
          SQLite::Transaction transaction(connection);
          for (const Trade& t : trades) {
              pennaro::TradesCompanion row = pennaro::TradesCompanion::insert(t.assetClass,
                                                                              t.symbol,
                                                                              t.quantity,
                                                                              t.price,
                                                                              t.quoteCurrency,
                                                                              t.grossAmount,
                                                                              t.quoteCurrency,
                                                                              t.openedAt.toDateTime(),
                                                                              t.fxToTwd,
                                                                              t.fxToUsd,
                                                                              QString::number(t.id));
              row.note = t.note;
              row.strategyTag = t.strategyTag;
              row.mistakeTags = t.mistakeTags;
              row.status = t.status;
              row.realizedPnl = t.realizedPnl;
              row.closedAt = t.closedAt ? pennaro::OptDateTime(t.closedAt->toDateTime()) : std::nullopt;
              pennaro::ops::insertTrade(connection, row);
          }
          transaction.commit();
      }).waitForFinished();
    for (auto _ : state) {
        const QList<Trade> read = db.getTrades().result();
        benchmark::DoNotOptimize(read.size());
    }
}
// The read runs on the database worker, so its time counts every thread of the process.
BENCHMARK(BM_SqliteRead)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) { return pennaro::bench::runScreenBenchmarks(argc, argv); }

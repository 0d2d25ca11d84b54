// From a delivery of the trades watch to a repainted home screen, at 1k, 10k and 100k trades: the
// filter and month sums, every part's update and one synchronous render of the whole page.

#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/home/home_page.h"
#include "ui/home/month_figures.h"

#include "screen_bench.h"

#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QTemporaryDir>

#include <memory>

namespace {

using pennaro::Trade;

// n trades, newest first as the watch delivers them, spread evenly over the last four years, so
// that the current month and today hold their share. A handful are still open; one in 50 closed
// trades has no realised result.
QList<Trade> makeTrades(int n)
{
    QList<Trade> trades;
    trades.reserve(n);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 span = 4LL * 365 * 24 * 3600;
    for (int i = 0; i < n; ++i) {
        const bool usd = i % 4 == 0;
        Trade t;
        t.id = n - i;
        t.assetClass = usd ? QStringLiteral("stock_us") : QStringLiteral("stock_tw");
        t.symbol = usd ? QStringLiteral("AAPL") : QStringLiteral("2330");
        t.kind = QStringLiteral("trade");
        t.side = QStringLiteral("buy");
        t.tradeFlag = QStringLiteral("normal");
        t.quantity = QString::number(1 + i % 50);
        t.price = QString::number(100 + i % 900) + QStringLiteral(".5");
        t.quoteCurrency = usd ? QStringLiteral("USD") : QStringLiteral("TWD");
        t.grossAmount = QString::number((1 + i % 50) * (100 + i % 900));
        t.fee = QStringLiteral("20");
        t.feeCurrency = t.quoteCurrency;
        t.tax = QStringLiteral("0");
        const qint64 closed = now - 60 - span * i / n;
        t.openedAt = QDateTime::fromSecsSinceEpoch(closed - 1800);
        t.fxToTwd = usd ? QStringLiteral("31.85") : QStringLiteral("1");
        t.fxToUsd = usd ? QStringLiteral("1") : QStringLiteral("0.0313972");
        t.source = QStringLiteral("manual");
        t.rowHash = QString::number(i).rightJustified(64, QLatin1Char('0'));
        t.direction = i % 3 == 0 ? QStringLiteral("short") : QStringLiteral("long");
        t.exitPrice = QString::number(101 + i % 900);
        t.accountId = 1 + i % 3;
        t.createdAt = t.openedAt;
        if (i % 20000 == 7) {
            t.status = QStringLiteral("open");
        } else {
            t.status = QStringLiteral("closed");
            t.closedAt = QDateTime::fromSecsSinceEpoch(closed);
            if (i % 50 != 3)
                t.realizedPnl = QString::number((i * 7919) % 20001 - 10000) + QStringLiteral(".25");
        }
        trades.append(t);
    }
    return trades;
}

struct Fixture {
    QTemporaryDir dir;
    pennaro::AppDatabase db{dir.filePath(QStringLiteral("pennaro.sqlite"))};
    pennaro::FxService fx{QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(100)};
    std::unique_ptr<pennaro::HomePage> page;

    Fixture()
    {
        page = std::make_unique<pennaro::HomePage>(db, fx);
        page->resize(1280, 800);
        page->show();
        pennaro::bench::settle(800);
    }
};

void BM_DeliveryToRepaint(benchmark::State& state)
{
    Fixture fixture;
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    for (auto _ : state) {
        // Every delivery is a new snapshot whose views are made on first use: time them too.
        state.PauseTiming();
        const pennaro::TradeSnapshotPtr snapshot = pennaro::TradeSnapshot::of(trades);
        state.ResumeTiming();
        fixture.page->applySnapshot(snapshot);
        const QPixmap frame = fixture.page->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Parts drop their old rows with deleteLater; the event loop would do this next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["trades"] = double(trades.size());
}
BENCHMARK(BM_DeliveryToRepaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The filter and month sums alone, the part of a delivery that grows with the journal; the second
// argument picks the filter: 0 every account, 1 one account.
void BM_MonthFigures(benchmark::State& state)
{
    const QList<Trade> trades = makeTrades(int(state.range(0)));
    const QString filter = state.range(1) == 0 ? QStringLiteral("all") : QStringLiteral("2");
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    for (auto _ : state) {
        // Every delivery is a new snapshot whose views are made on first use: time them too.
        state.PauseTiming();
        const pennaro::TradeSnapshotPtr snapshot = pennaro::TradeSnapshot::of(trades);
        state.ResumeTiming();
        const pennaro::MonthFigures figures =
            pennaro::computeMonthFigures(*snapshot, filter, month, today, QStringLiteral("TWD"));
        benchmark::DoNotOptimize(figures.tradingDays);
    }
}
BENCHMARK(BM_MonthFigures)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return pennaro::bench::runScreenBenchmarks(argc, argv); }

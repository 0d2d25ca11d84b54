// The analytics screen at 1k, 10k, 100k and 1M trades:
//   BM_Recompute      one recompute off the interface thread (what a new snapshot or a range or
//                     currency switch costs before anything is shown)
//   BM_Switch         a range or currency switch from the click to the repainted screen, with the
//                     longest stretch the interface thread was busy meanwhile (counter stall_ms)
//   BM_GroupSwitch    a group breakdown switch to the repainted screen (no recompute)
//   BM_CurveFirstPaint the equity curve drawn into its cached picture
//   BM_Hover          one mouse move over the equity curve: crosshair and tooltip repainted
// Run: build/bench_analytics_screen
#include "data/app_database.h"
#include "domain/trading/trade_snapshot.h"
#include "ui/analytics/analytics_page.h"
#include "ui/analytics/analytics_result.h"
#include "ui/analytics/chart_support.h"
#include "ui/analytics/curve_charts.h"
#include "ui/analytics/group_chart.h"
#include "ui/theme/theme.h"

#include "screen_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

using pennaro::Trade;

const QStringList kStrategies = {QStringLiteral("突破"),
                                 QStringLiteral("順勢"),
                                 QStringLiteral("回檔"),
                                 QStringLiteral("逆勢"),
                                 QStringLiteral("區間"),
                                 QStringLiteral("均線")};
const QStringList kMistakes = {
    QStringLiteral("追高"), QStringLiteral("凹單"), QStringLiteral("提早出場"), QStringLiteral("重倉")};

// n closed round trips, newest first as the snapshot holds them, over the last three years: TWD and
// USD quotes, strategies on most, mistakes on some losers, stops on two thirds, ratings, leverage.
QList<Trade> makeTrades(int n)
{
    QList<Trade> trades;
    trades.reserve(n);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 span = 3LL * 365 * 24 * 3600;
    for (int i = 0; i < n; ++i) {
        const bool usd = i % 4 == 0;
        const bool win = (i * 7919) % 100 < 56;
        Trade t;
        t.id = n - i;
        t.assetClass = usd ? QStringLiteral("stock_us") : QStringLiteral("stock_tw");
        t.symbol = usd ? QStringLiteral("AAPL") : QStringLiteral("2330");
        t.kind = QStringLiteral("trade");
        t.side = QStringLiteral("buy");
        t.tradeFlag = QStringLiteral("normal");
        t.quantity = QString::number(1 + i % 50);
        t.price = QString::number(100 + i % 900);
        t.quoteCurrency = usd ? QStringLiteral("USD") : QStringLiteral("TWD");
        t.grossAmount = QString::number((1 + i % 50) * (100 + i % 900));
        t.fee = QStringLiteral("20");
        t.feeCurrency = t.quoteCurrency;
        t.tax = QStringLiteral("3");
        const qint64 closed = now - 60 - span * i / n;
        t.openedAt = QDateTime::fromSecsSinceEpoch(closed - 1800 - (i % 7) * 600);
        t.closedAt = QDateTime::fromSecsSinceEpoch(closed);
        t.fxToTwd = usd ? QStringLiteral("31.85") : QStringLiteral("1");
        t.fxToUsd = usd ? QStringLiteral("1") : QStringLiteral("0.0313972");
        t.source = QStringLiteral("manual");
        t.rowHash = QString::number(i).rightJustified(64, QLatin1Char('0'));
        t.direction = i % 3 == 0 ? QStringLiteral("short") : QStringLiteral("long");
        t.exitPrice = QString::number(101 + i % 900);
        t.leverage = i % 5 == 0 ? std::optional(QStringLiteral("5")) : std::nullopt;
        t.realizedPnl = (win ? QString() : QStringLiteral("-")) + QString::number(100 + (i * 31) % 9000) +
                        QStringLiteral(".5");
        if (i % 3 != 0)
            t.stopLoss = QString::number(95 + i % 900);
        if (i % 7 != 0)
            t.strategyTag = QStringLiteral("[\"%1\"]").arg(kStrategies[i % kStrategies.size()]);
        if (!win && i % 3 == 1)
            t.mistakeTags = QStringLiteral("[\"%1\"]").arg(kMistakes[i % kMistakes.size()]);
        if (i % 4 != 3)
            t.rating = 1 + i % 5;
        t.status = QStringLiteral("closed");
        t.accountId = 1 + i % 2;
        t.createdAt = t.openedAt;
        trades.append(t);
    }
    return trades;
}

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer limit(60000);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// How long the interface thread was busy at a stretch, from the gaps between ticks of a 2 ms timer
// on it: in wall time (what the user feels, which a loaded machine also stretches by not scheduling
// the thread) and in the thread's own CPU time (the work the thread did, whatever the load).
class StallMeter
{
public:
    StallMeter()
    {
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        _longestWall = _longestCpu = 0;
        _clock.start();
        _lastWall = 0;
        _lastCpu = threadCpuMs();
        _timer.start();
    }
    void stop()
    {
        tick();
        _timer.stop();
    }
    double longestWallMs() const { return _longestWall; }
    double longestCpuMs() const { return _longestCpu; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void tick()
    {
        const double wall = double(_clock.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        _longestWall = std::max(_longestWall, wall - _lastWall);
        _longestCpu = std::max(_longestCpu, cpu - _lastCpu);
        _lastWall = wall;
        _lastCpu = cpu;
    }
    QTimer _timer;
    QElapsedTimer _clock;
    double _lastWall = 0;
    double _lastCpu = 0;
    double _longestWall = 0;
    double _longestCpu = 0;
};

struct Screen {
    QTemporaryDir dir;
    pennaro::AppDatabase db{dir.filePath(QStringLiteral("pennaro.sqlite"))};
    std::unique_ptr<pennaro::AnalyticsPage> page;

    explicit Screen(const QList<Trade>& trades)
    {
        page = std::make_unique<pennaro::AnalyticsPage>(db, QStringLiteral("TWD"), QStringLiteral("all"));
        page->resize(1280, 900);
        page->show();
        // The empty journal's own first delivery lands first; then the generated trades.
        waitUntil([this] { return page->result() != nullptr && !page->isComputing(); });
        page->applySnapshot(pennaro::TradeSnapshot::of(trades));
        waitUntilShown();
    }

    // Sleeps in the event loop, not spinning, so that the compute gets the processor.
    void waitUntilShown() const
    {
        const auto shown = [this] {
            const pennaro::AnalyticsResultPtr& r = page->result();
            return !page->isComputing() && r && r->choices.range == page->range() &&
                   r->choices.currency == page->currency();
        };
        QEventLoop loop;
        const QMetaObject::Connection connection =
            QObject::connect(page.get(), &pennaro::AnalyticsPage::resultShown, &loop, [&] {
                if (shown())
                    loop.quit();
            });
        if (!shown())
            loop.exec();
        QObject::disconnect(connection);
        // The window paints what is on screen, as it would after a new result.
        page->repaint();
    }
};

void BM_Recompute(benchmark::State& state)
{
    const pennaro::TradeSnapshotPtr snapshot = pennaro::TradeSnapshot::of(makeTrades(int(state.range(0))));
    const pennaro::AnalyticsChoices choices;
    const pennaro::CapitalAmount capital{pennaro::Decimal::fromInt(1000000), QStringLiteral("TWD")};
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const pennaro::AnalyticsResultPtr result =
            pennaro::computeAnalyticsResult(snapshot->rows(), choices, capital, now);
        benchmark::DoNotOptimize(result.get());
    }
}
BENCHMARK(BM_Recompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The second argument: 0 switches the range between "all" and "year", 1 the currency.
void BM_Switch(benchmark::State& state)
{
    Screen screen(makeTrades(int(state.range(0))));
    StallMeter meter;
    double wall = 0;
    double cpu = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        meter.start();
        if (state.range(1) == 0)
            screen.page->setRange(flip ? QStringLiteral("year") : QStringLiteral("all"));
        else
            screen.page->setCurrency(flip ? QStringLiteral("USD") : QStringLiteral("TWD"));
        screen.waitUntilShown();
        meter.stop();
        wall = std::max(wall, meter.longestWallMs());
        cpu = std::max(cpu, meter.longestCpuMs());
    }
    state.counters["stall_wall_ms"] = wall;
    state.counters["stall_cpu_ms"] = cpu;
}
BENCHMARK(BM_Switch)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

void BM_GroupSwitch(benchmark::State& state)
{
    Screen screen(makeTrades(int(state.range(0))));
    // The breakdown in view, as when the user clicks its chips.
    screen.page->findChild<QScrollArea*>()->ensureWidgetVisible(
        screen.page->findChild<pennaro::GroupChartCard*>());
    QCoreApplication::processEvents();
    const QStringList keys = {QStringLiteral("hour"),
                              QStringLiteral("strategy"),
                              QStringLiteral("weekday"),
                              QStringLiteral("rating")};
    int next = 0;
    for (auto _ : state) {
        screen.page->setGroupBy(keys[next++ % keys.size()]);
        screen.page->repaint();
    }
}
BENCHMARK(BM_GroupSwitch)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole visible page painted again, as after a new result (each widget's own caches kept).
void BM_PageRepaint(benchmark::State& state)
{
    Screen screen(makeTrades(int(state.range(0))));
    for (auto _ : state) {
        screen.page->update();
        for (QWidget* child : screen.page->findChildren<QWidget*>())
            child->update();
        screen.page->repaint();
    }
}
BENCHMARK(BM_PageRepaint)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Curve {
    pennaro::HoverIndex hover;
    pennaro::EquityChart chart;
    QImage frame{QSize(600, 200), QImage::Format_ARGB32_Premultiplied};

    explicit Curve(int n)
    {
        const pennaro::AnalyticsResultPtr result =
            pennaro::computeAnalyticsResult(makeTrades(n),
                                            pennaro::AnalyticsChoices{},
                                            pennaro::CapitalAmount{},
                                            QDateTime::currentDateTime());
        chart.setSeries(result->equity, QStringLiteral("TWD"));
        chart.setHoverSource(&hover);
        chart.resize(600, 200);
    }
    // One paint event, as the window would run it, into a frame of the widget's size.
    void paint() { chart.render(&frame); }
};

void BM_CurveFirstPaint(benchmark::State& state)
{
    Curve curve(int(state.range(0)));
    int width = 600;
    for (auto _ : state) {
        // A new size drops the cached picture, as a new result or a resize does.
        width = width == 600 ? 599 : 600;
        curve.chart.resize(width, 200);
        curve.paint();
    }
}
BENCHMARK(BM_CurveFirstPaint)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Hover(benchmark::State& state)
{
    Curve curve(int(state.range(0)));
    curve.paint();
    int x = 0;
    for (auto _ : state) {
        x = (x + 37) % curve.chart.width();
        const QPointF at(x, 100);
        QMouseEvent move(
            QEvent::MouseMove, at, curve.chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&curve.chart, &move);
        curve.paint();
    }
}
BENCHMARK(BM_Hover)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return pennaro::bench::runScreenBenchmarks(argc, argv); }

// The full recompute that the analytics and insights screens run on every delivered trade list
// (every figure of `pennaro-cli stats`, without the JSON), over generated journals of 1k, 10k and
// 100k closed trades, against the floor of reading the same 100k rows from SQLite into records.
// Also the report screen's four periods over the 100k journal, which the screen runs on every
// delivered snapshot.
// Run: build/bench_analytics   (prints the times and the ratios at the end)
// PENNARO_BENCH_DIR=folder keeps the generated journals there and reuses them, for profiling runs.
#include "data/app_database.h"
#include "data/operations.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/analytics/period_report.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace pennaro;

namespace {

constexpr int kLargest = 100000;

QString workDir;
// Seconds of every run, by measurement: process CPU time, which the machine's load barely moves,
// and wall time.
std::map<std::string, std::vector<double>> cpuRuns;
std::map<std::string, std::vector<double>> wallRuns;

Decimal dec(double value, int places) { return Decimal::parse(QString::number(value, 'f', places)).value(); }

QString journalPath(int size)
{
    return QDir(workDir).filePath(QStringLiteral("journal_%1.sqlite").arg(size));
}

struct Market {
    AssetClass asset;
    const char* symbols[3];
    const char* quote;
    double low, high; // price band
    int places;       // price decimals
};

// Drawn with equal chance, so that every asset class and both quote currencies are well represented.
const Market kMarkets[] = {
    {AssetClass::stockTw, {"2330", "2317", "0050"}, "TWD", 40, 900, 2},
    {AssetClass::stockTw, {"2454", "2603", "00878"}, "TWD", 15, 1100, 2},
    {AssetClass::twFutures, {"TX", "MTX", "TX"}, "TWD", 14000, 18500, 0},
    {AssetClass::stockUs, {"AAPL", "NVDA", "TSLA"}, "USD", 90, 480, 2},
    {AssetClass::crypto, {"BTCUSDT", "ETHUSDT", "SOLUSDT"}, "USDT", 20, 60000, 2},
    {AssetClass::crypto, {"BTCUSDT", "DOGEUSDT", "XRPUSDT"}, "USDT", 0.05, 3000, 4},
    {AssetClass::forex, {"EURUSD", "GBPUSD", "USDJPY"}, "USD", 1.04, 1.32, 5},
    {AssetClass::metal, {"XAUUSD", "XAGUSD", "XAUUSD"}, "USD", 1800, 2400, 2},
};

const QStringList kStrategies = {QStringLiteral("突破"),
                                 QStringLiteral("順勢"),
                                 QStringLiteral("回檔"),
                                 QStringLiteral("逆勢"),
                                 QStringLiteral("區間"),
                                 QStringLiteral("消息面"),
                                 QStringLiteral("均線")};
const QStringList kMistakes = {QStringLiteral("追高"),
                               QStringLiteral("凹單"),
                               QStringLiteral("提早出場"),
                               QStringLiteral("重倉"),
                               QStringLiteral("沒設停損"),
                               QStringLiteral("報復單")};

// `size` closed trades over three years in two accounts, built by the trade builders as the
// entry screen and the import build them.
std::vector<TradesCompanion> generate(int size)
{
    std::mt19937_64 random(20240601u + static_cast<unsigned>(size));
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto chance = [&](double p) { return uniform(0, 1) < p; };
    const TaxCalculator fees;
    const QDateTime start(QDate(2022, 1, 3), QTime(9, 0), Qt::LocalTime);
    const double spanSeconds = 3 * 365 * 86400.0;

    std::vector<TradesCompanion> rows;
    rows.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const Market& market = kMarkets[random() % std::size(kMarkets)];
        const auto offset = static_cast<qint64>(spanSeconds * i / size + uniform(0, 600));
        const QDateTime opened = start.addSecs(offset);
        const double usdTwd = 29.5 + 3.0 * std::abs(std::sin(i / 5000.0));
        const double entry = uniform(market.low, market.high);
        const bool isShort = chance(0.35);
        const double move = uniform(-0.03, 0.035) * (isShort ? -1 : 1);

        RoundTripArgs args;
        args.assetClass = market.asset;
        args.symbol = QString::fromLatin1(market.symbols[random() % 3]);
        args.quoteCurrency = QString::fromLatin1(market.quote);
        args.direction = isShort ? Direction::short_ : Direction::long_;
        args.entryPrice = dec(entry, market.places);
        args.exitPrice = dec(entry * (1 + move), market.places);
        args.openedAt = opened;
        args.closedAt = opened.addSecs(static_cast<qint64>(uniform(300, 3 * 86400)));
        args.dayTrade = chance(0.4);
        if (args.quoteCurrency == u"TWD") {
            args.fxToTwd = Decimal::fromInt(1);
            args.fxToUsd = Decimal::fromInt(1).divide(dec(usdTwd, 2), 6);
        } else {
            const bool stable = args.quoteCurrency == u"USDT";
            args.fxToTwd = dec(usdTwd * (stable ? 0.9995 : 1), stable ? 4 : 2);
            args.fxToUsd = stable ? dec(0.9995, 4) : Decimal::fromInt(1);
        }
        switch (market.asset) {
        case AssetClass::stockTw:
            args.quantity = Decimal::fromInt(chance(0.7) ? 1000 * (1 + random() % 5) : 1 + random() % 999);
            break;
        case AssetClass::twFutures:
            args.quantity = Decimal::fromInt(1 + random() % 3);
            args.pointValue = Decimal::fromInt(args.symbol == u"MTX" ? 50 : 200);
            break;
        case AssetClass::stockUs:
            args.quantity = Decimal::fromInt(1 + random() % 200);
            break;
        case AssetClass::crypto:
            args.quantity = dec(uniform(0.001, 5), 3);
            args.leverage = Decimal::fromInt(std::array{1, 3, 5, 10, 20, 50, 100}[random() % 7]);
            break;
        case AssetClass::forex:
            args.quantity = Decimal::fromInt(10000 * (1 + random() % 10));
            break;
        case AssetClass::metal:
            args.quantity = Decimal::fromInt(1 + random() % 10);
            break;
        }
        const double side = isShort ? -1 : 1;
        if (chance(0.7))
            args.stopLoss = dec(entry * (1 - side * uniform(0.005, 0.03)), market.places);
        const auto target = [&](double low, double high) {
            return dec(entry * (1 + side * uniform(low, high)), market.places);
        };
        if (chance(0.5)) {
            args.takeProfits.push_back(target(0.01, 0.04));
            if (chance(0.4))
                args.takeProfits.push_back(target(0.04, 0.08));
        }
        if (chance(0.8)) {
            args.strategyTags.append(kStrategies[random() % kStrategies.size()]);
            if (chance(0.3))
                args.strategyTags.append(kStrategies[random() % kStrategies.size()]);
        }
        if (chance(0.25))
            args.mistakeTags.append(kMistakes[random() % kMistakes.size()]);
        if (chance(0.5))
            args.rating = static_cast<std::int64_t>(1 + random() % 5);

        TradesCompanion row = buildIntradayTradeCompanion(args, fees);
        if (chance(0.3))
            row.accountId = std::int64_t(2);
        if (chance(0.6)) {
            const double exit = entry * (1 + move);
            const double highest = std::max(entry, exit) * (1 + uniform(0, 0.02));
            const double lowest = std::min(entry, exit) * (1 - uniform(0, 0.02));
            row.mfePrice = OptText(dec(highest, market.places).toString());
            row.maePrice = OptText(dec(lowest, market.places).toString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void writeJournal(int size)
{
    if (QFile::exists(journalPath(size)))
        return;
    std::vector<TradesCompanion> rows = generate(size);
    AppDatabase db(journalPath(size));
    db.run([rows = std::move(rows)](SQLite::Database& c) {
          AccountsCompanion usd = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
          usd.currency = QStringLiteral("USD");
          usd.initialCapital = QStringLiteral("20000");
          ops::insertAccount(c, usd);
          ops::setSetting(c, QStringLiteral("capital_amount"), QStringLiteral("500000"));
          ops::setSetting(c, QStringLiteral("capital_currency"), QStringLiteral("TWD"));
          SQLite::Transaction transaction(c);
          for (const TradesCompanion& row : rows)
              ops::insertTrade(c, row);
          transaction.commit();
      }).waitForFinished();
}

// The trades as the journal delivers them, read once per size at first use.
const QList<Trade>& journal(int size)
{
    static std::map<int, QList<Trade>> loaded;
    auto found = loaded.find(size);
    if (found == loaded.end()) {
        writeJournal(size);
        AppDatabase db(journalPath(size));
        found = loaded.emplace(size, db.getTrades().result()).first;
    }
    return found->second;
}

// CPU time of the whole process: the read runs on the database worker thread while this one waits.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Times one run of `work` under `name`.
template <class Work>
void timed(const std::string& name, Work work)
{
    const double cpuStart = cpuSeconds();
    const double wallStart = wallSeconds();
    work();
    cpuRuns[name].push_back(cpuSeconds() - cpuStart);
    wallRuns[name].push_back(wallSeconds() - wallStart);
}

// The median run in milliseconds: the sizes get different numbers of runs, and a median, unlike the
// best run, does not favour the size that was run most often.
double medianMs(const std::vector<double>& runs)
{
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2) * 1000;
}

// The screens' default choices: Taiwan dollars, every account, the whole history.
void BM_Recompute(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const QList<Trade>& trades = journal(size);
    const CapitalAmount capital{Decimal::fromInt(500000), QStringLiteral("TWD")};
    const AnalyticsChoices choices;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        int counted = 0;
        timed("recompute " + std::to_string(size), [&] {
            const AnalyticsSnapshot snapshot = computeAnalyticsSnapshot(trades, choices, capital, now);
            counted = snapshot.analytics.stats.count;
        });
        if (counted != size)
            state.SkipWithError("not every trade was counted");
    }
}

// This and last week and month near the end of the generated three years (about 2,800 trades a
// month): the filtering walks all 100k trades, the summaries only the periods' own.
void BM_PeriodReport(benchmark::State& state)
{
    const QList<Trade>& trades = journal(kLargest);
    const QDateTime now(QDate(2024, 12, 18), QTime(12, 0), Qt::LocalTime);
    for (auto _ : state) {
        int counted = 0;
        timed("report", [&] {
            const PeriodReport report = computePeriodReport(trades, u"all", u"TWD", now);
            counted = report.lastMonth.stats.count;
        });
        if (counted == 0)
            state.SkipWithError("last month is empty");
    }
}

void BM_ReadTrades(benchmark::State& state)
{
    writeJournal(kLargest);
    AppDatabase db(journalPath(kLargest));
    db.getAccounts().waitForFinished(); // opens the connection outside the timing
    for (auto _ : state) {
        qsizetype rows = 0;
        timed("read", [&] { rows = db.getTrades().result().size(); });
        if (rows != kLargest)
            state.SkipWithError("wrong row count");
    }
}

// Several runs of each, since the summary compares their medians on a busy machine. The read runs on
// the database worker, so its run count is fixed rather than derived from this thread's CPU time.
BENCHMARK(BM_Recompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTrades)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodReport)->MinTime(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temporary;
    workDir = qEnvironmentVariable("PENNARO_BENCH_DIR");
    if (workDir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        workDir = temporary->path();
    }
    QDir().mkpath(workDir);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const bool recomputed = cpuRuns.count("recompute 1000") && cpuRuns.count("recompute 10000") &&
                            cpuRuns.count("recompute 100000") && cpuRuns.count("read");
    if (recomputed) {
        for (const auto* runs : {&cpuRuns, &wallRuns}) {
            const auto ms = [runs](const char* name) { return medianMs(runs->at(name)); };
            std::printf("\n%s, median run (runs: %zu, %zu, %zu, %zu): recompute 1k %.2f ms, 10k %.2f ms, "
                        "100k %.2f ms; read 100k rows %.2f ms\n",
                        runs == &cpuRuns ? "CPU time" : "Wall time",
                        runs->at("recompute 1000").size(),
                        runs->at("recompute 10000").size(),
                        runs->at("recompute 100000").size(),
                        runs->at("read").size(),
                        ms("recompute 1000"),
                        ms("recompute 10000"),
                        ms("recompute 100000"),
                        ms("read"));
            std::printf("recompute/read at 100k: %.2f (goal <= 1); recompute 100k/10k: %.2f (goal <= 12)\n",
                        ms("recompute 100000") / ms("read"),
                        ms("recompute 100000") / ms("recompute 10000"));
        }
    }
    if (cpuRuns.count("report")) {
        const std::vector<double>& cpu = cpuRuns.at("report");
        std::printf("\nPeriod report over 100k, median of %zu runs: CPU %.2f ms, wall %.2f ms\n",
                    cpu.size(),
                    medianMs(cpu),
                    medianMs(wallRuns.at("report")));
    }
    return 0;
}

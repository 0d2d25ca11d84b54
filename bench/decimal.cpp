// Parse and sum of the money texts that every analytics pass reads back from the trades table.
#include "domain/money/decimal.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

namespace {

using pennaro::Decimal;

// Signs, whole numbers, an exponent and differing scales are mixed on purpose. The first text is
// also the multiplier in sumToText, so changing or moving it changes that measurement too.
constexpr std::array<std::string_view, 12> kMoneyTexts = {
    "1234.5",
    "-0.001425",
    "32",
    "71.25",
    "0.0000278",
    "102345.678",
    "-1500",
    "1e3",
    "0.3",
    "-87.125",
    "20",
    "31.9875",
};

void parseStd(benchmark::State& state)
{
    for (auto _ : state) {
        // DoNotOptimize keeps the otherwise unused parse result from being optimised away.
        for (const auto text : kMoneyTexts)
            benchmark::DoNotOptimize(Decimal::parse(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMoneyTexts.size()));
}
BENCHMARK(parseStd);

void parseAndSumQt(benchmark::State& state)
{
    // The data layer hands over QStrings, so this is the path the analytics take.
    QStringList texts;
    // Converted before the timed loop, so building the QStrings is not measured.
    for (const auto text : kMoneyTexts)
        texts.append(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    for (auto _ : state) {
        // A fresh total per iteration keeps the operands the same size however many iterations
        // run.
        Decimal total;
        for (const QString& text : texts)
            total += Decimal::parse(text).value_or(Decimal());
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(parseAndSumQt);

// Parsing is done beforehand; an item here is one multiplication and one addition, the first being
// 1234.5 * 1234.5 = 1523990.25. The single toString is spread over all 12 items.
void sumToText(benchmark::State& state)
{
    std::array<Decimal, kMoneyTexts.size()> values;
    for (std::size_t i = 0; i < kMoneyTexts.size(); ++i)
        values[i] = Decimal::parse(kMoneyTexts[i]).value_or(Decimal());
    for (auto _ : state) {
        Decimal total;
        for (const Decimal& value : values)
            total += value * values[0];
        benchmark::DoNotOptimize(total.toString());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(sumToText);

void parseAndSumBeyond64Bits(benchmark::State& state)
{
    // The GMP fallback, for comparison with the small form above.
    const std::array<std::string_view, 3> texts = {
        "123456789012345678901234567890.5", "-98765432109876543210.25", "0.000000000000000000000000000001"};
    // The exact sum needs some thirty digits on each side of the point.
    for (auto _ : state) {
        Decimal total;
        for (const auto text : texts)
            total += Decimal::parse(text).value_or(Decimal());
        benchmark::DoNotOptimize(total);
    }
    // Three items per iteration against twelve above: compare items per second, not time per
    // iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(parseAndSumBeyond64Bits);

} // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();

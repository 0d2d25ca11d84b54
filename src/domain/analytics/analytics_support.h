#pragma once

// Internal helpers shared by the analytics and insights engines. Each engine call parses every text
// of a trade at most once and never keeps anything between calls; these helpers keep the per-trade
// work cheap enough for a full recompute over a hundred thousand trades.

#include "domain/money/decimal.h"
#include "domain/trading/datetime.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace pennaro::analytics_detail {

// A closed trade and the instant of its result time (closedAt, or openedAt when null).
struct ClosedRef {
    std::int64_t timeMs;
    const Trade* trade;
};

// The closed trades in result-time order; equal times keep their input order.
std::vector<ClosedRef> sortedClosed(TradeRange trades);

inline TradeTime resultTime(const Trade& trade) { return trade.closedAt ? *trade.closedAt : trade.openedAt; }

// A stored text parsed as a decimal, or nothing when it does not parse.
inline std::optional<Decimal> lenient(const QString& text) { return Decimal::parse(QStringView(text)); }
inline std::optional<Decimal> lenient(const OptText& text)
{
    return text ? Decimal::parse(QStringView(*text)) : std::nullopt;
}
inline std::optional<Decimal> lenient(const Amount& amount) { return amount.decimal(); }
inline std::optional<Decimal> lenient(const OptAmount& amount) { return amount.decimal(); }

inline bool isUsd(QStringView currency) { return currency == u"USD"; }
inline const Amount& rateText(const Trade& trade, bool usd) { return usd ? trade.fxToUsd : trade.fxToTwd; }

// The stored rate into the display currency; throws DecimalFormatError when it is not a decimal.
Decimal requireRate(const Trade& trade, bool usd);
// The realised result of a closed trade; throws DecimalFormatError when it is not a decimal.
Decimal requireRealized(const Trade& trade);
// The converted result of a closed trade, as TradeMath::valueIn gives it.
inline Decimal convertedPnl(const Trade& trade, bool usd)
{
    return requireRealized(trade) * requireRate(trade, usd);
}

// The contract multiplier from already parsed quantity, price and gross amount, by the same rule as
// contractMultiplier(): gross ÷ (quantity × price) to 10 places, or 1 when that cannot be formed.
Decimal multiplierOf(const std::optional<Decimal>& quantity, const std::optional<Decimal>& price,
                     const std::optional<Decimal>& gross);

// a ÷ b as the double nearest to the exact quotient (b must not be zero).
double ratio(const Decimal& a, const Decimal& b);

// The elements of a stored list column, replacing `out`. The compact JSON arrays of texts that this
// program writes are split in place, as views into the stored text; every other text goes through
// `decoder`, the column's own decoder, whose results `scratch` keeps alive.
using ListDecoder = QStringList (*)(const OptText&);
void listViews(const OptText& text, ListDecoder decoder, std::vector<QStringView>& out, QStringList& scratch);
// A tag column: its text is kept for good, so the views stay valid.
void listViews(const OptCode& text, ListDecoder decoder, std::vector<QStringView>& out, QStringList& scratch);
// The views point into the text: a temporary would be gone before they are read.
void listViews(OptText&& text, ListDecoder decoder, std::vector<QStringView>& out,
               QStringList& scratch) = delete;

// ---- one recompute's shared preparation ----

#if defined(__SIZEOF_INT128__)
#define PENNARO_ANALYTICS_WIDE_SUMS 1
// Money as a whole number of units of 10^-scale, for sums of a hundred thousand results that would
// outgrow the 64-bit fast path of Decimal; every use checks that its sums cannot overflow.
__extension__ typedef __int128 Units;
#endif

// The closed trades of one list in result-time order with their realised and converted results,
// parsed once so that every analysis of one recompute shares the work. Built per call, never kept;
// nothing in it changes once built, so analyses of one set may run on several threads at once.
class ClosedSet;

// Runs the parts of one recompute, each writing figures of its own, on threads of their own when
// the set is long enough to be worth it (the first part on the calling thread), and returns once
// all are done; an exception of any part reaches the caller, after every part has ended.
void runParts(const ClosedSet& set, std::initializer_list<std::function<void()>> parts);
// Calls work(begin, end) over pieces that together make [0, n): one piece below the length where
// threads pay, else one per processor side by side. An exception reaches the caller as a single loop
// would give it: the earliest piece's that failed.
void forPieces(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work);

class ClosedSet
{
public:
    ClosedSet(TradeRange trades, QStringView currency);

    std::size_t size() const { return m_refs.size(); }
    bool empty() const { return m_refs.empty(); }
    bool usd() const { return m_usd; }
    const std::vector<ClosedRef>& refs() const { return m_refs; }
    const Trade& trade(std::size_t i) const { return *m_refs[i].trade; }
    const Decimal& realized(std::size_t i) const { return m_realized[i]; }
    const Decimal& pnl(std::size_t i) const { return m_pnl[i]; } // converted into the display currency

#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    // True when every converted result is held in units() and no sum or difference of them can
    // overflow; otherwise the analyses add Decimals.
    bool wide() const { return m_wide; }
    Units units(std::size_t i) const { return m_units[i]; }
    int unitScale() const { return m_unitScale; }
#endif

private:
    bool m_usd;
    std::vector<ClosedRef> m_refs;
    std::vector<Decimal> m_realized;
    std::vector<Decimal> m_pnl;
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    bool m_wide = false;
    std::vector<Units> m_units;
    int m_unitScale = 0;
#endif
};

#ifdef PENNARO_ANALYTICS_WIDE_SUMS
// A plain decimal text ("-12.5", digits with an optional sign and fraction, at most 18 significant
// digits) as a coefficient and scale; false for every other text, which the caller then leaves to
// Decimal::parse.
bool plainDecimal(QStringView text, std::int64_t& coefficient, int& scale);
// The exact product of two plain decimal texts; false as for plainDecimal.
bool plainProduct(QStringView a, QStringView b, Units& coefficient, int& scale);
bool plainProduct(const Amount& a, const Amount& b, Units& coefficient, int& scale);
// coefficient × 10^(target − scale), false when it does not fit.
bool rescale(Units coefficient, int scale, int target, Units& out);
// The value of `units` at `scale` as a Decimal.
Decimal decimalOfUnits(Units units, int scale);

// Sums of units that cannot overflow: `bound` collects the magnitudes and must stay below 2^125, so
// that any sum of some of the values, or the difference of two such sums, fits.
bool addToBound(Units magnitude, Units& bound);

// The two ways an analysis adds converted results: as units, or as Decimals.
struct UnitNumbers {
    using Number = Units;
    const ClosedSet& set;
    Units value(std::size_t i) const { return set.units(i); }
    Decimal decimal(Units units) const { return decimalOfUnits(units, set.unitScale()); }
};
inline int signOf(Units value) { return (value > 0) - (value < 0); }
#endif

struct DecimalNumbers {
    using Number = Decimal;
    const ClosedSet& set;
    const Decimal& value(std::size_t i) const { return set.pnl(i); }
    const Decimal& decimal(const Decimal& value) const { return value; }
};
inline int signOf(const Decimal& value) { return value.sign(); }

// Runs `analysis` with the cheapest exact way of adding the set's converted results.
template <class Analysis>
auto withNumbers(const ClosedSet& set, Analysis analysis)
{
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    if (set.wide())
        return analysis(UnitNumbers{set});
#endif
    return analysis(DecimalNumbers{set});
}

template <class T>
double mean(const std::vector<T>& values)
{
    if (values.empty())
        return 0;
    double sum = 0;
    for (const T& value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

} // namespace pennaro::analytics_detail

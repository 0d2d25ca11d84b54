/*
 * Provides the groundwork of the analytics: closed trades in time order, their results in the
 * display currency, exact decimal helpers, and the splitting of long work over threads. A
 * ClosedSet is built from a trade range by sorting it and then converting each result, in pieces
 * when the list is long; runParts later uses its size to decide whether threads pay off. With
 * PENNARO_ANALYTICS_WIDE_SUMS defined, the results are held a second time as wide integers of one
 * common scale, and dropped again if a single one does not fit. Both forPieces and runParts wait
 * for their work before they return, so that work may refer to the caller's locals.
 */
#include "domain/analytics/analytics_support.h"

#include "domain/trading/tax_calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <string_view>

namespace pennaro::analytics_detail {

namespace {

const Decimal& one()
{
    static const Decimal value = Decimal::fromInt(1);
    return value;
}

// 10^0 .. 10^18, and 2^53: the largest magnitude below which every integer is an exact double.
const std::array<Decimal, 19>& powersOfTen()
{
    static const std::array<Decimal, 19> table = [] {
        std::array<Decimal, 19> powers;
        std::int64_t value = 1;
        for (Decimal& power : powers) {
            power = Decimal::fromInt(value);
            // Stops the multiplication after 10^18, the last entry, because 10^19 would overflow
            // the signed 64-bit value.
            if (value <= INT64_MAX / 10)
                value *= 10;
        }
        return powers;
    }();
    return table;
}

const Decimal& exactDoubleLimit()
{
    static const Decimal value = Decimal::fromInt(std::int64_t{1} << 53);
    return value;
}

// Splits `["a","b"]` exactly as written by this program's encoder; false for anything else
// (blanks, escapes, control characters, surrogates, non-text elements), which needs a real decoder.
bool splitCompactTextArray(QStringView text, std::vector<QStringView>& out)
{
    const qsizetype size = text.size();
    if (size < 2 || text.front() != u'[' || text.back() != u']')
        return false;
    if (size == 2)
        return true;
    const qsizetype last = size - 1; // the closing bracket
    qsizetype i = 1;
    while (true) {
        if (text[i] != u'"')
            return false;
        qsizetype j = i + 1;
        for (; j < last; ++j) {
            const char16_t c = text[j].unicode();
            if (c == u'"')
                break;
            if (c == u'\\' || c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
                return false;
        }
        // The loop ran into the closing bracket without finding an end quote, so the last text is
        // not terminated.
        if (j >= last)
            return false;
        out.push_back(text.sliced(i + 1, j - i - 1));
        i = j + 1;
        if (i == last)
            return true;
        if (text[i] != u',')
            return false;
        // After a comma another text must follow: in `["a",]` the next turn finds the bracket in
        // place of a quote and returns false.
        ++i;
    }
}

} // namespace

std::vector<ClosedRef> sortedClosed(TradeRange trades)
{
    std::vector<ClosedRef> refs;
    refs.reserve(trades.size());
    for (const Trade& trade : trades) {
        // Trades that are still open, or closed without a recorded result, stay out here, so the
        // computations over a ClosedSet do not meet them.
        if (trade.realizedPnl && trade.status == u"closed")
            refs.push_back(ClosedRef{resultTime(trade).toMSecsSinceEpoch(), &trade});
    }
    // Equal times keep the input order: the sorts below are stable, and the turn-round needs a
    // strictly falling list.
    const auto before = [](const ClosedRef& a, const ClosedRef& b) { return a.timeMs < b.timeMs; };
    if (std::is_sorted(refs.begin(), refs.end(), before))
        return refs;
    // The journal delivers its list newest first; a strictly falling list only needs turning round.
    const bool strictlyFalling =
        std::adjacent_find(refs.begin(), refs.end(), [](const auto& a, const auto& b) {
            // Equal neighbours count as a break too. The times 5, 3, 3, 1 therefore go to the
            // stable sort, which keeps the two trades at 3 in input order, where a plain reversal
            // would swap them.
            return a.timeMs <= b.timeMs;
        }) == refs.end();
    if (strictlyFalling)
        std::reverse(refs.begin(), refs.end());
    else
        std::stable_sort(refs.begin(), refs.end(), before);
    return refs;
}

Decimal requireRate(const Trade& trade, bool usd)
{
    return requireDecimal(rateText(trade, usd),
                          usd ? QStringLiteral("fx_to_usd") : QStringLiteral("fx_to_twd"));
}

Decimal requireRealized(const Trade& trade)
{
    // A missing result takes the same route as an unreadable one, as empty text under the same
    // field name, so both are handled in one place.
    return trade.realizedPnl ? requireDecimal(*trade.realizedPnl, QStringLiteral("realized_pnl"))
                             : requireDecimal(QStringView(), QStringLiteral("realized_pnl"));
}

Decimal multiplierOf(const std::optional<Decimal>& quantity, const std::optional<Decimal>& price,
                     const std::optional<Decimal>& gross)
{
    // One is the neutral factor: a row that lacks a figure, or has no notional to divide by, is
    // treated as having no multiplier.
    if (!quantity || !price || !gross)
        return one();
    const Decimal notional = *quantity * *price;
    if (notional.isZero() || gross->sign() <= 0)
        return one();
    if (*gross == notional)
        return one(); // every one-sided row; spares the long division
    // With a quantity of 2, a price of 100 and a gross of 1000 the notional is 200 and the
    // multiplier 5.
    return gross->divide(notional, 10);
}

double ratio(const Decimal& a, const Decimal& b)
{
    // Scaled to integers of at most 53 bits both are exact doubles, and one IEEE division of exact
    // operands is the correctly rounded quotient.
    const int scale = std::max(a.scale(), b.scale());
    if (scale < static_cast<int>(powersOfTen().size())) {
        const Decimal& power = powersOfTen()[static_cast<std::size_t>(scale)];
        const Decimal scaledA = a * power;
        const Decimal scaledB = b * power;
        if (scaledA.abs() <= exactDoubleLimit() && scaledB.abs() <= exactDoubleLimit())
            return scaledA.toDouble() / scaledB.toDouble();
    }
    const double quotient = a.divide(b, 40).toDouble();
    // From 1e-20 upwards, 40 places leave at least 20 significant digits, more than the 17 a
    // double can tell apart. Below that too many of the places are leading zeros.
    if (quotient != 0 && std::abs(quotient) >= 1e-20)
        return quotient;
    return a.toDouble() / b.toDouble(); // too small for 40 places to hold its digits
}

namespace {

// Below this many closed trades the work together takes about as long as starting a thread.
constexpr std::size_t kSideBySideFrom = 20000;

// Waits for every one of `others` and rethrows the first exception in the order given, `first`
// (the calling thread's own) before them.
void joinAll(std::exception_ptr first, std::vector<std::future<void>>& others)
{
    // The futures are all waited for even after a failure, because their work may still be using
    // variables of the caller that would vanish with an early throw.
    std::exception_ptr error = std::move(first);
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace

void forPieces(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work)
{
    // hardware_concurrency may return 0 when the number is not known; the clamp turns that into
    // one piece, which runs on the calling thread.
    const std::size_t pieces = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (n < kSideBySideFrom || pieces < 2) {
        work(0, n);
        return;
    }
    // Rounded up so that the pieces cover the whole list: 20001 trades in 8 pieces give 2501 each,
    // and the last one runs from 17507 to 20001 with 2494.
    const std::size_t each = (n + pieces - 1) / pieces;
    std::vector<std::future<void>> others;
    for (std::size_t begin = each; begin < n; begin += each)
        others.push_back(std::async(std::launch::async | std::launch::deferred,
                                    [&work, begin, end = std::min(n, begin + each)] { work(begin, end); }));
    std::exception_ptr error;
    try {
        // The calling thread takes the first piece itself. Its exception is held back until the
        // other pieces have ended, since they refer to `work`.
        work(0, std::min(n, each));
    } catch (...) {
        error = std::current_exception();
    }
    // The pieces are in the list's order, so the first failure is the one a single loop meets first.
    joinAll(error, others);
}

void runParts(const ClosedSet& set, std::initializer_list<std::function<void()>> parts)
{
    // One after the other, an exception ends the run and later parts do not start. Side by side
    // the other parts still finish, but the exception that reaches the caller is again that of the
    // earliest failing part.
    if (set.size() < kSideBySideFrom || parts.size() < 2) {
        for (const std::function<void()>& part : parts)
            part();
        return;
    }
    std::vector<std::future<void>> others;
    others.reserve(parts.size() - 1);
    for (auto part = parts.begin() + 1; part != parts.end(); ++part)
        // Without a thread to be had, the part runs at get() below.
        others.push_back(std::async(std::launch::async | std::launch::deferred, *part));
    std::exception_ptr error;
    try {
        (*parts.begin())();
    } catch (...) {
        error = std::current_exception();
    }
    joinAll(error, others);
}

ClosedSet::ClosedSet(TradeRange trades, QStringView currency) : m_usd(isUsd(currency))
{
    m_refs = sortedClosed(trades);
    const std::size_t n = m_refs.size();
    // Sized before the pieces start, so that each thread writes to its own indexes and no vector
    // grows while others use it.
    m_realized.resize(n);
    m_pnl.resize(n);
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    bool wide = true;
    std::vector<int> scales(n);
    m_units.resize(n);
    std::mutex merge;
#endif
    // Each trade's results stand alone, so a long list is worked through in pieces side by side.
    forPieces(n, [&](std::size_t begin, std::size_t end) {
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
        bool pieceWide = true;
        int pieceScale = 0;
#endif
        for (std::size_t i = begin; i < end; ++i) {
            const Trade& trade = *m_refs[i].trade;
            // The rate is read before the result, so for a trade where both are unreadable the
            // failure reported is that of the rate.
            const Decimal rate = requireRate(trade, m_usd);
            m_realized[i] = requireRealized(trade);
            m_pnl[i] = m_realized[i] * rate;
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
            // Once a trade of the piece does not fit, the short circuit skips the extra parsing
            // for the rest. The decimals above are still computed in full.
            pieceWide =
                pieceWide && plainProduct(*trade.realizedPnl, rateText(trade, m_usd), m_units[i], scales[i]);
            if (pieceWide)
                pieceScale = std::max(pieceScale, scales[i]);
#endif
        }
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
        // `wide` and m_unitScale are shared by the pieces, which is why each piece gathers its own
        // values first and takes the lock once at its end.
        const std::lock_guard lock(merge);
        wide = wide && pieceWide;
        m_unitScale = std::max(m_unitScale, pieceScale);
#endif
    });
#ifdef PENNARO_ANALYTICS_WIDE_SUMS
    Units bound = 0;
    // Brings the products to the largest scale found, which has to be known for the whole list
    // first. With a common scale of 4, a product of 150 at scale 2 becomes 15000. The bound adds
    // up magnitudes, so a sum over any selection of the trades, whatever their signs, stays within
    // it.
    for (std::size_t i = 0; wide && i < m_units.size(); ++i) {
        wide = rescale(m_units[i], scales[i], m_unitScale, m_units[i]) &&
               addToBound(m_units[i] < 0 ? -m_units[i] : m_units[i], bound);
    }
    m_wide = wide;
    // All or nothing: a sum over some of the units would be wrong, so one misfit releases the
    // whole list and m_wide stays false.
    if (!wide)
        m_units = {};
#endif
}

#ifdef PENNARO_ANALYTICS_WIDE_SUMS

namespace {

constexpr int kMaxUnitScale = 38;

const std::array<Units, kMaxUnitScale + 1>& unitPowers()
{
    static const std::array<Units, kMaxUnitScale + 1> table = [] {
        std::array<Units, kMaxUnitScale + 1> powers{};
        powers[0] = 1;
        // 10^38 is the last power that fits; one more multiplication would overflow.
        for (std::size_t i = 1; i < powers.size(); ++i)
            powers[i] = powers[i - 1] * 10;
        return powers;
    }();
    return table;
}

} // namespace

// Reads an optional sign, digits and at most one point; exponents, blanks and other characters
// give false. "-1.50" gives the coefficient -150 and the scale 2, "0.001" gives 1 and 3. The
// outputs are set on success alone.
bool plainDecimal(QStringView text, std::int64_t& coefficient, int& scale)
{
    const char16_t* c = text.utf16();
    const char16_t* const end = c + text.size();
    bool negative = false;
    if (c != end && (*c == u'-' || *c == u'+'))
        negative = *c++ == u'-';
    std::int64_t value = 0;
    int significant = 0;
    int fraction = 0;
    const char16_t* point = nullptr;
    const char16_t* const first = c;
    for (; c != end; ++c) {
        // A character below '0' wraps round to a huge unsigned number, so the single comparison
        // with 9 rejects both sides of the digit range.
        const unsigned digit = static_cast<unsigned>(*c) - u'0';
        if (digit <= 9) {
            if (value == 0 && digit == 0)
                continue; // leading zeros carry no digit
            // At most 18 digits keep the value below 10^18, so it cannot overflow 64 bits and two
            // of them can be multiplied in plainProduct.
            if (++significant > 18)
                return false;
            value = value * 10 + digit;
        } else if (*c == u'.' && !point) {
            point = c;
        } else {
            return false;
        }
    }
    if (point)
        fraction = static_cast<int>(end - point - 1);
    // The point takes up one character, so "." alone has no digit and is refused, while "1." and
    // ".5" pass.
    const bool anyDigit = end - first > (point ? 1 : 0);
    if (!anyDigit || fraction > kMaxUnitScale)
        return false;
    coefficient = negative ? -value : value;
    scale = fraction;
    return true;
}

bool plainProduct(QStringView a, QStringView b, Units& coefficient, int& scale)
{
    std::int64_t left = 0;
    std::int64_t right = 0;
    int leftScale = 0;
    int rightScale = 0;
    if (!plainDecimal(a, left, leftScale) || !plainDecimal(b, right, rightScale))
        return false;
    coefficient = static_cast<Units>(left) * right; // both below 10^18, so the product fits
    scale = leftScale + rightScale;
    return true;
}

namespace {

bool plainAmount(const Amount& amount, std::int64_t& coefficient, int& scale)
{
    if (amount.parts(coefficient, scale))
        return scale <= kMaxUnitScale; // below 2^57: within 18 digits
    return plainDecimal(QStringView(amount.toString()), coefficient, scale);
}

} // namespace

bool plainProduct(const Amount& a, const Amount& b, Units& coefficient, int& scale)
{
    std::int64_t left = 0;
    std::int64_t right = 0;
    int leftScale = 0;
    int rightScale = 0;
    if (!plainAmount(a, left, leftScale) || !plainAmount(b, right, rightScale))
        return false;
    coefficient = static_cast<Units>(left) * right;
    scale = leftScale + rightScale;
    return true;
}

// Gives false instead of a rounded value when the target scale is smaller, and also when the
// scaled number would overflow. `coefficient` is a copy, so `out` may be the very variable it came
// from.
bool rescale(Units coefficient, int scale, int target, Units& out)
{
    if (target < scale || target > kMaxUnitScale)
        return false;
    const Units power = unitPowers()[static_cast<std::size_t>(target - scale)];
    return !__builtin_mul_overflow(coefficient, power, &out);
}

bool addToBound(Units magnitude, Units& bound)
{
    // The limit lies well below the largest 128-bit value, so sums covered by the bound keep some
    // room before they overflow.
    constexpr Units limit = Units{1} << 125;
    return !__builtin_add_overflow(bound, magnitude, &bound) && bound < limit;
}

Decimal decimalOfUnits(Units units, int scale)
{
    if (units == 0)
        return Decimal();
    __extension__ typedef unsigned __int128 Magnitude;
    // Negated as an unsigned number, because the smallest signed value has no positive counterpart
    // and negating it directly would be undefined.
    const Magnitude magnitude =
        units < 0 ? Magnitude(0) - static_cast<Magnitude>(units) : static_cast<Magnitude>(units);
    // The digits, written with 64-bit conversions: at most two halves of nineteen digits.
    char digits[48];
    char* end = digits;
    constexpr std::uint64_t kTen19 = 10'000'000'000'000'000'000ull;
    if (magnitude >> 64 == 0) {
        end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(magnitude)).ptr;
    } else {
        const auto high = static_cast<std::uint64_t>(magnitude / kTen19); // below 2^64, as magnitude < 2^127
        end = std::to_chars(digits, digits + sizeof digits, high).ptr;
        const auto low = static_cast<std::uint64_t>(magnitude % kTen19);
        char lowDigits[20];
        char* lowEnd = std::to_chars(lowDigits, lowDigits + sizeof lowDigits, low).ptr;
        const auto lowLength = lowEnd - lowDigits;
        // The lower half needs its leading zeros back: 20000000000000000007 splits into 2 and 7,
        // and without the 18 zeros between them it would read 27.
        end = std::fill_n(end, 19 - lowLength, '0');
        end = std::copy(lowDigits, lowEnd, end);
    }
    const auto length = static_cast<int>(end - digits);

    char text[96];
    char* out = text;
    if (units < 0)
        *out++ = '-';
    // Too few digits to reach the point: -5 at scale 3 is written as "-0.005". Otherwise the last
    // `scale` digits go behind the point, and 12345 at scale 2 becomes "123.45".
    if (length <= scale) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, scale - length, '0');
        out = std::copy(digits, end, out);
    } else {
        out = std::copy(digits, end - scale, out);
        if (scale > 0) {
            *out++ = '.';
            out = std::copy(end - scale, end, out);
        }
    }
    return Decimal::parse(std::string_view(text, static_cast<std::size_t>(out - text))).value();
}

#endif

// The views in `out` lead into `text` on the quick path and into `scratch` after decoding, so both
// must stay unchanged while `out` is used. A null text gives an empty list.
void listViews(const OptText& text, ListDecoder decoder, std::vector<QStringView>& out, QStringList& scratch)
{
    out.clear();
    if (!text)
        return;
    if (splitCompactTextArray(text.view(), out))
        return;
    // The quick split may have added entries before it gave up; without this they would appear
    // twice.
    out.clear();
    scratch = decoder(text);
    for (const QString& item : std::as_const(scratch))
        out.emplace_back(item);
}

void listViews(const OptCode& text, ListDecoder decoder, std::vector<QStringView>& out, QStringList& scratch)
{
    out.clear();
    if (!text)
        return;
    if (splitCompactTextArray(QStringView(*text), out))
        return;
    out.clear();
    // The OptText that the decoder takes is built here, so codes in the compact form never pay for
    // it.
    scratch = decoder(OptText(*text));
    for (const QString& item : std::as_const(scratch))
        out.emplace_back(item);
}

} // namespace pennaro::analytics_detail

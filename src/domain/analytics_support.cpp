#include "domain/analytics_support.h"

#include "domain/tax_calculator.h"

#include <algorithm>
#include <cmath>

namespace pennaro::analytics_detail {

namespace {

constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kMsPerDay = 86'400'000;

const Decimal &one() {
    static const Decimal value = Decimal::fromInt(1);
    return value;
}

// 10^0 .. 10^18, and 2^53: the largest magnitude below which every integer is an exact double.
const std::array<Decimal, 19> &powersOfTen() {
    static const std::array<Decimal, 19> table = [] {
        std::array<Decimal, 19> powers;
        std::int64_t value = 1;
        for (Decimal &power : powers) {
            power = Decimal::fromInt(value);
            if (value <= INT64_MAX / 10) value *= 10;
        }
        return powers;
    }();
    return table;
}

const Decimal &exactDoubleLimit() {
    static const Decimal value = Decimal::fromInt(std::int64_t{1} << 53);
    return value;
}

// Splits `["a","b"]` exactly as written by this program's encoder; false for anything else
// (blanks, escapes, control characters, surrogates, non-text elements), which needs a real decoder.
bool splitCompactTextArray(QStringView text, std::vector<QStringView> &out) {
    const qsizetype size = text.size();
    if (size < 2 || text.front() != u'[' || text.back() != u']') return false;
    if (size == 2) return true;
    const qsizetype last = size - 1;  // the closing bracket
    qsizetype i = 1;
    while (true) {
        if (text[i] != u'"') return false;
        qsizetype j = i + 1;
        for (; j < last; ++j) {
            const char16_t c = text[j].unicode();
            if (c == u'"') break;
            if (c == u'\\' || c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) return false;
        }
        if (j >= last) return false;
        out.push_back(text.sliced(i + 1, j - i - 1));
        i = j + 1;
        if (i == last) return true;
        if (text[i] != u',') return false;
        ++i;
    }
}

}  // namespace

std::int64_t InstantClock::msecs(const QDateTime &value) {
    if (value.timeSpec() != Qt::LocalTime || !value.isValid()) return value.toMSecsSinceEpoch();
    const std::int64_t day = value.date().toJulianDay();
    const std::int64_t local = (day - kUnixEpochJulianDay) * kMsPerDay + value.time().msecsSinceStartOfDay();
    const bool daylight = value.isDaylightTime();
    Entry &entry = m_entries[static_cast<std::size_t>((day * 2 + (daylight ? 1 : 0)) & 0xff)];
    if (entry.day != day || entry.daylight != daylight)
        entry = Entry{day, daylight, local - value.toMSecsSinceEpoch()};
    return local - entry.offset;
}

std::vector<ClosedRef> sortedClosed(std::span<const Trade> trades, InstantClock &clock) {
    std::vector<ClosedRef> refs;
    refs.reserve(trades.size());
    for (const Trade &trade : trades) {
        if (trade.realizedPnl && trade.status == u"closed")
            refs.push_back(ClosedRef{clock.msecs(resultTime(trade)), &trade});
    }
    // The trades arrive in one contiguous list, so the address order is the input order.
    const auto before = [](const ClosedRef &a, const ClosedRef &b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : std::less<>()(a.trade, b.trade);
    };
    if (std::is_sorted(refs.begin(), refs.end(), before)) return refs;
    // The journal delivers its list newest first; a strictly falling list only needs turning round.
    const bool strictlyFalling =
        std::adjacent_find(refs.begin(), refs.end(),
                           [](const auto &a, const auto &b) { return a.timeMs <= b.timeMs; }) == refs.end();
    if (strictlyFalling)
        std::reverse(refs.begin(), refs.end());
    else
        std::sort(refs.begin(), refs.end(), before);
    return refs;
}

Decimal requireRate(const Trade &trade, bool usd) {
    return requireDecimal(rateText(trade, usd),
                          usd ? QStringLiteral("fx_to_usd") : QStringLiteral("fx_to_twd"));
}

Decimal requireRealized(const Trade &trade) {
    return requireDecimal(trade.realizedPnl ? QStringView(*trade.realizedPnl) : QStringView(),
                          QStringLiteral("realized_pnl"));
}

Decimal multiplierOf(const std::optional<Decimal> &quantity, const std::optional<Decimal> &price,
                     const std::optional<Decimal> &gross) {
    if (!quantity || !price || !gross) return one();
    const Decimal notional = *quantity * *price;
    if (notional.isZero() || gross->sign() <= 0) return one();
    if (*gross == notional) return one();  // every one-sided row; spares the long division
    return gross->divide(notional, 10);
}

double ratio(const Decimal &a, const Decimal &b) {
    // Scaled to integers of at most 53 bits both are exact doubles, and one IEEE division of exact
    // operands is the correctly rounded quotient.
    const int scale = std::max(a.scale(), b.scale());
    if (scale < static_cast<int>(powersOfTen().size())) {
        const Decimal &power = powersOfTen()[static_cast<std::size_t>(scale)];
        const Decimal scaledA = a * power;
        const Decimal scaledB = b * power;
        if (scaledA.abs() <= exactDoubleLimit() && scaledB.abs() <= exactDoubleLimit())
            return scaledA.toDouble() / scaledB.toDouble();
    }
    const double quotient = a.divide(b, 40).toDouble();
    if (quotient != 0 && std::abs(quotient) >= 1e-20) return quotient;
    return a.toDouble() / b.toDouble();  // too small for 40 places to hold its digits
}

void listViews(const OptText &text, ListDecoder decoder, std::vector<QStringView> &out,
               QStringList &scratch) {
    out.clear();
    if (!text) return;
    if (splitCompactTextArray(*text, out)) return;
    out.clear();
    scratch = decoder(text);
    for (const QString &item : std::as_const(scratch)) out.emplace_back(item);
}

}  // namespace pennaro::analytics_detail

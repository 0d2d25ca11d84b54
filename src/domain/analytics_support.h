#pragma once

// Internal helpers shared by the analytics and insights engines. Each engine call parses every text
// of a trade at most once and never keeps anything between calls; these helpers keep the per-trade
// work cheap enough for a full recompute over a hundred thousand trades.

#include "domain/decimal.h"
#include "domain/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pennaro::analytics_detail {

// Milliseconds since the epoch of a date-time. Converting a local time to an instant asks the time
// zone every time in Qt, so one clock remembers the UTC offset per local day and daylight-saving
// state for the duration of one computation.
class InstantClock {
public:
    std::int64_t msecs(const QDateTime &value);

private:
    struct Entry {
        std::int64_t day = INT64_MIN;
        bool daylight = false;
        std::int64_t offset = 0;
    };
    std::array<Entry, 256> m_entries{};
};

// A closed trade and the instant of its result time (closedAt, or openedAt when null).
struct ClosedRef {
    std::int64_t timeMs;
    const Trade *trade;
};

// The closed trades in result-time order; equal times keep their input order.
std::vector<ClosedRef> sortedClosed(std::span<const Trade> trades, InstantClock &clock);

inline const QDateTime &resultTime(const Trade &trade) {
    return trade.closedAt ? *trade.closedAt : trade.openedAt;
}

// A stored text parsed as a decimal, or nothing when it does not parse.
inline std::optional<Decimal> lenient(const QString &text) { return Decimal::parse(QStringView(text)); }
inline std::optional<Decimal> lenient(const OptText &text) {
    return text ? Decimal::parse(QStringView(*text)) : std::nullopt;
}

inline bool isUsd(QStringView currency) { return currency == u"USD"; }
inline const QString &rateText(const Trade &trade, bool usd) { return usd ? trade.fxToUsd : trade.fxToTwd; }

// The stored rate into the display currency; throws DecimalFormatError when it is not a decimal.
Decimal requireRate(const Trade &trade, bool usd);
// The realised result of a closed trade; throws DecimalFormatError when it is not a decimal.
Decimal requireRealized(const Trade &trade);
// The converted result of a closed trade, as TradeMath::valueIn gives it.
inline Decimal convertedPnl(const Trade &trade, bool usd) {
    return requireRealized(trade) * requireRate(trade, usd);
}

// The contract multiplier from already parsed quantity, price and gross amount, by the same rule as
// contractMultiplier(): gross ÷ (quantity × price) to 10 places, or 1 when that cannot be formed.
Decimal multiplierOf(const std::optional<Decimal> &quantity, const std::optional<Decimal> &price,
                     const std::optional<Decimal> &gross);

// a ÷ b as the double nearest to the exact quotient (b must not be zero).
double ratio(const Decimal &a, const Decimal &b);

// The elements of a stored list column, replacing `out`. The compact JSON arrays of texts that this
// program writes are split in place, as views into the stored text; every other text goes through
// `decoder`, the column's own decoder, whose results `scratch` keeps alive.
using ListDecoder = QStringList (*)(const OptText &);
void listViews(const OptText &text, ListDecoder decoder, std::vector<QStringView> &out,
               QStringList &scratch);

template <class T>
double mean(const std::vector<T> &values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (const T &value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

}  // namespace pennaro::analytics_detail

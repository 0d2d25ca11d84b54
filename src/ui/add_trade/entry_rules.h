#pragma once

// The small rules of the trade entry form that are not widgets: how typed numbers are read, which
// currency an asset class is quoted in, the rates used when none can be fetched, the page title and
// the note mark of hand-confirmed rates.

#include "domain/money/decimal.h"
#include "domain/trading/enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro::entry {

// Trimmed text parsed as an exact decimal; blank or unparsable text is no value.
std::optional<Decimal> tryDec(const QString& text);

// "TWD" for Taiwan stocks and futures, "USDT" for crypto, "USD" for the rest.
QString quoteCurrencyFor(AssetClass assetClass);

// Stocks start as single executions; every other asset class starts as a round trip.
bool startsAsRoundTrip(AssetClass assetClass);

// TWD and USD per one unit of a currency.
struct Rates {
    Decimal toTwd;
    Decimal toUsd;
    bool operator==(const Rates&) const = default;
};

// The approximate rates offered when the rate service cannot be reached, on 32 TWD to the dollar:
// TWD and the dollar with its stablecoins only; any other currency has none.
std::optional<Rates> fallbackFx(const QString& quoteCurrency);

// The rates a hand-entered TWD rate stands for: the USD rate is it ÷ 32, cut after 10 places.
Rates ratesFromTwd(const Decimal& twdPerUnit);

// The mark appended to the note of a trade saved on hand-confirmed rates.
inline constexpr char16_t kFallbackMark[] = u"（備援匯率）";

// The note to store: trimmed, marked when the rates were confirmed by hand (unless it already carries
// the mark), and none when it ends up empty.
std::optional<QString> noteToStore(const QString& typed, bool usedFallbackFx);

QString pageTitle(bool editing, bool roundTrip, AssetClass assetClass);

} // namespace pennaro::entry

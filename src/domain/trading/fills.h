#pragma once

// One execution of a broker's export (or a close typed on the open-positions panel): the record from
// which positions and their trades are built, its identity across imports, and the order of fills
// that share a second.

#include "domain/money/amount.h"
#include "domain/trading/enums.h"
#include "domain/trading/opt_text.h"
#include "domain/trading/trade_time.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pennaro {

// What a row says of a fill beyond its side: it opens (券賣, Sell Short, 新倉, code O) or closes a
// position, or nothing.
enum class FillEffect { unknown, open, close };

namespace FillEffectX {
QString code(FillEffect value); // "open", "close", "" for unknown
FillEffect fromCode(QStringView code);
} // namespace FillEffectX

// SHA-256 of a fill's identifying fields.
using FillKey = std::array<std::uint8_t, 32>;
QString fillKeyHex(const FillKey& key);

struct Fill {
    std::int64_t id = 0; // the stored fill; 0 before it is stored
    std::int64_t accountId = 1;
    AssetClass assetClass = AssetClass::stockTw;
    Side side = Side::buy;
    FillEffect effect = FillEffect::unknown;
    bool dayTrade = false; // the row marks a day trade (沖買, 現沖賣出)
    int timeRank = 0;      // order among the position's fills of the same second in its file
    TradeTime executedAt;  // at the local offset of its instant
    QString symbol;
    QString contractMonth; // "2024-03"; empty when the row names none
    QString quoteCurrency;
    Amount quantity; // above zero, in shares, lots or coins traded
    Amount price;
    Amount pointValue = Amount(QStringLiteral("1"));
    // The broker's costs of this fill in the quote currency, both or neither; neither: from the fee
    // settings.
    OptAmount fee;
    OptAmount tax;
    Amount coinFee;        // a fee taken in the coin traded, in coins: it changes the position
    QString otherFeeAsset; // a fee charged in a third coin (BNB), which the result leaves out
    Amount fxToTwd = Amount(QStringLiteral("1"));
    Amount fxToUsd = Amount(QStringLiteral("1"));
    QString source = QStringLiteral("csv");
    OptText orderRef;     // the order number: partial fills share it, so it never identifies a fill
    OptText executionRef; // the broker's execution id, unique when the file has one
    FillKey key{};

    bool operator==(const Fill&) const = default;
};

// The identity of a fill: its execution id when it has one; otherwise account, asset class, symbol and
// contract month, side, quantity, price, instant, source and order number, with `occurrence` (1 for
// the first, 2 for the second of two rows of one file that agree in all of these), so that identical
// fills of one file are kept apart while the same file imported again adds nothing.
FillKey fillKeyOf(const Fill& fill, int occurrence);

// Numbers the occurrences of identical fills and sets every key, for the fills of one file in file
// order.
void assignFillKeys(std::span<Fill> fillsOfOneFile);
// The same for fills whose keys already hold fillKeyOf(fill, 1) (set where the fills were read, on
// several threads): only the second and later of identical fills are keyed again.
void numberOccurrences(std::span<Fill> fillsOfOneFile);

// Ranks fills of one position that share a second by their order in the file, read oldest first (a
// file whose last row is older than its first lists the newest first), so the order among them is
// that of the trading day whichever way the file runs.
void rankEqualTimes(std::span<Fill> fillsOfOneFile);

// The position a fill belongs to.
struct PositionKey {
    std::int64_t accountId = 1;
    AssetClass assetClass = AssetClass::stockTw;
    QString symbol;
    QString contractMonth;
    bool operator==(const PositionKey&) const = default;
    auto operator<=>(const PositionKey& other) const
    {
        if (accountId != other.accountId)
            return accountId <=> other.accountId;
        if (assetClass != other.assetClass)
            return assetClass <=> other.assetClass;
        if (const int c = QString::compare(symbol, other.symbol); c != 0)
            return c <=> 0;
        return QString::compare(contractMonth, other.contractMonth) <=> 0;
    }
};
PositionKey positionOf(const Fill& fill);

// Whether a Taiwan stock code is an ETF's: codes beginning "00" (0050, 00631L).
bool isTwEtfCode(QStringView symbol);

} // namespace pennaro

#pragma once

// Fills become trades: the fills of one position (account, asset class, symbol, contract month) in
// time order, grouped from flat to flat, each trade's prices, sizes, costs and exact result taken from
// its fills. A pure function of the set of fills and the fee settings: the same fills in any order,
// brought by one import or by several, give the same trades.

#include "domain/money/decimal.h"
#include "domain/trading/fills.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace pennaro {

// The share of one fill in one trade: the whole fill, or one of the two parts of a fill that crosses
// zero (its first part closes a trade, the rest opens the next).
struct FillPart {
    std::size_t fill = 0; // index into the fills given
    int part = 0;         // 0: the whole fill or its closing part; 1: the rest of a crossing fill
    bool opening = true;  // adds to the position (an entry) or takes from it (an exit)
    Decimal quantity;     // traded in this part
    Decimal coinFee;      // coins taken as fee in this part
    Decimal fee;          // the cash fee plus the value of the coin fee at the fill price
    Decimal tax;
    bool operator==(const FillPart&) const = default;
};

// One trade row built from fills: a round trip (closed or still open), or a single buy or sell that
// matched no position (a stock sold before the first fill of the file).
struct BuiltTrade {
    // Every column the fills decide, with the owning account; the trader's columns (rating, tags, note,
    // screenshots, stop, targets, leverage, prices after entry) are absent, so an update keeps them.
    TradesCompanion row;
    std::vector<FillPart> parts; // in time order
    bool single = false;
};

struct PositionBuild {
    std::vector<BuiltTrade> trades; // in time order of their first fills
    // Fills left out because the position's first fill is priced in another currency.
    std::vector<std::size_t> otherCurrency;
    int unmatchedSales = 0; // stock sales on a flat position kept as single sales
    int unmatchedBuys = 0;  // stock buys that say they close, on a flat position: single buys
};

// Builds the trades of the fills of one position, given in any order. Fills with a key and time in
// common are a caller's fault (assignFillKeys keeps them apart).
PositionBuild buildPosition(std::span<const Fill> fills, const TaxCalculator& calculator);

// The fills of every position among `fills`: indices into it, position by position in key order.
std::vector<std::vector<std::size_t>> groupByPosition(std::span<const Fill> fills);

// Orders fills as their position consumes them: time, then rank within the second, then key.
bool fillBefore(const Fill& a, const Fill& b);

// The row hash of a trade whose first fill is `first`: a trade keeps its row hash (and with it its
// row and the trader's notes) for as long as it starts with the same fill. No two trades of a position
// start with one fill: a fill that opens from flat crosses nothing, and of a crossing fill only the
// rest starts a trade.
QString builtTradeHash(const Fill& first);

// The fill of the program's own ("manual") that closes the open trade of a position whose stored fills
// are `position`: `quantity` on the closing side at `price` and `at`, its costs from the fee settings,
// after every fill of its second and keyed apart from them.
Fill closingFill(std::span<const Fill> position, Direction direction, const Decimal& quantity,
                 const Decimal& price, TradeTime at);

// The realised result of the trade that `close` closes among the position's fills, or none when it
// closes no trade.
std::optional<Decimal> closingResult(std::span<const Fill> position, const Fill& close,
                                     const TaxCalculator& calculator);

} // namespace pennaro

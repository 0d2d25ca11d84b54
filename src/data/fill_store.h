#pragma once

// The stored fills and the trades built from them. New fills go in once (by their identity key); every
// position they touch is built again from all of its stored fills, and its trade rows are brought in
// line: a trade that still starts with the same fill keeps its row (its id and everything the trader
// wrote on it), rows that no longer come out are deleted, new ones inserted, and rows the new fills did
// not change are not written at all. Runs on the database worker, inside the caller's transaction
// unless a function says it opens its own.

#include "domain/trading/fills.h"
#include "domain/trading/position_builder.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"

#include <SQLiteCpp/Database.h>

#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pennaro::fill_store {

// What storing a run's fills did, over the positions they touched.
struct AddResult {
    int added = 0;      // fills stored
    int duplicates = 0; // fills held already
    // Fills refused because their position is priced in another currency, by index into the fills given.
    std::vector<std::size_t> otherCurrency;
    int trades = 0; // round trips of the touched positions, closed or open
    int closed = 0;
    int open = 0;
    int singles = 0;        // single buys and sells of the touched positions
    int unmatchedSales = 0; // of the singles: stock sales with no earlier buy
    int unmatchedBuys = 0;
    bool operator==(const AddResult&) const = default;
};

// Stores the fills (of one file, in file order, keys assigned) and builds every touched position
// again. `checkpoint` is called now and then and may throw to stop the run (the caller rolls back);
// `progress` is told the share of the new fills written so far, from 0 to 1.
AddResult addFills(SQLite::Database& db, std::vector<Fill> fills, const TaxCalculator& calculator,
                   const std::function<void()>& checkpoint = {},
                   const std::function<void(double written)>& progress = {});

// Builds a position again from its stored fills and brings its trade rows in line.
PositionBuild rebuildPosition(SQLite::Database& db, const PositionKey& key, const TaxCalculator& calculator);

// The stored fills of a position, in no particular order.
std::vector<Fill> fillsOfPosition(SQLite::Database& db, const PositionKey& key);

// The stored fills of the position a trade was built in; empty for a trade not built from fills.
std::vector<Fill> positionFillsOfTrade(SQLite::Database& db, std::int64_t tradeId);

// A trade's shares of its fills, as its execution rows hold them, in time order; empty for a trade not
// built from fills.
struct TradeFill {
    std::int64_t fillId = 0;
    TradeTime executedAt;
    Side side = Side::buy;
    bool opening = true;
    Decimal quantity, price, fee, tax;
    QString source;
};
QList<TradeFill> fillsOfTrade(SQLite::Database& db, std::int64_t tradeId);
// How many fills a trade is built from; 0 for a trade entered or imported as a row.
int fillCountOf(SQLite::Database& db, std::int64_t tradeId);

// Deletes a trade built from fills with its fills, in its own transaction, and builds its position
// again from the fills left. A fill that crossed zero into the next trade keeps that trade's part.
// Returns the number of trade rows deleted (1, or 0 when there was no such trade).
int deleteTradeWithFills(SQLite::Database& db, std::int64_t tradeId, const TaxCalculator& calculator);

// Closes an open trade built from fills at `price` and `at`: a fill of the program's own ("manual")
// for the open quantity, its costs from the fee settings, and the position built again; in its own
// transaction. Returns the id of the trade the fill closed. Throws std::invalid_argument for a trade
// that is not an open one built from fills.
std::int64_t closeWithFill(SQLite::Database& db, std::int64_t tradeId, const Decimal& price,
                           const QDateTime& at, const TaxCalculator& calculator);

} // namespace pennaro::fill_store

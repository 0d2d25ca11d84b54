#pragma once

// Turns the values of a filled trade entry form into the row to write: the build operation of the
// form's shape (one execution, a closed round trip, or a pending order or open position), completed
// with the owning account and the prices after entry.

#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"
#include "ui/add_trade/entry_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pennaro::entry {

// The form's values after validation: every required number is present.
struct EntryValues {
    AssetClass assetClass = AssetClass::stockTw;
    bool roundTrip = false;
    // One execution.
    TradeKind kind = TradeKind::trade;
    Side side = Side::buy;
    Decimal price;
    // Round trip.
    TradeStatus status = TradeStatus::closed;
    Direction direction = Direction::long_;
    Decimal entryPrice;
    std::optional<Decimal> exitPrice; // present when the status is closed
    std::optional<Decimal> leverage;
    std::optional<Decimal> pointValue; // Taiwan futures only
    // Both.
    QString symbol;
    Decimal quantity;
    QString quoteCurrency;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    bool dayTrade = false; // Taiwan stocks only
    bool isEtf = false;    // Taiwan stocks only
    std::optional<Decimal> stopLoss;
    std::vector<Decimal> takeProfits;
    std::optional<std::int64_t> rating; // none for no rating
    QStringList strategyTags;
    QStringList mistakeTags;
    QStringList imagePaths;
    std::optional<QString> note;
    std::int64_t accountId = 1;
    std::optional<QString> mfePrice; // the trimmed text as typed
    std::optional<QString> maePrice;
};

TradesCompanion buildEntryRow(const EntryValues& values, const Rates& rates, const TaxCalculator& calculator);

} // namespace pennaro::entry

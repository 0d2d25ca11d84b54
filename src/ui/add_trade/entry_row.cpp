/*
 * Turns validated form values into a row by filling the argument struct of one of three build
 * functions. buildEntryRow picks the shape from roundTrip and status, calls the matching mapper,
 * and then adds the account and the two prices that the argument structs are not given. Each
 * mapper copies just the values that belong to its shape, so a new form value has to be added to
 * every mapper whose shape uses it.
 */
#include "ui/add_trade/entry_row.h"

#include "domain/trading/trade_service.h"

namespace pennaro::entry {
namespace {

// Maps a single execution, which is described by kind, side and price. The round trip's status,
// direction, entry and exit prices are not read, whatever they hold.
TradesCompanion executionRow(const EntryValues& v, const Rates& rates, const TaxCalculator& calculator)
{
    OneSidedTradeArgs args;
    args.assetClass = v.assetClass;
    args.fxToTwd = rates.toTwd;
    args.fxToUsd = rates.toUsd;
    args.kind = v.kind;
    args.openedAt = v.openedAt;
    args.price = v.price;
    args.quantity = v.quantity;
    args.quoteCurrency = v.quoteCurrency;
    args.side = v.side;
    args.symbol = v.symbol;
    args.tradeFlag = v.dayTrade ? TradeFlag::dayTrade : TradeFlag::normal;
    args.imagePaths = v.imagePaths;
    args.isEtf = v.isEtf;
    args.mistakeTags = v.mistakeTags;
    args.strategyTags = v.strategyTags;
    args.note = v.note;
    args.rating = v.rating;
    args.stopLoss = v.stopLoss;
    args.takeProfits = v.takeProfits;
    TradesCompanion row = buildTradeCompanion(args, calculator);
    // Written as null so that turning a stored round trip into one execution clears them.
    row.direction = OptText();
    row.exitPrice = OptText();
    row.realizedPnl = OptText();
    row.leverage = OptText();
    // Cleared even when v.closedAt is set, since a single execution has no closing time of its
    // own.
    row.closedAt = OptDateTime();
    return row;
}

// Maps a finished round trip. The caller must have made sure that the exit price is present.
TradesCompanion closedRoundTripRow(const EntryValues& v, const Rates& rates, const TaxCalculator& calculator)
{
    RoundTripArgs args;
    args.assetClass = v.assetClass;
    args.direction = v.direction;
    args.entryPrice = v.entryPrice;
    // value_or avoids reading an empty optional, but a default Decimal is no price the user typed,
    // so validation has to come before this call.
    args.exitPrice = v.exitPrice.value_or(Decimal());
    args.fxToTwd = rates.toTwd;
    args.fxToUsd = rates.toUsd;
    args.openedAt = v.openedAt;
    args.pointValue = v.pointValue;
    args.quantity = v.quantity;
    args.quoteCurrency = v.quoteCurrency;
    args.symbol = v.symbol;
    args.closedAt = v.closedAt;
    args.dayTrade = v.dayTrade;
    args.imagePaths = v.imagePaths;
    args.isEtf = v.isEtf;
    args.leverage = v.leverage;
    args.mistakeTags = v.mistakeTags;
    args.note = v.note;
    args.rating = v.rating;
    args.stopLoss = v.stopLoss;
    args.strategyTags = v.strategyTags;
    args.takeProfits = v.takeProfits;
    return buildIntradayTradeCompanion(args, calculator);
}

// Maps a pending order or an open position. It takes no calculator and passes neither exitPrice
// nor closedAt, even if the form still holds them; status is passed on because this shape covers
// more than one.
TradesCompanion activeRow(const EntryValues& v, const Rates& rates)
{
    ActivePositionArgs args;
    args.assetClass = v.assetClass;
    args.dayTrade = v.dayTrade;
    args.direction = v.direction;
    args.entryPrice = v.entryPrice;
    args.fxToTwd = rates.toTwd;
    args.fxToUsd = rates.toUsd;
    args.takeProfits = v.takeProfits;
    args.symbol = v.symbol;
    args.strategyTags = v.strategyTags;
    args.stopLoss = v.stopLoss;
    args.status = v.status;
    args.rating = v.rating;
    args.quoteCurrency = v.quoteCurrency;
    args.quantity = v.quantity;
    args.pointValue = v.pointValue;
    args.openedAt = v.openedAt;
    args.note = v.note;
    args.mistakeTags = v.mistakeTags;
    args.leverage = v.leverage;
    args.isEtf = v.isEtf;
    args.imagePaths = v.imagePaths;
    return buildActiveIntradayCompanion(args);
}

} // namespace

TradesCompanion buildEntryRow(const EntryValues& values, const Rates& rates, const TaxCalculator& calculator)
{
    TradesCompanion row;
    // roundTrip is tested first because status is closed by default in EntryValues, also for a
    // single execution.
    if (!values.roundTrip)
        row = executionRow(values, rates, calculator);
    else if (values.status == TradeStatus::closed)
        row = closedRoundTripRow(values, rates, calculator);
    else
        row = activeRow(values, rates);
    // These assignments must follow the branches: each branch replaces the whole row and would
    // wipe them. The two prices stay optional text and are not parsed here.
    row.accountId = values.accountId;
    row.mfePrice = values.mfePrice;
    row.maePrice = values.maePrice;
    return row;
}

} // namespace pennaro::entry

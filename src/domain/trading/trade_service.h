#pragma once

// Construction of trade rows and the arithmetic every reader applies to a stored row.
// The build operations compute amounts, fees, taxes, the realised result and the row hash, and
// encode lists and flags into their stored text; they never touch the database.

#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace pennaro {

using OptDecimal = std::optional<Decimal>;

// A one-sided row: a single buy or sell, or a dividend, interest or funding payment.
struct OneSidedTradeArgs {
    AssetClass assetClass = AssetClass::stockTw;
    Decimal fxToTwd{}; // TWD per one unit of the quote currency
    Decimal fxToUsd{}; // USD per one unit of the quote currency
    TradeKind kind = TradeKind::trade;
    QDateTime openedAt{};
    Decimal price{};
    Decimal quantity{};
    QString quoteCurrency{};
    Side side = Side::buy;
    QString symbol{};
    TradeFlag tradeFlag = TradeFlag::normal;
    QStringList imagePaths{};
    bool isEtf = false; // meaningful for Taiwan stocks only
    QStringList mistakeTags{};
    QStringList strategyTags{};
    OptText note{};
    OptInt rating{};
    QString source = QString::fromLatin1(TradeSourceX::manual);
    OptText sourceRef{};
    OptDecimal stopLoss{};
    std::vector<Decimal> takeProfits{};
};

// A closed round trip: entry and exit in one row.
struct RoundTripArgs {
    AssetClass assetClass = AssetClass::stockTw;
    Direction direction = Direction::long_;
    Decimal entryPrice{};
    Decimal exitPrice{};
    Decimal fxToTwd{};
    Decimal fxToUsd{};
    QDateTime openedAt{};    // entry time
    OptDecimal pointValue{}; // contract multiplier; none means 1
    Decimal quantity{};
    QString quoteCurrency{};
    QString symbol{};
    OptDateTime closedAt{}; // none means closed on the day of entry
    bool dayTrade = false;
    OptDecimal feeOverride{}; // when given: this fee, and the tax override or no tax
    OptDecimal taxOverride{}; // with a fee override: this tax
    QStringList imagePaths{};
    bool isEtf = false;
    OptDecimal leverage{};
    QStringList mistakeTags{};
    OptText note{};
    OptInt rating{};
    OptDecimal realizedPnlOverride{}; // when given: stored unchanged, nothing deducted
    QString source = QString::fromLatin1(TradeSourceX::manual);
    OptText sourceRef{};
    OptDecimal stopLoss{};
    QStringList strategyTags{};
    std::vector<Decimal> takeProfits{};
};

// A pending order or an open position.
struct ActivePositionArgs {
    AssetClass assetClass = AssetClass::stockTw;
    bool dayTrade = false;
    Direction direction = Direction::long_;
    Decimal entryPrice{}; // the planned entry while pending
    Decimal fxToTwd{};
    Decimal fxToUsd{};
    std::vector<Decimal> takeProfits{};
    QString symbol{};
    QStringList strategyTags{};
    OptDecimal stopLoss{};
    TradeStatus status = TradeStatus::open;
    OptInt rating{};
    QString quoteCurrency{};
    Decimal quantity{};
    OptDecimal pointValue{}; // none means 1
    QDateTime openedAt{};
    OptText note{};
    QStringList mistakeTags{};
    OptDecimal leverage{};
    bool isEtf = false;
    QStringList imagePaths{};
};

// The owning account, MFE and MAE prices and the id are left to the caller.
TradesCompanion buildTradeCompanion(const OneSidedTradeArgs& args, const TaxCalculator& calculator);
TradesCompanion buildIntradayTradeCompanion(const RoundTripArgs& args, const TaxCalculator& calculator);
TradesCompanion buildActiveIntradayCompanion(const ActivePositionArgs& args);

// Whether a round trip is a day trade: when asked to be one, and for a Taiwan stock also whenever it
// closes on the calendar day it opened (no exit time means that day), as the journal then labels it
// 當沖; such a sale is taxed at the day-trade rate (an ETF keeps its own rate). Every build and close of
// a round trip decides it here.
bool isDayTradeRoundTrip(AssetClass assetClass, bool dayTrade, const QDateTime& openedAt,
                         const OptDateTime& closedAt);

// The update that closes a stored open position at `exitPrice`; only the columns a close changes are
// present, the trade flag among them, since closing decides whether the trip was a day trade.
// `closedAt` is the exit time written, normally now. Throws DecimalFormatError when a stored amount of
// the trade is not a decimal text.
TradesCompanion buildCloseCompanion(const Decimal& exitPrice, const Trade& trade,
                                    const TaxCalculator& calculator,
                                    const QDateTime& closedAt = QDateTime::currentDateTime());

// An edit of a stored row rebuilds it as typed, which makes it a manual row with a hash of its new
// values. A row that came from an import ("csv", or "api") keeps its source, order number and row
// hash from the stored row instead, so that importing the same file again still finds it a duplicate.
TradesCompanion keepImportedIdentity(TradesCompanion edit, const Trade& stored);

// The fee and tax the fee settings give a stored row as it stands: one execution by its side, a
// closed round trip by both its sides with its stored flag and ETF marker, an open position or a
// pending order none at all. Nothing when a stored amount is not a decimal text.
std::optional<FeeTax> computedCosts(const Trade& trade, const TaxCalculator& calculator);

// Whether a row's stored fee and tax are the program's own figures rather than amounts it was given.
// A row entered in the program always is: its costs can only come from the fee settings. An imported
// row is when its fee and tax equal what the fee settings give it (the file had no fee column); one
// that carries its broker's amounts is not.
bool costsComputedByProgram(const Trade& trade, const TaxCalculator& calculator);

// An edit that changed nothing its costs depend on keeps the stored fee, tax, realised result and
// trade flag as they are, so that a note added to an imported trade leaves the broker's amounts and
// the file's result alone. Nothing is parsed: the stored texts are carried over.
TradesCompanion keepStoredCosts(TradesCompanion edit, const Trade& stored);

// An edit that changed its prices or sizes but keeps the stored fee and tax (the broker's amounts):
// a closed round trip's result still follows the new prices, gross result minus those costs. Throws
// DecimalFormatError when the stored fee or tax, or an amount of the edit, is not a decimal text.
TradesCompanion withStoredCosts(TradesCompanion edit, const Trade& stored);

// Fees and taxes of a whole round trip from its entry and exit notionals.
FeeTax roundTripCost(AssetClass assetClass, bool dayTrade, const Decimal& entryNotional,
                     const Decimal& exitNotional, bool isEtf, bool isShort, const Decimal& quantity,
                     const TaxCalculator& calculator);

// Money per point of price per contract, derived back from the stored gross amount: gross ÷
// (quantity × price) to 10 places, or 1 when that cannot be formed or gross is not above zero.
Decimal contractMultiplier(const Trade& trade);

// Decoders of the list columns. Null or blank text is the empty list; a JSON array gives the text
// form of each element; any other text falls back as each decoder says.
QStringList parseTakeProfits(const OptText& text);  // fallback: the text unchanged, as one element
QStringList parseImagePaths(const OptText& text);   // fallback: the text unchanged, as one element
QStringList parseStrategyTags(const OptText& text); // fallback: the trimmed text, as one element
QStringList parseMistakeTags(const OptText& text);  // fallback: no tags

// A JSON array of texts without spaces, non-ASCII written as is; null for an empty list, which is how
// an empty list is stored.
OptText encodeTextList(const QStringList& items);
OptText encodeTakeProfits(const std::vector<Decimal>& prices); // canonical decimal texts
inline OptText encodeImagePaths(const QStringList& paths) { return encodeTextList(paths); }
inline OptText encodeStrategyTags(const QStringList& tags) { return encodeTextList(tags); }
inline OptText encodeMistakeTags(const QStringList& tags) { return encodeTextList(tags); }

// True only for a JSON object whose "twEtf" entry is the JSON value true.
bool parseEtfExtras(const OptText& text);
// {"twEtf":true} for an ETF, otherwise null.
OptText encodeEtfExtras(bool isEtf);

// SHA-256 of the parts joined by "|" (no escaping) in UTF-8, as 64 lower-case hexadecimal digits.
QString rowHash(const QStringList& parts);

// The one way a stored row becomes money. Stored amounts are parsed without a fallback: a text that
// is not a decimal throws DecimalFormatError.
namespace TradeMath {
Decimal grossDecimal(const Trade& trade);
Decimal feeDecimal(const Trade& trade);
Decimal taxDecimal(const Trade& trade);
// The row's cash effect in its quote currency, positive for money received; its realised result
// when it has one.
Decimal signedQuoteAmount(const Trade& trade);
// signedQuoteAmount through the row's stored rate: to USD for exactly "USD", to TWD otherwise.
Decimal valueIn(const Trade& trade, QStringView currency);
} // namespace TradeMath

} // namespace pennaro

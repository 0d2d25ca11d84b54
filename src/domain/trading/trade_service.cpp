#include "domain/trading/trade_service.h"

#include "domain/trading/datetime.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

namespace pennaro {

namespace {

const Decimal& one()
{
    static const Decimal value = Decimal::fromInt(1);
    return value;
}

QString text(const Decimal& value) { return value.toString(); }

OptText optionalText(const OptDecimal& value) { return value ? OptText(value->toString()) : OptText(); }

QString sideCodeOf(Direction direction)
{
    return SideX::code(direction == Direction::short_ ? Side::sell : Side::buy);
}

// The columns every build writes the same way. Optional values and lists are written even when
// empty (as null), so that rebuilding a stored trade for an edit clears what the user removed;
// on insert a null column is the same as an absent one.
struct CommonColumns {
    AssetClass assetClass;
    const QString& symbol;
    const Decimal& quantity;
    const Decimal& price;
    const QString& quoteCurrency;
    const QDateTime& openedAt;
    const Decimal& fxToTwd;
    const Decimal& fxToUsd;
    const std::vector<Decimal>& takeProfits;
    const OptDecimal& stopLoss;
    const OptInt& rating;
    const QStringList& imagePaths;
    const QStringList& strategyTags;
    const QStringList& mistakeTags;
    bool isEtf;
    const OptText& note;
};

void writeCommon(TradesCompanion& row, const CommonColumns& c)
{
    row.assetClass = AssetClassX::code(c.assetClass);
    row.symbol = c.symbol;
    row.quantity = text(c.quantity);
    row.price = text(c.price);
    row.quoteCurrency = c.quoteCurrency;
    row.feeCurrency = c.quoteCurrency;
    row.openedAt = c.openedAt;
    row.fxToTwd = text(c.fxToTwd);
    row.fxToUsd = text(c.fxToUsd);
    row.takeProfit = encodeTakeProfits(c.takeProfits);
    row.stopLoss = optionalText(c.stopLoss);
    row.rating = c.rating;
    row.imagePath = encodeImagePaths(c.imagePaths);
    row.strategyTag = encodeStrategyTags(c.strategyTags);
    row.mistakeTags = encodeMistakeTags(c.mistakeTags);
    // Only Taiwan stock rows carry the ETF marker; every other row keeps the column null.
    row.extras = c.assetClass == AssetClass::stockTw ? encodeEtfExtras(c.isEtf) : OptText();
    row.note = c.note;
}

QString hashTime(const QDateTime& value) { return datetime::isoWithMillis(value); }

// Only stocks are held overnight as a rule; every other round trip counts as a day trade.
TradeFlag roundTripFlag(AssetClass assetClass, bool dayTrade)
{
    const bool isStock = assetClass == AssetClass::stockTw || assetClass == AssetClass::stockUs;
    return (!isStock || dayTrade) ? TradeFlag::dayTrade : TradeFlag::normal;
}

bool isImported(const Trade& trade)
{
    return trade.source == QLatin1String(TradeSourceX::csv) ||
           trade.source == QLatin1String(TradeSourceX::api);
}

// The text form of one element of a decoded JSON array.
QString elementText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// What parseList returns for text that is not blank and not a JSON array: the text as a single
// item, the same without its outer blanks, or an empty list.
enum class Fallback { wholeText, trimmedText, nothing };

QStringList parseList(const OptText& stored, Fallback fallback)
{
    if (!stored || stored->trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isArray()) {
        QStringList items;
        const QJsonArray array = document.array();
        items.reserve(array.size());
        for (const QJsonValue& element : array)
            items.append(elementText(element));
        return items;
    }
    switch (fallback) {
    case Fallback::wholeText:
        return {*stored};
    case Fallback::trimmedText:
        return {stored->trimmed()};
    case Fallback::nothing:
        break;
    }
    return {};
}

} // namespace

QString rowHash(const QStringList& parts)
{
    const QByteArray digest = QCryptographicHash::hash(parts.join(u'|').toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

OptText encodeTextList(const QStringList& items)
{
    if (items.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

OptText encodeTakeProfits(const std::vector<Decimal>& prices)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(prices.size()));
    for (const Decimal& price : prices)
        texts.append(price.toString());
    return encodeTextList(texts);
}

QStringList parseTakeProfits(const OptText& text) { return parseList(text, Fallback::wholeText); }
QStringList parseImagePaths(const OptText& text) { return parseList(text, Fallback::wholeText); }
QStringList parseStrategyTags(const OptText& text) { return parseList(text, Fallback::trimmedText); }
QStringList parseMistakeTags(const OptText& text) { return parseList(text, Fallback::nothing); }

bool parseEtfExtras(const OptText& text)
{
    if (!text || text->trimmed().isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue marker = document.object().value(QLatin1StringView("twEtf"));
    return marker.isBool() && marker.toBool();
}

OptText encodeEtfExtras(bool isEtf)
{
    if (!isEtf)
        return std::nullopt;
    return QStringLiteral("{\"twEtf\":true}");
}

bool isDayTradeRoundTrip(AssetClass assetClass, bool dayTrade, const QDateTime& openedAt,
                         const OptDateTime& closedAt)
{
    if (dayTrade)
        return true;
    if (assetClass != AssetClass::stockTw)
        return false;
    return !closedAt || closedAt->date() == openedAt.date();
}

FeeTax roundTripCost(AssetClass assetClass, bool dayTrade, const Decimal& entryNotional,
                     const Decimal& exitNotional, bool isEtf, bool isShort, const Decimal& quantity,
                     const TaxCalculator& calculator)
{
    switch (assetClass) {
    case AssetClass::twFutures:
        return calculator.futuresRoundTrip(entryNotional, exitNotional, quantity);
    case AssetClass::stockTw:
        return calculator.twStockRoundTrip(dayTrade, entryNotional, exitNotional, isEtf, isShort);
    case AssetClass::stockUs:
        return calculator.usStockRoundTrip(exitNotional);
    case AssetClass::crypto:
    case AssetClass::forex:
    case AssetClass::metal:
        break;
    }
    return {calculator.roundTripFee(assetClass, entryNotional, exitNotional), Decimal()};
}

TradesCompanion buildTradeCompanion(const OneSidedTradeArgs& args, const TaxCalculator& calculator)
{
    const Decimal gross = args.quantity * args.price;
    const FeeTax cost =
        calculator.compute(args.assetClass, gross, args.isEtf, args.kind, args.side, args.tradeFlag);

    TradesCompanion row;
    writeCommon(row,
                {args.assetClass,
                 args.symbol,
                 args.quantity,
                 args.price,
                 args.quoteCurrency,
                 args.openedAt,
                 args.fxToTwd,
                 args.fxToUsd,
                 args.takeProfits,
                 args.stopLoss,
                 args.rating,
                 args.imagePaths,
                 args.strategyTags,
                 args.mistakeTags,
                 args.isEtf,
                 args.note});
    row.kind = TradeKindX::code(args.kind);
    row.side = OptText(SideX::code(args.side));
    row.tradeFlag = TradeFlagX::code(args.tradeFlag);
    row.grossAmount = text(gross);
    row.fee = text(cost.fee);
    row.tax = text(cost.tax);
    row.source = args.source;
    row.sourceRef = args.sourceRef;
    row.status = TradeStatusX::code(TradeStatus::closed);
    row.rowHash = rowHash({AssetClassX::code(args.assetClass),
                           args.symbol,
                           SideX::code(args.side),
                           text(args.quantity),
                           text(args.price),
                           hashTime(args.openedAt),
                           args.source,
                           args.sourceRef.value_or(QString())});
    return row;
}

TradesCompanion buildIntradayTradeCompanion(const RoundTripArgs& args, const TaxCalculator& calculator)
{
    const Decimal& multiplier = args.pointValue ? *args.pointValue : one();
    const Decimal entry = args.quantity * args.entryPrice * multiplier;
    const Decimal exit = args.quantity * args.exitPrice * multiplier;
    const bool isShort = args.direction == Direction::short_;
    const Decimal grossResult = isShort ? entry - exit : exit - entry;

    const bool dayTrade = isDayTradeRoundTrip(args.assetClass, args.dayTrade, args.openedAt, args.closedAt);
    FeeTax cost =
        roundTripCost(args.assetClass, dayTrade, entry, exit, args.isEtf, isShort, args.quantity, calculator);
    if (args.feeOverride)
        cost = {*args.feeOverride, args.taxOverride.value_or(Decimal())};
    const Decimal realised =
        args.realizedPnlOverride ? *args.realizedPnlOverride : grossResult - cost.fee - cost.tax;
    const TradeFlag flag = roundTripFlag(args.assetClass, dayTrade);

    TradesCompanion row;
    writeCommon(row,
                {args.assetClass,
                 args.symbol,
                 args.quantity,
                 args.entryPrice,
                 args.quoteCurrency,
                 args.openedAt,
                 args.fxToTwd,
                 args.fxToUsd,
                 args.takeProfits,
                 args.stopLoss,
                 args.rating,
                 args.imagePaths,
                 args.strategyTags,
                 args.mistakeTags,
                 args.isEtf,
                 args.note});
    row.kind = TradeKindX::code(TradeKind::trade);
    row.side = OptText(sideCodeOf(args.direction));
    row.tradeFlag = TradeFlagX::code(flag);
    row.grossAmount = text(entry);
    row.fee = text(cost.fee);
    row.tax = text(cost.tax);
    row.source = args.source;
    row.sourceRef = args.sourceRef;
    row.direction = OptText(DirectionX::code(args.direction));
    row.exitPrice = OptText(text(args.exitPrice));
    row.leverage = optionalText(args.leverage);
    row.realizedPnl = OptText(text(realised));
    row.status = TradeStatusX::code(TradeStatus::closed);
    row.closedAt = args.closedAt;
    row.rowHash = rowHash({AssetClassX::code(args.assetClass),
                           args.symbol,
                           DirectionX::code(args.direction),
                           text(args.quantity),
                           text(args.entryPrice),
                           text(args.exitPrice),
                           hashTime(args.openedAt),
                           args.source,
                           args.sourceRef.value_or(QString())});
    return row;
}

TradesCompanion buildActiveIntradayCompanion(const ActivePositionArgs& args)
{
    const Decimal& multiplier = args.pointValue ? *args.pointValue : one();
    const Decimal gross = args.quantity * args.entryPrice * multiplier;
    const QString source = QString::fromLatin1(TradeSourceX::manual);

    TradesCompanion row;
    writeCommon(row,
                {args.assetClass,
                 args.symbol,
                 args.quantity,
                 args.entryPrice,
                 args.quoteCurrency,
                 args.openedAt,
                 args.fxToTwd,
                 args.fxToUsd,
                 args.takeProfits,
                 args.stopLoss,
                 args.rating,
                 args.imagePaths,
                 args.strategyTags,
                 args.mistakeTags,
                 args.isEtf,
                 args.note});
    row.kind = TradeKindX::code(TradeKind::trade);
    row.side = OptText(sideCodeOf(args.direction));
    row.tradeFlag = TradeFlagX::code(args.dayTrade ? TradeFlag::dayTrade : TradeFlag::normal);
    row.grossAmount = text(gross);
    row.fee = QStringLiteral("0");
    row.tax = QStringLiteral("0");
    row.source = source;
    row.sourceRef = OptText();
    row.direction = OptText(DirectionX::code(args.direction));
    row.exitPrice = OptText();
    row.leverage = optionalText(args.leverage);
    row.realizedPnl = OptText();
    row.status = TradeStatusX::code(args.status);
    row.rowHash = rowHash({AssetClassX::code(args.assetClass),
                           args.symbol,
                           DirectionX::code(args.direction),
                           text(args.quantity),
                           text(args.entryPrice),
                           hashTime(args.openedAt),
                           TradeStatusX::code(args.status),
                           source,
                           QString()});
    return row;
}

TradesCompanion keepImportedIdentity(TradesCompanion edit, const Trade& stored)
{
    if (!isImported(stored))
        return edit;
    edit.source = stored.source;
    edit.sourceRef = stored.sourceRef;
    edit.rowHash = stored.rowHash;
    return edit;
}

TradesCompanion buildCloseCompanion(const Decimal& exitPrice, const Trade& trade,
                                    const TaxCalculator& calculator, const QDateTime& closedAt)
{
    const AssetClass asset = AssetClassX::fromCode(trade.assetClass);
    const Decimal quantity = requireDecimal(trade.quantity, QStringLiteral("quantity"));
    const Decimal entryPrice = requireDecimal(trade.price, QStringLiteral("price"));
    const Decimal multiplier = contractMultiplier(trade);
    const Decimal entry = quantity * entryPrice * multiplier;
    const Decimal exit = quantity * exitPrice * multiplier;
    const bool isShort = DirectionX::fromCode(storedCode(trade.direction)) == Direction::short_;
    const Decimal grossResult = isShort ? entry - exit : exit - entry;

    const bool dayTrade = isDayTradeRoundTrip(
        asset, TradeFlagX::isDayTrade(trade.tradeFlag), trade.openedAt.toDateTime(), closedAt);
    const FeeTax cost = roundTripCost(
        asset, dayTrade, entry, exit, parseEtfExtras(trade.extras), isShort, quantity, calculator);

    TradesCompanion row;
    row.tradeFlag = TradeFlagX::code(roundTripFlag(asset, dayTrade));
    row.grossAmount = text(entry);
    row.fee = text(cost.fee);
    row.tax = text(cost.tax);
    row.exitPrice = OptText(text(exitPrice));
    row.realizedPnl = OptText(text(grossResult - cost.fee - cost.tax));
    row.status = TradeStatusX::code(TradeStatus::closed);
    row.closedAt = OptDateTime(closedAt);
    return row;
}

std::optional<FeeTax> computedCosts(const Trade& trade, const TaxCalculator& calculator)
{
    if (TradeStatusX::fromCode(trade.status) != TradeStatus::closed)
        return FeeTax{}; // a position still open has no costs until it is closed
    const AssetClass asset = AssetClassX::fromCode(trade.assetClass);
    const bool isEtf = parseEtfExtras(trade.extras);
    const TradeFlag flag = TradeFlagX::fromCode(trade.tradeFlag);
    try {
        if (!trade.realizedPnl) {
            const Side side = SideX::isBuy(storedCode(trade.side)) ? Side::buy : Side::sell;
            return calculator.compute(
                asset, TradeMath::grossDecimal(trade), isEtf, TradeKindX::fromCode(trade.kind), side, flag);
        }
        if (!trade.exitPrice)
            return std::nullopt;
        const Decimal quantity = requireDecimal(trade.quantity, QStringLiteral("quantity"));
        const Decimal multiplier = contractMultiplier(trade);
        const Decimal entry = quantity * requireDecimal(trade.price, QStringLiteral("price")) * multiplier;
        const Decimal exit =
            quantity * requireDecimal(*trade.exitPrice, QStringLiteral("exit_price")) * multiplier;
        const bool isShort = DirectionX::fromCode(storedCode(trade.direction)) == Direction::short_;
        return roundTripCost(
            asset, flag == TradeFlag::dayTrade, entry, exit, isEtf, isShort, quantity, calculator);
    } catch (const DecimalFormatError&) {
        return std::nullopt;
    }
}

bool costsComputedByProgram(const Trade& trade, const TaxCalculator& calculator)
{
    if (!isImported(trade))
        return true;
    const std::optional<FeeTax> computed = computedCosts(trade, calculator);
    const std::optional<Decimal> fee = trade.fee.decimal();
    const std::optional<Decimal> tax = trade.tax.decimal();
    return computed && fee && tax && computed->fee == *fee && computed->tax == *tax;
}

TradesCompanion keepStoredCosts(TradesCompanion edit, const Trade& stored)
{
    edit.fee = stored.fee.toString();
    edit.tax = stored.tax.toString();
    edit.tradeFlag = stored.tradeFlag.text();
    // A one-sided edit writes its result as null, and so does a stored one-sided row.
    if (edit.realizedPnl.present())
        edit.realizedPnl = OptText(stored.realizedPnl);
    return edit;
}

TradesCompanion withStoredCosts(TradesCompanion edit, const Trade& stored)
{
    const Decimal fee = TradeMath::feeDecimal(stored);
    const Decimal tax = TradeMath::taxDecimal(stored);
    if (edit.realizedPnl.present() && edit.realizedPnl.value()) {
        // The edit's result is its gross result less the costs it computed; swap those for the kept ones.
        const Decimal computed = requireDecimal(*edit.realizedPnl.value(), QStringLiteral("realized_pnl")) +
                                 requireDecimal(edit.fee.value(), QStringLiteral("fee")) +
                                 requireDecimal(edit.tax.value(), QStringLiteral("tax"));
        edit.realizedPnl = OptText(text(computed - fee - tax));
    }
    edit.fee = text(fee);
    edit.tax = text(tax);
    return edit;
}

Decimal contractMultiplier(const Trade& trade)
{
    const std::optional<Decimal> quantity = trade.quantity.decimal();
    const std::optional<Decimal> price = trade.price.decimal();
    const std::optional<Decimal> gross = trade.grossAmount.decimal();
    if (!quantity || !price || !gross)
        return one();
    const Decimal notional = *quantity * *price;
    if (notional.isZero() || gross->sign() <= 0)
        return one();
    return gross->divide(notional, 10);
}

namespace TradeMath {

Decimal grossDecimal(const Trade& trade)
{
    return requireDecimal(trade.grossAmount, QStringLiteral("gross_amount"));
}
Decimal feeDecimal(const Trade& trade) { return requireDecimal(trade.fee, QStringLiteral("fee")); }
Decimal taxDecimal(const Trade& trade) { return requireDecimal(trade.tax, QStringLiteral("tax")); }

Decimal signedQuoteAmount(const Trade& trade)
{
    if (trade.realizedPnl)
        return requireDecimal(*trade.realizedPnl, QStringLiteral("realized_pnl"));
    const Decimal gross = grossDecimal(trade);
    const Decimal tax = taxDecimal(trade);
    if (trade.kind == u"dividend" || trade.kind == u"interest")
        return gross - tax; // fee ignored
    const Decimal fee = feeDecimal(trade);
    if (SideX::isBuy(storedCode(trade.side)))
        return -(gross + fee + tax);
    return gross - fee - tax;
}

Decimal valueIn(const Trade& trade, QStringView currency)
{
    const bool toUsd = currency == u"USD";
    const Decimal rate = toUsd ? requireDecimal(trade.fxToUsd, QStringLiteral("fx_to_usd"))
                               : requireDecimal(trade.fxToTwd, QStringLiteral("fx_to_twd"));
    return signedQuoteAmount(trade) * rate;
}

} // namespace TradeMath

} // namespace pennaro

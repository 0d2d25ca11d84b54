/*
 * Turns the trade enumerations into code texts and Chinese labels, and code texts back into
 * values. The functions keep no state; two of the decoders search the constant `values` arrays,
 * the others compare with literals. Each fromCode() maps an unknown text to a fallback value
 * without reporting it, and only tryFromCode() answers with an empty optional. An unknown text
 * decoded and encoded again therefore comes out as the fallback's code, and the original text is
 * lost.
 */
#include "domain/trading/enums.h"

namespace pennaro {

namespace AssetClassX {

QString code(AssetClass value)
{
    switch (value) {
    case AssetClass::stockTw:
        return QStringLiteral("stock_tw");
    case AssetClass::twFutures:
        return QStringLiteral("tw_futures");
    case AssetClass::stockUs:
        return QStringLiteral("stock_us");
    case AssetClass::crypto:
        return QStringLiteral("crypto");
    case AssetClass::forex:
        return QStringLiteral("forex");
    case AssetClass::metal:
        return QStringLiteral("metal");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it gives the code
    // of the value fromCode() falls back to. With no default branch, compilers that warn about
    // unhandled enumerators can point out a newly added one.
    return QStringLiteral("crypto");
}

QString label(AssetClass value)
{
    switch (value) {
    case AssetClass::stockTw:
        return QStringLiteral("台股");
    case AssetClass::twFutures:
        return QStringLiteral("台指期");
    case AssetClass::stockUs:
        return QStringLiteral("美股");
    case AssetClass::crypto:
        return QStringLiteral("加密貨幣");
    case AssetClass::forex:
        return QStringLiteral("外匯");
    case AssetClass::metal:
        return QStringLiteral("貴金屬");
    }
    return QStringLiteral("加密貨幣");
}

std::optional<AssetClass> tryFromCode(QStringView text)
{
    // Encoding each listed value keeps code() the one place where these texts are written. A new
    // enumerator must join `values` too, or its code decodes to nothing. "forex" matches at the
    // fifth entry, "Forex" at none.
    for (const AssetClass value : values) {
        if (text == code(value))
            return value;
    }
    return std::nullopt;
}

AssetClass fromCode(QStringView text) { return tryFromCode(text).value_or(AssetClass::crypto); }

} // namespace AssetClassX

namespace SideX {

QString code(Side value) { return value == Side::buy ? QStringLiteral("buy") : QStringLiteral("sell"); }

QString label(Side value) { return value == Side::buy ? QStringLiteral("買進") : QStringLiteral("賣出"); }

QString shortLabel(Side value) { return value == Side::buy ? QStringLiteral("買") : QStringLiteral("賣"); }

bool isBuy(QStringView text) { return text == u"buy"; }

// Goes through isBuy() so that both agree on every text: "BUY" and the empty text give Side::sell.
Side fromCode(QStringView text) { return isBuy(text) ? Side::buy : Side::sell; }

} // namespace SideX

namespace DirectionX {

QString code(Direction value)
{
    return value == Direction::short_ ? QStringLiteral("short") : QStringLiteral("long");
}

QString label(Direction value)
{
    return value == Direction::short_ ? QStringLiteral("做空") : QStringLiteral("做多");
}

Direction fromCode(QStringView text) { return text == u"short" ? Direction::short_ : Direction::long_; }

} // namespace DirectionX

namespace TradeKindX {

QString code(TradeKind value)
{
    switch (value) {
    case TradeKind::trade:
        return QStringLiteral("trade");
    case TradeKind::dividend:
        return QStringLiteral("dividend");
    case TradeKind::interest:
        return QStringLiteral("interest");
    case TradeKind::funding:
        return QStringLiteral("funding");
    }
    return QStringLiteral("trade");
}

QString label(TradeKind value)
{
    switch (value) {
    case TradeKind::trade:
        return QStringLiteral("買賣");
    case TradeKind::dividend:
        return QStringLiteral("配息");
    case TradeKind::interest:
        return QStringLiteral("利息");
    case TradeKind::funding:
        return QStringLiteral("資金費率");
    }
    return QStringLiteral("買賣");
}

TradeKind fromCode(QStringView text)
{
    // A kind left out of `values` would never match here, and its rows would read as ordinary
    // trades.
    for (const TradeKind value : values) {
        if (text == code(value))
            return value;
    }
    return TradeKind::trade;
}

} // namespace TradeKindX

namespace TradeStatusX {

QString code(TradeStatus value)
{
    switch (value) {
    case TradeStatus::pending:
        return QStringLiteral("pending");
    case TradeStatus::open:
        return QStringLiteral("open");
    case TradeStatus::closed:
        return QStringLiteral("closed");
    }
    return QStringLiteral("closed");
}

QString label(TradeStatus value)
{
    switch (value) {
    case TradeStatus::pending:
        return QStringLiteral("掛單中");
    case TradeStatus::open:
        return QStringLiteral("持倉中");
    case TradeStatus::closed:
        return QStringLiteral("已平倉");
    }
    return QStringLiteral("已平倉");
}

TradeStatus fromCode(QStringView text)
{
    // These literals repeat the texts in code(), so a code has to be changed in both places;
    // otherwise pending or open rows would read back as closed.
    if (text == u"pending")
        return TradeStatus::pending;
    if (text == u"open")
        return TradeStatus::open;
    return TradeStatus::closed;
}

} // namespace TradeStatusX

namespace TradeFlagX {

QString code(TradeFlag value)
{
    return value == TradeFlag::dayTrade ? QStringLiteral("day_trade") : QStringLiteral("normal");
}

bool isDayTrade(QStringView text) { return text == u"day_trade"; }

TradeFlag fromCode(QStringView text) { return isDayTrade(text) ? TradeFlag::dayTrade : TradeFlag::normal; }

} // namespace TradeFlagX

namespace TradeSourceX {

QString label(QStringView text)
{
    if (text == u"api")
        return QStringLiteral("自動同步");
    if (text == u"csv")
        return QStringLiteral("匯入");
    // Takes in "manual", the empty text and unknown codes alike, so the label cannot tell a
    // missing source from a manual one.
    return QStringLiteral("手動");
}

} // namespace TradeSourceX

} // namespace pennaro

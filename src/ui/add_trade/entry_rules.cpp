/*
 * Holds the form's decisions as free functions without shared state, so each can be called alone
 * and in any order. The asset class settles the quote currency and the starting shape; the quote
 * currency in turn settles whether fallback rates exist. Rates from fallbackFx and ratesFromTwd
 * rest on the same 32 TWD to the dollar, and changing it means changing both.
 */
#include "ui/add_trade/entry_rules.h"

#include "domain/money/number_input.h"

namespace pennaro::entry {

std::optional<Decimal> tryDec(const QString& text) { return parseNumberInput(text); }

QString quoteCurrencyFor(AssetClass assetClass)
{
    switch (assetClass) {
    case AssetClass::stockTw:
    case AssetClass::twFutures:
        return QStringLiteral("TWD");
    case AssetClass::crypto:
        return QStringLiteral("USDT");
    case AssetClass::stockUs:
    case AssetClass::forex:
    case AssetClass::metal:
        break;
    }
    return QStringLiteral("USD");
}

bool startsAsRoundTrip(AssetClass assetClass)
{
    return assetClass != AssetClass::stockTw && assetClass != AssetClass::stockUs;
}

std::optional<Rates> fallbackFx(const QString& quoteCurrency)
{
    static const QStringList dollars{QStringLiteral("USD"),
                                     QStringLiteral("USDT"),
                                     QStringLiteral("USDC"),
                                     QStringLiteral("BUSD"),
                                     QStringLiteral("DAI"),
                                     QStringLiteral("TUSD")};
    // 0.03125 is exactly 1 ÷ 32, the same pair ratesFromTwd gives for a rate of 1. Codes are
    // matched exactly, so lower-case text finds no rate.
    if (quoteCurrency == QLatin1String("TWD"))
        return Rates{Decimal::fromInt(1), *Decimal::parse(std::string_view("0.03125"))};
    if (dollars.contains(quoteCurrency))
        return Rates{Decimal::fromInt(32), Decimal::fromInt(1)};
    return std::nullopt;
}

Rates ratesFromTwd(const Decimal& twdPerUnit)
{
    // A typed 4.5 gives 4.5 TWD and 0.140625 USD per unit.
    return Rates{twdPerUnit, twdPerUnit.divide(Decimal::fromInt(32), 10)};
}

std::optional<QString> noteToStore(const QString& typed, bool usedFallbackFx)
{
    QString note = typed.trimmed();
    const QString mark = QString::fromUtf16(kFallbackMark);
    // The check keeps a note that is saved again from collecting a second mark. It runs before the
    // empty test, so a blank note on fallback rates is stored as the mark alone.
    if (usedFallbackFx && !note.contains(mark))
        note += mark;
    if (note.isEmpty())
        return std::nullopt;
    return note;
}

QString pageTitle(bool editing, bool roundTrip, AssetClass assetClass)
{
    // Editing wins over the other two arguments. A new round trip is then titled by whether its
    // asset class starts as one.
    if (editing)
        return QStringLiteral("編輯交易");
    if (!roundTrip)
        return QStringLiteral("新增交易");
    return startsAsRoundTrip(assetClass) ? QStringLiteral("新增日內單") : QStringLiteral("新增一趟進出");
}

} // namespace pennaro::entry

/*
 * Pins down the stored codes and shown labels of the trading enums, and what each decoder makes of
 * a text it does not know. Codes match exactly: another case or an added blank makes a code
 * unknown. fromCode still returns a value then, and the fallback differs by enum: crypto, sell,
 * long, trade, closed or normal. Changing a code would make rows already stored under it decode to
 * that fallback.
 */
#include "domain/trading/enums.h"

#include <gtest/gtest.h>

#include <QString>

namespace pennaro {
namespace {

TEST(AssetClassCodes, EveryValueHasItsCodeAndLabelAndDecodesBack)
{
    // One expected row per enum value, listed in the order of AssetClassX::values.
    struct Row {
        AssetClass value;
        const char16_t* code;
        const char* label;
    };
    const Row rows[] = {
        {AssetClass::stockTw, u"stock_tw", "台股"},
        {AssetClass::twFutures, u"tw_futures", "台指期"},
        {AssetClass::stockUs, u"stock_us", "美股"},
        {AssetClass::crypto, u"crypto", "加密貨幣"},
        {AssetClass::forex, u"forex", "外匯"},
        {AssetClass::metal, u"metal", "貴金屬"},
    };
    // A value added to the enum's list without a row here fails at this line. ASSERT also keeps
    // the loop from indexing past the shorter of the two.
    ASSERT_EQ(std::size(rows), AssetClassX::values.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // The order of values is part of the contract, not just its content.
        EXPECT_EQ(AssetClassX::values[i], row.value) << "order at " << i;
        EXPECT_EQ(AssetClassX::code(row.value), QStringView(row.code));
        EXPECT_EQ(AssetClassX::label(row.value), QString::fromUtf8(row.label));
        EXPECT_EQ(AssetClassX::fromCode(row.code), row.value);
    }
}

// fromCode hides an unknown code behind crypto, while tryFromCode returns nothing for it. A caller
// that must tell a real crypto row from an unreadable one needs tryFromCode.
TEST(AssetClassCodes, UnknownEmptyOrWrongCaseCodesReadAsCrypto)
{
    for (const QString& code : {QStringLiteral("STOCK_TW"),
                                QString(),
                                QStringLiteral(""),
                                QStringLiteral(" stock_tw"),
                                QStringLiteral("twFutures"),
                                QStringLiteral("bond")}) {
        EXPECT_EQ(AssetClassX::fromCode(code), AssetClass::crypto) << code.toStdString();
        EXPECT_FALSE(AssetClassX::tryFromCode(code).has_value()) << code.toStdString();
    }
}

// Side has two labels per value, a full one and a one-character one, and both are checked beside
// the code.
TEST(SideCodes, CodesLabelsAndDecoding)
{
    EXPECT_EQ(SideX::code(Side::buy), u"buy");
    EXPECT_EQ(SideX::code(Side::sell), u"sell");
    EXPECT_EQ(SideX::label(Side::buy), QStringLiteral("買進"));
    EXPECT_EQ(SideX::label(Side::sell), QStringLiteral("賣出"));
    EXPECT_EQ(SideX::shortLabel(Side::buy), QStringLiteral("買"));
    EXPECT_EQ(SideX::shortLabel(Side::sell), QStringLiteral("賣"));

    EXPECT_TRUE(SideX::isBuy(u"buy"));
    // Anything but the exact code is a sale, a missing side included.
    for (const QString& code :
         {QStringLiteral("sell"), QStringLiteral("BUY"), QStringLiteral("buy "), QString()}) {
        EXPECT_FALSE(SideX::isBuy(code)) << code.toStdString();
        EXPECT_EQ(SideX::fromCode(code), Side::sell);
    }
    // An absent side becomes the empty code through storedCode, and the empty code is not "buy".
    EXPECT_FALSE(SideX::isBuy(storedCode(std::nullopt)));
}

// The fallback here is long, whereas a missing side reads as sell. A row with neither code
// therefore decodes to a long direction and a sell side.
TEST(DirectionCodes, OnlyExactShortIsShort)
{
    EXPECT_EQ(DirectionX::code(Direction::long_), u"long");
    EXPECT_EQ(DirectionX::code(Direction::short_), u"short");
    EXPECT_EQ(DirectionX::label(Direction::long_), QStringLiteral("做多"));
    EXPECT_EQ(DirectionX::label(Direction::short_), QStringLiteral("做空"));

    EXPECT_EQ(DirectionX::fromCode(u"short"), Direction::short_);
    // A code that went through storedCode decodes like the plain text.
    EXPECT_EQ(DirectionX::fromCode(storedCode(QStringLiteral("short"))), Direction::short_);
    for (const QString& code :
         {QStringLiteral("long"), QStringLiteral("SHORT"), QStringLiteral(""), QString()}) {
        EXPECT_EQ(DirectionX::fromCode(code), Direction::long_) << code.toStdString();
    }
    EXPECT_EQ(DirectionX::fromCode(storedCode(std::nullopt)), Direction::long_);
}

// The four kinds go both ways between value and code. A code outside them counts as an ordinary
// trade.
TEST(TradeKindCodes, CodesLabelsAndUnknownCodeReadsAsTrade)
{
    struct Row {
        TradeKind value;
        const char16_t* code;
        const char* label;
    };
    const Row rows[] = {{TradeKind::trade, u"trade", "買賣"},
                        {TradeKind::dividend, u"dividend", "配息"},
                        {TradeKind::interest, u"interest", "利息"},
                        {TradeKind::funding, u"funding", "資金費率"}};
    for (const Row& row : rows) {
        EXPECT_EQ(TradeKindX::code(row.value), QStringView(row.code));
        EXPECT_EQ(TradeKindX::label(row.value), QString::fromUtf8(row.label));
        EXPECT_EQ(TradeKindX::fromCode(row.code), row.value);
    }
    // "split" is no kind at all, while "Dividend" differs from a real code by its case alone; both
    // end as trade.
    EXPECT_EQ(TradeKindX::fromCode(u"split"), TradeKind::trade);
    EXPECT_EQ(TradeKindX::fromCode(u"Dividend"), TradeKind::trade);
}

// Only two exact codes lead away from closed, so an unreadable status never shows up as a held
// position or a waiting order.
TEST(TradeStatusCodes, PendingAndOpenExactlyEverythingElseClosed)
{
    EXPECT_EQ(TradeStatusX::code(TradeStatus::pending), u"pending");
    EXPECT_EQ(TradeStatusX::code(TradeStatus::open), u"open");
    EXPECT_EQ(TradeStatusX::code(TradeStatus::closed), u"closed");
    EXPECT_EQ(TradeStatusX::label(TradeStatus::pending), QStringLiteral("掛單中"));
    EXPECT_EQ(TradeStatusX::label(TradeStatus::open), QStringLiteral("持倉中"));
    EXPECT_EQ(TradeStatusX::label(TradeStatus::closed), QStringLiteral("已平倉"));

    EXPECT_EQ(TradeStatusX::fromCode(u"pending"), TradeStatus::pending);
    EXPECT_EQ(TradeStatusX::fromCode(u"open"), TradeStatus::open);
    for (const QString& code : {QStringLiteral("closed"),
                                QStringLiteral(""),
                                QStringLiteral("CLOSED"),
                                QStringLiteral("OPEN"),
                                QStringLiteral(" open")}) {
        EXPECT_EQ(TradeStatusX::fromCode(code), TradeStatus::closed) << code.toStdString();
    }
}

// isDayTrade and fromCode have to agree on each text, since callers may use either one.
TEST(TradeFlagCodes, OnlyExactDayTradeCodeIsADayTrade)
{
    EXPECT_EQ(TradeFlagX::code(TradeFlag::normal), u"normal");
    EXPECT_EQ(TradeFlagX::code(TradeFlag::dayTrade), u"day_trade");
    EXPECT_TRUE(TradeFlagX::isDayTrade(u"day_trade"));
    EXPECT_EQ(TradeFlagX::fromCode(u"day_trade"), TradeFlag::dayTrade);
    for (const QString& code :
         {QStringLiteral("normal"), QStringLiteral("DAY_TRADE"), QStringLiteral("dayTrade"), QString()}) {
        EXPECT_FALSE(TradeFlagX::isDayTrade(code)) << code.toStdString();
        EXPECT_EQ(TradeFlagX::fromCode(code), TradeFlag::normal);
    }
}

// The label is looked up from the stored text itself. "manual" has no special standing here: it
// gets the same label as an unknown or missing source.
TEST(TradeSourceLabels, ApiAndCsvHaveTheirOwnLabelsAnythingElseIsManual)
{
    EXPECT_EQ(TradeSourceX::label(u"api"), QStringLiteral("自動同步"));
    EXPECT_EQ(TradeSourceX::label(u"csv"), QStringLiteral("匯入"));
    for (const QString& code :
         {QStringLiteral("manual"), QStringLiteral("CSV"), QString(), QStringLiteral("x")}) {
        EXPECT_EQ(TradeSourceX::label(code), QStringLiteral("手動")) << code.toStdString();
    }
}

} // namespace
} // namespace pennaro

/*
 * Pins down how the words of a broker's side columns become a side, an opening or closing effect
 * and a day-trade flag. readSide works from one text alone and may find nothing, while
 * readOpenClose reads a second column for a side that is already known. directionOf then combines
 * side and effect into long or short. The tables compare many spellings against short texts or
 * enum values, so a new spelling needs only a new line.
 */
#include "domain/csv/side_rules.h"

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// "buy", "sell open", "buy close day" and the like: what a reading says, in one text per case.
QString said(const std::optional<SideReading>& r)
{
    // Kept apart from every real reading, so that a text without a side cannot pass as a buy or a
    // sell.
    if (!r)
        return QStringLiteral("none");
    QString text = r->side == Side::buy ? QStringLiteral("buy") : QStringLiteral("sell");
    // An unknown effect adds nothing. An expected "buy" therefore also claims that no effect and
    // no day trade were read, and the words must come in the order side, effect, day.
    if (r->effect == PositionEffect::open)
        text += QStringLiteral(" open");
    if (r->effect == PositionEffect::close)
        text += QStringLiteral(" close");
    if (r->dayTrade)
        text += QStringLiteral(" day");
    return text;
}

TEST(SideRules, EnglishWordsAndCodes)
{
    // Case, outer spaces, underscores and full-width letters make no difference. A bare "Sell"
    // leaves the effect unknown, but "SHORT" opens a position. "Close Long" reads as a sell,
    // because a long position is closed by selling.
    const std::pair<const char*, const char*> cases[] = {
        {"Buy", "buy"},
        {"SELL", "sell"},
        {"B", "buy"},
        {"S", "sell"},
        {"BOT", "buy"},
        {"SLD", "sell"},
        {"bid", "buy"},
        {"ask", "sell"},
        {"Buy to Open", "buy open"},
        {"Sell to Close", "sell close"},
        {"Sell Short", "sell open"},
        {"Short Sell", "sell open"},
        {"Buy to Cover", "buy close"},
        {"Sell to Open", "sell open"},
        {"Buy to Close", "buy close"},
        {"BTO", "buy open"},
        {"STO", "sell open"},
        {"BTC", "buy close"},
        {"STC", "sell close"},
        {"SHORT", "sell open"},
        {"Long", "buy open"},
        {"Open Long", "buy open"},
        {"Close Long", "sell close"},
        {"Close Short", "buy close"},
        {"buy_to_open", "buy open"},
        {"YOU BOUGHT APPLE INC (AAPL) (Cash)", "buy"},
        {"YOU SOLD TESLA INC (TSLA) (Cash)", "sell"},
        {"sell limit", "sell"},
        {"  buy  ", "buy"},
        {"ＢＵＹ", "buy"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(said(readSide(QString::fromUtf8(text))), QString::fromUtf8(expected)) << text;
}

TEST(SideRules, ChineseWordsAndTaiwanCodes)
{
    // What follows 平 decides the reading: 平多 names the position being closed, so the side is a
    // sell, while 平買 names the side itself and is a buy. Margin words carry an effect too: 資買
    // opens and 資賣 closes, whereas 券賣 opens and 券買 closes.
    const std::pair<const char*, const char*> cases[] = {
        {"買進", "buy"},
        {"賣出", "sell"},
        {"買", "buy"},
        {"賣", "sell"},
        {"買入", "buy"},
        {"买入", "buy"},
        {"卖出", "sell"},
        {"卖", "sell"},
        {"沽空", "sell open"},
        {"多", "buy open"},
        {"空", "sell open"},
        {"做空", "sell open"},
        {"平多", "sell close"},
        {"平空", "buy close"},
        {"开多", "buy open"},
        // Taiwan stock codes
        {"現買", "buy"},
        {"現賣", "sell"},
        {"沖買", "buy day"},
        {"沖賣", "sell day"},
        {"资买", "buy open"},
        {"資買", "buy open"},
        {"資賣", "sell close"},
        {"券賣", "sell open"},
        {"券買", "buy close"},
        {"集買", "buy"},
        {"集賣", "sell"},
        {"OT買", "buy"},
        {"OT賣", "sell"},
        {"現股買進", "buy"},
        {"現股賣出", "sell"},
        {"融資買進", "buy open"},
        {"融資賣出", "sell close"},
        {"融券賣出", "sell open"},
        {"融券買進", "buy close"},
        {"現沖買進", "buy day"},
        {"現沖賣出", "sell day"},
        // Taiwan futures codes
        {"新買", "buy open"},
        {"新賣", "sell open"},
        {"平買", "buy close"},
        {"平賣", "sell close"},
        {"買入開倉", "buy open"},
        {"卖出平仓", "sell close"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(said(readSide(QString::fromUtf8(text))), QString::fromUtf8(expected)) << text;
}

TEST(SideRules, WhatIsNoSide)
{
    // 買賣 names both sides at once. 融資 and 平倉 speak of the effect but not of a side, so they are no
    // side here, although readOpenClose does understand them. Signed numbers are not taken as
    // sides either.
    for (const char* text :
         {"", "   ", "X", "-1", "1", "in", "out", "Perpetual", "買賣", "融資", "平倉", "Dividend"})
        EXPECT_EQ(said(readSide(QString::fromUtf8(text))), QStringLiteral("none")) << text;
}

TEST(SideRules, OpeningAndClosingColumns)
{
    struct Case {
        const char* text;
        // An input, not an expectation: the same text can mean opposite things for a buy and a
        // sell, as 融資 and 融券 do below.
        Side side;
        PositionEffect effect;
        bool dayTrade;
    };
    using E = PositionEffect;
    // Codes may be joined by semicolons. The P in "C;P" changes nothing, while "O;C" contradicts
    // itself and stays unknown. 現沖 sets only the day-trade flag.
    const Case cases[] = {
        {"O", Side::buy, E::open, false},
        {"C", Side::sell, E::close, false},
        {"C;P", Side::sell, E::close, false},
        {"O;P", Side::buy, E::open, false},
        {"P", Side::buy, E::unknown, false},
        {"O;C", Side::buy, E::unknown, false},
        {"Open", Side::buy, E::open, false},
        {"CLOSE", Side::sell, E::close, false},
        {"TO OPEN", Side::sell, E::open, false},
        {"TO CLOSE", Side::buy, E::close, false},
        {"新倉", Side::sell, E::open, false},
        {"平倉", Side::buy, E::close, false},
        {"平仓", Side::buy, E::close, false},
        // the trade class beside 買/賣
        {"融資", Side::buy, E::open, false},
        {"融資", Side::sell, E::close, false},
        {"融券", Side::sell, E::open, false},
        {"融券", Side::buy, E::close, false},
        {"現股", Side::buy, E::unknown, false},
        {"現沖", Side::sell, E::unknown, true},
        {"融券賣出", Side::sell, E::open, false},
        {"", Side::buy, E::unknown, false},
        {"whatever", Side::buy, E::unknown, false},
    };
    for (const Case& c : cases) {
        // There is no optional here: an empty or unfamiliar text gives an unknown effect and no
        // day trade.
        const OpenCloseReading reading = readOpenClose(QString::fromUtf8(c.text), c.side);
        EXPECT_EQ(reading.effect, c.effect) << c.text;
        EXPECT_EQ(reading.dayTrade, c.dayTrade) << c.text;
    }
}

TEST(SideRules, TheDirectionOfThePosition)
{
    // Without a known effect the trade is taken as opening, so a buy is long and a sell is short.
    // A closing trade turns this round, since the sell that closes a position ends a long one.
    EXPECT_EQ(directionOf({Side::buy, PositionEffect::unknown, false}), Direction::long_);
    EXPECT_EQ(directionOf({Side::sell, PositionEffect::unknown, false}), Direction::short_);
    EXPECT_EQ(directionOf({Side::sell, PositionEffect::close, false}), Direction::long_); // Close Long
    EXPECT_EQ(directionOf({Side::buy, PositionEffect::close, false}), Direction::short_);
    // The result is dereferenced unchecked, so these texts must be ones that readSide can read.
    EXPECT_EQ(directionOf(*readSide(u"Close Long")), Direction::long_);
    EXPECT_EQ(directionOf(*readSide(u"Short")), Direction::short_);
}

} // namespace

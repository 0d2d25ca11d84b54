/*
 * Checks the search over a list of trades: which rows a text, an asset code and a time window
 * keep, and what total the kept rows add up to. searchTrades answers a single question, while
 * TradeSearchIndex is built once for a list, an account and a currency and then takes many
 * filters. Both return rows in list order. Closed round trips make up the total, damaged ones are
 * counted apart, and open trades and single buys or sells are kept without adding to it.
 */
#include "domain/analytics/trade_search.h"

#include "analytics_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennaro {
namespace {

using test::day;
using test::dec;
using test::Row;
using test::str;

// Now is pinned to the 20th at 12:00, so the window tests do not depend on the clock. No asset and
// zero days mean no restriction, which leaves the text as the one condition.
TradeSearchFilter filter(const char* query, std::optional<QString> asset = std::nullopt, int days = 0)
{
    return TradeSearchFilter{QString::fromUtf8(query), std::move(asset), days, day(20, 12)};
}

// The result holds pointers to trades; copying out the symbols lets a test compare content and
// order in one go and shows readable names on failure.
std::vector<std::string> symbols(const FoundTrades& found)
{
    std::vector<std::string> out;
    for (const Trade* trade : found.trades)
        out.push_back(trade->symbol.toStdString());
    return out;
}

using Symbols = std::vector<std::string>;

TEST(TradeSearch, EmptyQueryKeepsEveryTradeOfTheAccountInListOrder)
{
    const QList<Trade> trades{Row("5").symbol("C").opened(day(19, 9)).account(2),
                              Row("7").symbol("B").opened(day(18, 9)).account(1),
                              Row("9").symbol("A").opened(day(17, 9)).account(2)};
    // The blanks are trimmed away, which leaves an empty query. The parentheses around the
    // expected list are needed because the macro would otherwise split it at its commas.
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("  "))), (Symbols{"C", "B", "A"}));
    const FoundTrades second = searchTrades(trades, u"2", u"TWD", filter(""));
    EXPECT_EQ(symbols(second), (Symbols{"C", "A"}));
    // 5 + 9 = 14: the total covers the chosen account, not the whole list.
    EXPECT_EQ(str(second.total), "14");
    EXPECT_TRUE(searchTrades(trades, u"3", u"TWD", filter("")).trades.empty());
    EXPECT_TRUE(searchTrades({}, u"all", u"TWD", filter("x")).trades.empty());
}

TEST(TradeSearch, QueryIsTrimmedLowerCasedAndFoundInSymbolNoteAndTags)
{
    const QList<Trade> trades{
        Row("1").symbol("BTCUSDT"),
        Row("1").symbol("ethusdt").note("hedged the Btc drop"),
        Row("1").symbol("2330").strategies(R"(["突破","btc 同步"])"),
        Row("1").symbol("0050").mistakes(R"(["追BTC"])"),
        Row("1").symbol("2317").note("nothing here"),
        Row("1").symbol("AAPL").strategies("legacy BTC text"), // not JSON: one tag, the trimmed text
        Row("1").symbol("TSLA").mistakes("BTC"),               // not JSON: no mistake tags
    };
    // 2317 has the text nowhere. TSLA misses out because a mistakes field that is not JSON yields
    // no tags, while AAPL's strategies text is searched as a single tag.
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("  BTC "))),
              (Symbols{"BTCUSDT", "ethusdt", "2330", "0050", "AAPL"}));
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("突破"))), (Symbols{"2330"}));
}

// Joined end to end, the three texts would read ABCDEF and match both "bc" and "de". Each text is
// searched by itself, so a hit cannot span a boundary.
TEST(TradeSearch, MatchesWithinOneTextNeverAcrossTwo)
{
    const QList<Trade> trades{Row("1").symbol("AB").note("CD").strategies(R"(["EF"])")};
    EXPECT_TRUE(searchTrades(trades, u"all", u"TWD", filter("bc")).trades.empty());
    EXPECT_TRUE(searchTrades(trades, u"all", u"TWD", filter("de")).trades.empty());
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("cd")).trades.size(), 1u);
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("ef")).trades.size(), 1u);
}

// Folding has to cover accented and Greek letters in the stored text and in the query alike;
// lowering A to Z alone would miss all three.
TEST(TradeSearch, LowerCasesBeyondAscii)
{
    const QList<Trade> trades{Row("1").symbol("ÉCLAIR").note("ΑΒΓ 策略")};
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("éc")).trades.size(), 1u);
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("Éc")).trades.size(), 1u);
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("βγ")).trades.size(), 1u);
}

// Seven days before the 20th at 12:00 is the 13th at 12:00. That very second is still inside and
// one second earlier is not. A recent close does not help a trade that was opened before the
// window.
TEST(TradeSearch, TimeWindowStartsExactlyDaysTimesTwentyFourHoursBeforeNowByOpenTime)
{
    const QDateTime now = day(20, 12);
    const QList<Trade> trades{
        Row("1").symbol("edge").opened(now.addSecs(-7 * 24 * 3600)).closed(now),
        Row("1").symbol("before").opened(now.addSecs(-7 * 24 * 3600 - 1)).closed(now),
        Row("1").symbol("oldOpenRecentClose").opened(day(1, 9)).closed(day(19, 9)),
        Row("1").symbol("recent").opened(day(19, 9)),
    };
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("", std::nullopt, 7))),
              (Symbols{"edge", "recent"}));
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("", std::nullopt, 0)).trades.size(), 4u);
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("", std::nullopt, 90)).trades.size(), 4u);
}

// The code is compared letter for letter, so "Crypto" is not found under "crypto". Rows with such
// odd codes still show up when no asset is chosen.
TEST(TradeSearch, AssetChipKeepsOnlyItsExactStoredCode)
{
    const QList<Trade> trades{Row("1").symbol("BTC").asset("crypto"),
                              Row("1").symbol("odd").asset("Crypto"),
                              Row("1").symbol("weird").asset("bonds"),
                              Row("1").symbol("2330").asset("stock_tw")};
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("", QStringLiteral("crypto")))),
              (Symbols{"BTC"}));
    EXPECT_EQ(symbols(searchTrades(trades, u"all", u"TWD", filter("", QStringLiteral("stock_tw")))),
              (Symbols{"2330"}));
    EXPECT_EQ(searchTrades(trades, u"all", u"TWD", filter("")).trades.size(), 4u);
}

TEST(TradeSearch, TotalAddsClosedTradesOnlyThroughEachRowsStoredRate)
{
    const QList<Trade> trades{
        Row("100").rates("1", "0.03125"),
        Row("-40").rates("31", "1").symbol("AAPL"),
        Row("0").open().gross("500"),
        Row("0").status("pending").gross("700"),
        Row("9").status("archived"), // neither open nor pending, yet not "closed": no total
    };
    const FoundTrades twd = searchTrades(trades, u"all", u"TWD", filter(""));
    EXPECT_EQ(twd.trades.size(), 5u);
    // 100 × 1 − 40 × 31 = −1,140. The archived 9 stays out, and so do the gross amounts of the
    // open and the pending row.
    EXPECT_EQ(str(twd.total), "-1140");
    // 100 × 0.03125 − 40 × 1 = −36.875: each row uses its own stored rate, not one common to the
    // list.
    EXPECT_EQ(str(searchTrades(trades, u"all", u"USD", filter("")).total), "-36.875");
    // A currency code that is neither of the two gives the TWD figure.
    EXPECT_EQ(str(searchTrades(trades, u"all", u"other", filter("")).total), "-1140");
}

// A single buy or sell moves cash but has no result: the total, like every statistic, adds only the
// realised results of the round trips found, whatever the amounts of the single rows.
TEST(TradeSearch, TotalLeavesOutSingleBuysSellsAndPayments)
{
    // Builds a row with no result and no direction, just a side, a gross amount and a cost of
    // 71.25, to stand for a lone cash movement.
    const auto single = [](const char* side, const char* gross, const char* kind = "trade") {
        Trade t = Row("0").noPnl().direction(std::nullopt).gross(gross).costs("71.25", "0");
        t.side = QString::fromLatin1(side);
        t.kind = QString::fromLatin1(kind);
        return t;
    };
    const QList<Trade> trades{Row("120").symbol("2330"),
                              single("buy", "50000"),
                              Row("-20").symbol("2317"),
                              single("sell", "3000000"),
                              single("buy", "oops"), // a damaged single row takes nothing from the total
                              single("buy", "800", "dividend")};

    const TradeSearchIndex index(trades, u"all", u"TWD");
    // Each filter keeps all six rows, so the total is tested against the full mix: 120 − 20 = 100.
    // The damaged single row is not reported as unreadable, since it owes the total nothing.
    for (const TradeSearchFilter& f : {filter(""), filter("2"), filter("", QStringLiteral("stock_tw"))}) {
        const TradeSearchResult found = index.search(f);
        EXPECT_EQ(found.kept.size(), 6u);
        EXPECT_EQ(str(found.total), "100");
        EXPECT_EQ(found.unreadable, 0);
    }
    // Being closed and having a result are separate: the single buy at position 1 is closed but
    // has none.
    EXPECT_TRUE(index.hasResult(0));
    EXPECT_FALSE(index.hasResult(1));
    EXPECT_TRUE(index.isClosed(1));
    // A single row's own amount stays at hand for its line: the cash it moved, in the display currency.
    EXPECT_EQ(str(index.value(1).value()), "-50071.25");
    // Costs reduce what a sale brings in, 3,000,000 − 71.25, and add to what a purchase takes out.
    // The dividend at position 5 comes in as its plain 800, despite its side and costs.
    EXPECT_EQ(str(index.value(3).value()), "2999928.75");
    // The amount "oops" cannot be read, so there is no value at all rather than a zero.
    EXPECT_FALSE(index.value(4));
    EXPECT_EQ(str(index.value(5).value()), "800");
    EXPECT_EQ(str(searchTrades(trades, u"all", u"USD", filter("")).total), "3.125");
}

TEST(TradeSearch, OnlyOpenTradesCountWithAZeroTotal)
{
    const QList<Trade> trades{Row("0").open(), Row("0").status("pending")};
    const FoundTrades found = searchTrades(trades, u"all", u"TWD", filter(""));
    EXPECT_EQ(found.trades.size(), 2u);
    EXPECT_TRUE(found.total.isZero());
    EXPECT_EQ(found.unreadable, 0);
}

// A closed round trip whose result or rates cannot be read must not pass for a zero result. It
// stays in the list and raises the unreadable count, so the total of 12 can be shown as
// incomplete.
TEST(TradeSearch, DamagedClosedRowIsKeptButCountedApartFromTheTotal)
{
    const QList<Trade> trades{Row("12"), Row("oops").symbol("bad"), Row("3").rates("?", "?")};
    const FoundTrades found = searchTrades(trades, u"all", u"TWD", filter(""));
    EXPECT_EQ(found.trades.size(), 3u);
    EXPECT_EQ(str(found.total), "12");
    EXPECT_EQ(found.unreadable, 2);
}

// Positions count the rows left after the account filter, not those of the source list: C is third
// there but has position 1 here. The kept numbers are therefore only meaningful to the index that
// returned them.
TEST(TradeSearchIndex, OneIndexAnswersManySearchesWithPositionsAndValues)
{
    const QList<Trade> trades{Row("5").symbol("A").account(1),
                              Row("7").symbol("B").account(2),
                              Row("0").symbol("C").account(2).open()};
    const TradeSearchIndex index(trades, u"2", u"TWD");
    ASSERT_EQ(index.size(), 2);
    EXPECT_EQ(index.trade(1).symbol, QStringLiteral("C"));
    EXPECT_EQ(str(index.value(0).value()), "7");
    // An open trade has no value yet, which differs from a value of zero.
    EXPECT_FALSE(index.value(1));
    EXPECT_EQ(index.search(filter("c")).kept, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(index.search(filter("")).kept, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(index.search(filter("a")).kept.empty());
}

// A list long enough to be scanned in pieces side by side: positions in list order, and the total and
// the unreadable count of the whole list.
TEST(TradeSearchIndex, ALongListFindsWhatOneScanFinds)
{
    const QList<Trade> kinds{Row("1.5").symbol("2330"),
                             Row("-0.25").symbol("AAPL"),
                             Row("0").symbol("2317").open(),
                             Row("bad").symbol("2330"),
                             Row("0").symbol("2330").noPnl().direction(std::nullopt)};
    QList<Trade> trades;
    // The five kinds repeat in turn, 10,000 of each, so hits, misses and damaged rows are spread
    // over the whole length and any cut into pieces falls among them.
    for (int i = 0; i < 50000; ++i)
        trades.append(kinds[i % kinds.size()]);
    const TradeSearchIndex index(trades, u"all", u"TWD");
    const TradeSearchResult found = index.search(filter("23"));
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 50000; ++i)
        if (i % 5 != 1)
            expected.push_back(i);
    EXPECT_EQ(found.kept, expected);
    // 10,000 × 1.5 = 15,000. The damaged rows give the unreadable count, and the open rows and
    // those without a result add nothing to either figure.
    EXPECT_EQ(str(found.total), "15000");
    EXPECT_EQ(found.unreadable, 10000);
    // Without a query the AAPL rows join in: 15,000 − 10,000 × 0.25 = 12,500.
    EXPECT_EQ(str(index.search(filter("")).total), "12500");
}

// The index must share ownership of the trades it points into. Here it outlives both the list and
// the snapshot handed to it, and its texts and values must still be readable.
TEST(TradeSearchIndex, KeepsTheSnapshotItSearchesAlive)
{
    std::optional<TradeSearchIndex> index;
    {
        const QList<Trade> trades{Row("5").symbol("BTCUSDT").note("kept")};
        index.emplace(TradeSnapshot::of(trades), u"all", u"USD");
    }
    ASSERT_EQ(index->search(filter("btc")).kept, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(index->trade(0).note, OptText(QStringLiteral("kept")));
    // 5 × 0.03125 = 0.15625, in the currency given when the index was built.
    EXPECT_EQ(str(index->search(filter("")).total), "0.15625");
}

} // namespace
} // namespace pennaro

/*
 * Feeds small lists of fills to buildPosition and compares the trade rows that come out, down to
 * the last decimal. F describes a fill, keyed gives a file's fills their keys and time ranks,
 * build runs the builder, and figures turns a row into comparable texts. keyed has to see the
 * fills in file order, because the builder later relies on those ranks to order fills of one
 * second. The cases go by market first, then cover identity, merging of files and independence
 * from list order.
 */
#include "domain/trading/position_builder.h"

#include "domain/trading/trade_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <random>
#include <string>

namespace pennaro {
namespace {

// Local wall-clock times, so that the calendar days of the cases are the same in every zone.
TradeTime at(int month, int day, int hour, int minute, int second = 0)
{
    return TradeTime(QDateTime(QDate(2024, month, day), QTime(hour, minute, second), Qt::LocalTime));
}

std::string str(const Value<QString>& value) { return value.value().toStdString(); }
// An absent text prints as "<null>", so a check can tell it from an empty one.
std::string str(const Value<OptText>& value)
{
    const OptText& text = value.value();
    return text ? text->toStdString() : std::string("<null>");
}
std::string str(const Decimal& value) { return value.toStdString(); }

// Describes one fill in a chain of calls. The constructor sets what each case needs, and the
// methods add what a broker's file may or may not state. A fact left out matters: without costs()
// the fee and tax come from the calculator's settings, while costs("0") states that nothing was
// charged.
struct F {
    Fill fill;
    F(AssetClass asset, const char* symbol, Side side, const char* quantity, const char* price,
      TradeTime time)
    {
        fill.assetClass = asset;
        fill.symbol = QString::fromUtf8(symbol);
        fill.side = side;
        fill.quantity = QString::fromLatin1(quantity);
        fill.price = QString::fromLatin1(price);
        fill.executedAt = time;
        // The currency follows the asset class, so Taiwan stocks and futures both get TWD.
        // currency() replaces it afterwards.
        fill.quoteCurrency = asset == AssetClass::stockUs  ? QStringLiteral("USD")
                             : asset == AssetClass::crypto ? QStringLiteral("USDT")
                                                           : QStringLiteral("TWD");
    }
    // Marks the fill as opening. For a stock sale on a flat position this decides the outcome:
    // with it a short begins, without it the sale stays single.
    F& opens()
    {
        fill.effect = FillEffect::open;
        return *this;
    }
    // Marks the fill as closing. A stock buy with this mark on a flat position becomes a single
    // buy instead of a new long.
    F& closes()
    {
        fill.effect = FillEffect::close;
        return *this;
    }
    // Money per index point for one contract: 2 contracts at 20000 with 200 per point amount to
    // 8000000.
    F& points(const char* value)
    {
        fill.pointValue = QString::fromLatin1(value);
        return *this;
    }
    // States the costs as charged by the broker. Giving the fee alone also states a tax of 0.
    F& costs(const char* fee, const char* tax = "0")
    {
        fill.fee = QString::fromLatin1(fee);
        fill.tax = QString::fromLatin1(tax);
        return *this;
    }
    // A fee taken in the traded coin, counted in coins and not in money. It lowers the holding:
    // buying 0.5 with a coin fee of 0.0005 leaves 0.4995.
    F& coinFee(const char* coins)
    {
        fill.coinFee = QString::fromLatin1(coins);
        return *this;
    }
    // Partial fills with the same order reference count as one order when a fee is charged per
    // order.
    F& order(const char* ref)
    {
        fill.orderRef = QString::fromLatin1(ref);
        return *this;
    }
    // Fills with different contract months belong to different positions even when the symbol is
    // the same.
    F& month(const char* value)
    {
        fill.contractMonth = QString::fromLatin1(value);
        return *this;
    }
    F& currency(const char* value)
    {
        fill.quoteCurrency = QString::fromLatin1(value);
        return *this;
    }
    // Copies the fill out, so a chain on a temporary F can stand directly in a list of Fill: the
    // temporary lives until the full expression ends, and nothing refers to it afterwards.
    operator Fill() const { return fill; } // NOLINT
};

// Prepares the rows of one file, in the order the file lists them. Both steps look at the list as
// a whole: identical rows get different keys by counting them, and fills of the same second get
// ranks. Call it once per file and before any merging or shuffling. The list is taken by value, so
// the caller's own stays as it was.
std::vector<Fill> keyed(std::vector<Fill> fills)
{
    assignFillKeys(fills);
    rankEqualTimes(fills);
    return fills;
}

// Expects fills of one position, already keyed. The default calculator supplies the standard rates
// that the worked amounts in the cases are based on.
PositionBuild build(const std::vector<Fill>& fills, const TaxCalculator& calc = TaxCalculator())
{
    return buildPosition(fills, calc);
}

// The figures of a trade row that a test compares, in one line.
struct Figures {
    // Kept as text so that digits are compared exactly and an absent value shows as "<null>".
    // gross is the entry amount, and price and exitPrice are averages.
    std::string direction, status, flag, quantity, price, exitPrice, gross, fee, tax, pnl;
    bool operator==(const Figures&) const = default;
};
// gtest uses this to print both sides when two Figures differ.
std::ostream& operator<<(std::ostream& os, const Figures& f)
{
    return os << f.direction << ' ' << f.status << ' ' << f.flag << " q=" << f.quantity << " p=" << f.price
              << " x=" << f.exitPrice << " g=" << f.gross << " fee=" << f.fee << " tax=" << f.tax
              << " pnl=" << f.pnl;
}
Figures figures(const TradesCompanion& row)
{
    // The order must follow the members of Figures. All ten are strings, so two swapped entries
    // would still compile.
    return {str(row.direction),
            str(row.status),
            str(row.tradeFlag),
            str(row.quantity),
            str(row.price),
            str(row.exitPrice),
            str(row.grossAmount),
            str(row.fee),
            str(row.tax),
            str(row.realizedPnl)};
}

constexpr auto buy = Side::buy;
constexpr auto sell = Side::sell;
constexpr auto tw = AssetClass::stockTw;
constexpr auto fut = AssetClass::twFutures;
constexpr auto us = AssetClass::stockUs;
constexpr auto coin = AssetClass::crypto;

// ---- Taiwan stocks, costs from the fee settings ----

TEST(PositionBuilder, TaiwanStockDayTradeScaledInIsOneTradeAtTheDayTradeRate)
{
    // Fees 0.1425 % per fill: 855, 862.125 and 1738.5; the sale tax at the day-trade 0.15 %: 1830.
    const auto fills = keyed({F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 5)),
                              F(tw, "2330", buy, "1000", "605", at(3, 4, 9, 30)),
                              F(tw, "2330", sell, "2000", "610", at(3, 4, 13, 0))});
    const PositionBuild result = build(fills);
    ASSERT_EQ(result.trades.size(), 1u);
    const TradesCompanion& row = result.trades[0].row;
    // The entry price is 1205000 / 2000 = 602.5. The profit is 1220000 - 1205000 = 15000, less the
    // fees 3455.625 and the tax 1830, which leaves 9714.375.
    EXPECT_EQ(figures(row),
              (Figures{"long",
                       "closed",
                       "day_trade",
                       "2000",
                       "602.5",
                       "610",
                       "1205000",
                       "3455.625",
                       "1830",
                       "9714.375"}));
    EXPECT_EQ(str(row.side), "buy");
    EXPECT_EQ(str(row.source), "csv");
    EXPECT_EQ(row.openedAt.value(), at(3, 4, 9, 5).toDateTime());
    EXPECT_EQ(row.closedAt.value(), at(3, 4, 13, 0).toDateTime());
    // The hash is made from the opening fill alone, so the fills that follow do not enter into the
    // trade's identity.
    EXPECT_EQ(row.rowHash.value(), builtTradeHash(fills[0]));
    EXPECT_EQ(result.trades[0].parts.size(), 3u);
    EXPECT_FALSE(result.trades[0].single);
}

// opens() is needed on the sale, since a stock sale on a flat position without it becomes a single
// sale. The tax falls on the sale, which is the opening leg here: 0.15 % of 620000 is 930.
TEST(PositionBuilder, TaiwanShortSaleViaMarginOpensAShortAndItsSaleIsTaxed)
{
    // 券賣 1000 @ 620 (fee 883.5, tax at the day-trade rate 930), 券買 1000 @ 615 (fee 876.375).
    const PositionBuild result = build(keyed({F(tw, "2330", sell, "1000", "620", at(3, 5, 9, 10)).opens(),
                                              F(tw, "2330", buy, "1000", "615", at(3, 5, 10, 0)).closes()}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(
        figures(result.trades[0].row),
        (Figures{
            "short", "closed", "day_trade", "1000", "620", "615", "620000", "1759.875", "930", "2310.125"}));
    // The row takes the side of the fill that opened it, so a short is stored as a sell.
    EXPECT_EQ(str(result.trades[0].row.side), "sell");
    EXPECT_EQ(result.unmatchedSales, 0);
}

TEST(PositionBuilder, TaiwanEtfHeldOvernightIsNormalWithTheEtfRateAndItsMarker)
{
    // 0050: fees 213.75 and 220.875, ETF tax 0.1 % of 155000 = 155.
    const PositionBuild result = build(keyed({F(tw, "0050", buy, "1000", "150", at(3, 4, 9, 0)),
                                              F(tw, "0050", sell, "1000", "155", at(3, 8, 9, 0))}));
    ASSERT_EQ(result.trades.size(), 1u);
    const TradesCompanion& row = result.trades[0].row;
    EXPECT_EQ(
        figures(row),
        (Figures{"long", "closed", "normal", "1000", "150", "155", "150000", "434.625", "155", "4410.375"}));
    // The marker records that the ETF rate applied. An ordinary stock's row has no extras at all,
    // as the next case shows.
    EXPECT_EQ(str(row.extras), "{\"twEtf\":true}");
}

// The minimum applies to each fill and not to the trade. A buy of 6000 would cost 8.55 by rate and
// is raised to 20, so the two buys pay 40. One buy of 12000 would have paid 20. The profit is 200
// - 60 - 36.6 = 103.4.
TEST(PositionBuilder, TaiwanStockSwingPaysTheNormalRateAndTheMinimumFeePerFill)
{
    // Two odd-lot buys of 6000 each pay the minimum 20; the sale 12200 pays 20 and 0.3 % = 36.6.
    const PositionBuild result = build(keyed({F(tw, "2330", buy, "10", "600", at(3, 4, 9, 0)),
                                              F(tw, "2330", buy, "10", "600", at(3, 4, 9, 1)),
                                              F(tw, "2330", sell, "20", "610", at(3, 5, 9, 0))}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(figures(result.trades[0].row),
              (Figures{"long", "closed", "normal", "20", "600", "610", "12000", "60", "36.6", "103.4"}));
    EXPECT_EQ(str(result.trades[0].row.extras), "<null>");
}

// With no earlier buy there is no entry price, so the row has neither direction nor profit. It
// still carries its own fee and tax, and unmatchedSales counts it.
TEST(PositionBuilder, StockSoldBeforeTheFileStaysASingleSale)
{
    // 2317: a sale of 500 @ 150 on a flat position: fee 106.875, tax 0.3 % = 225.
    const PositionBuild result = build(keyed({F(tw, "2317", sell, "500", "150", at(3, 6, 9, 0))}));
    ASSERT_EQ(result.trades.size(), 1u);
    const BuiltTrade& single = result.trades[0];
    EXPECT_TRUE(single.single);
    EXPECT_EQ(result.unmatchedSales, 1);
    EXPECT_EQ(str(single.row.side), "sell");
    EXPECT_EQ(str(single.row.direction), "<null>");
    EXPECT_EQ(str(single.row.realizedPnl), "<null>");
    EXPECT_EQ(str(single.row.status), "closed");
    EXPECT_EQ(str(single.row.quantity), "500");
    EXPECT_EQ(str(single.row.grossAmount), "75000");
    EXPECT_EQ(str(single.row.fee), "106.875");
    EXPECT_EQ(str(single.row.tax), "225");
    // The part counts as closing although nothing was there to close.
    EXPECT_FALSE(single.parts[0].opening);
}

// The same sale as in the previous case, now with the buy it belongs to. The buy stands after the
// sale in the list, so this also shows that the builder goes by time and not by list order.
TEST(PositionBuilder, EarlierBuysTurnTheSingleSaleIntoPartOfItsTrade)
{
    const Fill sale = F(tw, "2317", sell, "500", "150", at(3, 6, 9, 0));
    const Fill earlier = F(tw, "2317", buy, "500", "140", at(2, 20, 9, 0));
    const PositionBuild result = build(keyed({sale, earlier}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_FALSE(result.trades[0].single);
    EXPECT_EQ(result.unmatchedSales, 0);
    // Fees 99.75 and 106.875, tax 225: 5000 - 431.625.
    EXPECT_EQ(
        figures(result.trades[0].row),
        (Figures{"long", "closed", "normal", "500", "140", "150", "70000", "206.625", "225", "4568.375"}));
}

TEST(PositionBuilder, StockSaleBeyondThePositionClosesItAndLeavesTheRestASingleSale)
{
    // The sale's fee 1303.875 splits 1000/1500 exactly: 869.25 and 434.625. Taxes by part: day trade
    // 915 on the closing 610000, normal 915 on the rest's 305000.
    const auto fills = keyed({F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                              F(tw, "2330", sell, "1500", "610", at(3, 4, 13, 0))});
    const PositionBuild result = build(fills);
    ASSERT_EQ(result.trades.size(), 2u);
    const BuiltTrade& trip = result.trades[0];
    // The closing 1000 bear two thirds of the sale's fee: 855 + 869.25 = 1724.25. The profit is
    // 10000 - 1724.25 - 915 = 7360.75.
    EXPECT_EQ(
        figures(trip.row),
        (Figures{
            "long", "closed", "day_trade", "1000", "600", "610", "600000", "1724.25", "915", "7360.75"}));
    const BuiltTrade& rest = result.trades[1];
    EXPECT_TRUE(rest.single);
    EXPECT_EQ(str(rest.row.quantity), "500");
    EXPECT_EQ(str(rest.row.fee), "434.625");
    EXPECT_EQ(str(rest.row.tax), "915");
    // The fill was split in two. The rest that goes into a row of its own carries part number 1.
    EXPECT_EQ(rest.parts[0].part, 1);
    EXPECT_EQ(rest.row.rowHash.value(), builtTradeHash(fills[1]));
    EXPECT_EQ(result.unmatchedSales, 1);
}

// A plain buy here would open a long. closes() says that it ends a short from before the file, so
// it is kept as a single buy and counted in unmatchedBuys. As a buy it bears no tax.
TEST(PositionBuilder, StockBuyThatSaysItClosesOnAFlatPositionIsASingleBuy)
{
    const PositionBuild result = build(keyed({F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)).closes()}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_TRUE(result.trades[0].single);
    EXPECT_EQ(str(result.trades[0].row.side), "buy");
    EXPECT_EQ(str(result.trades[0].row.tax), "0");
    EXPECT_EQ(result.unmatchedBuys, 1);
}

// ---- Taiwan futures in three sizes ----

TEST(PositionBuilder, FuturesCrossingFillClosesTheLongAndOpensAShort)
{
    // TX 200 per point. Buy 2 @ 20000 (fee 100, tax 160); sell 3 @ 20050 closes 2 (fee 100, tax 160.4)
    // and opens 1 short (fee 50, tax 80.2); buy 1 @ 20010 covers it (fee 50, tax 80.04).
    const auto fills =
        keyed({F(fut, "TX", buy, "2", "20000", at(3, 4, 9, 0)).points("200").month("2024-03"),
               F(fut, "TX", sell, "3", "20050", at(3, 4, 10, 0)).points("200").month("2024-03"),
               F(fut, "TX", buy, "1", "20010", at(3, 4, 11, 0)).points("200").month("2024-03")});
    // Both trades count as day trades, since they open and close on March 4. For the long, 50
    // points on 2 contracts at 200 make 20000, less 200 and 320.4. For the short, 40 points make
    // 8000, less 100 and 160.24.
    const PositionBuild result = build(fills);
    ASSERT_EQ(result.trades.size(), 2u);
    EXPECT_EQ(
        figures(result.trades[0].row),
        (Figures{
            "long", "closed", "day_trade", "2", "20000", "20050", "8000000", "200", "320.4", "19479.6"}));
    EXPECT_EQ(
        figures(result.trades[1].row),
        (Figures{
            "short", "closed", "day_trade", "1", "20050", "20010", "4010000", "100", "160.24", "7739.76"}));
    // The second trade is identified by the crossing fill, which opened it; the first trade keeps
    // the hash of its own opening buy.
    EXPECT_EQ(result.trades[1].row.rowHash.value(), builtTradeHash(fills[1]));
    EXPECT_EQ(result.trades[1].row.openedAt.value(), at(3, 4, 10, 0).toDateTime());
    // The crossing fill is in both trades: its closing part and its rest.
    EXPECT_EQ(result.trades[0].parts.back().quantity, Decimal::fromInt(2));
    EXPECT_EQ(result.trades[1].parts.front().quantity, Decimal::fromInt(1));
    // The closing part goes to the long and the rest, part 1, starts the short.
    EXPECT_EQ(result.trades[1].parts.front().part, 1);
}

// A trade row has no field of its own for the point value in this check. It has to come back from
// gross / (quantity × price): 4020000 / (4 × 20100) = 50, and 401000 / (2 × 20050) = 10.
TEST(PositionBuilder, FuturesPointValuesReadBackFromTheGrossAmount)
{
    struct Case {
        const char* symbol;
        const char* points;
        std::vector<Fill> fills;
        Figures expected;
    };
    const Case cases[] = {
        // MTX 50: a short of 4 from 20100 to 20000: 20000 - fees 400 - taxes 80.4 + 80.
        {"MTX",
         "50",
         {F(fut, "MTX", sell, "4", "20100", at(3, 4, 9, 30)).points("50"),
          F(fut, "MTX", buy, "4", "20000", at(3, 4, 13, 0)).points("50")},
         {"short", "closed", "day_trade", "4", "20100", "20000", "4020000", "400", "160.4", "19439.6"}},
        // TMF 10 over two days: 401000 in, 404000 out, fees 200, taxes 4 + 4.02 + 8.08.
        {"TMF",
         "10",
         {F(fut, "TMF", buy, "1", "20000", at(3, 4, 10, 0)).points("10"),
          F(fut, "TMF", buy, "1", "20100", at(3, 5, 9, 0)).points("10"),
          F(fut, "TMF", sell, "2", "20200", at(3, 5, 13, 0)).points("10")},
         {"long", "closed", "normal", "2", "20050", "20200", "401000", "200", "16.1", "2783.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const PositionBuild result = build(keyed(c.fills));
        ASSERT_EQ(result.trades.size(), 1u);
        EXPECT_EQ(figures(result.trades[0].row), c.expected);
        // Only the three fields needed for the point value are filled in; the others keep their
        // defaults.
        Trade stored;
        stored.quantity = result.trades[0].row.quantity.value();
        stored.price = result.trades[0].row.price.value();
        stored.grossAmount = result.trades[0].row.grossAmount.value();
        EXPECT_EQ(str(contractMultiplier(stored)), c.points);
    }
}

// The buy in March and the sale in April must not cancel each other out. groupByPosition returns
// indexes into the list it was given, one list per position, so groups[0][0] leads back to the
// March buy. Built alone, it stays open.
TEST(PositionBuilder, ContractMonthsArePositionsOfTheirOwn)
{
    const std::vector<Fill> fills =
        keyed({F(fut, "TX", buy, "1", "20000", at(3, 4, 9, 0)).month("2024-03"),
               F(fut, "TX", sell, "1", "20100", at(3, 4, 9, 5)).month("2024-04")});
    const auto groups = groupByPosition(fills);
    ASSERT_EQ(groups.size(), 2u);
    const PositionBuild march = buildPosition(std::vector<Fill>{fills[groups[0][0]]}, TaxCalculator());
    ASSERT_EQ(march.trades.size(), 1u);
    EXPECT_EQ(str(march.trades[0].row.status), "open");
}

// ---- US stocks ----

TEST(PositionBuilder, UsStockScaleInAndOutIsOneTradeWithTheBrokersCosts)
{
    // 100 + 50 in, 80 out, 30 in, 100 out: opened 180 for 30730, closed 180 for 31800; fees 5.15.
    std::vector<Fill> fills{F(us, "AAPL", buy, "100", "170", at(3, 4, 10, 0)).costs("1"),
                            F(us, "AAPL", buy, "50", "172", at(3, 4, 11, 0)).costs("1"),
                            F(us, "AAPL", sell, "80", "175", at(3, 6, 10, 0)).costs("1.05"),
                            F(us, "AAPL", buy, "30", "171", at(3, 7, 10, 0)).costs("1"),
                            F(us, "AAPL", sell, "100", "178", at(3, 8, 15, 0)).costs("1.1")};
    fills = keyed(fills);
    const PositionBuild closed = build(fills);
    ASSERT_EQ(closed.trades.size(), 1u);
    // Averages are cut at eight decimals, not rounded: 31800 / 180 gives 176.66666666. The gross
    // amount is the cut entry price times 180, hence 30729.9999996 and not 30730. The profit comes
    // from the exact sums, 31800 - 30730 - 5.15 = 1064.85; the two cut prices would give
    // 1064.8499992.
    EXPECT_EQ(figures(closed.trades[0].row),
              (Figures{"long",
                       "closed",
                       "normal",
                       "180",
                       "170.72222222",
                       "176.66666666",
                       "30729.9999996",
                       "5.15",
                       "0",
                       "1064.85"}));
    EXPECT_EQ(str(closed.trades[0].row.quoteCurrency), "USD");

    // Before the last sale the trade is open: 100 still held at the average cost.
    fills.pop_back();
    // An open trade shows what is still held, 180 - 80 = 100, and its gross amount covers just
    // that. The fee 4.05 counts all four fills, the partial sale included. The gain on the 80 sold
    // does not appear as profit until the trade closes.
    const PositionBuild open = build(fills);
    ASSERT_EQ(open.trades.size(), 1u);
    EXPECT_EQ(figures(open.trades[0].row),
              (Figures{"long",
                       "open",
                       "normal",
                       "100",
                       "170.72222222",
                       "<null>",
                       "17072.222222",
                       "4.05",
                       "0",
                       "<null>"}));
    EXPECT_FALSE(open.trades[0].row.closedAt.value().has_value());
}

TEST(PositionBuilder, UsFixedFeeIsChargedOncePerOrder)
{
    // Flat 1 per order: order A1 in two partial fills pays it once; the regulatory fee 0.0000278 on the
    // sale of 2000: 0.0556.
    const TaxCalculator calc = TaxCalculator::fromMap(QMap<QString, QString>{{"fee.us.flat", "1"}});
    // None of the fills states a cost, so the fees come from calc. Order A1 pays 1, B7 pays 1 and
    // the sale adds 0.0556, together 2.0556.
    const PositionBuild result = build(keyed({F(us, "MSFT", buy, "5", "100", at(3, 4, 10, 0)).order("A1"),
                                              F(us, "MSFT", buy, "5", "100", at(3, 4, 10, 0)).order("A1"),
                                              F(us, "MSFT", sell, "10", "200", at(3, 5, 10, 0)).order("B7")}),
                                       calc);
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(str(result.trades[0].row.fee), "2.0556");
    EXPECT_EQ(str(result.trades[0].row.realizedPnl), "997.9444");
}

// The covering buy needs no closes(): with a short open, a plain buy reduces it. The profit is
// 2500 - 2400 - 2 = 98.
TEST(PositionBuilder, UsSellShortOpensAShortOnAFlatPosition)
{
    const PositionBuild result =
        build(keyed({F(us, "TSLA", sell, "10", "250", at(3, 4, 10, 0)).opens().costs("1"),
                     F(us, "TSLA", buy, "10", "240", at(3, 5, 10, 0)).costs("1")}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(figures(result.trades[0].row),
              (Figures{"short", "closed", "normal", "10", "250", "240", "2500", "2", "0", "98"}));
}

// ---- crypto ----

TEST(PositionBuilder, CryptoCoinFeeAndCrossingFill)
{
    // Buy 0.5 @ 60000 with 0.0005 BTC taken (worth 30): holds 0.4995; buy 0.5 @ 61000, fee 30.5 USDT;
    // sell 1.5 @ 62000, fee 93: 0.9995 closes the long (fee 61.969), 0.5005 opens a short (fee 31.031);
    // buy 0.5005 @ 61500, fee 30.78075, covers it.
    const auto fills =
        keyed({F(coin, "BTCUSDT", buy, "0.5", "60000", at(3, 4, 1, 0)).costs("0").coinFee("0.0005"),
               F(coin, "BTCUSDT", buy, "0.5", "61000", at(3, 4, 2, 0)).costs("30.5"),
               F(coin, "BTCUSDT", sell, "1.5", "62000", at(3, 4, 3, 0)).costs("93"),
               F(coin, "BTCUSDT", buy, "0.5005", "61500", at(3, 4, 4, 0)).costs("30.78075")});
    const PositionBuild result = build(fills);
    // The entry price 60500 is the average over the 1.0 bought, while the quantity is the 0.9995
    // that could be sold. The profit therefore cannot be worked out again from the row: 0.9995 ×
    // 1500 - 122.469 gives 1376.781, which is 0.25 more than the true result.
    ASSERT_EQ(result.trades.size(), 2u);
    // Paid 60530.5 with fees, received 61907.031 after fees: 1376.531. The coin fee's 30 is shown with
    // the fees but taken only once, by the smaller position.
    EXPECT_EQ(figures(result.trades[0].row),
              (Figures{"long",
                       "closed",
                       "day_trade",
                       "0.9995",
                       "60500",
                       "62000",
                       "60469.75",
                       "122.469",
                       "0",
                       "1376.531"}));
    // 0.5005 × 500 = 250.25 less 31.031 and 30.78075.
    EXPECT_EQ(figures(result.trades[1].row),
              (Figures{"short",
                       "closed",
                       "day_trade",
                       "0.5005",
                       "62000",
                       "61500",
                       "31031",
                       "61.81175",
                       "0",
                       "188.43825"}));
}

TEST(PositionBuilder, CrossingFeeThatDoesNotSplitEvenlyKeepsItsSum)
{
    // Long 1, sell 3 with a fee of 100: 100 × 1/3 is cut at 33.33333333; the rest carries 66.66666667.
    const PositionBuild result =
        build(keyed({F(coin, "ETHUSDT", buy, "1", "3000", at(3, 4, 1, 0)).costs("0"),
                     F(coin, "ETHUSDT", sell, "3", "3100", at(3, 4, 2, 0)).costs("100")}));
    ASSERT_EQ(result.trades.size(), 2u);
    // The second part gets the fee minus the first part, not a share cut on its own. Two cut
    // shares would add up to 99.99999999.
    EXPECT_EQ(str(result.trades[0].row.fee), "33.33333333");
    EXPECT_EQ(str(result.trades[1].row.fee), "66.66666667");
    // This is 3100 - 3000 - 33.33333333. That it equals the other trade's fee is a coincidence of
    // the numbers.
    EXPECT_EQ(str(result.trades[0].row.realizedPnl), "66.66666667");
    EXPECT_EQ(str(result.trades[1].row.status), "open");
    EXPECT_EQ(str(result.trades[1].row.quantity), "2");
}

TEST(PositionBuilder, CryptoSpotFeeFromTheSettings)
{
    // 0.1 % of 1000 and of 1100.
    const PositionBuild result = build(keyed({F(coin, "SOLUSDT", buy, "10", "100", at(3, 4, 1, 0)),
                                              F(coin, "SOLUSDT", sell, "10", "110", at(3, 9, 1, 0))}));
    // With no costs() on either fill the settings apply: 1 + 1.1 = 2.1, taken from a gain of 100.
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(figures(result.trades[0].row),
              (Figures{"long", "closed", "normal", "10", "100", "110", "1000", "2.1", "0", "97.9"}));
}

// One position keeps one currency, here that of its first fill. Setting 1900000 TWD against 60000
// USDT would produce a meaningless profit, so the sale is reported by its index in otherCurrency
// and the buy stays open.
TEST(PositionBuilder, SecondCurrencyIsLeftOut)
{
    const std::vector<Fill> fills =
        keyed({F(coin, "BTC", buy, "1", "60000", at(3, 4, 1, 0)).costs("0"),
               F(coin, "BTC", sell, "1", "1900000", at(3, 4, 2, 0)).currency("TWD")});
    const PositionBuild result = build(fills);
    EXPECT_EQ(result.otherCurrency, std::vector<std::size_t>{1});
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(str(result.trades[0].row.status), "open");
}

// ---- identity and order ----

TEST(PositionBuilder, IdenticalFillsOfOneFileAreBothKeptAndKeyedAgainAlike)
{
    const std::vector<Fill> file{F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                 F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                 F(tw, "2330", sell, "2000", "601", at(3, 4, 10, 0))};
    const std::vector<Fill> once = keyed(file);
    EXPECT_NE(once[0].key, once[1].key);
    // The number 2 says that this is the second such row in the file, counting from 1. Without it
    // both buys would share a key, and a store that adds fills by key would keep only one.
    EXPECT_EQ(once[1].key, fillKeyOf(file[1], 2));
    EXPECT_EQ(keyed(file), once); // the same file again: the same keys, so nothing new
    const PositionBuild result = build(once);
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_EQ(str(result.trades[0].row.quantity), "2000");
}

// Once a fill has an execution id, its other fields do not enter the key, so a listing with a
// changed price is still the same fill.
TEST(PositionBuilder, ExecutionIdAloneIdentifiesAFill)
{
    Fill a = F(us, "AAPL", buy, "1", "100", at(3, 4, 10, 0));
    a.executionRef = QStringLiteral("T-1");
    Fill b = a;
    b.price = QStringLiteral("101"); // a corrected listing of the same execution
    EXPECT_EQ(fillKeyOf(a, 1), fillKeyOf(b, 1));
    // Unlike identical rows without an id, these two are not counted apart. They are one execution
    // listed twice and must end up with one key.
    std::vector<Fill> twice{a, a};
    assignFillKeys(twice);
    EXPECT_EQ(twice[0].key, twice[1].key);
    Fill other = a;
    other.executionRef = QStringLiteral("T-2");
    EXPECT_NE(fillKeyOf(a, 1), fillKeyOf(other, 1));
}

// Partial fills share their order number. If it were enough for a key, the second fill of an order
// would be taken for a repeat and lost; here the quantity keeps the two apart.
TEST(PositionBuilder, OrderNumberAloneNeverIdentifies)
{
    const Fill a = F(us, "AAPL", buy, "1", "100", at(3, 4, 10, 0)).order("O-1");
    const Fill b = F(us, "AAPL", buy, "2", "100", at(3, 4, 10, 0)).order("O-1");
    EXPECT_NE(fillKeyOf(a, 1), fillKeyOf(b, 1));
}

TEST(PositionBuilder, EqualTimesKeepTheFileOrderEitherWayTheFileRuns)
{
    // Bought and sold within one second: the buy first in the trading day.
    const std::vector<Fill> oldestFirst = keyed({F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                                 F(tw, "2330", sell, "1000", "601", at(3, 4, 9, 0)),
                                                 F(tw, "2330", buy, "1000", "602", at(3, 4, 9, 0))});
    // All three times are equal, so nothing shows which way the file runs, and the ranks follow
    // the file order.
    EXPECT_EQ(oldestFirst[0].timeRank, 0);
    EXPECT_EQ(oldestFirst[1].timeRank, 1);
    EXPECT_EQ(oldestFirst[2].timeRank, 2);
    // A newest-first file lists the day backwards; its last row is the day's first fill.
    const std::vector<Fill> newestFirst = keyed({F(tw, "2330", sell, "1000", "605", at(3, 5, 9, 0)),
                                                 F(tw, "2330", sell, "1000", "601", at(3, 4, 9, 0)),
                                                 F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0))});
    // The March 5 row above the March 4 rows shows that the file runs backwards, so the ranks
    // within the equal second are reversed: the buy in the last row comes first.
    EXPECT_EQ(newestFirst[2].timeRank, 0);
    EXPECT_EQ(newestFirst[1].timeRank, 1);
    const PositionBuild result = build(newestFirst);
    EXPECT_EQ(result.unmatchedSales, 1); // the second day's sale; the first day's trip is whole
    ASSERT_EQ(result.trades.size(), 2u);
    // This check is the one that proves the order. With the sale at 601 taken first, there would
    // also be one unmatched sale and two trades, but the buy would be closed by the next day's
    // sale at 605.
    EXPECT_EQ(str(result.trades[0].row.exitPrice), "601");
}

// Each file is keyed on its own, as in two separate imports. The two identical buys of March 4 get
// the same pair of keys in both files, which is how the overlap is recognized.
TEST(PositionBuilder, TwoFilesInEitherOrderGiveTheSameTrades)
{
    // January–March and March–May of one position, overlapping in March.
    const std::vector<Fill> first = keyed({F(tw, "2330", buy, "1000", "580", at(1, 10, 9, 0)),
                                           F(tw, "2330", sell, "500", "590", at(2, 10, 9, 0)),
                                           F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                           F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0))});
    const std::vector<Fill> second = keyed({F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                            F(tw, "2330", buy, "1000", "600", at(3, 4, 9, 0)),
                                            F(tw, "2330", sell, "2500", "610", at(4, 2, 9, 0)),
                                            F(tw, "2330", sell, "400", "620", at(5, 2, 9, 0)).opens(),
                                            F(tw, "2330", buy, "400", "615", at(5, 3, 9, 0))});
    // A store adds a file's fills whose keys it does not hold yet.
    const auto merged = [](std::vector<Fill> held, const std::vector<Fill>& incoming) {
        // Compares keys alone and appends at the end, so the two merge orders produce differently
        // ordered lists of the same fills.
        for (const Fill& f : incoming)
            if (std::none_of(held.begin(), held.end(), [&](const Fill& h) { return h.key == f.key; }))
                held.push_back(f);
        return held;
    };
    const std::vector<Fill> inOrder = merged(first, second);
    const std::vector<Fill> reversed = merged(second, first);
    // The files have 4 and 5 fills with 2 in common, which leaves 7 either way.
    ASSERT_EQ(inOrder.size(), 7u);
    ASSERT_EQ(reversed.size(), 7u);
    const PositionBuild a = build(inOrder);
    const PositionBuild b = build(reversed);
    ASSERT_EQ(a.trades.size(), 2u);
    ASSERT_EQ(b.trades.size(), a.trades.size());
    for (std::size_t t = 0; t < a.trades.size(); ++t)
        EXPECT_EQ(a.trades[t].row, b.trades[t].row);
    // Bought 3000 for 1780000, sold 3000 for 1820000 (500 @ 590, 2500 @ 610).
    EXPECT_EQ(str(a.trades[0].row.quantity), "3000");
    // 1780000 / 3000 and 1820000 / 3000, both cut after eight decimals. The position is flat after
    // the sale of 2500 in April, so the first trade ends there.
    EXPECT_EQ(str(a.trades[0].row.price), "593.33333333");
    EXPECT_EQ(str(a.trades[0].row.exitPrice), "606.66666666");
    // The sale in May is marked as opening, so it begins a short instead of a single sale.
    EXPECT_EQ(str(a.trades[1].row.direction), "short");
}

// Keys and ranks are set once, before shuffling, so only the position in the list changes. Three
// fills share one second on March 4, and their ranks alone keep them in order; keying again after
// a shuffle would rank them anew.
TEST(PositionBuilder, ResultIsAPureFunctionOfTheSetOfFills)
{
    std::vector<Fill> fills = keyed({F(fut, "TX", buy, "2", "20000", at(3, 4, 9, 0)).points("200"),
                                     F(fut, "TX", sell, "3", "20050", at(3, 4, 9, 0)).points("200"),
                                     F(fut, "TX", buy, "1", "20010", at(3, 4, 9, 0)).points("200"),
                                     F(fut, "TX", buy, "4", "20020", at(3, 5, 9, 0)).points("200"),
                                     F(fut, "TX", sell, "1", "20030", at(3, 5, 9, 1)).points("200"),
                                     F(fut, "TX", sell, "5", "19990", at(3, 6, 9, 1)).points("200")});
    // The holding runs 2, -1, 0, 4, 3, -2. That gives a long, a short, another long, and a short
    // of 2 left open, with two crossing fills among them.
    const PositionBuild reference = build(fills);
    // The fixed seed makes the generator yield the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(fills.begin(), fills.end(), random);
        const PositionBuild again = build(fills);
        ASSERT_EQ(again.trades.size(), reference.trades.size());
        // Whole rows are compared, so hash, times and costs must match as well as the amounts.
        for (std::size_t t = 0; t < again.trades.size(); ++t)
            EXPECT_EQ(again.trades[t].row, reference.trades[t].row);
    }
}

// The fill says nothing about opening or closing. A stock sale like this would stay single, but a
// futures sale starts a short: 1 × 20000 × 200 = 4000000.
TEST(PositionBuilder, FuturesSaleOnAFlatPositionOpensAShortWhateverTheRowSays)
{
    const PositionBuild result =
        build(keyed({F(fut, "TX", sell, "1", "20000", at(3, 4, 9, 0)).points("200")}));
    ASSERT_EQ(result.trades.size(), 1u);
    EXPECT_FALSE(result.trades[0].single);
    EXPECT_EQ(str(result.trades[0].row.direction), "short");
    EXPECT_EQ(str(result.trades[0].row.status), "open");
    EXPECT_EQ(str(result.trades[0].row.grossAmount), "4000000");
}

} // namespace
} // namespace pennaro

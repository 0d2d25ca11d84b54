/*
 * Checks how trade arguments become database rows, how open rows are closed, how stored rows are
 * edited, and how their text amounts are read back. The tests start from a small argument set,
 * change the fields of interest, run a build function and compare the resulting column text
 * exactly. Where a later step works on a saved trade, the companion first passes through stored(),
 * which stands in for the insert and read-back. No database is opened and no state is shared
 * between tests, so they can run in any order.
 */
#include "domain/trading/trade_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <functional>
#include <string>
#include <type_traits>

namespace pennaro {
namespace {

// Takes the parse result without checking it, so the text must be a valid decimal. Tests of
// malformed amounts put the raw text into a Trade instead.
Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }
// The str overloads turn values into std::string so that EXPECT_EQ can compare them with plain
// literals, which also makes the comparison one of exact text: "48.0" would not equal "48".
std::string str(const Decimal& value) { return value.toStdString(); }
std::string str(const QString& value) { return value.toStdString(); }
std::string str(const Value<QString>& value) { return value.value().toStdString(); }
// A present null prints as "<null>", which keeps it apart from an empty text in both expectations
// and failure messages.
std::string str(const Value<OptText>& value)
{
    const OptText& text = value.value();
    return text ? text->toStdString() : std::string("<null>");
}

// The date is fixed and the time is local on purpose: the row hash uses local times without a zone
// suffix, so the expected digests do not depend on the machine's time zone. The milliseconds are
// there because they are hashed too.
QDateTime local(int hour, int minute, int ms = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, 0, ms), Qt::LocalTime);
}

// Lists the columns a companion would write, in the order toColumns yields them. Tests use it
// where the difference between "not written" and "written as null" matters.
QStringList presentColumns(const TradesCompanion& row)
{
    QStringList names;
    for (const auto& [name, value] : row.toColumns())
        names.append(QString::fromLatin1(name));
    return names;
}

// A companion column has three states: absent, present with a value, and present but null. The
// present() test comes first so that value() is read only from a column that has one.
bool isPresentNull(const Value<OptText>& value) { return value.present() && !value.value().has_value(); }

// The row a database insert of `row` would read back: absent columns take the table defaults.
Trade stored(const TradesCompanion& row)
{
    // Reads an optional column or falls back to its default. Required columns below call value()
    // directly, so a builder that forgets one is not papered over by a fallback here.
    const auto pick = [](const auto& column, auto fallback) {
        using Column = std::remove_cvref_t<decltype(column.value())>;
        // The fallback is converted to the column's own type because the two arms of the
        // conditional need a common type, for example OptText() against an optional text column.
        return column.present() ? column.value() : Column(fallback);
    };
    Trade t;
    // A fixed id is enough, since no test here reads it back.
    t.id = 1;
    t.assetClass = row.assetClass.value();
    t.symbol = row.symbol.value();
    // The fallbacks from here on must match the table's column defaults. If a default changes
    // there and not here, tests that go through stored() would work on a row the database never
    // returns.
    t.kind = pick(row.kind, QStringLiteral("trade"));
    t.side = pick(row.side, OptText());
    t.tradeFlag = pick(row.tradeFlag, QStringLiteral("normal"));
    t.quantity = row.quantity.value();
    t.price = row.price.value();
    t.quoteCurrency = row.quoteCurrency.value();
    t.grossAmount = row.grossAmount.value();
    t.fee = pick(row.fee, QStringLiteral("0"));
    t.feeCurrency = row.feeCurrency.value();
    t.tax = pick(row.tax, QStringLiteral("0"));
    t.openedAt = row.openedAt.value();
    t.fxToTwd = row.fxToTwd.value();
    t.fxToUsd = row.fxToUsd.value();
    t.source = pick(row.source, QStringLiteral("manual"));
    t.sourceRef = pick(row.sourceRef, OptText());
    t.rowHash = row.rowHash.value();
    t.direction = pick(row.direction, OptText());
    t.exitPrice = pick(row.exitPrice, OptText());
    t.leverage = pick(row.leverage, OptText());
    t.realizedPnl = pick(row.realizedPnl, OptText());
    t.takeProfit = pick(row.takeProfit, OptText());
    t.stopLoss = pick(row.stopLoss, OptText());
    t.rating = pick(row.rating, OptInt());
    t.imagePath = pick(row.imagePath, OptText());
    t.strategyTag = pick(row.strategyTag, OptText());
    t.mistakeTags = pick(row.mistakeTags, OptText());
    t.status = pick(row.status, QStringLiteral("closed"));
    t.extras = pick(row.extras, OptText());
    t.note = pick(row.note, OptText());
    t.closedAt = pick(row.closedAt, OptDateTime());
    return t;
}

// Base case for one-sided rows: 1000 shares at 50, so a gross of 50000. The source is left at its
// default, which the tests expect to come out as "manual". Each call returns a fresh value, so a
// test can change its copy freely.
OneSidedTradeArgs twBuy()
{
    // Designated initialisers have to follow the declaration order of the struct's fields, so a
    // new field belongs at its declared position, not at the end.
    return {.assetClass = AssetClass::stockTw,
            .fxToTwd = dec("1"),
            .fxToUsd = dec("0.03125"),
            .kind = TradeKind::trade,
            .openedAt = local(9, 30),
            .price = dec("50"),
            .quantity = dec("1000"),
            .quoteCurrency = QStringLiteral("TWD"),
            .side = Side::buy,
            .symbol = QStringLiteral("2330")};
}

// Base case for round trips: one lot in at 20000 and out at 20100 with 200 per point, so a gross
// result of 100 × 200 = 20000. No exit time is set, which the builder treats as out on the entry's
// day.
RoundTripArgs txLong()
{
    return {.assetClass = AssetClass::twFutures,
            .direction = Direction::long_,
            .entryPrice = dec("20000"),
            .exitPrice = dec("20100"),
            .fxToTwd = dec("1"),
            .fxToUsd = dec("0.03125"),
            .openedAt = local(8, 45),
            .pointValue = dec("200"),
            .quantity = dec("1"),
            .quoteCurrency = QStringLiteral("TWD"),
            .symbol = QStringLiteral("TX")};
}

// The entry half of txLong() with the same price, size, point value and time, so that closing it
// at 20100 can be compared figure by figure with the round trip. The symbol is left at its
// default.
ActivePositionArgs txOpen()
{
    return {.assetClass = AssetClass::twFutures,
            .direction = Direction::long_,
            .entryPrice = dec("20000"),
            .fxToTwd = dec("1"),
            .fxToUsd = dec("0.03125"),
            .quoteCurrency = QStringLiteral("TWD"),
            .quantity = dec("1"),
            .pointValue = dec("200"),
            .openedAt = local(8, 45)};
}

// ---- row hash ----

TEST(RowHash, MatchesDigestsComputedOutsideTheProgram)
{
    // Expected digests from `printf '%s' '<joined parts>' | sha256sum`.
    struct Case {
        QStringList parts;
        const char* sha256;
    };
    // The parts are joined with "|" before hashing. The second case holds Chinese text, which pins
    // the byte encoding of the joined string, and the last one shows that an empty list is still
    // hashed.
    const Case cases[] = {
        {{"stock_tw", "2330", "buy", "1000", "50", "2024-03-05T09:30:00.000", "manual", ""},
         "ad6c291a350fc8c6d10c22a3b3dfccc01661a6e4b40a92937c945cdcbfb6db9b"},
        {{QStringLiteral("stock_tw"),
          QStringLiteral("台積電"),
          QStringLiteral("sell"),
          QStringLiteral("1"),
          QStringLiteral("600"),
          QStringLiteral("2024-03-05T01:30:00.000Z"),
          QStringLiteral("csv"),
          QString()},
         "2cedc5af18cb92e49ab35c88acbd16e61a47867aacdc956472f3459a7a0a8069"},
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(rowHash(c.parts)), c.sha256) << str(c.parts.join(u'|'));
}

// The digests tie down which fields each builder hashes, their order and their text form. Rows
// already stored carry these hashes, so changing any of the three would make the same trade hash
// differently from its saved row.
TEST(RowHash, BuildOperationsHashTheirIdentifyingParts)
{
    // Each expected digest is of the joined parts shown beside it, computed with sha256sum.
    const QString oneSided = buildTradeCompanion(twBuy(), TaxCalculator()).rowHash.value();
    // stock_tw|2330|buy|1000|50|2024-03-05T09:30:00.000|manual|
    EXPECT_EQ(str(oneSided), "ad6c291a350fc8c6d10c22a3b3dfccc01661a6e4b40a92937c945cdcbfb6db9b");

    // Source and reference are the last two parts. When there is no reference the final separator
    // stays, as in "manual|" above, so the number of parts does not vary.
    OneSidedTradeArgs imported = twBuy();
    imported.source = QStringLiteral("csv");
    imported.sourceRef = QStringLiteral("ORD-1");
    // stock_tw|2330|buy|1000|50|2024-03-05T09:30:00.000|csv|ORD-1
    EXPECT_EQ(str(buildTradeCompanion(imported, TaxCalculator()).rowHash),
              "7314ba854ae7e11f31f034f88d24793003b04c08b9e03845f6141c1ca5709f10");

    // tw_futures|TX|long|1|20000|20100|2024-03-05T08:45:00.000|manual|
    EXPECT_EQ(str(buildIntradayTradeCompanion(txLong(), TaxCalculator()).rowHash),
              "4d861baf371549b105d1edb57f7e1b479fa8c2a295547aed7ee06a04988f7e8b");

    // An open position hashes its direction in place of a side and adds the status before the
    // source. The price 65000.50 is hashed as 65000.5, and the 123 milliseconds are kept.
    ActivePositionArgs open{.assetClass = AssetClass::crypto,
                            .direction = Direction::short_,
                            .entryPrice = dec("65000.50"),
                            .fxToTwd = dec("32"),
                            .fxToUsd = dec("1"),
                            .symbol = QStringLiteral("BTCUSDT"),
                            .status = TradeStatus::open,
                            .quoteCurrency = QStringLiteral("USDT"),
                            .quantity = dec("0.5"),
                            .openedAt = local(21, 0, 123)};
    // crypto|BTCUSDT|short|0.5|65000.5|2024-03-05T21:00:00.123|open|manual|
    EXPECT_EQ(str(buildActiveIntradayCompanion(open).rowHash),
              "db9382aaccd1c467aef7ed15a9d79a9db01ab0fa6a78435c681c57a78e1ab063");

    // A UTC time is hashed with a trailing Z and is not converted to local time. The result equals
    // the second digest of the table above, which was computed from the joined text directly.
    OneSidedTradeArgs utc = twBuy();
    utc.symbol = QStringLiteral("台積電");
    utc.side = Side::sell;
    utc.quantity = dec("1");
    utc.price = dec("600");
    utc.openedAt = QDateTime(QDate(2024, 3, 5), QTime(1, 30), Qt::UTC);
    utc.source = QStringLiteral("csv");
    // stock_tw|台積電|sell|1|600|2024-03-05T01:30:00.000Z|csv|
    EXPECT_EQ(str(buildTradeCompanion(utc, TaxCalculator()).rowHash),
              "2cedc5af18cb92e49ab35c88acbd16e61a47867aacdc956472f3459a7a0a8069");
}

// Guards against a part being dropped from the hash: each change touches exactly one of the eight
// parts and has to move the digest.
TEST(RowHash, OneSidedHashChangesWithEachOfItsEightParts)
{
    const TaxCalculator calculator;
    const QString base = buildTradeCompanion(twBuy(), calculator).rowHash.value();
    // SHA-256 in hex has 64 digits. The assertion stops the test here, because comparing against
    // an empty or cut base would make the inequality checks below pass for the wrong reason.
    ASSERT_EQ(base.size(), 64);
    // The entries follow the order in which the parts are joined, so the index printed on failure
    // names the part that had no effect.
    const std::function<void(OneSidedTradeArgs&)> changes[] = {
        [](OneSidedTradeArgs& a) { a.assetClass = AssetClass::stockUs; },
        [](OneSidedTradeArgs& a) { a.symbol = QStringLiteral("2317"); },
        [](OneSidedTradeArgs& a) { a.side = Side::sell; },
        [](OneSidedTradeArgs& a) { a.quantity = dec("999"); },
        [](OneSidedTradeArgs& a) { a.price = dec("50.5"); },
        [](OneSidedTradeArgs& a) { a.openedAt = a.openedAt.addSecs(1); },
        [](OneSidedTradeArgs& a) { a.source = QStringLiteral("csv"); },
        [](OneSidedTradeArgs& a) { a.sourceRef = QStringLiteral("A1"); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Starts from a fresh copy each time. Reusing one object would pile up the changes, and a
        // part without effect would hide behind an earlier one.
        OneSidedTradeArgs args = twBuy();
        changes[i](args);
        EXPECT_NE(buildTradeCompanion(args, calculator).rowHash.value(), base) << "part " << i;
    }
    // Fields outside the eight, and equal values written differently, leave it alone.
    OneSidedTradeArgs same = twBuy();
    same.note = QStringLiteral("memo");
    // The kind is not hashed, so a trade and a dividend that agree in the eight parts share one
    // hash.
    same.kind = TradeKind::dividend;
    // 50.000 and 50 give the same canonical decimal text, so trailing zeros in the input cannot
    // produce a second identity.
    same.price = dec("50.000");
    EXPECT_EQ(buildTradeCompanion(same, calculator).rowHash.value(), base);
}

// ---- one-sided rows ----

TEST(BuildTradeCompanion, TaiwanStockBuyWithDefaults)
{
    const TradesCompanion row = buildTradeCompanion(twBuy(), TaxCalculator());
    // An empty list means the builder filled in each column that has no default, so the row is
    // complete enough to insert.
    EXPECT_TRUE(row.missingRequired().isEmpty());
    EXPECT_EQ(str(row.grossAmount), "50000");
    // 50000 × 0.1425 % = 71.25. The fee keeps its cents, and a Taiwan stock purchase bears no tax.
    EXPECT_EQ(str(row.fee), "71.25");
    EXPECT_EQ(str(row.tax), "0");
    EXPECT_EQ(str(row.kind), "trade");
    EXPECT_EQ(str(row.side), "buy");
    EXPECT_EQ(str(row.tradeFlag), "normal");
    EXPECT_EQ(str(row.status), "closed");
    EXPECT_EQ(str(row.feeCurrency), "TWD");
    EXPECT_EQ(str(row.source), "manual");
    EXPECT_EQ(str(row.sourceRef), "<null>");
    EXPECT_EQ(str(row.extras), "<null>");
    // A purchase is money going out: −(50000 + 71.25) = −50071.25. Going through stored() proves
    // that the saved text is enough to arrive at the amount.
    EXPECT_EQ(str(TradeMath::signedQuoteAmount(stored(row))), "-50071.25");

    // The caller owns the account, MFE/MAE and creation; a one-sided row has no round-trip columns.
    for (const char* column : {"id",
                               "direction",
                               "exit_price",
                               "leverage",
                               "realized_pnl",
                               "closed_at",
                               "account_id",
                               "mfe_price",
                               "mae_price",
                               "created_at"}) {
        // Absent, not null: a null written here would overwrite what the caller or the table
        // supplies for that column.
        EXPECT_FALSE(presentColumns(row).contains(QLatin1StringView(column))) << column;
    }
}

// Runs one-sided rows through several asset, kind and side combinations and checks the stored
// amounts as well as the signed amount read back from them.
TEST(BuildTradeCompanion, ComputesEachSideByItsCalculatorRule)
{
    struct Case {
        const char* name;
        AssetClass asset;
        TradeKind kind;
        Side side;
        TradeFlag flag;
        bool isEtf;
        const char* quantity;
        const char* price;
        const char* gross;
        const char* fee;
        const char* tax;
        // Positive when money comes in, negative when it goes out.
        const char* signedAmount;
    };
    // Traced: the day-trade sale pays 50000 × 0.15 % = 75 and leaves 50000 − 71.25 − 75 =
    // 49853.75, while the ETF sale pays 0.1 %, which is 50. The dividend leaves 100 − 30 = 70
    // although its side is buy. The futures row takes no point value, so its gross is 2 × 20000 =
    // 40000 and its tax 0.8. Funding on the sell side counts as received: 3.5 − 0.0035 = 3.4965.
    const Case cases[] = {
        {"tw day-trade sale",
         AssetClass::stockTw,
         TradeKind::trade,
         Side::sell,
         TradeFlag::dayTrade,
         false,
         "1000",
         "50",
         "50000",
         "71.25",
         "75",
         "49853.75"},
        {"tw etf sale",
         AssetClass::stockTw,
         TradeKind::trade,
         Side::sell,
         TradeFlag::normal,
         true,
         "1000",
         "50",
         "50000",
         "71.25",
         "50",
         "49878.75"},
        {"us dividend ignores fee",
         AssetClass::stockUs,
         TradeKind::dividend,
         Side::buy,
         TradeFlag::normal,
         false,
         "1",
         "100",
         "100",
         "0",
         "30",
         "70"},
        {"futures single side: no multiplier",
         AssetClass::twFutures,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         false,
         "2",
         "20000",
         "40000",
         "50",
         "0.8",
         "-40050.8"},
        {"crypto funding paid",
         AssetClass::crypto,
         TradeKind::funding,
         Side::sell,
         TradeFlag::normal,
         false,
         "1",
         "3.5",
         "3.5",
         "0.0035",
         "0",
         "3.4965"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the fields in the table are replaced. The quote currency stays TWD even for the US
        // and crypto cases, so the rule chosen depends on the asset class and not on the currency.
        OneSidedTradeArgs args = twBuy();
        args.assetClass = c.asset;
        args.kind = c.kind;
        args.side = c.side;
        args.tradeFlag = c.flag;
        args.isEtf = c.isEtf;
        args.quantity = dec(c.quantity);
        args.price = dec(c.price);
        const TradesCompanion row = buildTradeCompanion(args, TaxCalculator());
        EXPECT_EQ(str(row.grossAmount), c.gross);
        EXPECT_EQ(str(row.fee), c.fee);
        EXPECT_EQ(str(row.tax), c.tax);
        EXPECT_EQ(str(row.tradeFlag), str(TradeFlagX::code(c.flag)));
        EXPECT_EQ(str(TradeMath::signedQuoteAmount(stored(row))), c.signedAmount);
    }
}

// Lists are stored as JSON arrays in one text column and decimals in canonical form, so equal
// inputs end up as equal text whatever way they were typed.
TEST(BuildTradeCompanion, EncodesListsOptionalsAndTheEtfMarker)
{
    OneSidedTradeArgs args = twBuy();
    args.isEtf = true;
    args.strategyTags = {QStringLiteral("突破"), QStringLiteral("順勢")};
    args.mistakeTags = {QStringLiteral("追單")};
    args.imagePaths = {QStringLiteral("/home/u/Documents/images/trade_1.png")};
    // Take-profits are normalised before encoding: 55.50 becomes "55.5" and 6e1 becomes "60". They
    // are written as JSON strings, which keeps them from being read back as floating-point
    // numbers.
    args.takeProfits = {dec("55.50"), dec("6e1")};
    args.stopLoss = dec("48.0");
    args.rating = 4;
    args.note = QStringLiteral("備註");
    args.quantity = dec("1000.00");
    args.fxToUsd = dec("0.031250");
    const TradesCompanion row = buildTradeCompanion(args, TaxCalculator());

    EXPECT_EQ(str(row.strategyTag), "[\"突破\",\"順勢\"]");
    EXPECT_EQ(str(row.mistakeTags), "[\"追單\"]");
    EXPECT_EQ(str(row.imagePath), "[\"/home/u/Documents/images/trade_1.png\"]");
    EXPECT_EQ(str(row.takeProfit), "[\"55.5\",\"60\"]");
    EXPECT_EQ(str(row.stopLoss), "48");
    EXPECT_EQ(row.rating.value(), OptInt(4));
    EXPECT_EQ(str(row.note), "備註");
    // The ETF marker has no column of its own and travels in extras. Closing a position later
    // depends on finding it there to pick the ETF tax rate.
    EXPECT_EQ(str(row.extras), "{\"twEtf\":true}");
    EXPECT_EQ(str(row.quantity), "1000"); // canonical decimal text
    EXPECT_EQ(str(row.fxToUsd), "0.03125");

    // Outside Taiwan stocks the ETF flag is meaningless and nothing is written for it.
    args.assetClass = AssetClass::stockUs;
    // The flag is still true in args; only the asset class has changed. Present null rather than
    // absent, so an edit from a Taiwan ETF to a US stock also removes the old marker.
    EXPECT_TRUE(isPresentNull(buildTradeCompanion(args, TaxCalculator()).extras));
}

// If these columns were absent, an edit would leave the old value in the row after the user
// emptied the field.
TEST(BuildTradeCompanion, EmptyListsAndMissingOptionalsAreWrittenAsNullSoAnEditClearsThem)
{
    const TradesCompanion row = buildTradeCompanion(twBuy(), TaxCalculator());
    EXPECT_TRUE(isPresentNull(row.takeProfit));
    EXPECT_TRUE(isPresentNull(row.imagePath));
    EXPECT_TRUE(isPresentNull(row.strategyTag));
    EXPECT_TRUE(isPresentNull(row.mistakeTags));
    EXPECT_TRUE(isPresentNull(row.stopLoss));
    EXPECT_TRUE(isPresentNull(row.note));
    // The rating is an optional integer, which isPresentNull does not accept, so presence and null
    // are checked separately.
    EXPECT_TRUE(row.rating.present());
    EXPECT_FALSE(row.rating.value().has_value());
}

// ---- closed round trips ----

TEST(BuildIntradayTradeCompanion, LongTxRoundTrip)
{
    const TradesCompanion row = buildIntradayTradeCompanion(txLong(), TaxCalculator());
    EXPECT_TRUE(row.missingRequired().isEmpty());
    // 1 lot × 20000 × 200 per point. The gross is taken from the entry side and includes the point
    // value.
    EXPECT_EQ(str(row.grossAmount), "4000000");
    EXPECT_EQ(str(row.fee), "100");
    // Both sides are taxed: (4000000 + 4020000) × 0.00002 = 160.4.
    EXPECT_EQ(str(row.tax), "160.4");
    // The price gain less the costs: 100 × 200 − 100 − 160.4 = 19739.6.
    EXPECT_EQ(str(row.realizedPnl), "19739.6");
    EXPECT_EQ(str(row.tradeFlag), "day_trade");
    EXPECT_EQ(str(row.side), "buy");
    EXPECT_EQ(str(row.direction), "long");
    EXPECT_EQ(str(row.price), "20000");
    EXPECT_EQ(str(row.exitPrice), "20100");
    EXPECT_EQ(str(row.kind), "trade");
    EXPECT_EQ(str(row.status), "closed");
    // Without an exit time the column is written as null. It is not left out, so editing a trip to
    // remove its exit time takes effect.
    EXPECT_TRUE(row.closedAt.present());
    EXPECT_FALSE(row.closedAt.value().has_value());
    EXPECT_TRUE(isPresentNull(row.leverage));
    EXPECT_TRUE(isPresentNull(row.extras));

    const Trade trade = stored(row);
    // The point value is recovered by dividing the gross by quantity and price, 4000000 / (1 ×
    // 20000) = 200. That is why the gross has to include it.
    EXPECT_EQ(str(contractMultiplier(trade)), "200");
    // The realised result already has fee and tax taken off, so it is returned as it stands and
    // the costs are not subtracted a second time.
    EXPECT_EQ(str(TradeMath::signedQuoteAmount(trade)), "19739.6");
}

// Covers which side of the trip is taxed, how direction turns a price move into profit or loss,
// and which assets are flagged as day trades without being asked.
TEST(BuildIntradayTradeCompanion, ResultFeesAndFlagByAssetAndDirection)
{
    struct Case {
        const char* name;
        // The flag the caller passes in. The stock cases follow it, while the crypto, forex and
        // metal cases come out as day trades although it is false.
        AssetClass asset;
        Direction direction;
        bool dayTrade;
        bool isEtf;
        const char* quantity;
        const char* entry;
        const char* exit;
        const char* fee;
        const char* tax;
        const char* realised;
        const char* flag;
        const char* side;
    };
    // First case traced: fees are (100000 + 110000) × 0.1425 % = 299.25, tax is 0.3 % of the
    // 110000 sale = 330, so 10000 − 629.25 = 9370.75 remains. The short that follows sells at its
    // entry, so the tax falls on the entry amount and the figures match. In the ETF short the flag
    // asks for a day trade, yet the 100000 sale is taxed at the ETF's 0.1 %, giving 100.
    const Case cases[] = {
        {"tw long",
         AssetClass::stockTw,
         Direction::long_,
         false,
         false,
         "1000",
         "100",
         "110",
         "299.25",
         "330",
         "9370.75",
         "normal",
         "buy"},
        {"tw short taxes the entry",
         AssetClass::stockTw,
         Direction::short_,
         false,
         false,
         "1000",
         "110",
         "100",
         "299.25",
         "330",
         "9370.75",
         "normal",
         "sell"},
        {"tw day trade",
         AssetClass::stockTw,
         Direction::long_,
         true,
         false,
         "1000",
         "100",
         "110",
         "299.25",
         "165",
         "9535.75",
         "day_trade",
         "buy"},
        {"tw etf short",
         AssetClass::stockTw,
         Direction::short_,
         true,
         true,
         "2000",
         "50",
         "45",
         "270.75",
         "100",
         "9629.25",
         "day_trade",
         "sell"},
        {"us long keeps overnight flag",
         AssetClass::stockUs,
         Direction::long_,
         false,
         false,
         "10",
         "100",
         "110",
         "0.03058",
         "0",
         "99.96942",
         "normal",
         "buy"},
        {"crypto short falling price wins",
         AssetClass::crypto,
         Direction::short_,
         false,
         false,
         "2",
         "100",
         "90",
         "0.209",
         "0",
         "19.791",
         "day_trade",
         "sell"},
        {"forex always a day trade",
         AssetClass::forex,
         Direction::long_,
         false,
         false,
         "1000",
         "1.1",
         "1.09",
         "0",
         "0",
         "-10",
         "day_trade",
         "buy"},
        {"metal loss",
         AssetClass::metal,
         Direction::short_,
         false,
         false,
         "1",
         "2000",
         "2010",
         "0",
         "0",
         "-10",
         "day_trade",
         "sell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundTripArgs args = txLong();
        args.closedAt = local(13, 30).addDays(1); // held overnight: only the flag makes a day trade
        args.assetClass = c.asset;
        args.direction = c.direction;
        args.dayTrade = c.dayTrade;
        args.isEtf = c.isEtf;
        // With no point value the multiplier is 1, so the gross is plainly quantity × entry, as
        // the last check in the loop expects.
        args.pointValue = std::nullopt;
        args.quantity = dec(c.quantity);
        args.entryPrice = dec(c.entry);
        args.exitPrice = dec(c.exit);
        const TradesCompanion row = buildIntradayTradeCompanion(args, TaxCalculator());
        EXPECT_EQ(str(row.fee), c.fee);
        EXPECT_EQ(str(row.tax), c.tax);
        EXPECT_EQ(str(row.realizedPnl), c.realised);
        EXPECT_EQ(str(row.tradeFlag), c.flag);
        // The side is that of the opening execution: buy for a long, sell for a short.
        EXPECT_EQ(str(row.side), c.side);
        EXPECT_EQ(str(row.direction), str(DirectionX::code(c.direction)));
        EXPECT_EQ(str(row.grossAmount), str(dec(c.quantity) * dec(c.entry)));
    }
}

// An import may carry its broker's own figures. These replace the computed ones and are not mixed
// with them.
TEST(BuildIntradayTradeCompanion, ImportOverridesReplaceComputedFeeAndResult)
{
    RoundTripArgs args = txLong();
    args.assetClass = AssetClass::crypto;
    args.pointValue = std::nullopt;
    args.entryPrice = dec("100");
    args.exitPrice = dec("200");
    // The prices alone would give a gain, so a negative result can only have come from the
    // override.
    args.realizedPnlOverride = dec("-12.5");
    args.feeOverride = dec("1.2");
    args.source = QStringLiteral("csv");
    args.sourceRef = QStringLiteral("T-1");
    const TradesCompanion both = buildIntradayTradeCompanion(args, TaxCalculator());
    EXPECT_EQ(str(both.realizedPnl), "-12.5");
    EXPECT_EQ(str(both.fee), "1.2");
    // A fee override also sets the tax to zero. No separate tax is worked out beside a fee that
    // came from the broker.
    EXPECT_EQ(str(both.tax), "0");
    EXPECT_EQ(str(both.source), "csv");
    EXPECT_EQ(str(both.sourceRef), "T-1");

    // A fee override alone still yields gross result minus that fee, with no tax.
    RoundTripArgs feeOnly = txLong();
    feeOnly.assetClass = AssetClass::stockTw;
    feeOnly.pointValue = std::nullopt;
    feeOnly.quantity = dec("1000");
    feeOnly.entryPrice = dec("50");
    feeOnly.exitPrice = dec("55");
    feeOnly.feeOverride = dec("10");
    const TradesCompanion row = buildIntradayTradeCompanion(feeOnly, TaxCalculator());
    EXPECT_EQ(str(row.fee), "10");
    EXPECT_EQ(str(row.tax), "0");
    // (55 − 50) × 1000 − 10 = 4990. The usual tax on a Taiwan stock sale is left out because the
    // fee was given.
    EXPECT_EQ(str(row.realizedPnl), "4990");
}

TEST(BuildIntradayTradeCompanion, WritesExitTimeLeverageAndMultipliedNotional)
{
    RoundTripArgs args = txLong();
    args.closedAt = local(13, 30);
    args.leverage = dec("10.0");
    args.quantity = dec("3");
    const TradesCompanion row = buildIntradayTradeCompanion(args, TaxCalculator());
    // A given exit time is stored unchanged; compare the null written for a trip without one.
    EXPECT_EQ(row.closedAt.value(), OptDateTime(local(13, 30)));
    EXPECT_EQ(str(row.leverage), "10");
    EXPECT_EQ(str(row.grossAmount), "12000000");
    EXPECT_EQ(str(row.fee), "300");   // 3 lots × 50 × 2 sides
    EXPECT_EQ(str(row.tax), "481.2"); // (12000000 + 12060000) × 0.00002
    // 3 lots × 100 points × 200 = 60000, less 300 and 481.2.
    EXPECT_EQ(str(row.realizedPnl), "59218.8");
}

// ---- open positions and closing them ----

TEST(BuildActiveIntradayCompanion, OpenPositionHasNoCostsOrResult)
{
    // Starts from the open futures position and sets the optional fields as well, to show that
    // they are stored although no cost is worked out yet.
    ActivePositionArgs args = txOpen();
    args.status = TradeStatus::pending;
    args.dayTrade = true;
    args.stopLoss = dec("19900");
    args.takeProfits = {dec("20200"), dec("20300")};
    const TradesCompanion row = buildActiveIntradayCompanion(args);
    EXPECT_TRUE(row.missingRequired().isEmpty());
    // The gross already includes the point value. Closing the position later takes the multiplier
    // back out of this column.
    EXPECT_EQ(str(row.grossAmount), "4000000");
    // Costs stay at zero until the position is closed, when the fees and tax for both sides are
    // worked out together.
    EXPECT_EQ(str(row.fee), "0");
    EXPECT_EQ(str(row.tax), "0");
    EXPECT_EQ(str(row.status), "pending");
    EXPECT_EQ(str(row.tradeFlag), "day_trade");
    EXPECT_EQ(str(row.side), "buy");
    EXPECT_EQ(str(row.direction), "long");
    EXPECT_EQ(str(row.source), "manual");
    EXPECT_TRUE(isPresentNull(row.sourceRef));
    EXPECT_TRUE(isPresentNull(row.exitPrice));
    EXPECT_TRUE(isPresentNull(row.realizedPnl));
    // Unlike the exit price and result, which are written as null, the exit time is left out of
    // the row altogether.
    EXPECT_FALSE(row.closedAt.present());
    EXPECT_EQ(str(row.takeProfit), "[\"20200\",\"20300\"]");
    EXPECT_EQ(str(row.stopLoss), "19900");

    // The status takes part in the hash: the same order pending and filled are different rows.
    args.status = TradeStatus::open;
    EXPECT_NE(buildActiveIntradayCompanion(args).rowHash.value(), row.rowHash.value());
}

// ---- edits of stored rows ----

TEST(KeepImportedIdentity, AnEditedImportKeepsItsIdentityAndAManualRowTakesTheNewOne)
{
    // Three rows from outside the program follow: an import with a reference, an import without
    // one and an API sync. They show that the source decides whether the identity is kept, not the
    // presence of a reference.
    RoundTripArgs imported = txLong();
    imported.source = QStringLiteral("csv");
    imported.sourceRef = QStringLiteral("B1203");
    RoundTripArgs importedWithoutRef = txLong();
    importedWithoutRef.source = QStringLiteral("csv");
    RoundTripArgs synced = txLong();
    synced.source = QStringLiteral("api");
    synced.sourceRef = QStringLiteral("77");
    const struct {
        RoundTripArgs original;
        bool keeps;
    } cases[] = {{imported, true}, {importedWithoutRef, true}, {synced, true}, {txLong(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.source.toStdString());
        // Identity is kept by comparing with the saved row, so the trip is first turned into one.
        const Trade original = stored(buildIntradayTradeCompanion(c.original, TaxCalculator()));
        RoundTripArgs typed = txLong(); // the form builds a manual row, here with another quantity
        // The new quantity gives the rebuilt row a different hash. Without it the manual case
        // could not tell whether the old or the new hash was used.
        typed.quantity = dec("2");
        const TradesCompanion rebuilt = buildIntradayTradeCompanion(typed, TaxCalculator());
        const TradesCompanion edit = keepImportedIdentity(rebuilt, original);

        // One arm is an object and the other a temporary, so the conditional makes a new Trade in
        // both cases. Binding it to a const reference keeps it alive until the end of the loop
        // body.
        const Trade& expected = c.keeps ? original : stored(rebuilt);
        EXPECT_EQ(str(edit.source), str(expected.source.text()));
        EXPECT_EQ(str(edit.sourceRef), expected.sourceRef ? str(*expected.sourceRef) : "<null>");
        EXPECT_EQ(str(edit.rowHash), str(expected.rowHash.toString()));
        // Also checks against the hash that should not have been chosen, which rules out a pass
        // because both happen to be equal.
        EXPECT_NE(edit.rowHash.value(), c.keeps ? rebuilt.rowHash.value() : original.rowHash.toString());
        EXPECT_EQ(str(edit.quantity), "2"); // the edit itself is kept either way
    }
}

// Opening a position and closing it later has to cost and earn the same as entering the finished
// trip in one go, so the expected figures are those of the LongTxRoundTrip test.
TEST(BuildCloseCompanion, ClosingAnOpenTxPositionMatchesTheRoundTrip)
{
    // buildCloseCompanion works from a saved row only. It gets the point value of 200 through the
    // gross amount, since nothing else hands it over.
    const Trade position = stored(buildActiveIntradayCompanion(txOpen()));
    const QDateTime exitTime = local(13, 44);
    const TradesCompanion close = buildCloseCompanion(dec("20100"), position, TaxCalculator(), exitTime);

    EXPECT_EQ(str(close.grossAmount), "4000000");
    EXPECT_EQ(str(close.fee), "100");
    EXPECT_EQ(str(close.tax), "160.4");
    EXPECT_EQ(str(close.exitPrice), "20100");
    EXPECT_EQ(str(close.realizedPnl), "19739.6");
    EXPECT_EQ(str(close.status), "closed");
    EXPECT_EQ(close.closedAt.value(), OptDateTime(exitTime));
    // The complete set of columns a close may write. Entry price, quantity, source and row hash
    // are not in it, so closing does not touch the row's identity. toColumns fixes the order, so a
    // moved column fails this check too.
    const QStringList expected{
        "trade_flag", "gross_amount", "fee", "tax", "exit_price", "realized_pnl", "status", "closed_at"};
    EXPECT_EQ(str(close.tradeFlag), "day_trade"); // as every futures round trip
    EXPECT_EQ(presentColumns(close), expected);
}

// Each case puts a property into the position, then closes it with nothing but the saved row, the
// exit price and the exit time. The property reaches the costs only if it was stored and read
// back.
TEST(BuildCloseCompanion, UsesTheStoredFlagEtfMarkerDirectionAndAsset)
{
    // Builds a position and returns it as a saved row, so that the table below can hold finished
    // trades.
    const auto position = [](AssetClass asset,
                             Direction direction,
                             const char* quantity,
                             const char* price,
                             bool dayTrade,
                             bool isEtf) {
        ActivePositionArgs args = txOpen();
        args.assetClass = asset;
        args.direction = direction;
        args.quantity = dec(quantity);
        args.entryPrice = dec(price);
        // Drops the futures point value inherited from txOpen(); otherwise the gross and the
        // result would be 200 times too large.
        args.pointValue = std::nullopt;
        args.dayTrade = dayTrade;
        args.isEtf = isEtf;
        return stored(buildActiveIntradayCompanion(args));
    };
    struct Case {
        const char* name;
        Trade trade;
        const char* exit;
        const char* fee;
        const char* tax;
        const char* realised;
    };
    // The first case needs both the direction and the ETF marker from the row: the entry of 2000 ×
    // 50 is the sale, taxed 0.1 % = 100. In the crypto case the fee is (30000 + 31000) × 0.055 % =
    // 33.55, so 1000 − 33.55 = 966.45. The one-sided crypto row above is charged 0.1 %.
    const Case cases[] = {
        {"tw etf short day trade",
         position(AssetClass::stockTw, Direction::short_, "2000", "50", true, true),
         "45",
         "270.75",
         "100",
         "9629.25"},
        {"tw long normal",
         position(AssetClass::stockTw, Direction::long_, "1000", "100", false, false),
         "110",
         "299.25",
         "330",
         "9370.75"},
        {"us long",
         position(AssetClass::stockUs, Direction::long_, "10", "100", false, false),
         "110",
         "0.03058",
         "0",
         "99.96942"},
        {"crypto uses the contract rate",
         position(AssetClass::crypto, Direction::long_, "0.5", "60000", false, false),
         "62000",
         "33.55",
         "0",
         "966.45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed the next day: only a stored flag makes a day trade.
        const TradesCompanion close =
            buildCloseCompanion(dec(c.exit), c.trade, TaxCalculator(), local(14, 0).addDays(1));
        EXPECT_EQ(str(close.fee), c.fee);
        EXPECT_EQ(str(close.tax), c.tax);
        EXPECT_EQ(str(close.realizedPnl), c.realised);
    }

    // An unknown asset code is treated as crypto, as everywhere else.
    Trade odd = position(AssetClass::crypto, Direction::long_, "0.5", "60000", false, false);
    // Only the stored code changes, so the same result of 966.45 shows that the crypto rules were
    // applied.
    odd.assetClass = QStringLiteral("bond");
    EXPECT_EQ(str(buildCloseCompanion(dec("62000"), odd, TaxCalculator(), local(14, 0)).realizedPnl),
              "966.45");

    odd.quantity = QStringLiteral("abc");
    // An unreadable quantity stops the close with an exception. contractMultiplier alone would
    // fall back to 1 for such a row, so the close does not rest on that fallback.
    EXPECT_THROW(buildCloseCompanion(dec("62000"), odd, TaxCalculator(), local(14, 0)), DecimalFormatError);
}

// ---- day trades ----

TEST(DayTrade, ATaiwanStockTripOutOnItsEntryDayIsOneWhicheverWayItCloses)
{
    // 1000 shares from 100 to 110: the sale of 110000 is taxed 0.3 %, as a day trade 0.15 %, as an
    // ETF 0.1 %.
    struct Case {
        const char* name;
        AssetClass asset;
        // The day-trade flag as the user set it, before the exit time is looked at.
        bool flagged;
        bool isEtf;
        OptDateTime closedAt; // none: out on the entry's day
        const char* tax;
        const char* flag;
    };
    // The day-trade rate applies when the trip is flagged or when it ends on the entry's calendar
    // date. 23:59:59 is still the same day, while 09:00 the next morning is not, although less
    // than 24 hours have passed. The flag of the ETF case is day_trade, yet its tax is 110000 ×
    // 0.1 % = 110 and not 165.
    const Case cases[] = {
        {"no exit time", AssetClass::stockTw, false, false, std::nullopt, "165", "day_trade"},
        {"out the same afternoon", AssetClass::stockTw, false, false, local(13, 20), "165", "day_trade"},
        {"out just before midnight",
         AssetClass::stockTw,
         false,
         false,
         QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)),
         "165",
         "day_trade"},
        {"out the next morning", AssetClass::stockTw, false, false, local(9, 0).addDays(1), "330", "normal"},
        {"flagged and held overnight",
         AssetClass::stockTw,
         true,
         false,
         local(9, 0).addDays(1),
         "165",
         "day_trade"},
        {"the etf rate still wins", AssetClass::stockTw, false, true, local(13, 20), "110", "day_trade"},
        {"a us stock has no day-trade rate", AssetClass::stockUs, false, false, local(13, 20), "0", "normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundTripArgs trip = txLong();
        trip.assetClass = c.asset;
        trip.symbol = QStringLiteral("2330");
        trip.pointValue = std::nullopt;
        trip.quantity = dec("1000");
        trip.entryPrice = dec("100");
        trip.exitPrice = dec("110");
        // Entry at 09:05 on the fixed date; the exit times in the table are judged against this
        // day.
        trip.openedAt = local(9, 5);
        trip.closedAt = c.closedAt;
        trip.dayTrade = c.flagged;
        trip.isEtf = c.isEtf;
        const TradesCompanion built = buildIntradayTradeCompanion(trip, TaxCalculator());
        EXPECT_EQ(str(built.tax), c.tax);
        EXPECT_EQ(str(built.tradeFlag), c.flag);

        // The same trip opened as a position and closed at its exit time costs the same.
        ActivePositionArgs position = txOpen();
        position.assetClass = c.asset;
        position.symbol = trip.symbol;
        position.pointValue = std::nullopt;
        position.quantity = trip.quantity;
        position.entryPrice = trip.entryPrice;
        position.openedAt = trip.openedAt;
        position.dayTrade = c.flagged;
        position.isEtf = c.isEtf;
        // The position is saved without any exit time, so whether it is a day trade can only be
        // settled when it is closed.
        const Trade open = stored(buildActiveIntradayCompanion(position));
        // A close needs a real exit time, so a case without one is closed at 13:00 on the entry's
        // day, which means the same as leaving the time out of a round trip.
        const TradesCompanion close =
            buildCloseCompanion(trip.exitPrice, open, TaxCalculator(), c.closedAt.value_or(local(13, 0)));
        EXPECT_EQ(str(close.tax), c.tax);
        EXPECT_EQ(str(close.tradeFlag), c.flag);
        // The comparison is with the row built in one step, so the two ways of entering a trip
        // cannot drift apart.
        EXPECT_EQ(str(close.fee), str(built.fee));
        EXPECT_EQ(str(close.realizedPnl), str(built.realizedPnl));
    }
}

// ---- stored costs of an edited row ----

TEST(StoredCosts, OnlyAnImportedRowCarryingItsBrokersAmountsIsNotTheProgramsOwn)
{
    const TaxCalculator defaults;
    // A sale of 1000 shares at 206: the settings give a fee of 293.55 and a tax of 618.
    OneSidedTradeArgs sale = twBuy();
    sale.side = Side::sell;
    sale.price = dec("206");
    const Trade entered = stored(buildTradeCompanion(sale, defaults));
    // The same sale is reused with another source, so the imported row differs from the entered
    // one in its source, and with it the hash, but not in any amount.
    sale.source = QStringLiteral("csv");
    const Trade imported = stored(buildTradeCompanion(sale, defaults));
    // Confirms the starting point: the computed costs equal the stored ones. If they did not, the
    // cases below would no longer show what makes a row count as computed elsewhere.
    ASSERT_EQ(computedCosts(imported, defaults), (FeeTax{dec("293.55"), dec("618")}));

    Trade broker = imported; // the file's fee, no tax
    broker.fee = QStringLiteral("602");
    broker.tax = QStringLiteral("0");
    Trade synced = broker;
    // An API sync is treated like a file import; being manual or not is what counts.
    synced.source = QStringLiteral("api");
    Trade enteredEarlier = entered; // entered under other fee settings
    enteredEarlier.fee = QStringLiteral("500");
    Trade unreadable = imported;
    // A fee that cannot be read cannot be matched with the computed one, so the row counts as
    // carrying foreign amounts. The function answers false here and does not throw.
    unreadable.fee = QStringLiteral("n/a");
    // Other fee settings give this sale a fee different from the stored 293.55. For an imported
    // row that is indistinguishable from a broker's own fee, so the answer is false.
    QMap<QString, QString> cheaper;
    cheaper.insert(QStringLiteral("fee.tw.discount"), QStringLiteral("0.6"));

    // Round trips: the file's result alone leaves the costs to the settings; a fee column does not.
    RoundTripArgs trip = txLong();
    trip.assetClass = AssetClass::stockTw;
    trip.pointValue = std::nullopt;
    trip.quantity = dec("1000");
    trip.entryPrice = dec("100");
    trip.exitPrice = dec("110");
    trip.source = QStringLiteral("csv");
    trip.realizedPnlOverride = dec("9000");
    const Trade resultOnly = stored(buildIntradayTradeCompanion(trip, defaults));
    // Set only after resultOnly has been stored, so that row keeps the computed costs. From here
    // on the trip has a fee of 310 and no tax.
    trip.feeOverride = dec("310");
    const Trade tripWithFee = stored(buildIntradayTradeCompanion(trip, defaults));

    // Each case carries its own calculator, because the answer for an imported row depends on the
    // settings it is compared with. A manual row is the program's own even if its amounts no
    // longer match the settings.
    const struct {
        const char* name;
        Trade trade;
        TaxCalculator calculator;
        bool computed;
    } cases[] = {
        {"entered in the program", entered, defaults, true},
        {"entered under other settings", enteredEarlier, defaults, true},
        {"imported without a fee column", imported, defaults, true},
        {"imported when the settings were others", imported, TaxCalculator::fromMap(cheaper), false},
        {"imported with the broker's fee", broker, defaults, false},
        {"synced with the broker's fee", synced, defaults, false},
        {"an unreadable stored fee", unreadable, defaults, false},
        {"a trip with the file's result only", resultOnly, defaults, true},
        {"a trip with the file's fee", tripWithFee, defaults, false},
        {"an open position", stored(buildActiveIntradayCompanion(txOpen())), defaults, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(costsComputedByProgram(c.trade, c.calculator), c.computed);
    }
}

// Two functions are told apart here. keepStoredCosts takes over the stored fee, tax, result and
// flag for an edit that leaves the prices alone. withStoredCosts takes over the costs but works
// out the result again from the new prices.
TEST(StoredCosts, AnEditKeepsTheStoredAmountsAndAResultFollowsNewPrices)
{
    // An imported swing trade with its broker's fee and the file's result.
    RoundTripArgs trip = txLong();
    trip.assetClass = AssetClass::stockTw;
    trip.symbol = QStringLiteral("2330");
    trip.pointValue = std::nullopt;
    trip.quantity = dec("1000");
    trip.entryPrice = dec("100");
    trip.exitPrice = dec("110");
    // Two days later, so the trip is no day trade and its flag is "normal".
    trip.closedAt = local(13, 0).addDays(2);
    trip.source = QStringLiteral("csv");
    trip.feeOverride = dec("602");
    trip.realizedPnlOverride = dec("9000");
    const Trade imported = stored(buildIntradayTradeCompanion(trip, TaxCalculator()));

    // The form rebuilds the row from its fields, with the settings' costs and a note.
    RoundTripArgs typed = trip;
    typed.source = QStringLiteral("manual");
    // The overrides are cleared because the form does not know them. The rebuilt row therefore has
    // computed costs, which is the loss that keepStoredCosts has to undo.
    typed.feeOverride.reset();
    typed.realizedPnlOverride.reset();
    typed.note = QStringLiteral("分批出場");
    const TradesCompanion rebuilt = buildIntradayTradeCompanion(typed, TaxCalculator());
    // Makes sure that the rebuilt fee differs from the broker's. Otherwise the 602 below would not
    // prove that it came from the stored row.
    ASSERT_EQ(str(rebuilt.fee), "299.25");
    const TradesCompanion kept = keepStoredCosts(rebuilt, imported);
    EXPECT_EQ(str(kept.fee), "602");
    EXPECT_EQ(str(kept.tax), "0");
    // The file's result is kept although it is not what prices and fee give: 10000 − 602 would be
    // 9398.
    EXPECT_EQ(str(kept.realizedPnl), "9000");
    EXPECT_EQ(str(kept.tradeFlag), "normal");
    // The note comes from the edit, so only costs, result and flag are taken from the stored row.
    EXPECT_EQ(str(kept.note), "分批出場");

    // A row stored before same-day trips were day trades keeps its flag with its tax.
    Trade legacy = stored(buildIntradayTradeCompanion(typed, TaxCalculator()));
    legacy.tradeFlag = QStringLiteral("normal");
    legacy.tax = QStringLiteral("330");
    // Without an exit time the trip now counts as same-day, and the rebuilt row would be a day
    // trade taxed 165. The stored flag and tax have to win together, since a flag without its
    // matching tax would contradict the row.
    typed.closedAt.reset();
    const TradesCompanion sameDay =
        keepStoredCosts(buildIntradayTradeCompanion(typed, TaxCalculator()), legacy);
    EXPECT_EQ(str(sameDay.tradeFlag), "normal");
    EXPECT_EQ(str(sameDay.tax), "330");

    // Out at 112 instead, keeping the broker's fee: 12000 − 602.
    typed.exitPrice = dec("112");
    const TradesCompanion repriced =
        withStoredCosts(buildIntradayTradeCompanion(typed, TaxCalculator()), imported);
    EXPECT_EQ(str(repriced.fee), "602");
    EXPECT_EQ(str(repriced.tax), "0");
    EXPECT_EQ(str(repriced.realizedPnl), "11398");

    // One execution has no result to move.
    OneSidedTradeArgs sale = twBuy();
    sale.side = Side::sell;
    sale.source = QStringLiteral("csv");
    // The broker's row is saved at a price of 50, then given its own costs. The price is changed
    // to 52 only afterwards, so the edit and the stored row differ.
    Trade brokerSale = stored(buildTradeCompanion(sale, TaxCalculator()));
    brokerSale.fee = QStringLiteral("70");
    brokerSale.tax = QStringLiteral("150");
    sale.price = dec("52");
    const TradesCompanion resold = withStoredCosts(buildTradeCompanion(sale, TaxCalculator()), brokerSale);
    EXPECT_EQ(str(resold.fee), "70");
    EXPECT_EQ(str(resold.tax), "150");
    // A one-sided row has no result column, and none may be added: a present result would replace
    // the signed amount worked out from gross and costs.
    EXPECT_FALSE(resold.realizedPnl.present());
    brokerSale.tax = QStringLiteral("n/a");
    // Stored costs that cannot be read raise an error. Falling back to computed ones would quietly
    // replace the broker's figures.
    EXPECT_THROW(withStoredCosts(buildTradeCompanion(sale, TaxCalculator()), brokerSale), DecimalFormatError);
}

// ---- contract multiplier ----

TEST(ContractMultiplier, DerivedFromGrossOrOne)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* gross;
        const char* expected;
    };
    // The multiplier is gross / (quantity × price), for example 2000000 / (2 × 20000) = 50. A zero
    // or negative gross, a zero quantity or price and unreadable text give 1, so a damaged row is
    // treated as one without a point value and no division by zero can occur.
    const Case cases[] = {
        {"1", "20000", "4000000", "200"},
        {"2", "20000", "2000000", "50"},
        {"1000", "50", "50000", "1"},
        {"3", "1", "100", "33.3333333333"}, // cut after 10 places
        {"1", "20000", "0", "1"},
        {"1", "0", "100", "1"},
        {"0", "20000", "100", "1"},
        {"1", "100", "-200", "1"},
        {"abc", "1", "1", "1"},
        {"1", "1", "", "1"},
    };
    for (const Case& c : cases) {
        // Only the three fields that take part in the division are set.
        Trade trade;
        trade.quantity = QString::fromLatin1(c.quantity);
        trade.price = QString::fromLatin1(c.price);
        trade.grossAmount = QString::fromLatin1(c.gross);
        EXPECT_EQ(str(contractMultiplier(trade)), c.expected)
            << c.quantity << " " << c.price << " " << c.gross;
    }
}

// ---- list columns ----

TEST(ListDecoders, EachDecoderAndItsFallback)
{
    // The three result columns differ in what they do with text that is not a JSON array.
    struct Case {
        OptText stored;
        QStringList takeProfits;
        QStringList strategy;
        QStringList mistakes;
    };
    // Valid JSON but not an array, so it has to take the same path as plain text.
    const QString objectText = QStringLiteral("{\"a\":1}");
    // Plain text such as " 突破 " is kept whole as a take-profit, trimmed as a strategy tag and
    // dropped as a mistake tag. Broken JSON is handled the same way. In a proper array the three
    // decoders agree: items keep their spaces, and numbers, true and null become their text.
    const Case cases[] = {
        {std::nullopt, {}, {}, {}},
        {QStringLiteral(""), {}, {}, {}},
        {QStringLiteral("   "), {}, {}, {}},
        {QStringLiteral("[]"), {}, {}, {}},
        {QStringLiteral("105"), {"105"}, {"105"}, {}},
        {QStringLiteral(" 突破 "), {QStringLiteral(" 突破 ")}, {QStringLiteral("突破")}, {}},
        {QStringLiteral("[\"突破\",\"回踩\"]"),
         {QStringLiteral("突破"), QStringLiteral("回踩")},
         {QStringLiteral("突破"), QStringLiteral("回踩")},
         {QStringLiteral("突破"), QStringLiteral("回踩")}},
        {QStringLiteral(" [\" a \"] "), {" a "}, {" a "}, {" a "}},
        {QStringLiteral("[105, 1.5, true, null]"),
         {"105", "1.5", "true", "null"},
         {"105", "1.5", "true", "null"},
         {"105", "1.5", "true", "null"}},
        {objectText, {objectText}, {objectText}, {}},
        {QStringLiteral("[\"a\","), {"[\"a\","}, {"[\"a\","}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.stored.value_or(QStringLiteral("<null>"))));
        EXPECT_EQ(parseTakeProfits(c.stored), c.takeProfits);
        EXPECT_EQ(parseImagePaths(c.stored), c.takeProfits); // same fallback as take-profits
        EXPECT_EQ(parseStrategyTags(c.stored), c.strategy);
        EXPECT_EQ(parseMistakeTags(c.stored), c.mistakes);
    }
}

// The encoders and decoders have to undo each other, since tags pass through this text each time a
// row is saved and loaded.
TEST(ListEncoders, CompactJsonWithUnicodeAsIsAndNullForEmpty)
{
    // An empty list becomes null and not "[]", so "no tags" has a single stored form from these
    // encoders.
    EXPECT_EQ(encodeTextList({}), std::nullopt);
    EXPECT_EQ(encodeTakeProfits({}), std::nullopt);
    // Quotes, a backslash and a line break need escaping in JSON. The slash and the Chinese text
    // do not, and they must come out as they are.
    const QStringList items{QStringLiteral("突破"),
                            QStringLiteral("say \"hi\"\\"),
                            QStringLiteral("a/b c"),
                            QStringLiteral("line\nbreak")};
    const OptText encoded = encodeStrategyTags(items);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(str(*encoded), "[\"突破\",\"say \\\"hi\\\"\\\\\",\"a/b c\",\"line\\nbreak\"]");
    EXPECT_EQ(parseStrategyTags(encoded), items);
    EXPECT_EQ(parseMistakeTags(encodeMistakeTags(items)), items);
    // Decimals are brought to canonical form first: the sign of a negative zero is dropped and 1E3
    // is written out as 1000.
    EXPECT_EQ(str(encodeTakeProfits({dec("105.50"), dec("-0.0"), dec("1E3")}).value()),
              "[\"105.5\",\"0\",\"1000\"]");
}

// The marker selects a lower tax rate, so reading it is strict: anything but the JSON value true
// under exactly this key counts as no ETF.
TEST(EtfExtras, OnlyATrueTwEtfEntryMarksAnEtf)
{
    EXPECT_EQ(encodeEtfExtras(true), OptText(QStringLiteral("{\"twEtf\":true}")));
    EXPECT_EQ(encodeEtfExtras(false), std::nullopt);
    EXPECT_TRUE(parseEtfExtras(encodeEtfExtras(true)));
    struct Case {
        OptText text;
        bool expected;
    };
    // The string "true", the number 1 and a key in other letter case are all refused. Further keys
    // beside the marker and spaces around the object do no harm. Malformed JSON gives false and
    // does not throw.
    const Case cases[] = {
        {std::nullopt, false},
        {QStringLiteral(""), false},
        {QStringLiteral("  "), false},
        {QStringLiteral(" { \"twEtf\" : true } "), true},
        {QStringLiteral("{\"twEtf\":true,\"other\":1}"), true},
        {QStringLiteral("{\"twEtf\":\"true\"}"), false},
        {QStringLiteral("{\"twEtf\":1}"), false},
        {QStringLiteral("{\"twEtf\":false}"), false},
        {QStringLiteral("{\"TwEtf\":true}"), false},
        {QStringLiteral("[true]"), false},
        {QStringLiteral("true"), false},
        {QStringLiteral("{twEtf:true}"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseEtfExtras(c.text), c.expected) << str(c.text.value_or("<null>"));
}

// ---- trade arithmetic ----

Trade amounts(const char* kind, OptText side, OptText realized = std::nullopt)
{
    // Builds the row by hand instead of through a builder, so that unknown kinds, missing sides
    // and results can be combined freely. The amounts are fixed at gross 1000, fee 10 and tax 5,
    // which makes each rule visible in the total.
    Trade trade;
    trade.kind = QString::fromLatin1(kind);
    trade.side = std::move(side);
    trade.grossAmount = QStringLiteral("1000");
    trade.fee = QStringLiteral("10");
    trade.tax = QStringLiteral("5");
    trade.realizedPnl = std::move(realized);
    trade.fxToTwd = QStringLiteral("32");
    trade.fxToUsd = QStringLiteral("1");
    return trade;
}

// The order of the rules matters: a stored result comes first, then the kind, and last the side.
TEST(TradeMath, SignedQuoteAmountByRowShape)
{
    struct Case {
        const char* name;
        Trade trade;
        const char* expected;
    };
    // With the fixed amounts, a buy gives −(1000 + 10 + 5) = −1015, a sale 1000 − 10 − 5 = 985,
    // and dividends or interest 1000 − 5 = 995. Only the exact text "buy" makes an amount
    // negative, so "BUY" and a missing side both count as received.
    const Case cases[] = {
        {"realised result wins", amounts("trade", QStringLiteral("buy"), QStringLiteral("-12.5")), "-12.5"},
        {"buy pays gross and costs", amounts("trade", QStringLiteral("buy")), "-1015"},
        {"sell receives net", amounts("trade", QStringLiteral("sell")), "985"},
        {"dividend ignores the fee", amounts("dividend", QStringLiteral("buy")), "995"},
        {"interest ignores the fee", amounts("interest", std::nullopt), "995"},
        {"funding with buy side is paid", amounts("funding", QStringLiteral("buy")), "-1015"},
        {"funding without side counts as received", amounts("funding", std::nullopt), "985"},
        {"side compared exactly", amounts("trade", QStringLiteral("BUY")), "985"},
        {"unknown kind is a trade", amounts("split", QStringLiteral("buy")), "-1015"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(TradeMath::signedQuoteAmount(c.trade)), c.expected) << c.name;
    const Trade plain = amounts("trade", QStringLiteral("buy"));
    EXPECT_EQ(str(TradeMath::grossDecimal(plain)), "1000");
    EXPECT_EQ(str(TradeMath::feeDecimal(plain)), "10");
    EXPECT_EQ(str(TradeMath::taxDecimal(plain)), "5");
}

// The conversion multiplies the signed amount by the rate saved with the trade, so past values do
// not move with today's exchange rate.
TEST(TradeMath, ValueInUsesTheStoredRateOfTheAskedCurrency)
{
    Trade twd = amounts("trade", QStringLiteral("buy"), QStringLiteral("-32000"));
    twd.fxToTwd = QStringLiteral("1");
    twd.fxToUsd = QStringLiteral("0.03125");
    // −32000 × 0.03125 = −1000.
    EXPECT_EQ(str(TradeMath::valueIn(twd, u"USD")), "-1000");
    EXPECT_EQ(str(TradeMath::valueIn(twd, u"TWD")), "-32000");
    EXPECT_EQ(str(TradeMath::valueIn(twd, u"usd")), "-32000"); // only exactly "USD" selects dollars
    EXPECT_EQ(str(TradeMath::valueIn(twd, u"")), "-32000");

    const Trade usd = amounts("trade", QStringLiteral("sell"));
    // 985 × 32 = 31520; the costs are taken off before converting.
    EXPECT_EQ(str(TradeMath::valueIn(usd, u"TWD")), "31520");
    EXPECT_EQ(str(TradeMath::valueIn(usd, u"USD")), "985");
}

// An amount that cannot be read raises an error where it is used. Counting it as zero would
// distort totals without notice.
TEST(TradeMath, UnparsableStoredAmountsAreDataErrors)
{
    Trade badGross = amounts("trade", QStringLiteral("buy"));
    // A thousands separator is not part of the decimal format, so "1,000" is refused and not read
    // as 1 or 1000.
    badGross.grossAmount = QStringLiteral("1,000");
    EXPECT_THROW(TradeMath::signedQuoteAmount(badGross), DecimalFormatError);

    Trade badPnl = amounts("trade", QStringLiteral("buy"), QStringLiteral(""));
    EXPECT_THROW(TradeMath::signedQuoteAmount(badPnl), DecimalFormatError);

    Trade badRate = amounts("trade", QStringLiteral("buy"));
    badRate.fxToUsd = QString();
    EXPECT_THROW(TradeMath::valueIn(badRate, u"USD"), DecimalFormatError);
    // −1015 × 32 = −32480. A damaged rate affects only the currency it belongs to.
    EXPECT_EQ(str(TradeMath::valueIn(badRate, u"TWD")), "-32480"); // the other rate is not read

    // A dividend never reads its fee, so a broken fee does not stop it.
    Trade dividend = amounts("dividend", std::nullopt);
    // Dividends are 1000 − 5 here. If the fee were parsed before the kind is checked, this row
    // would throw.
    dividend.fee = QStringLiteral("n/a");
    EXPECT_EQ(str(TradeMath::signedQuoteAmount(dividend)), "995");
}

} // namespace
} // namespace pennaro

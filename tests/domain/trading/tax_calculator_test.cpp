/*
 * Checks the fees and taxes that TaxCalculator works out for one trade side, a full round trip and
 * a single fill of a position. Amounts go in as text through dec, the calculator returns a FeeTax,
 * and str turns its parts back into text that must match the expected figure exactly. A
 * default-built calculator uses the built-in rates, while fromMap lays a map of text settings over
 * them. The settings tests check those defaults against the settings store and show that a rate is
 * parsed only when a calculation needs it. Each test builds its own calculators, so the tests can
 * run in any order.
 */
#include "domain/trading/settings_keys.h"
#include "domain/trading/tax_calculator.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <string>

namespace pennaro {
namespace {

// Takes the parsed value without checking that parsing worked, so pass only well-formed decimal
// text.
Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }
// Comparing text rather than numbers also pins the output form: 50000 × 0.003 must print as "150",
// with no trailing zeros.
std::string str(const Decimal& value) { return value.toStdString(); }

// One row of the compute table. Rows are filled by position, so a new or moved field means editing
// every row.
struct OneSideCase {
    const char* name;
    AssetClass asset;
    // Amounts and results are kept as text so that no binary floating-point rounding gets into the
    // expected figures.
    const char* amount;
    bool isEtf;
    TradeKind kind;
    Side side;
    // Changes the tax only on a Taiwan stock sale that is not an ETF; the futures row sets
    // dayTrade and still gets the ordinary figures.
    TradeFlag flag;
    const char* fee;
    const char* tax;
};

TEST(TaxCalculatorCompute, OneSideWithDefaults)
{
    // Taiwan stock fees are 0.001425 of the amount, raised to 20 when lower: 50000 gives 71.25,
    // while 10000 gives 14.25 and so pays 20. Sale tax on 50000 is 150 at 0.003, 75 for a day
    // trade and 50 for an ETF, which takes priority over the day-trade rate. Futures pay 50 plus
    // 0.00002 of the amount, so 4000000 is taxed 80 on either side. A US dividend loses 30 of 100,
    // and a US sale of 10000 pays 0.278. Crypto pays 0.001 whatever the kind.
    const OneSideCase cases[] = {
        {"tw buy keeps all decimals",
         AssetClass::stockTw,
         "50000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "71.25",
         "0"},
        {"tw buy below minimum",
         AssetClass::stockTw,
         "10000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "20",
         "0"},
        {"tw zero amount still pays minimum",
         AssetClass::stockTw,
         "0",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "20",
         "0"},
        {"tw sell normal",
         AssetClass::stockTw,
         "50000",
         false,
         TradeKind::trade,
         Side::sell,
         TradeFlag::normal,
         "71.25",
         "150"},
        {"tw sell day trade",
         AssetClass::stockTw,
         "50000",
         false,
         TradeKind::trade,
         Side::sell,
         TradeFlag::dayTrade,
         "71.25",
         "75"},
        {"tw sell etf",
         AssetClass::stockTw,
         "50000",
         true,
         TradeKind::trade,
         Side::sell,
         TradeFlag::normal,
         "71.25",
         "50"},
        {"tw sell etf wins over day trade",
         AssetClass::stockTw,
         "50000",
         true,
         TradeKind::trade,
         Side::sell,
         TradeFlag::dayTrade,
         "71.25",
         "50"},
        {"tw dividend is free",
         AssetClass::stockTw,
         "50000",
         false,
         TradeKind::dividend,
         Side::sell,
         TradeFlag::normal,
         "0",
         "0"},
        {"tw interest is charged like a trade",
         AssetClass::stockTw,
         "50000",
         false,
         TradeKind::interest,
         Side::buy,
         TradeFlag::normal,
         "71.25",
         "0"},
        {"futures fee once whatever the lots",
         AssetClass::twFutures,
         "4000000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "50",
         "80"},
        {"futures side does not matter",
         AssetClass::twFutures,
         "4000000",
         false,
         TradeKind::dividend,
         Side::sell,
         TradeFlag::dayTrade,
         "50",
         "80"},
        {"us dividend withholding",
         AssetClass::stockUs,
         "100",
         false,
         TradeKind::dividend,
         Side::buy,
         TradeFlag::normal,
         "0",
         "30"},
        {"us sell regulatory fee",
         AssetClass::stockUs,
         "10000",
         false,
         TradeKind::trade,
         Side::sell,
         TradeFlag::normal,
         "0.278",
         "0"},
        {"us buy",
         AssetClass::stockUs,
         "10000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "0",
         "0"},
        {"crypto spot",
         AssetClass::crypto,
         "1000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "1",
         "0"},
        {"crypto funding is still the spot rate",
         AssetClass::crypto,
         "1000",
         false,
         TradeKind::funding,
         Side::sell,
         TradeFlag::normal,
         "1",
         "0"},
        {"forex commission defaults to zero",
         AssetClass::forex,
         "1000",
         false,
         TradeKind::trade,
         Side::buy,
         TradeFlag::normal,
         "0",
         "0"},
        {"metal commission defaults to zero",
         AssetClass::metal,
         "1000",
         false,
         TradeKind::trade,
         Side::sell,
         TradeFlag::normal,
         "0",
         "0"},
    };
    const TaxCalculator calculator;
    for (const OneSideCase& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.name);
        // No quantity is passed here, which is why the futures fee stays at a single 50;
        // futuresRoundTrip and fillCost take the lots and multiply by them.
        const FeeTax result = calculator.compute(c.asset, dec(c.amount), c.isEtf, c.kind, c.side, c.flag);
        EXPECT_EQ(str(result.fee), c.fee);
        EXPECT_EQ(str(result.tax), c.tax);
    }
}

TEST(TaxCalculatorCompute, SettingsChangeTheRates)
{
    // Only three rates are replaced. The others keep their defaults, such as the US sale charge
    // that still shows up in the results below.
    QMap<QString, QString> map;
    map.insert(QStringLiteral("fee.tw.discount"), QStringLiteral("0.6"));
    map.insert(QStringLiteral("fee.us.flat"), QStringLiteral("1.5"));
    map.insert(QStringLiteral("fee.commission"), QStringLiteral("0.0001"));
    const TaxCalculator calculator = TaxCalculator::fromMap(map);

    // 100000 × 0.001425 × 0.6 = 85.5. The discount multiplies the fee, and the result is still
    // above the minimum of 20, so it is not raised.
    EXPECT_EQ(
        str(calculator
                .compute(
                    AssetClass::stockTw, dec("100000"), false, TradeKind::trade, Side::buy, TradeFlag::normal)
                .fee),
        "85.5");
    // The fixed fee and the sale charge add up: 1.5 + 0.278 = 1.778.
    EXPECT_EQ(
        str(calculator
                .compute(
                    AssetClass::stockUs, dec("10000"), false, TradeKind::trade, Side::sell, TradeFlag::normal)
                .fee),
        "1.778");
    // Metal takes its rate from fee.commission: 20000 × 0.0001 = 2.
    EXPECT_EQ(
        str(calculator
                .compute(
                    AssetClass::metal, dec("20000"), false, TradeKind::trade, Side::buy, TradeFlag::normal)
                .fee),
        "2");
    // The fixed fee is paid on both sides but the sale charge only once: 1.5 + 1.5 + 0.278 =
    // 3.278.
    EXPECT_EQ(str(calculator.usStockRoundTrip(dec("10000")).fee), "3.278");
}

TEST(TaxCalculatorRoundTrip, TaiwanStockTaxIsOnTheSaleSide)
{
    const TaxCalculator calculator;
    // The arguments are day trade, entry amount, exit amount, ETF and short. The three flags are
    // plain bools, so swapping two of them still compiles and only changes the tax.
    const FeeTax longTrip = calculator.twStockRoundTrip(false, dec("100000"), dec("110000"), false, false);
    EXPECT_EQ(str(longTrip.fee), "299.25"); // 142.5 + 156.75
    EXPECT_EQ(str(longTrip.tax), "330");    // on the exit
    const FeeTax shortTrip = calculator.twStockRoundTrip(false, dec("100000"), dec("110000"), false, true);
    // Direction does not affect the fee, because both sides are charged at the same rate.
    EXPECT_EQ(str(shortTrip.fee), "299.25");
    EXPECT_EQ(str(shortTrip.tax), "300"); // on the entry, the sale that opened it

    // Day-trade rate on the exit: 110000 × 0.0015 = 165.
    EXPECT_EQ(str(calculator.twStockRoundTrip(true, dec("100000"), dec("110000"), false, false).tax), "165");
    // With both flags set the ETF rate is used, as in compute: 110000 × 0.001 = 110.
    EXPECT_EQ(str(calculator.twStockRoundTrip(true, dec("100000"), dec("110000"), true, false).tax), "110");
    // Each side is raised to the minimum on its own.
    EXPECT_EQ(str(calculator.twStockRoundTrip(false, dec("1000"), dec("20000"), false, false).fee), "48.5");
}

TEST(TaxCalculatorRoundTrip, UsFuturesAndPercentageAssets)
{
    const TaxCalculator calculator;
    // One amount stands for the whole trip, and with the fixed fee at its default of zero only the
    // sale charge is left.
    const FeeTax us = calculator.usStockRoundTrip(dec("10000"));
    EXPECT_EQ(str(us.fee), "0.278");
    EXPECT_EQ(str(us.tax), "0");

    // Three lots at 50 on two sides make a fee of 300. The tax is 80 + 80 = 160, so the amounts
    // are taken as totals and are not multiplied by the lots again.
    const FeeTax futures = calculator.futuresRoundTrip(dec("4000000"), dec("4000000"), dec("3"));
    EXPECT_EQ(str(futures.fee), "300");
    EXPECT_EQ(str(futures.tax), "160");

    // 1.1 on 2000 of turnover is less than the 2 that the spot rate would give, because the round
    // trip does not use fee.crypto.spot.
    EXPECT_EQ(str(calculator.roundTripFee(AssetClass::crypto, dec("1000"), dec("1000"))), "1.1");
    EXPECT_EQ(str(calculator.roundTripFee(AssetClass::forex, dec("1000"), dec("1000"))), "0");
    // These classes have round-trip methods of their own, so roundTripFee answers zero for them
    // instead of failing. A zero here does not mean that the trade is free.
    for (const AssetClass other : {AssetClass::stockTw, AssetClass::twFutures, AssetClass::stockUs}) {
        EXPECT_EQ(str(calculator.roundTripFee(other, dec("1000"), dec("1000"))), "0");
    }
    QMap<QString, QString> map{{QStringLiteral("fee.commission"), QStringLiteral("0.0002")}};
    // Both sides count at their own amounts: (1000 + 1500) × 0.0002 = 0.5.
    EXPECT_EQ(str(TaxCalculator::fromMap(map).roundTripFee(AssetClass::metal, dec("1000"), dec("1500"))),
              "0.5");
}

TEST(TaxCalculatorSettings, DefaultsMatchTheSettingsStoreDefaults)
{
    // Key and default are joined into one string, so a difference in either one makes the sets
    // unequal. Sets ignore order, which is why the first and last keys are checked separately
    // below.
    QSet<QString> fromCalculator;
    const TaxCalculator calculator;
    for (const FeeSetting& setting : TaxCalculator::settings()) {
        fromCalculator.insert(QString::fromUtf8(setting.key) + u'=' +
                              QString::fromUtf8(setting.defaultValue));
        // An untouched calculator must hand back the listed default as the same text.
        EXPECT_EQ(calculator.rate(QString::fromUtf8(setting.key)), QString::fromUtf8(setting.defaultValue));
    }
    QSet<QString> fromStore;
    for (const auto& [key, value] : keys::feeDefaults) {
        fromStore.insert(QString::fromUtf8(key) + u'=' + QString::fromUtf8(value));
    }
    EXPECT_EQ(fromCalculator, fromStore);
    // The std::string on the right makes this compare characters; two plain C strings would be
    // compared by address.
    EXPECT_EQ(TaxCalculator::settings().front().key, std::string("fee.tw.rate"));
    EXPECT_EQ(TaxCalculator::settings().back().key, std::string("fee.tw.stt.etf"));
    // An unknown key gives a null string. Checking isNull matters because a null QString also
    // compares equal to an empty one.
    EXPECT_TRUE(calculator.rate(u"fee.unknown").isNull());
}

TEST(TaxCalculatorSettings, FromMapTakesNonNullEntriesAndKeepsDefaultsOtherwise)
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("fee.tw.min"), QStringLiteral("1"));
    map.insert(QStringLiteral("fee.tw.stt"), QString()); // null entry: default kept
    map.insert(QStringLiteral("unrelated"), QStringLiteral("x"));
    const TaxCalculator calculator = TaxCalculator::fromMap(map);
    EXPECT_EQ(calculator.rate(u"fee.tw.min"), QStringLiteral("1"));
    EXPECT_EQ(calculator.rate(u"fee.tw.stt"), QStringLiteral("0.003"));
    // Three entries went in and 14 come out, since toMap writes out defaults as well as overrides.
    // Adding a rate means changing this number.
    EXPECT_EQ(calculator.toMap().size(), 14);
    // Writing the rates out and reading them back must lose nothing.
    EXPECT_EQ(TaxCalculator::fromMap(calculator.toMap()), calculator);
    // The minimum of 1 now lets a small fee through unraised.
    EXPECT_EQ(
        str(calculator
                .compute(
                    AssetClass::stockTw, dec("10000"), false, TradeKind::trade, Side::buy, TradeFlag::normal)
                .fee),
        "14.25");

    // fromMap also accepts a QHash. The fee is 25 × 2 lots × 2 sides = 100.
    QHash<QString, QString> hash{{QStringLiteral("fee.fut.perlot"), QStringLiteral("25")}};
    EXPECT_EQ(str(TaxCalculator::fromMap(hash).futuresRoundTrip(dec("1"), dec("1"), dec("2")).fee), "100");
}

TEST(TaxCalculatorSettings, BadRateTextFailsOnlyWhereItIsUsed)
{
    QMap<QString, QString> map{{QStringLiteral("fee.crypto.spot"), QStringLiteral("0,1")}};
    const TaxCalculator calculator = TaxCalculator::fromMap(map); // building never checks
    // The text comes back exactly as it was stored, even though it is not a valid number.
    EXPECT_EQ(calculator.rate(u"fee.crypto.spot"), QStringLiteral("0,1"));
    EXPECT_THROW(calculator.compute(
                     AssetClass::crypto, dec("1000"), false, TradeKind::trade, Side::buy, TradeFlag::normal),
                 DecimalFormatError);
    // Succeeds because the bad rate is not read on this path.
    EXPECT_NO_THROW(calculator.roundTripFee(AssetClass::crypto, dec("1000"), dec("1000")));
    // EXPECT_THROW checks only the type, so the error is caught by hand to show that it names the
    // setting at fault.
    try {
        calculator.compute(
            AssetClass::crypto, dec("1"), false, TradeKind::trade, Side::buy, TradeFlag::normal);
        ADD_FAILURE() << "no error for a bad rate";
    } catch (const DecimalFormatError& error) {
        EXPECT_EQ(error.field(), QStringLiteral("fee.crypto.spot"));
    }
    // A blank entry is a present value too: the settings store replaces blanks before they get here.
    QMap<QString, QString> blank{{QStringLiteral("fee.tw.rate"), QStringLiteral("")}};
    EXPECT_THROW(TaxCalculator::fromMap(blank).twStockRoundTrip(false, dec("1"), dec("1"), false, false),
                 DecimalFormatError);
}

TEST(TaxCalculatorFill, OneFillOfAPositionWithDefaults)
{
    // Rows are again filled by position, and the three bools sit side by side, so keep their order
    // in mind when adding one.
    struct Case {
        const char* name;
        AssetClass asset;
        const char* amount;
        const char* quantity;
        Side side;
        bool isEtf, dayTrade, orderFee;
        const char* fee;
        const char* tax;
    };
    // Used only for the two checks after the loop; the table rows run with default rates.
    const TaxCalculator flat = TaxCalculator::fromMap(QMap<QString, QString>{{"fee.us.flat", "1"}});
    // Unlike compute, a fill knows its quantity, so three futures lots cost 3 × 50 = 150, with tax
    // of 12000000 × 0.00002 = 240. The US row has orderFee off and still pays 0.278, so that flag
    // does not hold back the sale charge.
    const Case cases[] = {
        {"tw buy below the minimum",
         AssetClass::stockTw,
         "6000",
         "10",
         Side::buy,
         false,
         false,
         true,
         "20",
         "0"},
        {"tw day-trade sale",
         AssetClass::stockTw,
         "50000",
         "1000",
         Side::sell,
         false,
         true,
         true,
         "71.25",
         "75"},
        {"tw etf sale wins over day trade",
         AssetClass::stockTw,
         "50000",
         "1000",
         Side::sell,
         true,
         true,
         true,
         "71.25",
         "50"},
        {"futures fee per lot",
         AssetClass::twFutures,
         "12000000",
         "3",
         Side::sell,
         false,
         false,
         true,
         "150",
         "240"},
        {"us sale", AssetClass::stockUs, "10000", "10", Side::sell, false, false, false, "0.278", "0"},
        {"crypto spot", AssetClass::crypto, "1000", "1", Side::buy, false, false, true, "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeeTax cost = TaxCalculator().fillCost(
            c.asset, dec(c.amount), dec(c.quantity), c.side, c.isEtf, c.dayTrade, c.orderFee);
        EXPECT_EQ(str(cost.fee), c.fee);
        EXPECT_EQ(str(cost.tax), c.tax);
    }
    // The fixed US fee once per order: only where the order is charged.
    EXPECT_EQ(
        str(flat.fillCost(AssetClass::stockUs, dec("100"), dec("1"), Side::buy, false, false, true).fee),
        "1");
    EXPECT_EQ(
        str(flat.fillCost(AssetClass::stockUs, dec("100"), dec("1"), Side::buy, false, false, false).fee),
        "0");
}

} // namespace
} // namespace pennaro

/*
 * Pins down the texts that the format functions give for amounts: compact figures, money with a
 * currency symbol, grouped and fixed decimals, and variants that carry a sign. Values go in as
 * exact Decimals or as doubles, and ties round away from zero; money and fixed drop the minus of a
 * Decimal that rounds to zero. The last part swaps the default QLocale around a test and checks
 * that amounts and trade exports come out unchanged.
 */
#include "domain/money/format.h"

#include "domain/analytics/analytics_fixtures.h"
#include "domain/csv/trade_export.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using namespace pennaro;

namespace {

// The text must be a valid number, since the optional is dereferenced directly.
Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

TEST(Format, CompactDayTotals)
{
    // The unit is chosen before rounding: -999.999 is below a thousand and prints -1000 without a
    // k, while 1000 prints +1.0k. A unit keeps one decimal, so 1250 is 1.25k and rounds to +1.3k.
    // In exponent form a carry moves the exponent: 9.996e16 would round to 10.0e16 and is written
    // 1.0e17. Zero has no sign, but 0.001 keeps its plus as +0.
    const std::pair<const char*, const char*> cases[] = {
        {"1234.5", "+1.2k"},
        {"-999.999", "-1000"},
        {"2500000", "+2.5M"},
        {"0.5", "+0.5"},
        {"0", "0"},
        {"300", "+300"},
        {"-12.5", "-12.5"},
        {"1000", "+1.0k"},
        {"2000000", "+2.0M"},
        {"0.001", "+0"},
        // Rounded from the exact value, half away from zero: a double would make 1.005 into 1.
        {"1.005", "+1.01"},
        {"-1.005", "-1.01"},
        {"1250", "+1.3k"},
        // Long amounts keep to a cell's width.
        {"3400000000", "+3.4B"},
        {"-1250000000000", "-1.3T"},
        {"999000000", "+999.0M"},
        {"160000000000000000000000000000", "+1.6e29"},
        {"-99960000000000000", "-1.0e17"},
        {"1000000000000000", "+1.0e15"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(format::compact(dec(input)), expected) << input;
}

TEST(Format, CompactMoneyKeepsTheSymbolAndASignOnlyForLosses)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"9999999999900000000000", "TWD", "NT$1.0e22"},
        {"-1250000000000", "USD", "-$1.3T"},
        {"51300000000", "TWD", "NT$51.3B"},
        {"999.5", "USD", "$999.5"},
        {"0", "TWD", "NT$0"},
    };
    for (const auto& [input, currency, expected] : cases)
        EXPECT_EQ(format::compactMoney(dec(input), QString::fromLatin1(currency)), expected) << input;
    // compactNumber adds neither symbol nor plus: 904.382075 million rounds to 904.4M.
    EXPECT_EQ(format::compactNumber(dec("904382075")), QStringLiteral("904.4M"));
}

TEST(Format, MoneyGroupsAndPutsTheSignBeforeTheSymbol)
{
    EXPECT_EQ(format::money(dec("-1234.5"), QStringLiteral("TWD")), QStringLiteral("-NT$1,234.50"));
    EXPECT_EQ(format::money(dec("1234567.891"), QStringLiteral("USD")), QStringLiteral("$1,234,567.89"));
    EXPECT_EQ(format::money(dec("0"), QStringLiteral("TWD")), QStringLiteral("NT$0.00"));
    // Rounding comes before grouping, so the carry to 1000.00 gets its comma.
    EXPECT_EQ(format::money(dec("999.995"), QStringLiteral("USD")), QStringLiteral("$1,000.00"));
    // The sign follows the rounded amount, so a loss under half a cent shows no minus.
    EXPECT_EQ(format::money(dec("-0.001"), QStringLiteral("USD")), QStringLiteral("$0.00"));
    EXPECT_EQ(format::money(dec("-500"), QStringLiteral("TWD"), 0), QStringLiteral("-NT$500"));
}

TEST(Format, MoneyIsTheExactDecimalRoundedHalfAwayFromZero)
{
    // 30443.175 is 30443.17499… as a double.
    EXPECT_EQ(format::money(dec("30443.175"), QStringLiteral("TWD")), QStringLiteral("NT$30,443.18"));
    EXPECT_EQ(format::money(dec("-30443.175"), QStringLiteral("TWD")), QStringLiteral("-NT$30,443.18"));
    // Thirty digits are more than a double can carry, so the text has to come from the Decimal
    // itself.
    EXPECT_EQ(format::money(dec("160000000000000000000000000000"), QStringLiteral("TWD")),
              QStringLiteral("NT$160,000,000,000,000,000,000,000,000,000.00"));
    // 0.125 is exact in binary too, so this tie tells half away from zero (0.13) from half to even
    // (0.12).
    EXPECT_EQ(format::money(dec("0.125"), QStringLiteral("USD")), QStringLiteral("$0.13"));
    EXPECT_EQ(format::money(dec("-0.004"), QStringLiteral("USD")), QStringLiteral("$0.00"));
    EXPECT_EQ(format::fixed(dec("2.5"), 0), QStringLiteral("3"));
    EXPECT_EQ(format::fixed(dec("-12.345"), 2), QStringLiteral("-12.35"));
    EXPECT_EQ(format::fixed(dec("7"), 3), QStringLiteral("7.000"));
}

TEST(Format, DecimalsRoundFromTheirExactValue)
{
    // 1.005 and 2.675 lie just below their halves as doubles; the exact decimals are ties.
    EXPECT_EQ(format::money(dec("1.005"), QStringLiteral("TWD")), QStringLiteral("NT$1.01"));
    EXPECT_EQ(format::money(dec("-2.675"), QStringLiteral("USD")), QStringLiteral("-$2.68"));
    EXPECT_EQ(format::money(dec("-1234564.5"), QStringLiteral("TWD"), 0), QStringLiteral("-NT$1,234,565"));
    EXPECT_EQ(format::fixed(dec("3125"), 2), QStringLiteral("3125.00"));
    EXPECT_EQ(format::fixed(dec("-0.004"), 2), QStringLiteral("0.00"));
    EXPECT_EQ(format::grouped(dec("1234567.891"), 1), QStringLiteral("1,234,567.9"));
}

TEST(Format, FixedRoundsHalfAwayAndShowsInfinity)
{
    // 64.5 is an exact tie as a double, and rounding half to even would give 64.
    EXPECT_EQ(format::fixed(64.5, 0), QStringLiteral("65"));
    EXPECT_EQ(format::fixed(-64.5, 0), QStringLiteral("-65"));
    EXPECT_EQ(format::fixed(std::numeric_limits<double>::infinity(), 2), QStringLiteral("∞"));
    EXPECT_EQ(format::grouped(-1234567.0, 0), QStringLiteral("-1,234,567"));
}

// Every path that writes a sign of its own, fed negative values: one sign, never two.
TEST(Format, NegativeInputsCarryOneSign)
{
    EXPECT_EQ(format::signedFixed(1.25, 2), QStringLiteral("+1.25"));
    EXPECT_EQ(format::signedFixed(-1.25, 2), QStringLiteral("-1.25"));
    EXPECT_EQ(format::signedFixed(0.0, 2), QStringLiteral("+0.00"));
    EXPECT_EQ(format::signedFixed(-0.0, 1), QStringLiteral("+0.0"));
    EXPECT_EQ(format::signedFixed(-0.004, 2), QStringLiteral("+0.00")) << "a rounded zero is not a loss";
    EXPECT_EQ(format::signedFixed(-std::numeric_limits<double>::infinity(), 2), QStringLiteral("-∞"));
    EXPECT_EQ(format::signedFixed(std::numeric_limits<double>::infinity(), 2), QStringLiteral("+∞"));
    // NaN has no sign to show and prints as a lone dash.
    EXPECT_EQ(format::signedFixed(std::numeric_limits<double>::quiet_NaN(), 2), QStringLiteral("-"));
    EXPECT_EQ(format::signedMoney(dec("1234.5"), QStringLiteral("TWD")), QStringLiteral("+NT$1,234.50"));
    EXPECT_EQ(format::signedMoney(dec("-1234.5"), QStringLiteral("TWD")), QStringLiteral("-NT$1,234.50"));
    EXPECT_EQ(format::signedMoney(dec("-12"), QStringLiteral("USD"), 0), QStringLiteral("-$12"));
    // Unlike money(), which prints $0.00 for this amount, signedMoney() writes a plus for a
    // rounded zero.
    EXPECT_EQ(format::signedMoney(dec("-0.004"), QStringLiteral("USD")), QStringLiteral("+$0.00"));
    EXPECT_EQ(format::money(-1234.5, QStringLiteral("USD")), QStringLiteral("-$1,234.50"));
    EXPECT_EQ(format::grouped(dec("-1234567.891"), 2), QStringLiteral("-1,234,567.89"));

    // U+2212, the typographic minus, is counted too, so a second sign can't slip by as another
    // character.
    const auto signs = [](const QString& text) {
        return text.count(u'-') + text.count(u'+') + text.count(QChar(0x2212));
    };
    for (const char* input : {"-0.001", "-1", "-999.995", "-1234567.891", "-1e20", "-0.5"}) {
        const Decimal value = dec(input);
        EXPECT_LE(signs(format::compact(value)), 1) << input;
        // At most one, since -0.001 prints as NT$0.00 and loses its minus. The signed functions
        // below must show exactly one, because they write a plus for a rounded zero.
        EXPECT_LE(signs(format::money(value, QStringLiteral("TWD"))), 1) << input;
        EXPECT_LE(signs(format::money(value.toDouble(), QStringLiteral("USD"), 0)), 1) << input;
        EXPECT_EQ(signs(format::signedMoney(value, QStringLiteral("TWD"))), 1) << input;
        EXPECT_EQ(signs(format::signedFixed(value.toDouble(), 2)), 1) << input;
    }
}

} // namespace

namespace pennaro {
namespace {

// The program makes Traditional Chinese (Taiwan) its default locale, so that Qt's own dialogs and
// pickers speak it. What the program writes itself must not follow any locale: amounts keep their
// commas and point, export files their dates.
class UnderALocale : public ::testing::TestWithParam<QLocale>
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is the current default, so it must be saved before
        // setDefault() replaces it. TearDown() puts it back, because the default is shared by the
        // whole process and would leak into later tests.
        m_before = QLocale();
        QLocale::setDefault(GetParam());
    }
    void TearDown() override { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

TEST_P(UnderALocale, AmountsAndExportsDoNotFollowTheDefaultLocale)
{
    EXPECT_EQ(format::money(dec("1234.5"), QStringLiteral("TWD")), QStringLiteral("NT$1,234.50"));
    EXPECT_EQ(format::money(-1234567.891, QStringLiteral("USD")), QStringLiteral("-$1,234,567.89"));
    EXPECT_EQ(format::signedMoney(dec("0.5"), QStringLiteral("TWD")), QStringLiteral("+NT$0.50"));
    EXPECT_EQ(format::grouped(dec("1234567"), 0), QStringLiteral("1,234,567"));
    EXPECT_EQ(format::fixed(2.5, 1), QStringLiteral("2.5"));
    EXPECT_EQ(format::compact(dec("1234.5")), QStringLiteral("+1.2k"));

    const Trade trade = test::Row("1234.5").closed(QDateTime(QDate(2024, 3, 5), QTime(21, 30, 15)));
    // The reference row and file name are made under the C locale, then compared with those made
    // from the same inputs under the parameter's locale.
    QLocale::setDefault(QLocale::c());
    const QStringList inC = tradeExportRow(trade);
    const QString nameInC = tradeExportFileName(QDateTime(QDate(2024, 3, 5), QTime(9, 5)));
    QLocale::setDefault(GetParam());
    EXPECT_EQ(tradeExportRow(trade), inC);
    EXPECT_EQ(tradeExportFileName(QDateTime(QDate(2024, 3, 5), QTime(9, 5))), nameInC);
    // Two rows that went wrong in the same way would still be equal, so one column is also checked
    // against a fixed text. For an empty row value(0) gives an empty string, which fails here too.
    EXPECT_EQ(inC.value(0), QStringLiteral("2024-03-04T09:00:00.000"));
}

// German swaps comma and point, so an amount that followed the default locale would show as
// 1.234,50.
INSTANTIATE_TEST_SUITE_P(Locales, UnderALocale,
                         ::testing::Values(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript,
                                                   QLocale::Taiwan),
                                           QLocale(QLocale::German, QLocale::Germany)));

} // namespace
} // namespace pennaro

/*
 * Checks the calculation of how many units to trade for a given risk, and the reading of the text
 * fields that feed it. sizePosition turns decimal inputs into quantity, risk and fees;
 * riskFieldValue reads one text and falls back to zero, while checkRiskInputs reads the whole set
 * and puts a message under each field it rejects. The last tests cover what a losing streak leaves
 * of the capital. Amounts are compared as exact decimals, and the tests vary one shared example.
 */
#include "domain/analytics/position_size.h"

#include "domain/money/decimal_test_support.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace pennaro {
namespace {

using decimal_test::dec;

// The baseline for the sizing tests, which change a field or two and leave the rest. The two rates
// are percentages, so 0.1425 means 0.001425, while the discount is a plain factor.
PositionInputs example()
{
    PositionInputs in;
    in.capital = dec("1000000");
    in.riskPercent = dec("1");
    in.entry = dec("100");
    in.stop = dec("95");
    in.pointValue = dec("1");
    in.feeRatePercent = dec("0.1425");
    in.feeDiscount = dec("0.6");
    in.minFee = dec("20");
    return in;
}

TEST(PositionSize, WorkedExample)
{
    // The budget is 1 % of 1,000,000 = 10,000 and each unit risks 100 − 95 = 5, so 2,000 units
    // cost 200,000. One side's fee is 200,000 × 0.001425 × 0.6 = 171; twice that over the budget
    // is 0.0342.
    const PositionSize out = sizePosition(example());
    EXPECT_EQ(out.riskPerUnit, dec("5"));
    EXPECT_EQ(out.riskBudget, dec("10000"));
    EXPECT_EQ(out.quantity, dec("2000"));
    EXPECT_EQ(out.actualRisk, dec("10000"));
    EXPECT_EQ(out.entryTotal, dec("200000"));
    EXPECT_EQ(out.oneSideFee, dec("171")) << "exact, where floating point gave 171.00000000000003";
    EXPECT_EQ(out.roundTripFee, dec("342"));
    EXPECT_DOUBLE_EQ(out.feeShare, 0.0342);
    EXPECT_LE(out.feeShare, kMaxFeeShare);
}

// A stop distance of zero would be a division by zero; the quantity becomes zero instead. The fee
// on nothing is below the minimum, so each side still costs 20.
TEST(PositionSize, EntryEqualToStopLeavesOnlyTheMinimumFee)
{
    PositionInputs in = example();
    in.stop = in.entry;
    const PositionSize out = sizePosition(in);
    EXPECT_TRUE(out.riskPerUnit.isZero());
    EXPECT_TRUE(out.quantity.isZero());
    EXPECT_TRUE(out.actualRisk.isZero());
    EXPECT_TRUE(out.entryTotal.isZero());
    EXPECT_EQ(out.roundTripFee, dec("40"));
}

// Both variants must give the example's own figures: a point value of zero is replaced by 1, and
// the distance to the stop is taken without its sign, |100 − 105| = 5.
TEST(PositionSize, ZeroPointValueCountsAsOneAndAShortStopMirrorsALongOne)
{
    PositionInputs zero = example();
    zero.pointValue = Decimal();
    PositionInputs shortSide = example();
    shortSide.stop = dec("105");
    for (const PositionInputs& in : {zero, shortSide}) {
        const PositionSize out = sizePosition(in);
        EXPECT_EQ(out.riskPerUnit, dec("5"));
        EXPECT_EQ(out.quantity, dec("2000"));
        EXPECT_EQ(out.entryTotal, dec("200000"));
    }
}

TEST(PositionSize, SmallBudgetMakesTheMinimumFeeTooLarge)
{
    PositionInputs in = example();
    in.capital = dec("10000");
    in.entry = dec("50");
    in.stop = dec("49");
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskBudget, dec("100"));
    EXPECT_EQ(out.quantity, dec("100"));
    // 100 units at 50 make 5,000, and 5,000 × 0.001425 × 0.6 = 4.275. The one-side fee is reported
    // as calculated; the minimum of 20 per side enters with the round trip.
    EXPECT_EQ(out.oneSideFee, dec("4.275"));
    EXPECT_EQ(out.roundTripFee, dec("40")); // the one-side fee is below the minimum
    EXPECT_DOUBLE_EQ(out.feeShare, 0.4);
    // 40 of fees against a budget of 100 is over the limit, where the worked example with 0.0342
    // stays within it.
    EXPECT_GT(out.feeShare, kMaxFeeShare);
}

// The share divides by the budget, so a budget of zero has to give 0 and not a division by zero,
// even though the minimum fee would still be due.
TEST(PositionSize, NoBudgetNoFeeShare)
{
    PositionInputs in = example();
    in.capital = Decimal();
    const PositionSize out = sizePosition(in);
    EXPECT_TRUE(out.riskBudget.isZero());
    EXPECT_TRUE(out.quantity.isZero());
    EXPECT_EQ(out.feeShare, 0);
}

// Rounding down keeps a positive position within its budget: 3,333 units at 3 each risk 9,999 of
// the 10,000.
TEST(PositionSize, TheQuantityIsTheWholeUnitsBelowTheQuotient)
{
    PositionInputs in = example();
    in.stop = dec("97"); // 10,000 ÷ 3 = 3333.33…
    EXPECT_EQ(sizePosition(in).quantity, dec("3333"));
    in.capital = dec("-1000000"); // a negative budget rounds down, away from zero
    EXPECT_EQ(sizePosition(in).quantity, dec("-3334"));
}

TEST(PositionSize, AHugeAccountIsSizedToTheUnitAndTheCent)
{
    // A binary double turned 5.13e22 into 51,299,999,999,999,999,991,808.
    PositionInputs in = example();
    in.capital = dec("1000000000000");
    in.riskPercent = dec("100");
    in.entry = dec("0.0000002");
    in.stop = dec("0.0000001");
    in.feeRatePercent = dec("0.1425");
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskBudget, dec("1000000000000"));
    // 10^12 ÷ 0.0000001 = 10^19, more than a signed 64-bit integer can hold, so the quantity must
    // not pass through one.
    EXPECT_EQ(out.quantity, dec("10000000000000000000"));
    EXPECT_EQ(out.actualRisk, dec("1000000000000"));
    EXPECT_EQ(out.entryTotal, dec("2000000000000"));
    // 2 × 10^12 × 0.001425 × 0.6 = 1,710,000,000, exact to the last digit.
    EXPECT_EQ(out.oneSideFee, dec("1710000000"));
    EXPECT_EQ(out.roundTripFee, dec("3420000000"));
    EXPECT_DOUBLE_EQ(out.feeShare, 0.00342);
}

// The text has to be a number as a whole once the spaces around it are trimmed: "12abc" gives 0,
// not 12, and a thousands separator spoils the entire field. Infinity and NaN count as no number,
// whatever their case.
TEST(PositionSize, FieldsThatAreNotNumbersCountAsZero)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1000000", "1000000"},
        {" 0.1425 ", "0.1425"},
        {"-5", "-5"},
        {"1e3", "1000"},
        {"1e20", "100000000000000000000"}, // a number, left to the limit check
        {"", "0"},
        {"   ", "0"},
        {"abc", "0"},
        {"1,000,000", "0"},
        {"12abc", "0"},
        {"inf", "0"},
        {"-inf", "0"},
        {"Infinity", "0"},
        {"nan", "0"},
        {"NaN", "0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(riskFieldValue(QString::fromLatin1(text)), dec(expected)) << text;
}

// Digits typed with an East Asian input method are folded to ASCII before reading, but the comma
// rule stays the same in both widths.
TEST(PositionSize, FullWidthDigitsPointAndMinusReadAsAscii)
{
    EXPECT_EQ(riskFieldValue(u"１２３．５"), dec("123.5"));
    EXPECT_EQ(riskFieldValue(u"－５"), dec("-5"));
    EXPECT_EQ(riskFieldValue(u"\u3000１００\u3000"), dec("100")) << "an ideographic space is trimmed";
    EXPECT_TRUE(riskFieldValue(u"１，０００").isZero()) << "a full-width comma is still a separator";
}

// The texts of example(), one per field. The position in the array is the numeric value of
// RiskField, which the tests use as an index, so the order must follow that enum.
std::array<QString, kRiskFieldCount> exampleTexts()
{
    return {QStringLiteral("1000000"),
            QStringLiteral("1"),
            QStringLiteral("100"),
            QStringLiteral("95"),
            QStringLiteral("1"),
            QStringLiteral("0.1425"),
            QStringLiteral("0.6"),
            QStringLiteral("20")};
}

TEST(RiskInputs, TheWorkedExampleIsSized)
{
    const RiskInputCheck check = checkRiskInputs(exampleTexts());
    EXPECT_TRUE(check.valid());
    EXPECT_TRUE(check.capitalReadable);
    EXPECT_EQ(check.inputs.capital, dec("1000000"));
    EXPECT_EQ(check.inputs.stop, dec("95"));
    EXPECT_EQ(check.inputs.minFee, dec("20"));
}

// Each case spoils one field of a valid set. The message must appear under that field and under no
// other, so a single bad entry cannot set off complaints elsewhere.
TEST(RiskInputs, EachWrongFieldSaysWhyUnderItself)
{
    struct Case {
        RiskField field;
        QString text;
        QString problem;
    };
    const QString digitsOnly = QStringLiteral("請只填數字，不加逗號");
    const QString riskRange = QStringLiteral("單筆風險需介於 0 與 100 之間");
    const QString tooLarge = QStringLiteral("數值過大");
    const std::vector<Case> cases = {
        {RiskField::capital, QString(), QStringLiteral("請輸入帳戶淨值")},
        {RiskField::capital, QStringLiteral("1,000,000"), QStringLiteral("帳戶淨值") + digitsOnly},
        {RiskField::capital, QStringLiteral("inf"), QStringLiteral("帳戶淨值") + digitsOnly},
        {RiskField::riskPercent, QStringLiteral("  "), QStringLiteral("請輸入單筆風險")},
        {RiskField::riskPercent, QStringLiteral("0"), riskRange},
        {RiskField::riskPercent, QStringLiteral("-1"), riskRange},
        {RiskField::riskPercent, QStringLiteral("100.01"), riskRange},
        {RiskField::riskPercent, QStringLiteral("nan"), QStringLiteral("單筆風險") + digitsOnly},
        {RiskField::entry, QString(), QStringLiteral("請輸入進場價")},
        {RiskField::entry, QStringLiteral("abc"), QStringLiteral("進場價") + digitsOnly},
        {RiskField::stop, QString(), QStringLiteral("請輸入停損價")},
        {RiskField::stop, QStringLiteral("100"), QStringLiteral("進場價與停損價不能相同")},
        {RiskField::stop, QStringLiteral("１００"), QStringLiteral("進場價與停損價不能相同")},
        // Beyond 10^12 a figure is a slip of the keyboard, whichever field it is in.
        {RiskField::capital, QStringLiteral("1e23"), tooLarge},
        {RiskField::entry, QStringLiteral("1000000000000.01"), tooLarge},
        {RiskField::stop, QStringLiteral("-2e12"), tooLarge},
        {RiskField::stop, QStringLiteral("1e999"), tooLarge},
        {RiskField::pointValue, QStringLiteral("1e13"), tooLarge},
        {RiskField::feeRate, QStringLiteral("1e13"), tooLarge},
        {RiskField::feeDiscount, QStringLiteral("1e13"), tooLarge},
        {RiskField::minFee, QStringLiteral("1e13"), tooLarge},
    };
    for (const Case& c : cases) {
        std::array<QString, kRiskFieldCount> texts = exampleTexts();
        // The enum value doubles as the array index here and in the loop below.
        texts[std::size_t(c.field)] = c.text;
        const RiskInputCheck check = checkRiskInputs(texts);
        EXPECT_FALSE(check.valid()) << c.text.toStdString();
        for (std::size_t i = 0; i < kRiskFieldCount; ++i)
            EXPECT_EQ(check.problems[i], i == std::size_t(c.field) ? c.problem : QString())
                << c.text.toStdString() << " field " << i;
        // The flag follows the capital field alone. It is also false for 1e23, which is a number
        // but over the limit.
        EXPECT_EQ(check.capitalReadable, c.field != RiskField::capital) << c.text.toStdString();
    }
}

TEST(RiskInputs, BoundsAndOptionalFields)
{
    std::array<QString, kRiskFieldCount> texts = exampleTexts();
    texts[std::size_t(RiskField::riskPercent)] = QStringLiteral("100");
    texts[std::size_t(RiskField::capital)] = QStringLiteral("１０００００");
    texts[std::size_t(RiskField::pointValue)] = QString();
    // A fee rate that is not a number passes and counts as zero, whereas the same text in the
    // capital, risk, entry or stop field is refused. A blank value per point also reads as zero,
    // which sizePosition then treats as 1.
    texts[std::size_t(RiskField::feeRate)] = QStringLiteral("abc");
    const RiskInputCheck check = checkRiskInputs(texts);
    EXPECT_TRUE(check.valid()) << "100 % is allowed; the fee fields and value per point may be blank";
    EXPECT_EQ(check.inputs.capital, dec("100000"));
    EXPECT_TRUE(check.inputs.pointValue.isZero());
    EXPECT_TRUE(check.inputs.feeRatePercent.isZero());
    texts[std::size_t(RiskField::capital)] = QStringLiteral("1000000000000");
    EXPECT_TRUE(checkRiskInputs(texts).valid()) << "10^12 itself is allowed";
}

// The second argument is the risk per trade in tenths of a percent, the third the number of
// losses. Each loss takes its share of what is left: two losses of 1 % leave 1,000,000 × 0.99 ×
// 0.99 = 980,100, not 980,000.
TEST(StressTable, RemainingCapitalAfterLosingStreaks)
{
    EXPECT_EQ(capitalAfterLosses(dec("1000000"), 10, 10).rounded(0), dec("904382"));
    EXPECT_EQ(capitalAfterLosses(dec("1000000"), 5, 1), dec("995000"));
    EXPECT_EQ(capitalAfterLosses(dec("1000000"), 10, 2), dec("980100"));
    EXPECT_NEAR(remainingAfterLosses(10, 10), 0.904, 5e-4);
    EXPECT_NEAR(remainingAfterLosses(50, 20), 0.358, 5e-4);
    EXPECT_DOUBLE_EQ(remainingAfterLosses(5, 1), 0.995);
}

TEST(StressTable, AHugeCapitalLeftIsExactToTheUnit)
{
    // 10^12 × 0.95^20 = 358,485,922,408.54…
    EXPECT_EQ(capitalAfterLosses(dec("1000000000000"), 50, 20).rounded(0), dec("358485922409"));
    // One percent of 999,999,999,999 is 9,999,999,999.99, so the cents must survive as well.
    EXPECT_EQ(capitalAfterLosses(dec("999999999999"), 10, 1), dec("989999999999.01"));
}

} // namespace
} // namespace pennaro

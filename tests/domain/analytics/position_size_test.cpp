#include "domain/analytics/position_size.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pennaro {
namespace {

PositionInputs example()
{
    PositionInputs in;
    in.capital = 1000000;
    in.riskPercent = 1;
    in.entry = 100;
    in.stop = 95;
    in.pointValue = 1;
    in.feeRatePercent = 0.1425;
    in.feeDiscount = 0.6;
    in.minFee = 20;
    return in;
}

TEST(PositionSize, WorkedExample)
{
    const PositionSize out = sizePosition(example());
    EXPECT_DOUBLE_EQ(out.riskPerUnit, 5);
    EXPECT_DOUBLE_EQ(out.riskBudget, 10000);
    EXPECT_EQ(out.quantity, 2000);
    EXPECT_DOUBLE_EQ(out.actualRisk, 10000);
    EXPECT_DOUBLE_EQ(out.entryTotal, 200000);
    EXPECT_NEAR(out.oneSideFee, 171, 1e-9);
    EXPECT_NEAR(out.roundTripFee, 342, 1e-9);
    EXPECT_NEAR(out.feeShare, 0.0342, 1e-12);
    EXPECT_LE(out.feeShare, kMaxFeeShare);
}

TEST(PositionSize, EntryEqualToStopLeavesOnlyTheMinimumFee)
{
    PositionInputs in = example();
    in.stop = in.entry;
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskPerUnit, 0);
    EXPECT_EQ(out.quantity, 0);
    EXPECT_EQ(out.actualRisk, 0);
    EXPECT_EQ(out.entryTotal, 0);
    EXPECT_EQ(out.roundTripFee, 40);
}

TEST(PositionSize, ZeroPointValueCountsAsOneAndAShortStopMirrorsALongOne)
{
    PositionInputs zero = example();
    zero.pointValue = 0;
    PositionInputs shortSide = example();
    shortSide.stop = 105;
    for (const PositionInputs& in : {zero, shortSide}) {
        const PositionSize out = sizePosition(in);
        EXPECT_DOUBLE_EQ(out.riskPerUnit, 5);
        EXPECT_EQ(out.quantity, 2000);
        EXPECT_DOUBLE_EQ(out.entryTotal, 200000);
    }
}

TEST(PositionSize, SmallBudgetMakesTheMinimumFeeTooLarge)
{
    PositionInputs in = example();
    in.capital = 10000;
    in.entry = 50;
    in.stop = 49;
    const PositionSize out = sizePosition(in);
    EXPECT_DOUBLE_EQ(out.riskBudget, 100);
    EXPECT_EQ(out.quantity, 100);
    EXPECT_DOUBLE_EQ(out.roundTripFee, 40); // the one-side fee, 4.275, is below the minimum
    EXPECT_DOUBLE_EQ(out.feeShare, 0.4);
    EXPECT_GT(out.feeShare, kMaxFeeShare);
}

TEST(PositionSize, NoBudgetNoFeeShare)
{
    PositionInputs in = example();
    in.capital = 0;
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskBudget, 0);
    EXPECT_EQ(out.quantity, 0);
    EXPECT_EQ(out.feeShare, 0);
}

TEST(PositionSize, FieldsThatAreNotFiniteNumbersCountAsZero)
{
    const std::pair<const char*, double> cases[] = {
        {"1000000", 1000000},
        {" 0.1425 ", 0.1425},
        {"-5", -5},
        {"1e3", 1000},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"1,000,000", 0},
        {"12abc", 0},
        {"inf", 0},
        {"-inf", 0},
        {"Infinity", 0},
        {"nan", 0},
        {"NaN", 0},
        {"1e999", 0},
        {"-1e999", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(riskFieldValue(QString::fromLatin1(text)), expected) << text;
}

TEST(PositionSize, FullWidthDigitsPointAndMinusReadAsAscii)
{
    EXPECT_EQ(riskFieldValue(u"１２３．５"), 123.5);
    EXPECT_EQ(riskFieldValue(u"－５"), -5);
    EXPECT_EQ(riskFieldValue(u"\u3000１００\u3000"), 100) << "an ideographic space is trimmed";
    EXPECT_EQ(riskFieldValue(u"１，０００"), 0) << "a full-width comma is still a separator";
}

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
    EXPECT_EQ(check.inputs.capital, 1000000);
    EXPECT_EQ(check.inputs.stop, 95);
    EXPECT_EQ(check.inputs.minFee, 20);
}

TEST(RiskInputs, EachWrongFieldSaysWhyUnderItself)
{
    struct Case {
        RiskField field;
        QString text;
        QString problem;
    };
    const QString digitsOnly = QStringLiteral("請只填數字，不加逗號");
    const QString riskRange = QStringLiteral("單筆風險需介於 0 與 100 之間");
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
    };
    for (const Case& c : cases) {
        std::array<QString, kRiskFieldCount> texts = exampleTexts();
        texts[std::size_t(c.field)] = c.text;
        const RiskInputCheck check = checkRiskInputs(texts);
        EXPECT_FALSE(check.valid()) << c.text.toStdString();
        for (std::size_t i = 0; i < kRiskFieldCount; ++i)
            EXPECT_EQ(check.problems[i], i == std::size_t(c.field) ? c.problem : QString())
                << c.text.toStdString() << " field " << i;
        EXPECT_EQ(check.capitalReadable, c.field != RiskField::capital) << c.text.toStdString();
    }
}

TEST(RiskInputs, BoundsAndOptionalFields)
{
    std::array<QString, kRiskFieldCount> texts = exampleTexts();
    texts[std::size_t(RiskField::riskPercent)] = QStringLiteral("100");
    texts[std::size_t(RiskField::capital)] = QStringLiteral("１０００００");
    texts[std::size_t(RiskField::pointValue)] = QString();
    texts[std::size_t(RiskField::feeRate)] = QStringLiteral("abc");
    const RiskInputCheck check = checkRiskInputs(texts);
    EXPECT_TRUE(check.valid()) << "100 % is allowed; the fee fields and value per point may be blank";
    EXPECT_EQ(check.inputs.capital, 100000);
    EXPECT_EQ(check.inputs.pointValue, 0);
    EXPECT_EQ(check.inputs.feeRatePercent, 0);
}

TEST(StressTable, RemainingCapitalAfterLosingStreaks)
{
    EXPECT_EQ(std::round(1000000 * remainingAfterLosses(0.01, 10)), 904382);
    EXPECT_NEAR(remainingAfterLosses(0.01, 10), 0.904, 5e-4);
    EXPECT_NEAR(remainingAfterLosses(0.05, 20), 0.358, 5e-4);
    EXPECT_DOUBLE_EQ(remainingAfterLosses(0.005, 1), 0.995);
}

} // namespace
} // namespace pennaro

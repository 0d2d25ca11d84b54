#include "domain/analytics/position_size.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

namespace pennaro {
namespace {

PositionInputs example() {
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

TEST(PositionSize, WorkedExample) {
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

TEST(PositionSize, EntryEqualToStopLeavesOnlyTheMinimumFee) {
    PositionInputs in = example();
    in.stop = in.entry;
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskPerUnit, 0);
    EXPECT_EQ(out.quantity, 0);
    EXPECT_EQ(out.actualRisk, 0);
    EXPECT_EQ(out.entryTotal, 0);
    EXPECT_EQ(out.roundTripFee, 40);
}

TEST(PositionSize, ZeroPointValueCountsAsOneAndAShortStopMirrorsALongOne) {
    PositionInputs zero = example();
    zero.pointValue = 0;
    PositionInputs shortSide = example();
    shortSide.stop = 105;
    for (const PositionInputs &in : {zero, shortSide}) {
        const PositionSize out = sizePosition(in);
        EXPECT_DOUBLE_EQ(out.riskPerUnit, 5);
        EXPECT_EQ(out.quantity, 2000);
        EXPECT_DOUBLE_EQ(out.entryTotal, 200000);
    }
}

TEST(PositionSize, SmallBudgetMakesTheMinimumFeeTooLarge) {
    PositionInputs in = example();
    in.capital = 10000;
    in.entry = 50;
    in.stop = 49;
    const PositionSize out = sizePosition(in);
    EXPECT_DOUBLE_EQ(out.riskBudget, 100);
    EXPECT_EQ(out.quantity, 100);
    EXPECT_DOUBLE_EQ(out.roundTripFee, 40);  // the one-side fee, 4.275, is below the minimum
    EXPECT_DOUBLE_EQ(out.feeShare, 0.4);
    EXPECT_GT(out.feeShare, kMaxFeeShare);
}

TEST(PositionSize, NoBudgetNoFeeShare) {
    PositionInputs in = example();
    in.capital = 0;
    const PositionSize out = sizePosition(in);
    EXPECT_EQ(out.riskBudget, 0);
    EXPECT_EQ(out.quantity, 0);
    EXPECT_EQ(out.feeShare, 0);
}

TEST(PositionSize, FieldsThatAreNotFiniteNumbersCountAsZero) {
    const std::pair<const char *, double> cases[] = {
        {"1000000", 1000000}, {" 0.1425 ", 0.1425}, {"-5", -5}, {"1e3", 1000},   {"", 0},
        {"   ", 0},           {"abc", 0},           {"1,000,000", 0},           {"12abc", 0},
        {"inf", 0},           {"-inf", 0},          {"Infinity", 0},            {"nan", 0},
        {"NaN", 0},           {"1e999", 0},         {"-1e999", 0},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(riskFieldValue(QString::fromLatin1(text)), expected) << text;
}

TEST(StressTable, RemainingCapitalAfterLosingStreaks) {
    EXPECT_EQ(std::round(1000000 * remainingAfterLosses(0.01, 10)), 904382);
    EXPECT_NEAR(remainingAfterLosses(0.01, 10), 0.904, 5e-4);
    EXPECT_NEAR(remainingAfterLosses(0.05, 20), 0.358, 5e-4);
    EXPECT_DOUBLE_EQ(remainingAfterLosses(0.005, 1), 0.995);
}

}  // namespace
}  // namespace pennaro

#pragma once

// The arithmetic of the risk calculator: how large a position the risk budget allows, what its
// round-trip fee costs, and what a run of losses leaves of the capital. Floating point throughout,
// as the calculator's figures are estimates typed in by hand, not journal money.

#include <QString>
#include <QStringView>

#include <array>

namespace pennaro {

// What the user typed, each field already read by riskFieldValue.
struct PositionInputs {
    double capital = 0;
    double riskPercent = 0; // of the capital lost when the stop is hit
    double entry = 0;
    double stop = 0;
    double pointValue = 0;     // money per point (or per share) of one unit; 0 counts as 1
    double feeRatePercent = 0; // one side
    double feeDiscount = 0;
    double minFee = 0; // one side
};

struct PositionSize {
    double riskPerUnit = 0;  // |entry − stop| × point value
    double riskBudget = 0;   // risk percent of the capital
    double quantity = 0;     // whole units the budget allows; 0 when the risk per unit is 0
    double actualRisk = 0;   // quantity × risk per unit
    double entryTotal = 0;   // quantity × entry × point value
    double oneSideFee = 0;   // before the minimum fee
    double roundTripFee = 0; // both sides, each at least the minimum fee
    double feeShare = 0;     // round-trip fee ÷ risk budget; 0 without a budget
};

// A field's text, trimmed, as a floating-point number (full-width digits, point and minus read as
// ASCII); an empty or unparsable text, and one that reads as infinite or not a number ("inf", "nan",
// "1e999"), counts as 0. Thousands separators are not accepted.
double riskFieldValue(QStringView text);

// The calculator's fields, in their order on the screen.
enum class RiskField { capital, riskPercent, entry, stop, pointValue, feeRate, feeDiscount, minFee };
inline constexpr std::size_t kRiskFieldCount = 8;

// The fields read for sizing. A position is sized only from a readable capital, entry and stop, a
// risk percent above 0 and at most 100, and an entry apart from the stop; otherwise `problems` says,
// under the field at fault, what is wrong, and nothing is sized. The fee fields and the value per
// point count as 0 when blank or unreadable.
struct RiskInputCheck {
    PositionInputs inputs;
    std::array<QString, kRiskFieldCount> problems; // empty where the field is fine
    bool capitalReadable = false;                  // the stress table needs only the capital
    bool valid() const;
};
RiskInputCheck checkRiskInputs(const std::array<QString, kRiskFieldCount>& texts);

PositionSize sizePosition(const PositionInputs& inputs);

// Above this share of the risk budget the round-trip fee makes the trade not worth taking.
inline constexpr double kMaxFeeShare = 0.15;

// The losing-streak stress table: risk fractions by row, streak lengths by column.
inline constexpr std::array<double, 6> kStressRiskFractions{0.005, 0.01, 0.015, 0.02, 0.03, 0.05};
inline constexpr std::array<int, 8> kStressStreaks{1, 2, 3, 5, 8, 10, 15, 20};

// What is left of one unit of capital after `losses` losses in a row of `riskFraction` each:
// (1 − riskFraction)^losses.
double remainingAfterLosses(double riskFraction, int losses);

} // namespace pennaro

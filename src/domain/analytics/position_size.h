#pragma once

// The arithmetic of the risk calculator: how large a position the risk budget allows, what its
// round-trip fee costs, and what a run of losses leaves of the capital. Every money figure is an exact
// decimal, so that a large account reads as the amount it is and never as the nearest binary fraction;
// only the fee's share of the budget and the share of capital kept are ratios.

#include "domain/money/decimal.h"

#include <QString>
#include <QStringView>

#include <array>

namespace pennaro {

// What the user typed, each field already read by riskFieldValue.
struct PositionInputs {
    Decimal capital;
    Decimal riskPercent; // of the capital lost when the stop is hit
    Decimal entry;
    Decimal stop;
    Decimal pointValue;     // money per point (or per share) of one unit; 0 counts as 1
    Decimal feeRatePercent; // one side
    Decimal feeDiscount;
    Decimal minFee; // one side
};

struct PositionSize {
    Decimal riskPerUnit;  // |entry − stop| × point value
    Decimal riskBudget;   // risk percent of the capital
    Decimal quantity;     // whole units the budget allows; 0 when the risk per unit is not above 0
    Decimal actualRisk;   // quantity × risk per unit
    Decimal entryTotal;   // quantity × entry × point value
    Decimal oneSideFee;   // before the minimum fee
    Decimal roundTripFee; // both sides, each at least the minimum fee
    double feeShare = 0;  // round-trip fee ÷ risk budget; 0 without a budget
};

// A field's text, trimmed, as an exact decimal (full-width digits, point and minus read as ASCII); an
// empty or unparsable text, and one that denotes no number ("inf", "nan"), counts as 0. Thousands
// separators are not accepted.
Decimal riskFieldValue(QStringView text);

// The calculator's fields, in their order on the screen.
enum class RiskField { capital, riskPercent, entry, stop, pointValue, feeRate, feeDiscount, minFee };
inline constexpr std::size_t kRiskFieldCount = 8;

// The fields read for sizing. A position is sized only from a readable capital, entry and stop, a
// risk percent above 0 and at most 100, an entry apart from the stop, and no field above 10^12 either
// side of zero; otherwise `problems` says, under the field at fault, what is wrong, and nothing is
// sized. The fee fields and the value per point count as 0 when blank or unreadable.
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

// The losing-streak stress table: risk per trade by row, in tenths of a percent (0.5 % to 5 %), and
// streak lengths by column.
inline constexpr std::array<int, 6> kStressRiskPerMille{5, 10, 15, 20, 30, 50};
inline constexpr std::array<int, 8> kStressStreaks{1, 2, 3, 5, 8, 10, 15, 20};

// The share of capital kept after `losses` losses in a row of riskPerMille ÷ 1000 each:
// (1 − riskPerMille ÷ 1000)^losses, as a ratio for the table's colours.
double remainingAfterLosses(int riskPerMille, int losses);
// The capital itself after those losses, exact: capital × (1 − riskPerMille ÷ 1000)^losses.
Decimal capitalAfterLosses(const Decimal& capital, int riskPerMille, int losses);

} // namespace pennaro

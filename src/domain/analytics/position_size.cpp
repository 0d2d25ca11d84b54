#include "domain/analytics/position_size.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace pennaro {

double riskFieldValue(QStringView text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

PositionSize sizePosition(const PositionInputs &in) {
    PositionSize out;
    const double pointValue = in.pointValue == 0 ? 1.0 : in.pointValue;
    out.riskPerUnit = std::abs(in.entry - in.stop) * pointValue;
    out.riskBudget = in.riskPercent / 100 * in.capital;
    // Kept as a double: a whole number of units that may exceed any integer type.
    out.quantity = out.riskPerUnit > 0 ? std::floor(out.riskBudget / out.riskPerUnit) : 0.0;
    out.actualRisk = out.quantity * out.riskPerUnit;
    out.entryTotal = out.quantity * in.entry * pointValue;
    out.oneSideFee = in.feeRatePercent / 100 * out.entryTotal * in.feeDiscount;
    out.roundTripFee = 2 * std::max(in.minFee, out.oneSideFee);
    out.feeShare = out.riskBudget > 0 ? out.roundTripFee / out.riskBudget : 0.0;
    return out;
}

double remainingAfterLosses(double riskFraction, int losses) { return std::pow(1 - riskFraction, losses); }

}  // namespace pennaro

#include "domain/analytics/position_size.h"

#include "domain/money/number_input.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pennaro {

double riskFieldValue(QStringView text) { return parseNumberInputAsDouble(text).value_or(0.0); }

bool RiskInputCheck::valid() const
{
    return std::all_of(problems.begin(), problems.end(), [](const QString& p) { return p.isEmpty(); });
}

RiskInputCheck checkRiskInputs(const std::array<QString, kRiskFieldCount>& texts)
{
    RiskInputCheck check;
    const auto text = [&](RiskField f) -> const QString& { return texts[std::size_t(f)]; };
    const auto problem = [&](RiskField f) -> QString& { return check.problems[std::size_t(f)]; };
    // A field the sizing cannot do without: blank and unreadable are told apart.
    const auto required = [&](RiskField f, const QString& name) -> std::optional<double> {
        if (normalizedNumberInput(text(f)).isEmpty()) {
            problem(f) = QStringLiteral("請輸入") + name;
            return std::nullopt;
        }
        const std::optional<double> value = parseNumberInputAsDouble(text(f));
        if (!value)
            problem(f) = name + QStringLiteral("請只填數字，不加逗號");
        return value;
    };
    PositionInputs& in = check.inputs;
    const std::optional<double> capital = required(RiskField::capital, QStringLiteral("帳戶淨值"));
    const std::optional<double> risk = required(RiskField::riskPercent, QStringLiteral("單筆風險"));
    const std::optional<double> entry = required(RiskField::entry, QStringLiteral("進場價"));
    const std::optional<double> stop = required(RiskField::stop, QStringLiteral("停損價"));
    check.capitalReadable = capital.has_value();
    in.capital = capital.value_or(0);
    in.riskPercent = risk.value_or(0);
    in.entry = entry.value_or(0);
    in.stop = stop.value_or(0);
    if (risk && !(*risk > 0 && *risk <= 100))
        problem(RiskField::riskPercent) = QStringLiteral("單筆風險需介於 0 與 100 之間");
    if (entry && stop && *entry == *stop)
        problem(RiskField::stop) = QStringLiteral("進場價與停損價不能相同");
    in.pointValue = riskFieldValue(text(RiskField::pointValue));
    in.feeRatePercent = riskFieldValue(text(RiskField::feeRate));
    in.feeDiscount = riskFieldValue(text(RiskField::feeDiscount));
    in.minFee = riskFieldValue(text(RiskField::minFee));
    return check;
}

PositionSize sizePosition(const PositionInputs& in)
{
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

} // namespace pennaro

#include "domain/analytics/position_size.h"

#include "domain/money/number_input.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pennaro {

namespace {

// Places of the fee's share of the budget before it becomes a ratio: far below the one decimal of a
// percentage that the verdict shows.
constexpr int kSharePlaces = 12;

const QString kTooLarge = QStringLiteral("數值過大");

} // namespace

Decimal riskFieldValue(QStringView text) { return parseNumberInput(text).value_or(Decimal()); }

bool RiskInputCheck::valid() const
{
    return std::all_of(problems.begin(), problems.end(), [](const QString& p) { return p.isEmpty(); });
}

RiskInputCheck checkRiskInputs(const std::array<QString, kRiskFieldCount>& texts)
{
    RiskInputCheck check;
    const auto text = [&](RiskField f) -> const QString& { return texts[std::size_t(f)]; };
    const auto problem = [&](RiskField f) -> QString& { return check.problems[std::size_t(f)]; };
    // A field the sizing cannot do without: blank, unreadable and too large are told apart.
    const auto required = [&](RiskField f, const QString& name) -> std::optional<Decimal> {
        if (normalizedNumberInput(text(f)).isEmpty()) {
            problem(f) = QStringLiteral("請輸入") + name;
            return std::nullopt;
        }
        const std::optional<Decimal> value = parseNumberInput(text(f));
        if (!value) {
            problem(f) = name + QStringLiteral("請只填數字，不加逗號");
            return std::nullopt;
        }
        if (exceedsTypedLimit(*value)) {
            problem(f) = kTooLarge;
            return std::nullopt;
        }
        return value;
    };
    // A field that may be left blank: what does not read is 0, but a number too large still stops.
    const auto optional = [&](RiskField f) -> Decimal {
        const Decimal value = riskFieldValue(text(f));
        if (!exceedsTypedLimit(value))
            return value;
        problem(f) = kTooLarge;
        return Decimal();
    };
    PositionInputs& in = check.inputs;
    const std::optional<Decimal> capital = required(RiskField::capital, QStringLiteral("帳戶淨值"));
    const std::optional<Decimal> risk = required(RiskField::riskPercent, QStringLiteral("單筆風險"));
    const std::optional<Decimal> entry = required(RiskField::entry, QStringLiteral("進場價"));
    const std::optional<Decimal> stop = required(RiskField::stop, QStringLiteral("停損價"));
    check.capitalReadable = capital.has_value();
    in.capital = capital.value_or(Decimal());
    in.riskPercent = risk.value_or(Decimal());
    in.entry = entry.value_or(Decimal());
    in.stop = stop.value_or(Decimal());
    if (risk && !(risk->sign() > 0 && *risk <= Decimal::fromInt(100)))
        problem(RiskField::riskPercent) = QStringLiteral("單筆風險需介於 0 與 100 之間");
    if (entry && stop && *entry == *stop)
        problem(RiskField::stop) = QStringLiteral("進場價與停損價不能相同");
    in.pointValue = optional(RiskField::pointValue);
    in.feeRatePercent = optional(RiskField::feeRate);
    in.feeDiscount = optional(RiskField::feeDiscount);
    in.minFee = optional(RiskField::minFee);
    return check;
}

PositionSize sizePosition(const PositionInputs& in)
{
    const Decimal hundred = Decimal::fromInt(100);
    PositionSize out;
    const Decimal pointValue = in.pointValue.isZero() ? Decimal::fromInt(1) : in.pointValue;
    out.riskPerUnit = (in.entry - in.stop).abs() * pointValue;
    // A hundredth always ends, so the division is exact.
    out.riskBudget = in.riskPercent.divide(hundred, 2) * in.capital;
    if (out.riskPerUnit.sign() > 0) {
        // The quotient cut to whole units, then one less where the cut went up (a negative budget).
        Decimal units = out.riskBudget.divide(out.riskPerUnit, 0).truncated(0);
        if (units * out.riskPerUnit > out.riskBudget)
            units -= Decimal::fromInt(1);
        out.quantity = units;
    }
    out.actualRisk = out.quantity * out.riskPerUnit;
    out.entryTotal = out.quantity * in.entry * pointValue;
    out.oneSideFee = in.feeRatePercent.divide(hundred, 2) * out.entryTotal * in.feeDiscount;
    out.roundTripFee = Decimal::fromInt(2) * std::max(in.minFee, out.oneSideFee);
    if (out.riskBudget.sign() > 0)
        out.feeShare = out.roundTripFee.divide(out.riskBudget, kSharePlaces).toDouble();
    return out;
}

double remainingAfterLosses(int riskPerMille, int losses)
{
    return std::pow(1 - riskPerMille / 1000.0, losses);
}

Decimal capitalAfterLosses(const Decimal& capital, int riskPerMille, int losses)
{
    const Decimal kept = Decimal::fromInt(1) - Decimal::fromScaled(riskPerMille, 3);
    Decimal left = capital;
    for (int i = 0; i < losses; ++i)
        left *= kept;
    return left;
}

} // namespace pennaro

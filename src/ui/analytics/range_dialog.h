#pragma once

#include "domain/analytics/analytics_inputs.h"

#include <optional>

class QWidget;

namespace pennaro {

// "自訂區間": two dates, from and to (both included), starting at `initial`; the span on "套用",
// none on "取消", Esc or closing. A start after the end is refused in the dialog, which stays open.
std::optional<DaySpan> pickDaySpan(QWidget* parent, const DaySpan& initial);

// How a span reads on its chip: "2024/02/01 – 2024/02/10", one date for a single day.
QString daySpanLabel(const DaySpan& span);

} // namespace pennaro

#pragma once

// Dates and times as broker exports write them: epoch numbers, ISO 8601, year-first, month-first and
// day-first dates with or without a time, two-digit years, the ROC calendar (民國, year + 1911), Chinese
// "年月日", dotted dates, a time before the date, 12-hour clocks (AM/PM, 上午/下午), fractions of a
// second of any length, "20240304;101522", "… as of …", Excel serial dates, and a zone in the cell.
// Pure functions over cell texts.

#include "domain/csv/zone_rules.h"
#include "domain/trading/datetime.h"

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace pennaro::importing {

// What the whole file decides for its date cells.
struct DateRules {
    bool dayFirst = false; // slashed dates are read day first (see SlashedDateOrder)
    Zone zone;             // the zone of times that name none in the cell
};

// The instant a cell names; none when it names none. A zone in the cell wins over rules.zone; an
// epoch number is an instant of its own.
std::optional<QDateTime> readDateTime(QStringView text, const DateRules& rules = {},
                                      datetime::LocalClock* clock = nullptr);

// Whether a text holds a time of day and no date ("10:23:45", "下午 2:30"), as the time column of a
// file with separate date and time columns does.
bool isTimeOnly(QStringView text);

// The order of a slashed date column (3/4/2024, 13/4/24): day first when one of its values has a first
// number over 12 and none a second number over 12; otherwise month first.
class SlashedDateOrder
{
public:
    void add(QStringView value);
    bool dayFirst() const { return m_firstOver12 && !m_secondOver12; }
    // A slashed date was seen: the values still to come may change the order.
    bool sawSlashed() const { return m_slashed; }

private:
    bool m_slashed = false;
    bool m_firstOver12 = false;
    bool m_secondOver12 = false;
};

} // namespace pennaro::importing

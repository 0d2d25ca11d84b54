#pragma once

// What the import decides once per file from its header and from whole columns rather than from one
// cell: the order of slashed dates, the decimal mark, a zone named in the date column's header, and a
// quantity header that counts board lots (張).

#include "domain/csv/number_rules.h"
#include "domain/csv/date_rules.h"
#include "domain/csv/zone_rules.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro::importing {

struct ColumnRules {
    bool dayFirst = false; // the slashed dates of the date columns read day first
    DecimalMark decimalMark = DecimalMark::point;
    std::optional<Zone> headerZone;   // the zone the date or time column's header names
    bool quantityInBoardLots = false; // the quantity header counts 張 (1,000 shares each)
    bool operator==(const ColumnRules&) const = default;
};

// The rules gathered row by row, for a file read a part at a time.
class ColumnRulesVote
{
public:
    // `mapping` is field key to column, as the row rules read it; `extraFeeColumns` are further
    // number columns.
    ColumnRulesVote(const QStringList& headers, const QMap<QString, int>& mapping,
                    const QList<int>& extraFeeColumns);
    void add(const QStringList& row);
    ColumnRules rules() const;
    // Rows still to come may change the rules: a slashed date or a value with a decimal comma was seen
    // (which later values can contradict). Files of ISO dates and point decimals are settled at once.
    bool unsettled() const { return m_dates.sawSlashed() || m_numbers.sawComma(); }

private:
    QList<int> m_dateColumns;
    QList<int> m_numberColumns;
    ColumnRules m_fixed; // what the header alone decides
    SlashedDateOrder m_dates;
    DecimalMarkVote m_numbers;
};

ColumnRules columnRulesFor(const QStringList& headers, const QList<QStringList>& rows,
                           const QMap<QString, int>& mapping, const QList<int>& extraFeeColumns);

} // namespace pennaro::importing

/*
 * Works out the reading rules of a whole CSV file. The constructor settles what the header alone
 * tells and picks the columns to watch, each added row feeds the date and number votes, and the
 * result joins both. The one-shot function runs the same vote over rows already in memory.
 */
#include "domain/csv/column_rules.h"

namespace pennaro::importing {

namespace {

std::optional<int> columnOf(const QMap<QString, int>& mapping, const char* field)
{
    // A missing field and a negative column both count as unmapped, so callers need no sign check.
    const auto found = mapping.constFind(QLatin1String(field));
    if (found == mapping.constEnd() || found.value() < 0)
        return std::nullopt;
    return found.value();
}

QString headerOf(const QStringList& headers, std::optional<int> column)
{
    return column && *column < headers.size() ? headers[*column] : QString();
}

} // namespace

ColumnRulesVote::ColumnRulesVote(const QStringList& headers, const QMap<QString, int>& mapping,
                                 const QList<int>& extraFeeColumns)
{
    for (const char* field : {"datetime", "date"})
        if (const auto column = columnOf(mapping, field))
            m_dateColumns.append(*column);
    for (const char* field : {"quantity", "price", "entry", "exit", "realizedPnl", "fee"})
        if (const auto column = columnOf(mapping, field))
            m_numberColumns.append(*column);
    for (const int column : extraFeeColumns)
        if (column >= 0)
            m_numberColumns.append(column);
    // The first header that names a zone wins, so a combined date-time column outranks separate
    // time and date columns.
    for (const char* field : {"datetime", "time", "date"}) {
        if (const auto zone = zoneOfHeader(headerOf(headers, columnOf(mapping, field)))) {
            m_fixed.headerZone = zone;
            break;
        }
    }
    m_fixed.quantityInBoardLots = headerOf(headers, columnOf(mapping, "quantity")).contains(u'張');
}

void ColumnRulesVote::add(const QStringList& row)
{
    // Rows may be shorter than the header; their missing cells cast no vote.
    for (const int column : m_dateColumns)
        if (column < row.size())
            m_dates.add(row[column]);
    for (const int column : m_numberColumns)
        if (column < row.size())
            m_numbers.add(row[column]);
}

ColumnRules ColumnRulesVote::rules() const
{
    // Works on a copy, so the rules can be asked for between rows and voting can go on.
    ColumnRules rules = m_fixed;
    rules.dayFirst = m_dates.dayFirst();
    rules.decimalMark = m_numbers.mark();
    return rules;
}

ColumnRules columnRulesFor(const QStringList& headers, const QList<QStringList>& rows,
                           const QMap<QString, int>& mapping, const QList<int>& extraFeeColumns)
{
    ColumnRulesVote vote(headers, mapping, extraFeeColumns);
    for (const QStringList& row : rows)
        vote.add(row);
    return vote.rules();
}

} // namespace pennaro::importing

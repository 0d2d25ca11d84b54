#pragma once

// Rows of a broker file that are not trades: totals and disclaimers, dividends, transfers and other
// cash movements, orders that were never filled, lot details that repeat a sale, option contracts.
// They are counted apart as skipped, each with its reason, never as unparsable.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace pennaro {

enum class SkipReason : std::uint8_t {
    none,
    total,      // a subtotal, total or summary row
    note,       // a disclaimer or other text line
    dividend,   // dividends, interest and the taxes withheld on them
    transfer,   // deposits, withdrawals and transfers
    conversion, // currency and coin conversions
    balance,    // balance and credit rows
    unfilled,   // an order cancelled, rejected or never filled
    lotDetail,  // a closed lot repeating part of a sale
    option,     // an option contract, not an asset class of the journal
    feeRow,     // a fee charged on its own
    split,      // a stock split
};
inline constexpr int skipReasonCount = 12;

// The reason as the screen and the command line name it.
QString skipReasonLabel(SkipReason reason);

// Rows skipped, per reason.
struct SkipCounts {
    std::array<int, skipReasonCount> byReason{};
    int total() const;
    void add(SkipReason reason, int count = 1) { byReason[std::size_t(reason)] += count; }
    int of(SkipReason reason) const { return byReason[std::size_t(reason)]; }
    // "合計列 2、股息或利息 1", the reasons in their order; empty without skipped rows.
    QString describe() const;
    bool operator==(const SkipCounts&) const = default;
};

// The columns that tell what kind of row a row is, beside the mapped fields.
struct RowKindColumns {
    QList<int> kinds;       // action, type and transaction-code columns, the side column among them
    int status = -1;        // the order's state
    int detail = -1;        // level of detail: executions, orders, closed lots
    QList<int> optionMarks; // strike and put/call columns: a value there is an option
    bool ordersRepeatExecutions = false; // the detail column lists executions and their orders both
    bool operator==(const RowKindColumns&) const = default;
};

// The kind columns of a table from its headers, its first rows and the guessed mapping.
RowKindColumns findKindColumns(const QStringList& headers, const QList<QStringList>& sampleRows,
                               const QMap<QString, int>& mapping);

// A row's skip reason from its kind columns alone, or none: what the row says it is.
SkipReason kindOfRow(const QStringList& row, const RowKindColumns& columns);

// A row whose state says its order was not filled, or whose filled quantity is zero in a list of orders.
bool unfilledOrder(const QStringList& row, const RowKindColumns& columns, bool quantityZeroOrBlank);

// An option by its asset category ("OPT", "Options", "選擇權") or its symbol ("AAPL 19JAN24 190 C").
bool optionCategory(const QString& category);
bool optionSymbol(const QString& symbol);

// For a row that could not be read as a trade: a total row (a cell such as "合計", "Total" or
// "商品小計") or a text line (one cell, or cells only past the header's width), else none.
SkipReason totalOrNote(const QStringList& row, int headerColumns);

} // namespace pennaro

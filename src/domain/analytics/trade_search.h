#pragma once

// Finding trades by text, asset class and a recent time window, as the search screen does. The
// trades of one delivery are prepared once (lower-cased texts, open instants, converted results) so
// that every keystroke afterwards is a plain scan: a hundred thousand trades answer within a frame.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "domain/trading/trade_snapshot.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pennaro {

struct TradeSearchFilter {
    QString query;                    // matched trimmed and lower-cased; empty keeps every trade
    std::optional<QString> assetCode; // the exact stored asset class code to keep; none for all
    int days = 0;                     // keeps trades opened in the last days × 24 hours; 0 for all time
    QDateTime now;                    // the end of that window
};

struct TradeSearchResult {
    std::vector<std::int32_t> kept; // positions in TradeSearchIndex::trade, in list order
    // The converted realised results of the kept closed trades that have one. A single buy or sell
    // (or a payment) moves cash without a result and adds nothing, as in every statistic.
    Decimal total;
    // Kept trades with a realised result whose stored amounts are not decimals: they are left out
    // of total, which is then not the whole sum.
    int unreadable = 0;
};

// The trades of one account filter, prepared for searching in one display currency. It never changes
// after construction, so it may be built on one thread and read on another.
class TradeSearchIndex
{
public:
    // trades: newest open time first, as the journal delivers them; they must outlive the index.
    // selectedAccount: "all" or one account id in decimal. displayCurrency: "USD" converts through
    // fxToUsd, anything else fxToTwd.
    TradeSearchIndex(TradeRange trades, QStringView selectedAccount, QStringView displayCurrency);
    // The rows of a snapshot, which the index keeps alive.
    TradeSearchIndex(TradeSnapshotPtr snapshot, QStringView selectedAccount, QStringView displayCurrency);

    // The trades of the account filter, in list order.
    qsizetype size() const { return static_cast<qsizetype>(m_rows.size()); }
    const Trade& trade(qsizetype position) const { return *m_rows[position].trade; }
    // The converted signed amount of a closed trade: its realised result when it has one, else the
    // cash a single buy, sell or payment moved. None for a trade that is not closed or whose stored
    // amounts are not decimals.
    const std::optional<Decimal>& value(qsizetype position) const { return m_rows[position].value; }
    bool isClosed(qsizetype position) const { return m_rows[position].closed; }
    // A closed trade with a realised result: one of the trades that the total adds up.
    bool hasResult(qsizetype position) const { return m_rows[position].result; }

    TradeSearchResult search(const TradeSearchFilter& filter) const;

private:
    struct Row {
        const Trade* trade = nullptr;
        std::int32_t firstField = 0; // its texts are fields [firstField, next row's firstField)
        std::int64_t openedMs = 0;
        bool closed = false;
        bool result = false; // closed with a realised result
        std::optional<Decimal> value;
    };

    bool matchesText(std::size_t row, QStringView query) const;
    // Adds a kept row's converted result to a search's total, or counts it as unreadable.
    static void addResult(const Row& row, Decimal& total, int& unreadable);

    TradeSnapshotPtr m_snapshot; // null when the caller owns the trades
    std::vector<Row> m_rows;
    // The total and unreadable count of every row, for a search that keeps them all (an emptied
    // field): worked out with the index, so clearing the field over a million trades adds nothing up.
    Decimal m_allTotal;
    int m_allUnreadable = 0;
    // The lower-cased symbol, note and tags of every row, back to back; field k spans
    // [m_fieldStart[k], m_fieldStart[k + 1]).
    QString m_text;
    std::vector<std::int32_t> m_fieldStart;
};

struct FoundTrades {
    std::vector<const Trade*> trades; // into the searched trades, in their order
    Decimal total;
    int unreadable = 0;
};

// One search over a list, without keeping the preparation.
FoundTrades searchTrades(TradeRange trades, QStringView selectedAccount, QStringView displayCurrency,
                         const TradeSearchFilter& filter);

} // namespace pennaro

/*
 * Flattens the searchable texts of the selected trades into one lower-cased buffer and answers
 * filters by scanning it. The constructor fills the rows, the buffer and the field offsets
 * together, then adds up the totals for an unfiltered search. A search returns those stored totals
 * when nothing is filtered; otherwise it scans pieces of the rows and merges them in list order.
 * searchTrades builds a temporary index for a single query.
 */
#include "domain/analytics/trade_search.h"

#include "domain/analytics/analytics.h"
#include "domain/analytics/analytics_support.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>

namespace pennaro {
namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// Appends text lower-cased. Most stored texts are ASCII symbols and tags, lowered here without a
// temporary string; anything else goes through QString::toLower, whose result may be longer.
void appendLowered(QString& buffer, QStringView text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Lowering can change the length here, so the result is appended whole instead of being
    // written into space sized from the input.
    if (!ascii) {
        buffer += text.toString().toLower();
        return;
    }
    const qsizetype from = buffer.size();
    buffer.resize(from + text.size());
    QChar* out = buffer.data() + from;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
}

// Turns amounts that do not parse into an empty value, so one bad record does not abort the whole
// index.
std::optional<Decimal> convertedValue(const Trade& trade, QStringView currency)
{
    try {
        return TradeMath::valueIn(trade, currency);
    } catch (const DecimalFormatError&) {
        return std::nullopt;
    }
}

} // namespace

// The parameter still holds the snapshot while the delegated constructor reads its rows, and only
// then moves into the member. A null snapshot gives an empty index.
TradeSearchIndex::TradeSearchIndex(TradeSnapshotPtr snapshot, QStringView selectedAccount,
                                   QStringView displayCurrency)
    : TradeSearchIndex(snapshot ? snapshot->rows() : TradeRange(), selectedAccount, displayCurrency)
{
    m_snapshot = std::move(snapshot);
}

TradeSearchIndex::TradeSearchIndex(TradeRange trades, QStringView selectedAccount,
                                   QStringView displayCurrency)
{
    std::vector<QStringView> tags;
    QStringList scratch;
    m_rows.reserve(trades.size());
    for (const Trade& trade : trades) {
        if (!tradeInAccount(trade, selectedAccount))
            continue;
        Row row;
        row.trade = &trade;
        // Taken before any field is added, so it is the number of this row's first field, the
        // symbol.
        row.firstField = static_cast<std::int32_t>(m_fieldStart.size());
        row.openedMs = trade.openedAt.toMSecsSinceEpoch();
        row.closed = trade.status == u"closed";
        row.result = row.closed && trade.realizedPnl.has_value();
        // Converted for every closed trade, even one without a realised result: value() reports
        // it, while addResult leaves it out of the totals.
        if (row.closed)
            row.value = convertedValue(trade, displayCurrency);

        const auto addField = [this](QStringView text) {
            // The start is recorded before appending; the end of a field is simply the start of
            // the next one.
            m_fieldStart.push_back(static_cast<std::int32_t>(m_text.size()));
            appendLowered(m_text, text);
        };
        addField(trade.symbol);
        if (trade.note)
            addField(*trade.note);
        analytics_detail::listViews(trade.strategyTag, parseStrategyTags, tags, scratch);
        for (const QStringView tag : tags)
            addField(tag);
        analytics_detail::listViews(trade.mistakeTags, parseMistakeTags, tags, scratch);
        for (const QStringView tag : tags)
            addField(tag);
        // Offsets are stored in 32 bits. Checking after each trade means an offset that no longer
        // fits ends in an exception, never in a usable index.
        if (m_text.size() > std::numeric_limits<std::int32_t>::max())
            throw std::length_error("too much text to search");
        m_rows.push_back(std::move(row));
    }
    // A closing entry gives the last field an end too: the texts "aapl" and "gap" yield the starts
    // 0, 4 and 7.
    m_fieldStart.push_back(static_cast<std::int32_t>(m_text.size()));
    for (const Row& row : m_rows)
        addResult(row, m_allTotal, m_allUnreadable);
}

void TradeSearchIndex::addResult(const Row& row, Decimal& total, int& unreadable)
{
    if (!row.result)
        return;
    if (row.value)
        total += *row.value;
    else
        ++unreadable;
}

bool TradeSearchIndex::matchesText(std::size_t row, QStringView query) const
{
    const std::size_t first = static_cast<std::size_t>(m_rows[row].firstField);
    // The last row has no successor, so its fields end at the closing entry, which is not a field
    // itself.
    const std::size_t end = row + 1 < m_rows.size() ? static_cast<std::size_t>(m_rows[row + 1].firstField)
                                                    : m_fieldStart.size() - 1;
    const QStringView text(m_text);
    for (std::size_t field = first; field < end; ++field) {
        const qsizetype start = m_fieldStart[field];
        const qsizetype length = m_fieldStart[field + 1] - start;
        // Each field is searched separately so that a match cannot straddle two of them: with
        // "aapl" and "gap" stored as "aaplgap", the query "lg" finds nothing.
        if (length >= query.size() && text.sliced(start, length).contains(query))
            return true;
    }
    return false;
}

TradeSearchResult TradeSearchIndex::search(const TradeSearchFilter& filter) const
{
    // Lowered like the stored texts, because the comparison itself is case-sensitive.
    const QString query = filter.query.trimmed().toLower();
    const bool windowed = filter.days > 0;
    // The window counts fixed 24-hour days back from now, not calendar days: 7 days are
    // 604,800,000 ms.
    const std::int64_t windowStart =
        windowed ? filter.now.toMSecsSinceEpoch() - static_cast<std::int64_t>(filter.days) * kMsPerDay : 0;
    if (query.isEmpty() && !filter.assetCode && !windowed) {
        TradeSearchResult all;
        all.kept.resize(m_rows.size());
        std::iota(all.kept.begin(), all.kept.end(), 0);
        all.total = m_allTotal;
        all.unreadable = m_allUnreadable;
        return all;
    }

    // A long list is scanned in pieces side by side; the pieces' kept positions join up in list order
    // and their totals add up to the same exact sum.
    struct Piece {
        // The first row of the piece, kept because pieces may be stored in a different order from
        // the list.
        std::size_t begin = 0;
        TradeSearchResult result;
    };
    std::vector<Piece> pieces;
    std::mutex pieceLock;
    analytics_detail::forPieces(m_rows.size(), [&](std::size_t begin, std::size_t end) {
        Piece piece{begin, {}};
        TradeSearchResult& result = piece.result;
        for (std::size_t i = begin; i < end; ++i) {
            const Row& row = m_rows[i];
            // The cheap integer test comes first and the text scan last, so rows already ruled out
            // cost no string search.
            if (windowed && row.openedMs < windowStart)
                continue;
            if (filter.assetCode && row.trade->assetClass != *filter.assetCode)
                continue;
            if (!query.isEmpty() && !matchesText(i, query))
                continue;
            result.kept.push_back(static_cast<std::int32_t>(i));
            addResult(row, result.total, result.unreadable);
        }
        // Only storing the finished piece needs the lock; the scan reads the unchanging index and
        // writes to its own result.
        const std::lock_guard lock(pieceLock);
        pieces.push_back(std::move(piece));
    });
    if (pieces.size() == 1)
        return std::move(pieces.front().result);
    // Positions ascend within a piece, so ordering the pieces by their first row makes the joined
    // list ascend as well.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    TradeSearchResult result;
    std::size_t kept = 0;
    for (const Piece& piece : pieces)
        kept += piece.result.kept.size();
    result.kept.reserve(kept);
    for (Piece& piece : pieces) {
        result.kept.insert(result.kept.end(), piece.result.kept.begin(), piece.result.kept.end());
        result.total += piece.result.total;
        result.unreadable += piece.result.unreadable;
    }
    return result;
}

FoundTrades searchTrades(TradeRange trades, QStringView selectedAccount, QStringView displayCurrency,
                         const TradeSearchFilter& filter)
{
    const TradeSearchIndex index(trades, selectedAccount, displayCurrency);
    const TradeSearchResult result = index.search(filter);
    FoundTrades found;
    found.trades.reserve(result.kept.size());
    // These pointers lead to the caller's trades, not into the local index, so they remain valid
    // after it is destroyed.
    for (const std::int32_t position : result.kept)
        found.trades.push_back(&index.trade(position));
    found.total = result.total;
    found.unreadable = result.unreadable;
    return found;
}

} // namespace pennaro

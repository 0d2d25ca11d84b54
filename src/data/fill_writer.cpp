/*
 * Writes fills, trades and execution rows to the database through prepared statements kept for
 * reuse. A trade is inserted at once, because its executions need the id the database gives it,
 * while queued fills and executions wait until a full statement's worth has gathered or flush() is
 * called. A queued fill gets its id in memory, so executions can name it before its row exists.
 * The queues hold pointers to encoded rows, not copies, so those rows must outlive the flush that
 * writes them.
 */
#include "data/fill_rows.h"

#include <algorithm>
#include <iterator>

namespace pennaro::fill_rows {

// Writes the fill immediately, past the queue. When the step reports no row, f.id keeps its old
// value.
bool Writer::insert(Fill& f)
{
    const Encoded row = encodeFill(f, m_now); // bound as it is: it lives until the step
    m_fill.bind(row, 1);
    if (m_fill.step() == 0)
        return false;
    f.id = m_db.getLastInsertRowid();
    return true;
}

void Writer::queueNew(Fill& f, const Encoded* encoded)
{
    // Zero means the table has not been asked yet; after the first look-up the ids are counted
    // here.
    if (m_nextFillId == 0)
        m_nextFillId = nextFreeId();
    f.id = m_nextFillId++;
    if (!encoded) {
        // Later pushes must not move earlier rows, since the queue keeps their addresses.
        m_own.push_back(encodeFill(f, m_now));
        encoded = &m_own.back();
    }
    m_queuedFills.push_back({f.id, encoded});
    if (m_queuedFills.size() == rowsPerStatement)
        flushFills();
}

std::int64_t Writer::insertTrade(const std::vector<const char*>& names, const Encoded& row)
{
    // Every built row has the same columns: the statement is found by their names, compared as
    // the companion's own pointers.
    auto found = std::find_if(m_tradeInserts.begin(), m_tradeInserts.end(), [&](const auto& entry) {
        // Equal text at another address only costs a second prepared statement.
        return entry.first == names;
    });
    if (found == m_tradeInserts.end()) {
        std::string text = "INSERT INTO trades (";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i ? ", " : "") + std::string(names[i]);
        text += ") VALUES " + valuesText(int(names.size()), 1);
        m_tradeInserts.emplace_back(names, std::make_unique<Raw>(m_db, text));
        found = std::prev(m_tradeInserts.end());
    }
    Raw& q = *found->second;
    q.bind(row, 1);
    q.step();
    return m_db.getLastInsertRowid();
}

std::int64_t Writer::insertTrade(const BuiltTrade& trade, std::span<const Fill> fills)
{
    const EncodedTrade encoded = encodeTrade(trade, fills, m_now);
    return insertTrade(encoded.names, encoded.row);
}

// The fills must have their ids by now, as each is copied into the queue here.
void Writer::insertExecutions(std::int64_t tradeId, const BuiltTrade& trade, std::span<const Fill> fills)
{
    int order = 0;
    for (const FillPart& p : trade.parts) {
        m_own.push_back(encodeExecution(p, fills[p.fill], order++));
        queueExecution(tradeId, fills[p.fill].id, m_own.back());
    }
}

void Writer::queueExecution(std::int64_t tradeId, std::int64_t fillId, const Encoded& row)
{
    m_queuedExecutions.push_back({tradeId, fillId, &row});
    if (m_queuedExecutions.size() == rowsPerStatement)
        flushExecutions();
}

void Writer::flush()
{
    flushExecutions();
    // Only now does no queue point into these rows; a flush set off by a full queue leaves them in
    // place.
    m_own.clear();
}

// With 7 as the highest held id and 9 as the highest given, the result is 10; with neither, 1.
std::int64_t Writer::nextFreeId()
{
    // Ids are never given twice: past both the highest one held and the highest one ever given.
    return std::max(m_db.execAndGet("SELECT IFNULL(MAX(id), 0) FROM fills").getInt64(),
                    m_db.execAndGet("SELECT IFNULL(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'fills'")
                        .getInt64()) +
           1;
}

void Writer::flushFills()
{
    const std::size_t n = m_queuedFills.size();
    if (n == 0)
        return;
    Raw& q = statement(n == rowsPerStatement ? m_manyFills : m_oneFill,
                       std::string("INSERT INTO fills (id, ") + fillColumns + ") VALUES ",
                       fillValues + 1,
                       n == rowsPerStatement ? rowsPerStatement : 1);
    const auto bindRow = [&q](int first, const Queued& row) {
        q.integer(first, row.id);
        q.bind(*row.row, first + 1);
    };
    if (n == rowsPerStatement) {
        // Placeholders count from 1 across the whole statement: with 11 values per row, rows start
        // at 1, 12 and 23.
        for (std::size_t r = 0; r < n; ++r)
            bindRow(int(r) * (fillValues + 1) + 1, m_queuedFills[r]);
        q.step();
    } else {
        // A remainder goes row by row, so no statement is prepared for each odd size.
        for (const Queued& row : m_queuedFills) {
            bindRow(1, row);
            q.step();
        }
    }
    m_queuedFills.clear();
}

void Writer::flushExecutions()
{
    flushFills(); // the rows name their fills
    const std::size_t n = m_queuedExecutions.size();
    if (n == 0)
        return;
    Raw& q = statement(n == rowsPerStatement ? m_manyExecutions : m_oneExecution,
                       insertExecutionInto,
                       executionValues,
                       n == rowsPerStatement ? rowsPerStatement : 1);
    const auto bindRow = [&q](int first, const QueuedExecution& row) {
        q.integer(first, row.tradeId);
        q.integer(first + 1, row.fillId);
        q.bind(*row.row, first + 2);
    };
    if (n == rowsPerStatement) {
        for (std::size_t r = 0; r < n; ++r)
            bindRow(int(r) * executionValues + 1, m_queuedExecutions[r]);
        q.step();
    } else {
        for (const QueuedExecution& row : m_queuedExecutions) {
            bindRow(1, row);
            q.step();
        }
    }
    m_queuedExecutions.clear();
}

// The text is built on the first call only, so a given slot must always be asked for with the same
// head, columns and row count.
Raw& Writer::statement(std::unique_ptr<Raw>& held, const std::string& head, int columns, std::size_t rows)
{
    if (!held)
        held = std::make_unique<Raw>(m_db, head + valuesText(columns, rows));
    return *held;
}

} // namespace pennaro::fill_rows

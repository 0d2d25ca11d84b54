#pragma once

// Reads rows of the trades table into records, fast enough for a hundred thousand rows at start:
// straight from SQLite's column buffers, with texts that repeat from row to row (codes, currencies,
// symbols, rates, round numbers) made once and shared by every row that holds them, and stored
// seconds turned into local date-times through one time-zone question per day.
//
// A row that cannot be read (a NULL where the table requires a value) does not stop the read: it is
// reported as damaged, with its id, and the other rows are read as usual.

#include "domain/trading/trade_snapshot.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace pennaro {

class TradeReader
{
public:
    explicit TradeReader(SQLite::Database& db);
    ~TradeReader();
    TradeReader(const TradeReader&) = delete;
    TradeReader& operator=(const TradeReader&) = delete;

    // Every row of the table, in stored order.
    TradeRows readAll();
    // Makes room in `rows` for every row of the table.
    void reserveForAll(TradeRows& rows);
    // Up to `limit` rows with ids above `afterId`, by id, added to `rows`; `afterId` moves to the last
    // id read. True when the table has no more rows after them.
    bool readChunk(std::int64_t& afterId, int limit, TradeRows& rows);
    // The rows for which `condition` (SQL written in the code, never from input) holds, its
    // parameters ?1, ?2, ... bound to `values`.
    TradeRows readWhere(const char* condition, std::initializer_list<std::int64_t> values);
    // The rows with these ids (ascending, no repeats) that exist; ids without a row are skipped.
    TradeRows readIds(std::span<const std::int64_t> ids);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pennaro

#pragma once

// The fill store's rows, below its rules: the statements' texts, a fill read back from its row, a row's
// values made ready for binding and bound through SQLite's own calls, the keys a bulk run has seen, the
// writer that writes fills, trades and execution rows, many to a statement, and a position's stored
// trades read back for comparing. For the fill store's own files only.

#include "domain/money/amount.h"
#include "domain/trading/datetime.h"
#include "domain/trading/fills.h"
#include "domain/trading/position_builder.h"
#include "domain/trading/records.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennaro::fill_rows {

inline constexpr char selectFills[] =
    "SELECT id, account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, quantity, "
    "price, quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, fx_to_twd, "
    "fx_to_usd, source, source_ref, execution_ref, fill_key FROM fills";

inline constexpr char positionWhere[] =
    " WHERE account_id = ? AND asset_class = ? AND symbol = ? AND contract_month = ?";

inline constexpr char insertFill[] =
    "INSERT INTO fills (account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, "
    "quantity, price, quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, "
    "fx_to_twd, fx_to_usd, source, source_ref, execution_ref, fill_key, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (fill_key) DO NOTHING";

inline constexpr char insertExecutionInto[] =
    "INSERT INTO executions (trade_id, fill_id, side, executed_at, price, quantity, fee, tax, sort_order) "
    "VALUES ";

// The keys a bulk run has seen, in one open-addressed table: a million keys are held in one block,
// made and let go at once, where a node-based set allocates and frees each.
class KeySet
{
public:
    explicit KeySet(std::size_t expected = 0);
    // True when the key was not held yet.
    bool insert(const FillKey& key);

private:
    void grow();
    std::vector<FillKey> m_slots;
    std::vector<bool> m_used;
    std::size_t m_count = 0;
};

void bindPosition(SQLite::Statement& q, int first, const PositionKey& key);

SqlValue valueOf(const SQLite::Column& column);

// Reads fills a position at a time: its texts repeat from row to row, so each is made once and shared.
class FillReader
{
public:
    Fill read(SQLite::Statement& q);

private:
    struct Shared {
        std::string bytes;
        QString text;
    };
    static const QString& shared(const SQLite::Column& column, Shared& last);
    static Amount amountOf(const SQLite::Column& column)
    {
        return Amount::fromUtf8(std::string_view(column.getText(), std::size_t(column.getBytes())));
    }

    datetime::EpochClock m_clock;
    Shared m_asset, m_symbol, m_month, m_effect, m_quote, m_source;
};

// The values of one row, made ready for binding on a thread of their own: the texts in UTF-8, in one
// buffer. The database thread then only binds and steps.
class Encoded
{
public:
    void null() { m_values.push_back(Value{Kind::null, {0}}); }
    void integer(std::int64_t value) { m_values.push_back(Value{Kind::integer, {value}}); }
    void text(std::string_view value);
    void text(const QString& value);
    void amount(const Amount& value);
    void optAmount(const OptAmount& value);
    void optText(const OptText& value);
    void blob(const void* data, std::size_t size);
    void value(const SqlValue& v);
    // Binds the values from parameter `first` on; the statement must be stepped while this row lives.
    void bindTo(sqlite3* db, sqlite3_stmt* statement, int first) const;
    int size() const { return int(m_values.size()); }

private:
    enum class Kind : std::uint8_t { null, integer, text, blob };
    struct Value {
        Kind kind;
        struct Span {
            std::uint32_t offset, size;
        };
        union {
            std::int64_t integer;
            Span span;
        };
    };
    static Value spanOf(Kind kind, std::size_t offset, std::size_t size);
    std::vector<Value> m_values;
    std::string m_bytes;
};

// A statement prepared once and bound through SQLite's own calls: a store writes its rows by the
// hundred thousand, and each value is bound from its UTF-8 bytes without a text in between.
class Raw
{
public:
    Raw(SQLite::Database& db, const std::string& text);
    ~Raw() { sqlite3_finalize(m_statement); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void text(int index, const std::string& value)
    {
        check(sqlite3_bind_text(m_statement, index, value.data(), int(value.size()), SQLITE_TRANSIENT));
    }
    void text(int index, const QString& value) { text(index, value.toStdString()); }
    void amount(int index, const Amount& value);
    void optAmount(int index, const OptAmount& value);
    void optText(int index, const OptText& value);
    void integer(int index, std::int64_t value) { check(sqlite3_bind_int64(m_statement, index, value)); }
    void null(int index) { check(sqlite3_bind_null(m_statement, index)); }
    void blob(int index, const void* data, int size)
    {
        check(sqlite3_bind_blob(m_statement, index, data, size, SQLITE_TRANSIENT));
    }
    void value(int index, const SqlValue& v);
    void bind(const Encoded& values, int first) { values.bindTo(m_db, m_statement, first); }

    // Steps once and resets; the number of rows the step changed.
    int step();

private:
    void check(int rc);
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_scratch;
};

// The columns of a stored fill, in the order the statements below bind them.
inline constexpr char fillColumns[] =
    "account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, quantity, price, "
    "quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, fx_to_twd, "
    "fx_to_usd, source, source_ref, execution_ref, fill_key, created_at";
inline constexpr int fillValues = 24;
inline constexpr int executionValues = 9;

// Rows written by one statement of many rows: a large run writes a million of each, and a statement
// executed per row costs more than the row.
inline constexpr std::size_t rowsPerStatement = 64;

std::string valuesText(int columns, std::size_t rows);

// A fill's columns as stored (`fillColumns` less the id, which the writer gives).
Encoded encodeFill(const Fill& f, std::int64_t now);

// An execution row's columns after its trade and its fill (see insertExecutionInto).
Encoded encodeExecution(const FillPart& p, const Fill& f, int order);

// A built trade's row: its column names (the companion's own pointers) and values.
struct EncodedTrade {
    std::vector<const char*> names;
    Encoded row;
    std::vector<Encoded> executions; // one for each of its parts
};

EncodedTrade encodeTrade(const BuiltTrade& trade, std::span<const Fill> fills, std::int64_t now);

// A position new to the journal, built and made ready for writing on a thread of its own.
struct EncodedPosition {
    std::vector<Encoded> fills; // of a bulk run, which writes its fills with their positions
    std::vector<EncodedTrade> trades;
};

// The statements of one store operation, prepared once. Fills and execution rows are queued and
// written many to a statement: `flush` writes what is queued, and must come before anything reads the
// fills or execution rows of the run; an encoded row handed over must live until then.
class Writer
{
public:
    explicit Writer(SQLite::Database& db) : m_db(db), m_fill(db, insertFill) {}

    std::int64_t now() const { return m_now; }

    // True when the fill was new; its id is set then.
    bool insert(Fill& f);

    // Queues a fill the caller knows to be new, for a table without its key's index; its id is set
    // at once (the run holds the journal's only write transaction, so it is the next one free).
    void queueNew(Fill& f, const Encoded* encoded = nullptr);

    std::int64_t insertTrade(const std::vector<const char*>& names, const Encoded& row);

    std::int64_t insertTrade(const BuiltTrade& trade, std::span<const Fill> fills);

    // Queues the trade's execution rows, encoded here.
    void insertExecutions(std::int64_t tradeId, const BuiltTrade& trade, std::span<const Fill> fills);

    void queueExecution(std::int64_t tradeId, std::int64_t fillId, const Encoded& row);

    void flush();

private:
    struct Queued {
        std::int64_t id;
        const Encoded* row;
    };
    struct QueuedExecution {
        std::int64_t tradeId;
        std::int64_t fillId;
        const Encoded* row;
    };

    std::int64_t nextFreeId();

    void flushFills();

    void flushExecutions();

    Raw& statement(std::unique_ptr<Raw>& held, const std::string& head, int columns, std::size_t rows);

    SQLite::Database& m_db;
    const std::int64_t m_now = QDateTime::currentSecsSinceEpoch();
    Raw m_fill;
    std::unique_ptr<Raw> m_manyFills, m_oneFill, m_manyExecutions, m_oneExecution;
    std::int64_t m_nextFillId = 0;
    std::vector<Queued> m_queuedFills;
    std::vector<QueuedExecution> m_queuedExecutions;
    std::deque<Encoded> m_own; // rows encoded here, until they are written
    std::vector<std::pair<std::vector<const char*>, std::unique_ptr<Raw>>> m_tradeInserts;
};

// The execution rows a trade's parts make, in the stored form, for comparing with what is stored.
using ExecutionRow = std::vector<SqlValue>;

std::vector<ExecutionRow> executionRowsOf(const BuiltTrade& trade, std::span<const Fill> fills);

// A stored trade of a position, its row and execution rows read only when it is compared (see load).
struct StoredTrade {
    std::int64_t id = 0;
    bool loaded = false;
    std::map<std::string, SqlValue> columns; // every column of the row, once loaded
    std::vector<ExecutionRow> executions;    // once loaded
    bool matched = false;
};

// The stored trades of a position by row hash, their rows not read yet (see load).
std::map<QString, StoredTrade> storedTradesOf(SQLite::Database& db, const PositionKey& key);

// Reads a stored trade's row and its execution rows, for comparing and for its notes.
void load(SQLite::Database& db, StoredTrade& stored);

} // namespace pennaro::fill_rows

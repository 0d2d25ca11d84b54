#include "data/fill_store.h"

#include "data/operations.h"
#include "data/parallel_map.h"
#include "data/schema.h"
#include "data/sql.h"
#include "domain/trading/datetime.h"
#include "domain/trading/trade_service.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace pennaro::fill_store {

namespace {

constexpr char selectFills[] =
    "SELECT id, account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, quantity, "
    "price, quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, fx_to_twd, "
    "fx_to_usd, source, source_ref, execution_ref, fill_key FROM fills";

constexpr char positionWhere[] =
    " WHERE account_id = ? AND asset_class = ? AND symbol = ? AND contract_month = ?";

constexpr char insertFill[] =
    "INSERT INTO fills (account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, "
    "quantity, price, quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, "
    "fx_to_twd, fx_to_usd, source, source_ref, execution_ref, fill_key, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (fill_key) DO NOTHING";

constexpr char insertExecutionInto[] =
    "INSERT INTO executions (trade_id, fill_id, side, executed_at, price, quantity, fee, tax, sort_order) "
    "VALUES ";

// What the trader writes on a trade: a rebuild never touches these columns.
constexpr std::array<const char*, 10> annotationColumns{"rating",
                                                        "strategy_tag",
                                                        "mistake_tags",
                                                        "note",
                                                        "image_path",
                                                        "stop_loss",
                                                        "take_profit",
                                                        "mfe_price",
                                                        "mae_price",
                                                        "leverage"};

// A run of at least this many fills writes without the fills' indexes (see addFills).
constexpr std::size_t bulkFills = 20000;

struct PositionHash {
    std::size_t operator()(const PositionKey& key) const
    {
        return qHashMulti(0, key.accountId, int(key.assetClass), key.symbol, key.contractMonth);
    }
};

// The keys a bulk run has seen, in one open-addressed table: a million keys are held in one block,
// made and let go at once, where a node-based set allocates and frees each.
class KeySet
{
public:
    explicit KeySet(std::size_t expected = 0)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.assign(size, FillKey{});
        m_used.assign(size, false);
    }
    // True when the key was not held yet.
    bool insert(const FillKey& key)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        std::uint64_t hash = 0;
        std::memcpy(&hash, key.data(), sizeof hash); // a digest's bytes are already spread
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            if (!m_used[i]) {
                m_used[i] = true;
                m_slots[i] = key;
                ++m_count;
                return true;
            }
            if (m_slots[i] == key)
                return false;
        }
    }

private:
    void grow()
    {
        KeySet bigger(m_slots.size());
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_used[i])
                bigger.insert(m_slots[i]);
        *this = std::move(bigger);
    }
    std::vector<FillKey> m_slots;
    std::vector<bool> m_used;
    std::size_t m_count = 0;
};

void bindPosition(SQLite::Statement& q, int first, const PositionKey& key)
{
    q.bind(first, static_cast<int64_t>(key.accountId));
    sql::bind(q, first + 1, AssetClassX::code(key.assetClass));
    sql::bind(q, first + 2, key.symbol);
    sql::bind(q, first + 3, key.contractMonth);
}

SqlValue valueOf(const SQLite::Column& column)
{
    if (column.isNull())
        return nullptr;
    if (column.isInteger())
        return std::int64_t(column.getInt64());
    return sql::fromUtf8(column.getString());
}

// Reads fills a position at a time: its texts repeat from row to row, so each is made once and shared.
class FillReader
{
public:
    Fill read(SQLite::Statement& q)
    {
        Fill f;
        f.id = q.getColumn(0).getInt64();
        f.accountId = q.getColumn(1).getInt64();
        f.assetClass = AssetClassX::fromCode(shared(q.getColumn(2), m_asset));
        f.symbol = shared(q.getColumn(3), m_symbol);
        f.contractMonth = shared(q.getColumn(4), m_month);
        f.side = q.getColumn(5).getString() == "buy" ? Side::buy : Side::sell;
        f.effect = FillEffectX::fromCode(shared(q.getColumn(6), m_effect));
        f.dayTrade = q.getColumn(7).getInt() != 0;
        f.quantity = amountOf(q.getColumn(8));
        f.price = amountOf(q.getColumn(9));
        f.quoteCurrency = shared(q.getColumn(10), m_quote);
        f.pointValue = amountOf(q.getColumn(11));
        if (!q.getColumn(12).isNull()) {
            f.fee = OptAmount(amountOf(q.getColumn(12)));
            f.tax = q.getColumn(13).isNull() ? OptAmount(Amount()) : OptAmount(amountOf(q.getColumn(13)));
        }
        f.coinFee = amountOf(q.getColumn(14));
        if (!q.getColumn(15).isNull())
            f.otherFeeAsset = sql::fromUtf8(q.getColumn(15).getString());
        f.executedAt = m_clock.at(q.getColumn(16).getInt64());
        f.timeRank = q.getColumn(17).getInt();
        f.fxToTwd = amountOf(q.getColumn(18));
        f.fxToUsd = amountOf(q.getColumn(19));
        f.source = shared(q.getColumn(20), m_source);
        f.orderRef = sql::optText(q.getColumn(21));
        f.executionRef = sql::optText(q.getColumn(22));
        const SQLite::Column key = q.getColumn(23);
        if (key.getBytes() == int(f.key.size()))
            std::memcpy(f.key.data(), key.getBlob(), f.key.size());
        return f;
    }

private:
    struct Shared {
        std::string bytes;
        QString text;
    };
    static const QString& shared(const SQLite::Column& column, Shared& last)
    {
        const char* bytes = column.getText();
        const auto size = std::size_t(column.getBytes());
        if (last.bytes.size() != size || std::memcmp(last.bytes.data(), bytes, size) != 0) {
            last.bytes.assign(bytes, size);
            last.text = QString::fromUtf8(bytes, qsizetype(size));
        }
        return last.text;
    }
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
    void text(std::string_view value)
    {
        m_values.push_back(spanOf(Kind::text, m_bytes.size(), value.size()));
        m_bytes.append(value);
    }
    void text(const QString& value)
    {
        const std::size_t at = m_bytes.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
        const auto count = std::size_t(value.size());
        if (std::all_of(units, units + count, [](char16_t u) { return u < 0x80; })) {
            m_bytes.resize(at + count); // the common case: codes, numbers, times
            std::copy(units, units + count, m_bytes.begin() + std::ptrdiff_t(at));
        } else {
            const QByteArray utf8 = value.toUtf8();
            m_bytes.append(utf8.constData(), std::size_t(utf8.size()));
        }
        m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
    }
    void amount(const Amount& value)
    {
        const std::size_t at = m_bytes.size();
        value.appendUtf8(m_bytes);
        m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
    }
    void optAmount(const OptAmount& value)
    {
        if (!value)
            return null();
        const std::size_t at = m_bytes.size();
        value.appendUtf8(m_bytes);
        m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
    }
    void optText(const OptText& value)
    {
        if (!value)
            return null();
        text(*value);
    }
    void blob(const void* data, std::size_t size)
    {
        m_values.push_back(spanOf(Kind::blob, m_bytes.size(), size));
        m_bytes.append(static_cast<const char*>(data), size);
    }
    void value(const SqlValue& v)
    {
        if (std::holds_alternative<std::nullptr_t>(v))
            null();
        else if (const auto* i = std::get_if<std::int64_t>(&v))
            integer(*i);
        else
            text(std::get<QString>(v));
    }
    // Binds the values from parameter `first` on; the statement must be stepped while this row lives.
    void bindTo(sqlite3* db, sqlite3_stmt* statement, int first) const
    {
        int index = first;
        for (const Value& v : m_values) {
            int rc = SQLITE_OK;
            switch (v.kind) {
            case Kind::null:
                rc = sqlite3_bind_null(statement, index);
                break;
            case Kind::integer:
                rc = sqlite3_bind_int64(statement, index, v.integer);
                break;
            case Kind::text:
                rc = sqlite3_bind_text(
                    statement, index, m_bytes.data() + v.span.offset, int(v.span.size), SQLITE_STATIC);
                break;
            case Kind::blob:
                rc = sqlite3_bind_blob(
                    statement, index, m_bytes.data() + v.span.offset, int(v.span.size), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                throw SQLite::Exception(db, rc);
            ++index;
        }
    }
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
    static Value spanOf(Kind kind, std::size_t offset, std::size_t size)
    {
        Value v{kind, {0}};
        v.span = {std::uint32_t(offset), std::uint32_t(size)};
        return v;
    }
    std::vector<Value> m_values;
    std::string m_bytes;
};

// A statement prepared once and bound through SQLite's own calls: a store writes its rows by the
// hundred thousand, and each value is bound from its UTF-8 bytes without a text in between.
class Raw
{
public:
    Raw(SQLite::Database& db, const std::string& text) : m_db(db.getHandle())
    {
        const int rc = sqlite3_prepare_v2(m_db, text.c_str(), int(text.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK)
            throw SQLite::Exception(m_db, rc);
    }
    ~Raw() { sqlite3_finalize(m_statement); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void text(int index, const std::string& value)
    {
        check(sqlite3_bind_text(m_statement, index, value.data(), int(value.size()), SQLITE_TRANSIENT));
    }
    void text(int index, const QString& value) { text(index, value.toStdString()); }
    void amount(int index, const Amount& value)
    {
        m_scratch.clear();
        value.appendUtf8(m_scratch);
        text(index, m_scratch);
    }
    void optAmount(int index, const OptAmount& value)
    {
        if (!value)
            return null(index);
        m_scratch.clear();
        value.appendUtf8(m_scratch);
        text(index, m_scratch);
    }
    void optText(int index, const OptText& value)
    {
        if (!value)
            return null(index);
        text(index, *value);
    }
    void integer(int index, std::int64_t value) { check(sqlite3_bind_int64(m_statement, index, value)); }
    void null(int index) { check(sqlite3_bind_null(m_statement, index)); }
    void blob(int index, const void* data, int size)
    {
        check(sqlite3_bind_blob(m_statement, index, data, size, SQLITE_TRANSIENT));
    }
    void value(int index, const SqlValue& v)
    {
        if (std::holds_alternative<std::nullptr_t>(v))
            null(index);
        else if (const auto* i = std::get_if<std::int64_t>(&v))
            integer(index, *i);
        else
            text(index, std::get<QString>(v));
    }
    void bind(const Encoded& values, int first) { values.bindTo(m_db, m_statement, first); }

    // Steps once and resets; the number of rows the step changed.
    int step()
    {
        const int rc = sqlite3_step(m_statement);
        const int changed = rc == SQLITE_DONE ? sqlite3_changes(m_db) : 0;
        sqlite3_reset(m_statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw SQLite::Exception(m_db, rc);
        return changed;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(m_db, rc);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_scratch;
};

// The columns of a stored fill, in the order the statements below bind them.
constexpr char fillColumns[] =
    "account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, quantity, price, "
    "quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, fx_to_twd, "
    "fx_to_usd, source, source_ref, execution_ref, fill_key, created_at";
constexpr int fillValues = 24;
constexpr int executionValues = 9;

// Rows written by one statement of many rows: a large run writes a million of each, and a statement
// executed per row costs more than the row.
constexpr std::size_t rowsPerStatement = 64;

std::string valuesText(int columns, std::size_t rows)
{
    std::string row = "(?";
    for (int c = 1; c < columns; ++c)
        row += ", ?";
    row += ")";
    std::string text;
    for (std::size_t r = 0; r < rows; ++r)
        text += (r ? ", " : "") + row;
    return text;
}

// A fill's columns as stored (`fillColumns` less the id, which the writer gives).
Encoded encodeFill(const Fill& f, std::int64_t now)
{
    Encoded e;
    e.integer(f.accountId);
    e.text(AssetClassX::code(f.assetClass));
    e.text(f.symbol);
    e.text(f.contractMonth);
    e.text(std::string_view(f.side == Side::buy ? "buy" : "sell"));
    e.text(std::string_view(f.effect == FillEffect::open    ? "open"
                            : f.effect == FillEffect::close ? "close"
                                                            : ""));
    e.integer(f.dayTrade ? 1 : 0);
    e.amount(f.quantity);
    e.amount(f.price);
    e.text(f.quoteCurrency);
    e.amount(f.pointValue);
    e.optAmount(f.fee);
    if (f.fee)
        e.optAmount(f.tax ? f.tax : OptAmount(QStringLiteral("0")));
    else
        e.null();
    e.amount(f.coinFee);
    if (f.otherFeeAsset.isEmpty())
        e.null();
    else
        e.text(f.otherFeeAsset);
    e.integer(f.executedAt.toSecsSinceEpoch());
    e.integer(f.timeRank);
    e.amount(f.fxToTwd);
    e.amount(f.fxToUsd);
    e.text(f.source);
    e.optText(f.orderRef);
    e.optText(f.executionRef);
    e.blob(f.key.data(), f.key.size());
    // The time of the run, taken once: the column's default would be worked out row by row.
    e.integer(now);
    return e;
}

// An execution row's columns after its trade and its fill (see insertExecutionInto).
Encoded encodeExecution(const FillPart& p, const Fill& f, int order)
{
    Encoded e;
    e.text(std::string_view(p.opening ? ExecutionSideX::entry : ExecutionSideX::exit));
    e.integer(f.executedAt.toSecsSinceEpoch());
    e.amount(f.price);
    e.text(p.quantity.toString());
    e.text(p.fee.toString());
    e.text(p.tax.toString());
    e.integer(order);
    return e;
}

// A built trade's row: its column names (the companion's own pointers) and values.
struct EncodedTrade {
    std::vector<const char*> names;
    Encoded row;
    std::vector<Encoded> executions; // one for each of its parts
};

EncodedTrade encodeTrade(const BuiltTrade& trade, const std::vector<Fill>& fills, std::int64_t now)
{
    EncodedTrade out;
    SqlColumns columns = trade.row.toColumns();
    columns.emplace_back("created_at", SqlValue(now));
    out.names.reserve(columns.size());
    for (const auto& [name, value] : columns) {
        out.names.push_back(name);
        out.row.value(value);
    }
    int order = 0;
    out.executions.reserve(trade.parts.size());
    for (const FillPart& p : trade.parts)
        out.executions.push_back(encodeExecution(p, fills[p.fill], order++));
    return out;
}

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
    bool insert(Fill& f)
    {
        const Encoded row = encodeFill(f, m_now); // bound as it is: it lives until the step
        m_fill.bind(row, 1);
        if (m_fill.step() == 0)
            return false;
        f.id = m_db.getLastInsertRowid();
        return true;
    }

    // Queues a fill the caller knows to be new, for a table without its key's index; its id is set
    // at once (the run holds the journal's only write transaction, so it is the next one free).
    void queueNew(Fill& f, const Encoded* encoded = nullptr)
    {
        if (m_nextFillId == 0)
            m_nextFillId = nextFreeId();
        f.id = m_nextFillId++;
        if (!encoded) {
            m_own.push_back(encodeFill(f, m_now));
            encoded = &m_own.back();
        }
        m_queuedFills.push_back({f.id, encoded});
        if (m_queuedFills.size() == rowsPerStatement)
            flushFills();
    }

    std::int64_t insertTrade(const std::vector<const char*>& names, const Encoded& row)
    {
        // Every built row has the same columns: the statement is found by their names, compared as
        // the companion's own pointers.
        auto found = std::find_if(m_tradeInserts.begin(), m_tradeInserts.end(), [&](const auto& entry) {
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

    std::int64_t insertTrade(const BuiltTrade& trade, const std::vector<Fill>& fills)
    {
        const EncodedTrade encoded = encodeTrade(trade, fills, m_now);
        return insertTrade(encoded.names, encoded.row);
    }

    // Queues the trade's execution rows, encoded here.
    void insertExecutions(std::int64_t tradeId, const BuiltTrade& trade, const std::vector<Fill>& fills)
    {
        int order = 0;
        for (const FillPart& p : trade.parts) {
            m_own.push_back(encodeExecution(p, fills[p.fill], order++));
            queueExecution(tradeId, fills[p.fill].id, m_own.back());
        }
    }

    void queueExecution(std::int64_t tradeId, std::int64_t fillId, const Encoded& row)
    {
        m_queuedExecutions.push_back({tradeId, fillId, &row});
        if (m_queuedExecutions.size() == rowsPerStatement)
            flushExecutions();
    }

    void flush()
    {
        flushExecutions();
        m_own.clear();
    }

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

    std::int64_t nextFreeId()
    {
        // Ids are never given twice: past both the highest one held and the highest one ever given.
        return std::max(
                   m_db.execAndGet("SELECT IFNULL(MAX(id), 0) FROM fills").getInt64(),
                   m_db.execAndGet("SELECT IFNULL(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'fills'")
                       .getInt64()) +
               1;
    }

    void flushFills()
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
            for (std::size_t r = 0; r < n; ++r)
                bindRow(int(r) * (fillValues + 1) + 1, m_queuedFills[r]);
            q.step();
        } else {
            for (const Queued& row : m_queuedFills) {
                bindRow(1, row);
                q.step();
            }
        }
        m_queuedFills.clear();
    }

    void flushExecutions()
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

    Raw& statement(std::unique_ptr<Raw>& held, const std::string& head, int columns, std::size_t rows)
    {
        if (!held)
            held = std::make_unique<Raw>(m_db, head + valuesText(columns, rows));
        return *held;
    }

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

std::vector<ExecutionRow> executionRowsOf(const BuiltTrade& trade, const std::vector<Fill>& fills)
{
    std::vector<ExecutionRow> rows;
    std::int64_t order = 0;
    for (const FillPart& p : trade.parts) {
        const Fill& f = fills[p.fill];
        rows.push_back(
            {SqlValue(std::int64_t(f.id)),
             SqlValue(QString::fromLatin1(p.opening ? ExecutionSideX::entry : ExecutionSideX::exit)),
             SqlValue(std::int64_t(f.executedAt.toSecsSinceEpoch())),
             SqlValue(f.price.toString()),
             SqlValue(p.quantity.toString()),
             SqlValue(p.fee.toString()),
             SqlValue(p.tax.toString()),
             SqlValue(order++)});
    }
    return rows;
}

struct StoredTrade {
    std::int64_t id = 0;
    bool loaded = false;
    std::map<std::string, SqlValue> columns; // every column of the row, once loaded
    std::vector<ExecutionRow> executions;    // once loaded
    bool matched = false;
};

// The stored trades of a position by row hash, their rows not read yet (see load).
std::map<QString, StoredTrade> storedTradesOf(SQLite::Database& db, const PositionKey& key)
{
    std::map<QString, StoredTrade> byHash;
    SQLite::Statement q(db,
                        "SELECT DISTINCT t.id, t.row_hash FROM executions e JOIN fills f ON f.id = e.fill_id "
                        "JOIN trades t ON t.id = e.trade_id WHERE f.account_id = ? AND f.asset_class = ? "
                        "AND f.symbol = ? AND f.contract_month = ?");
    bindPosition(q, 1, key);
    while (q.executeStep()) {
        StoredTrade stored;
        stored.id = q.getColumn(0).getInt64();
        byHash.emplace(sql::fromUtf8(q.getColumn(1).getString()), std::move(stored));
    }
    return byHash;
}

// Reads a stored trade's row and its execution rows, for comparing and for its notes.
void load(SQLite::Database& db, StoredTrade& stored)
{
    if (stored.loaded)
        return;
    stored.loaded = true;
    SQLite::Statement row(db, "SELECT * FROM trades WHERE id = ?");
    row.bind(1, static_cast<int64_t>(stored.id));
    if (row.executeStep())
        for (int c = 0; c < row.getColumnCount(); ++c)
            stored.columns.emplace(row.getColumnName(c), valueOf(row.getColumn(c)));
    SQLite::Statement executions(db,
                                 "SELECT fill_id, side, executed_at, price, quantity, fee, tax, sort_order "
                                 "FROM executions WHERE trade_id = ? ORDER BY sort_order, id");
    executions.bind(1, static_cast<int64_t>(stored.id));
    while (executions.executeStep()) {
        ExecutionRow e;
        for (int c = 0; c < 8; ++c)
            e.push_back(valueOf(executions.getColumn(c)));
        stored.executions.push_back(std::move(e));
    }
}

bool sameColumns(const SqlColumns& columns, const std::map<std::string, SqlValue>& stored)
{
    for (const auto& [name, value] : columns) {
        const auto found = stored.find(name);
        if (found == stored.end() || !(found->second == value))
            return false;
    }
    return true;
}

bool annotated(const StoredTrade& trade)
{
    for (const char* name : annotationColumns) {
        const auto found = trade.columns.find(name);
        if (found != trade.columns.end() && !std::holds_alternative<std::nullptr_t>(found->second))
            return true;
    }
    return false;
}

std::optional<std::int64_t> firstFillOf(const StoredTrade& trade)
{
    if (trade.executions.empty() || !std::holds_alternative<std::int64_t>(trade.executions.front()[0]))
        return std::nullopt;
    return std::get<std::int64_t>(trade.executions.front()[0]);
}

// Brings the position's trade rows in line with its build. With `firstNew`, the time of the earliest
// fill new to the position, the trades that ended before it are as they were (a trade depends only on
// its own fills and those before them) and are neither read nor compared.
void apply(SQLite::Database& db, Writer& writer, const PositionKey& key, const std::vector<Fill>& fills,
           const PositionBuild& build, bool hadStored, std::optional<TradeTime> firstNew = std::nullopt)
{
    if (hadStored)
        writer.flush(); // what is read below must be written
    std::map<QString, StoredTrade> stored =
        hadStored ? storedTradesOf(db, key) : std::map<QString, StoredTrade>{};
    std::vector<std::pair<std::int64_t, const BuiltTrade*>> inserted;
    const QString open = TradeStatusX::code(TradeStatus::open);
    for (const BuiltTrade& trade : build.trades) {
        const auto found = stored.empty() ? stored.end() : stored.find(trade.row.rowHash.value());
        const bool ended = trade.row.status.value() != open && !trade.parts.empty() && firstNew &&
                           fills[trade.parts.back().fill].executedAt < *firstNew;
        if (ended && found != stored.end() && !found->second.matched) {
            found->second.matched = true;
            continue;
        }
        const SqlColumns columns = trade.row.toColumns();
        if (found != stored.end() && !found->second.matched) {
            StoredTrade& kept = found->second;
            kept.matched = true;
            load(db, kept);
            if (!sameColumns(columns, kept.columns))
                sql::updateRows(db, "trades", columns, "id", SqlValue(kept.id));
            if (kept.executions != executionRowsOf(trade, fills)) {
                SQLite::Statement clear(db, "DELETE FROM executions WHERE trade_id = ?");
                clear.bind(1, static_cast<int64_t>(kept.id));
                clear.exec();
                writer.insertExecutions(kept.id, trade, fills);
            }
            continue;
        }
        const std::int64_t id = writer.insertTrade(trade, fills);
        writer.insertExecutions(id, trade, fills);
        inserted.emplace_back(id, &trade);
    }
    std::set<std::int64_t> adopted;
    for (auto& [hash, old] : stored) {
        if (old.matched)
            continue;
        // A trade whose first fill now belongs to a new trade (a sale joined by earlier buys) hands
        // what the trader wrote on it to that trade.
        load(db, old);
        const std::optional<std::int64_t> firstFill = firstFillOf(old);
        if (annotated(old) && firstFill) {
            for (const auto& [id, trade] : inserted) {
                bool holds = false;
                for (const FillPart& p : trade->parts)
                    holds = holds || fills[p.fill].id == *firstFill;
                if (!holds || adopted.count(id))
                    continue;
                SqlColumns notes;
                for (const char* name : annotationColumns) {
                    const auto value = old.columns.find(name);
                    if (value != old.columns.end())
                        notes.emplace_back(name, value->second);
                }
                sql::updateRows(db, "trades", notes, "id", SqlValue(id));
                adopted.insert(id);
                break;
            }
        }
        SQLite::Statement remove(db, "DELETE FROM trades WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(old.id));
        remove.exec();
    }
}

void count(AddResult& result, const PositionBuild& build)
{
    for (const BuiltTrade& trade : build.trades) {
        if (trade.single) {
            ++result.singles;
        } else {
            ++result.trades;
            if (trade.row.status.value() == TradeStatusX::code(TradeStatus::open))
                ++result.open;
            else
                ++result.closed;
        }
    }
    result.unmatchedSales += build.unmatchedSales;
    result.unmatchedBuys += build.unmatchedBuys;
}

std::optional<PositionKey> positionOfTrade(SQLite::Database& db, std::int64_t tradeId)
{
    SQLite::Statement q(db,
                        "SELECT f.account_id, f.asset_class, f.symbol, f.contract_month FROM executions e "
                        "JOIN fills f ON f.id = e.fill_id WHERE e.trade_id = ? LIMIT 1");
    q.bind(1, static_cast<int64_t>(tradeId));
    if (!q.executeStep())
        return std::nullopt;
    return PositionKey{q.getColumn(0).getInt64(),
                       AssetClassX::fromCode(sql::fromUtf8(q.getColumn(1).getString())),
                       sql::fromUtf8(q.getColumn(2).getString()),
                       sql::fromUtf8(q.getColumn(3).getString())};
}

} // namespace

std::vector<Fill> fillsOfPosition(SQLite::Database& db, const PositionKey& key)
{
    SQLite::Statement q(db, std::string(selectFills) + positionWhere);
    bindPosition(q, 1, key);
    FillReader reader;
    std::vector<Fill> fills;
    while (q.executeStep())
        fills.push_back(reader.read(q));
    return fills;
}

std::vector<Fill> positionFillsOfTrade(SQLite::Database& db, std::int64_t tradeId)
{
    const std::optional<PositionKey> key = positionOfTrade(db, tradeId);
    return key ? fillsOfPosition(db, *key) : std::vector<Fill>{};
}

PositionBuild rebuildPosition(SQLite::Database& db, const PositionKey& key, const TaxCalculator& calculator)
{
    const std::vector<Fill> fills = fillsOfPosition(db, key);
    PositionBuild build = buildPosition(fills, calculator);
    Writer writer(db);
    apply(db, writer, key, fills, build, true);
    writer.flush();
    return build;
}

AddResult addFills(SQLite::Database& db, std::vector<Fill> fills, const TaxCalculator& calculator,
                   const std::function<void()>& checkpoint)
{
    struct Position {
        bool hadStored = false;
        QString currency;
        std::vector<std::size_t> added;
    };
    AddResult result;
    // Found by hash for each fill; written in key order below.
    std::unordered_map<PositionKey, Position, PositionHash> positions;
    Writer writer(db);
    SQLite::Statement held(db, std::string("SELECT quote_currency FROM fills") + positionWhere + " LIMIT 1");

    // A run that brings many fills, at least half as many as the journal holds, keeps the stored keys
    // and positions in memory and writes without the fills' indexes, which it makes again at once:
    // building an index from all its rows costs a fraction of inserting them one by one at random
    // places, as the keys (digests) fall.
    const std::int64_t storedFills = db.execAndGet("SELECT COUNT(*) FROM fills").getInt64();
    const bool bulk = fills.size() >= bulkFills && std::int64_t(fills.size()) * 2 >= storedFills;
    KeySet storedKeys;
    std::map<PositionKey, QString> storedCurrencies;
    if (bulk) {
        storedKeys = KeySet(std::size_t(storedFills) + fills.size());
        SQLite::Statement keys(db, "SELECT fill_key FROM fills");
        while (keys.executeStep()) {
            const SQLite::Column key = keys.getColumn(0);
            FillKey k{};
            if (key.getBytes() == int(k.size()))
                std::memcpy(k.data(), key.getBlob(), k.size());
            storedKeys.insert(k);
        }
        SQLite::Statement currencies(db,
                                     "SELECT account_id, asset_class, symbol, contract_month, "
                                     "MIN(quote_currency) FROM fills GROUP BY account_id, asset_class, "
                                     "symbol, contract_month");
        while (currencies.executeStep())
            storedCurrencies.emplace(
                PositionKey{currencies.getColumn(0).getInt64(),
                            AssetClassX::fromCode(sql::fromUtf8(currencies.getColumn(1).getString())),
                            sql::fromUtf8(currencies.getColumn(2).getString()),
                            sql::fromUtf8(currencies.getColumn(3).getString())},
                sql::fromUtf8(currencies.getColumn(4).getString()));
    }
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (checkpoint && i % 4096 == 0)
            checkpoint();
        Fill& f = fills[i];
        const PositionKey key = positionOf(f);
        auto found = positions.find(key);
        if (found == positions.end()) {
            Position position;
            if (bulk) {
                const auto stored = storedCurrencies.find(key);
                position.hadStored = stored != storedCurrencies.end();
                position.currency = position.hadStored ? stored->second : f.quoteCurrency;
            } else {
                bindPosition(held, 1, key);
                if (held.executeStep()) {
                    position.hadStored = true;
                    position.currency = sql::fromUtf8(held.getColumn(0).getString());
                } else {
                    position.currency = f.quoteCurrency;
                }
                held.reset();
            }
            found = positions.emplace(key, std::move(position)).first;
        }
        if (f.quoteCurrency != found->second.currency) {
            result.otherCurrency.push_back(i);
            continue;
        }
        // A bulk run knows a new fill by the keys in memory and writes it with its position below;
        // otherwise the key's index tells, as the fill is written.
        const bool added = bulk ? storedKeys.insert(f.key) : writer.insert(f);
        if (added) {
            ++result.added;
            found->second.added.push_back(i);
        } else {
            ++result.duplicates;
        }
    }
    storedKeys = KeySet();
    const bool dropped = bulk && result.added > 0;
    if (dropped) {
        // The keys fall at random places of their index; it is made again at the end from all rows at
        // once. The fills are written a position after another, so the position index grows at its
        // end and stays.
        db.exec("DROP INDEX IF EXISTS idx_fills_key");
    }
    // The touched positions are built in parts of about this many fills, on every core (a build is a
    // pure function of its fills), while the part before is written. Two parts are held at a time,
    // encoded: small parts keep that small.
    constexpr std::size_t fillsPerPart = 16384;
    struct Touched {
        const PositionKey* key;
        bool hadStored;
        std::vector<Fill> fills;
        TradeTime firstNew;
        std::vector<Fill> added; // of a position held before: its new fills, written before it is read
    };
    struct Built {
        PositionBuild build;
        EncodedPosition encoded; // of a position new to the journal
    };
    struct Part {
        std::vector<Touched> positions;
        std::vector<Built> built;
    };
    const std::int64_t now = writer.now();
    const auto buildPart = [&calculator, bulk, now](const Part& part) {
        return parallelMap<Built>(part.positions, [&](const Touched& touched) {
            Built out{buildPosition(touched.fills, calculator), {}};
            if (!touched.hadStored) {
                if (bulk) {
                    out.encoded.fills.reserve(touched.fills.size());
                    for (const Fill& f : touched.fills)
                        out.encoded.fills.push_back(encodeFill(f, now));
                }
                out.encoded.trades.reserve(out.build.trades.size());
                for (const BuiltTrade& trade : out.build.trades)
                    out.encoded.trades.push_back(encodeTrade(trade, touched.fills, now));
            }
            return out;
        });
    };
    const auto write = [&](Part& part) {
        if (checkpoint)
            checkpoint();
        for (std::size_t i = 0; i < part.positions.size(); ++i) {
            Touched& touched = part.positions[i];
            const Built& built = part.built[i];
            if (touched.hadStored) {
                apply(db, writer, *touched.key, touched.fills, built.build, true, touched.firstNew);
            } else {
                if (bulk)
                    for (std::size_t f = 0; f < touched.fills.size(); ++f)
                        writer.queueNew(touched.fills[f], &built.encoded.fills[f]);
                for (std::size_t t = 0; t < built.build.trades.size(); ++t) {
                    const BuiltTrade& trade = built.build.trades[t];
                    const EncodedTrade& encoded = built.encoded.trades[t];
                    const std::int64_t id = writer.insertTrade(encoded.names, encoded.row);
                    for (std::size_t e = 0; e < trade.parts.size(); ++e)
                        writer.queueExecution(
                            id, touched.fills[trade.parts[e].fill].id, encoded.executions[e]);
                }
            }
            count(result, built.build);
        }
        writer.flush(); // what is queued points into the part
    };
    std::vector<Part> parts(1);
    std::size_t partFills = 0;
    std::vector<std::pair<const PositionKey*, Position*>> inOrder;
    inOrder.reserve(positions.size());
    for (auto& [key, position] : positions)
        inOrder.emplace_back(&key, &position);
    std::sort(
        inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (auto& [keyOf, positionOf] : inOrder) {
        const PositionKey& key = *keyOf;
        Position& position = *positionOf;
        if (position.added.empty())
            continue;
        TradeTime firstNew = fills[position.added.front()].executedAt;
        for (const std::size_t i : position.added)
            firstNew = std::min(firstNew, fills[i].executedAt);
        Touched touched{&key, position.hadStored, {}, firstNew, {}};
        std::vector<Fill>& own = position.hadStored ? touched.added : touched.fills;
        own.reserve(position.added.size());
        for (const std::size_t i : position.added)
            own.push_back(std::move(fills[i])); // each fill is built in one position only
        partFills += own.size();
        parts.back().positions.push_back(std::move(touched));
        if (partFills >= fillsPerPart) {
            parts.emplace_back();
            partFills = 0;
        }
    }
    fills = {}; // every fill is held by its position now
    // A position held before is built from all its fills: its new ones are written first, and it is
    // read back whole, a part at a time.
    const auto prepare = [&](Part& part) {
        for (Touched& touched : part.positions) {
            if (!touched.hadStored)
                continue;
            if (bulk)
                for (Fill& f : touched.added)
                    writer.queueNew(f);
            writer.flush();
            touched.added = {};
            touched.fills = fillsOfPosition(db, *touched.key);
        }
    };
    // Part k + 1 is built while part k is written; each part is touched by one side at a time.
    std::future<void> freed;
    std::future<std::vector<Built>> next;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k == 0) {
            prepare(parts[0]);
            parts[0].built = buildPart(parts[0]);
        } else {
            parts[k].built = next.get();
        }
        if (k + 1 < parts.size()) {
            prepare(parts[k + 1]);
            next = std::async(std::launch::async, buildPart, std::cref(parts[k + 1]));
        }
        write(parts[k]);
        // A written part is let go on a thread of its own: freeing a part's many small blocks, made
        // on the building threads, costs this thread as much as writing some of them.
        freed = std::async(std::launch::async, [done = std::move(parts[k])]() mutable { done = {}; });
    }
    if (dropped) {
        // Sorting the keys of an index can use more threads.
        db.exec("PRAGMA threads = 4");
        schema::createFillsIndexes(db);
        db.exec("PRAGMA threads = 0");
    }
    return result;
}

QList<TradeFill> fillsOfTrade(SQLite::Database& db, std::int64_t tradeId)
{
    SQLite::Statement q(db,
                        "SELECT e.fill_id, e.executed_at, f.side, e.side, e.quantity, e.price, e.fee, e.tax, "
                        "f.source FROM executions e JOIN fills f ON f.id = e.fill_id WHERE e.trade_id = ? "
                        "ORDER BY e.sort_order, e.id");
    q.bind(1, static_cast<int64_t>(tradeId));
    datetime::EpochClock clock;
    QList<TradeFill> out;
    while (q.executeStep()) {
        TradeFill f;
        f.fillId = q.getColumn(0).getInt64();
        f.executedAt = clock.at(q.getColumn(1).getInt64());
        f.side = SideX::fromCode(sql::fromUtf8(q.getColumn(2).getString()));
        f.opening = q.getColumn(3).getString() == ExecutionSideX::entry;
        f.quantity = requireDecimal(sql::fromUtf8(q.getColumn(4).getString()), QStringLiteral("quantity"));
        f.price = requireDecimal(sql::fromUtf8(q.getColumn(5).getString()), QStringLiteral("price"));
        f.fee = requireDecimal(sql::fromUtf8(q.getColumn(6).getString()), QStringLiteral("fee"));
        f.tax = requireDecimal(sql::fromUtf8(q.getColumn(7).getString()), QStringLiteral("tax"));
        f.source = sql::fromUtf8(q.getColumn(8).getString());
        out.append(f);
    }
    return out;
}

int fillCountOf(SQLite::Database& db, std::int64_t tradeId)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM executions WHERE trade_id = ? AND fill_id IS NOT NULL");
    q.bind(1, static_cast<int64_t>(tradeId));
    q.executeStep();
    return q.getColumn(0).getInt();
}

int deleteTradeWithFills(SQLite::Database& db, std::int64_t tradeId, const TaxCalculator& calculator)
{
    SQLite::Transaction transaction(db);
    const std::optional<PositionKey> key = positionOfTrade(db, tradeId);
    if (!key) {
        const int deleted = ops::deleteTrade(db, tradeId);
        transaction.commit();
        return deleted;
    }
    struct Share {
        std::int64_t fillId;
        int sortOrder;
        bool opening;
    };
    std::vector<Share> shares;
    {
        SQLite::Statement q(db,
                            "SELECT fill_id, sort_order, side FROM executions WHERE trade_id = ? AND "
                            "fill_id IS NOT NULL");
        q.bind(1, static_cast<int64_t>(tradeId));
        while (q.executeStep())
            shares.push_back({q.getColumn(0).getInt64(),
                              q.getColumn(1).getInt(),
                              q.getColumn(2).getString() == ExecutionSideX::entry});
    }
    SQLite::Statement other(db,
                            "SELECT e.quantity, e.fee, e.tax, f.coin_fee, f.price, f.point_value, "
                            "f.fee IS NOT NULL FROM executions e JOIN fills f ON f.id = e.fill_id "
                            "WHERE e.fill_id = ? AND e.trade_id <> ?");
    SQLite::Statement shrink(
        db,
        "UPDATE fills SET quantity = ?, coin_fee = ?, fee = CASE WHEN fee IS NULL THEN "
        "NULL ELSE ? END, tax = CASE WHEN fee IS NULL THEN NULL ELSE ? END WHERE id = ?");
    SQLite::Statement remove(db, "DELETE FROM fills WHERE id = ?");
    for (const Share& share : shares) {
        other.bind(1, static_cast<int64_t>(share.fillId));
        other.bind(2, static_cast<int64_t>(tradeId));
        if (other.executeStep()) {
            // A fill that crossed zero: the other trade keeps its part. The closing part holds the coin
            // fee; the rest that opened this trade (its first row, an entry) held none.
            const bool keptIsClosingPart = share.sortOrder == 0 && share.opening;
            const Decimal quantity =
                requireDecimal(sql::fromUtf8(other.getColumn(0).getString()), "quantity");
            const Decimal shownFee = requireDecimal(sql::fromUtf8(other.getColumn(1).getString()), "fee");
            const Decimal coin =
                keptIsClosingPart ? requireDecimal(sql::fromUtf8(other.getColumn(3).getString()), "coin_fee")
                                  : Decimal();
            const Decimal price = requireDecimal(sql::fromUtf8(other.getColumn(4).getString()), "price");
            const Decimal points =
                requireDecimal(sql::fromUtf8(other.getColumn(5).getString()), "point_value");
            sql::bind(shrink, 1, quantity.toString());
            sql::bind(shrink, 2, coin.toString());
            sql::bind(shrink, 3, (shownFee - coin * price * points).toString());
            sql::bind(shrink, 4, sql::fromUtf8(other.getColumn(2).getString()));
            shrink.bind(5, static_cast<int64_t>(share.fillId));
            shrink.exec();
            shrink.reset();
        } else {
            remove.bind(1, static_cast<int64_t>(share.fillId));
            remove.exec();
            remove.reset();
        }
        other.reset();
    }
    const int deleted = ops::deleteTrade(db, tradeId);
    rebuildPosition(db, *key, calculator);
    transaction.commit();
    return deleted;
}

std::int64_t closeWithFill(SQLite::Database& db, std::int64_t tradeId, const Decimal& price,
                           const QDateTime& at, const TaxCalculator& calculator)
{
    SQLite::Transaction transaction(db);
    const std::optional<PositionKey> key = positionOfTrade(db, tradeId);
    if (!key)
        throw std::invalid_argument("the trade is not built from fills");
    SQLite::Statement q(db, "SELECT status, direction, quantity FROM trades WHERE id = ?");
    q.bind(1, static_cast<int64_t>(tradeId));
    if (!q.executeStep() || q.getColumn(0).getString() != "open")
        throw std::invalid_argument("the trade is not an open position");
    const bool isShort = q.getColumn(1).getString() == "short";
    const QString quantity = sql::fromUtf8(q.getColumn(2).getString());

    const std::vector<Fill> held = fillsOfPosition(db, *key);
    if (held.empty())
        throw std::invalid_argument("the trade has no fills");
    Fill close = closingFill(held,
                             isShort ? Direction::short_ : Direction::long_,
                             requireDecimal(quantity, QStringLiteral("quantity")),
                             price,
                             TradeTime(at));
    Writer writer(db);
    writer.insert(close);
    rebuildPosition(db, *key, calculator);

    // The trade that now holds the closing fill: the one that kept the row, normally.
    SQLite::Statement closed(db,
                             "SELECT trade_id FROM executions WHERE fill_id = ? ORDER BY sort_order LIMIT 1");
    closed.bind(1, static_cast<int64_t>(close.id));
    const std::int64_t closedId = closed.executeStep() ? closed.getColumn(0).getInt64() : tradeId;
    transaction.commit();
    return closedId;
}

} // namespace pennaro::fill_store

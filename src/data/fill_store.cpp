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
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>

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

// The same without the look-up of the key, for a run that keeps the keys in memory.
constexpr char insertNewFill[] =
    "INSERT INTO fills (account_id, asset_class, symbol, contract_month, side, position_effect, day_trade, "
    "quantity, price, quote_currency, point_value, fee, tax, coin_fee, fee_asset, executed_at, time_rank, "
    "fx_to_twd, fx_to_usd, source, source_ref, execution_ref, fill_key, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr char insertExecution[] =
    "INSERT INTO executions (trade_id, side, executed_at, price, quantity, fee, "
    "tax, sort_order, fill_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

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

struct KeyHash {
    std::size_t operator()(const FillKey& key) const
    {
        std::size_t hash = 0;
        std::memcpy(&hash, key.data(), sizeof hash); // a digest's bytes are already spread
        return hash;
    }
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

// The statements of one store operation, prepared once.
class Writer
{
public:
    explicit Writer(SQLite::Database& db) : m_db(db), m_fill(db, insertFill), m_execution(db, insertExecution)
    {}

    // True when the fill was new; its id is set then. `plain`: the caller knows it is new, and the
    // table may be without its key's index.
    bool insert(Fill& f, bool plain = false)
    {
        if (plain && !m_newFill)
            m_newFill = std::make_unique<Raw>(m_db, insertNewFill);
        Raw& q = plain ? *m_newFill : m_fill;
        q.integer(1, f.accountId);
        q.text(2, assetCode(f.assetClass));
        q.text(3, f.symbol);
        q.text(4, f.contractMonth);
        q.text(5, std::string(f.side == Side::buy ? "buy" : "sell"));
        q.text(6,
               std::string(f.effect == FillEffect::open    ? "open"
                           : f.effect == FillEffect::close ? "close"
                                                           : ""));
        q.integer(7, f.dayTrade ? 1 : 0);
        q.amount(8, f.quantity);
        q.amount(9, f.price);
        q.text(10, f.quoteCurrency);
        q.amount(11, f.pointValue);
        q.optAmount(12, f.fee);
        if (f.fee)
            q.optAmount(13, f.tax ? f.tax : OptAmount(QStringLiteral("0")));
        else
            q.null(13);
        q.amount(14, f.coinFee);
        if (f.otherFeeAsset.isEmpty())
            q.null(15);
        else
            q.text(15, f.otherFeeAsset);
        q.integer(16, f.executedAt.toSecsSinceEpoch());
        q.integer(17, f.timeRank);
        q.amount(18, f.fxToTwd);
        q.amount(19, f.fxToUsd);
        q.text(20, f.source);
        q.optText(21, f.orderRef);
        q.optText(22, f.executionRef);
        q.blob(23, f.key.data(), int(f.key.size()));
        // The time of the run, taken once: the column's default would be worked out row by row.
        q.integer(24, m_now);
        if (q.step() == 0)
            return false;
        f.id = m_db.getLastInsertRowid();
        return true;
    }

    std::int64_t insertTrade(SqlColumns columns)
    {
        columns.emplace_back("created_at", SqlValue(m_now));
        // Every built row has the same columns: the statement is found by their names, compared as
        // the companion's own pointers.
        std::vector<const char*> names;
        names.reserve(columns.size());
        for (const auto& column : columns)
            names.push_back(column.first);
        auto found = std::find_if(m_tradeInserts.begin(), m_tradeInserts.end(), [&](const auto& entry) {
            return entry.first == names;
        });
        if (found == m_tradeInserts.end()) {
            m_tradeInserts.emplace_back(names,
                                        std::make_unique<Raw>(m_db, sql::insertText("trades", columns)));
            found = std::prev(m_tradeInserts.end());
        }
        Raw& q = *found->second;
        int index = 1;
        for (const auto& column : columns)
            q.value(index++, column.second);
        q.step();
        return m_db.getLastInsertRowid();
    }

    void insertExecutions(std::int64_t tradeId, const BuiltTrade& trade, const std::vector<Fill>& fills)
    {
        Raw& q = m_execution;
        int order = 0;
        for (const FillPart& p : trade.parts) {
            const Fill& f = fills[p.fill];
            q.integer(1, tradeId);
            q.text(2, std::string(p.opening ? ExecutionSideX::entry : ExecutionSideX::exit));
            q.integer(3, f.executedAt.toSecsSinceEpoch());
            q.amount(4, f.price);
            q.text(5, p.quantity.toStdString());
            q.text(6, p.fee.toStdString());
            q.text(7, p.tax.toStdString());
            q.integer(8, order++);
            q.integer(9, f.id);
            q.step();
        }
    }

private:
    static std::string assetCode(AssetClass asset) { return AssetClassX::code(asset).toStdString(); }

    SQLite::Database& m_db;
    const std::int64_t m_now = QDateTime::currentSecsSinceEpoch();
    Raw m_fill;
    std::unique_ptr<Raw> m_newFill;
    Raw m_execution;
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

// Brings the position's trade rows in line with its build.
// Brings the position's trade rows in line with its build. With `firstNew`, the time of the earliest
// fill new to the position, the trades that ended before it are as they were (a trade depends only on
// its own fills and those before them) and are neither read nor compared.
void apply(SQLite::Database& db, Writer& writer, const PositionKey& key, const std::vector<Fill>& fills,
           const PositionBuild& build, bool hadStored, std::optional<TradeTime> firstNew = std::nullopt)
{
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
        const std::int64_t id = writer.insertTrade(columns);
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
    std::map<PositionKey, Position> positions;
    Writer writer(db);
    SQLite::Statement held(db, std::string("SELECT quote_currency FROM fills") + positionWhere + " LIMIT 1");

    // A run that brings many fills, at least half as many as the journal holds, keeps the stored keys
    // and positions in memory and writes without the fills' indexes, which it makes again at once:
    // building an index from all its rows costs a fraction of inserting them one by one at random
    // places, as the keys (digests) fall.
    const std::int64_t storedFills = db.execAndGet("SELECT COUNT(*) FROM fills").getInt64();
    const bool bulk = fills.size() >= bulkFills && std::int64_t(fills.size()) * 2 >= storedFills;
    std::unordered_set<FillKey, KeyHash> storedKeys;
    std::map<PositionKey, QString> storedCurrencies;
    bool dropped = false;
    if (bulk) {
        storedKeys.reserve(std::size_t(storedFills) + fills.size());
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
        bool added = false;
        if (bulk) {
            added = storedKeys.insert(f.key).second;
            if (added && !dropped) {
                // At the first new fill: a run of duplicates only looks up.
                db.exec("DROP INDEX IF EXISTS idx_fills_key");
                db.exec("DROP INDEX IF EXISTS idx_fills_position");
                dropped = true;
            }
            if (added)
                writer.insert(f, true);
        } else {
            added = writer.insert(f);
        }
        if (added) {
            ++result.added;
            found->second.added.push_back(i);
        } else {
            ++result.duplicates;
        }
    }
    if (dropped) {
        // Sorting the keys of an index can use a second thread.
        db.exec("PRAGMA threads = 2");
        schema::createFillsIndexes(db);
        db.exec("PRAGMA threads = 0");
    }
    storedKeys = {};
    // The touched positions are built in parts of this many at once, on every core (a build is a pure
    // function of its fills), then written in order.
    constexpr std::size_t positionsPerPart = 256;
    struct Touched {
        const PositionKey* key;
        bool hadStored;
        std::vector<Fill> fills;
        TradeTime firstNew;
    };
    std::vector<Touched> part;
    const auto flush = [&] {
        if (checkpoint)
            checkpoint();
        const std::vector<PositionBuild> builds = parallelMap<PositionBuild>(
            part, [&calculator](const Touched& touched) { return buildPosition(touched.fills, calculator); });
        for (std::size_t i = 0; i < part.size(); ++i) {
            apply(db, writer, *part[i].key, part[i].fills, builds[i], part[i].hadStored, part[i].firstNew);
            count(result, builds[i]);
        }
        part.clear();
    };
    for (auto& [key, position] : positions) {
        if (position.added.empty())
            continue;
        TradeTime firstNew = fills[position.added.front()].executedAt;
        for (const std::size_t i : position.added)
            firstNew = std::min(firstNew, fills[i].executedAt);
        Touched touched{&key, position.hadStored, {}, firstNew};
        if (position.hadStored) {
            touched.fills = fillsOfPosition(db, key);
        } else {
            touched.fills.reserve(position.added.size());
            for (const std::size_t i : position.added)
                touched.fills.push_back(std::move(fills[i])); // each fill is built in one position only
        }
        part.push_back(std::move(touched));
        if (part.size() == positionsPerPart)
            flush();
    }
    if (!part.empty())
        flush();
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

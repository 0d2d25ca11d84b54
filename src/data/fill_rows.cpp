/*
 * Carries fills, trades and executions between SQLite rows and memory. On the way out, the encode
 * functions turn a record into an Encoded, a list of values over one shared byte buffer, which
 * bindTo() later binds to consecutive parameters; Raw instead binds values one by one to a
 * statement it prepared. On the way in, FillReader rebuilds fills, while storedTradesOf() finds a
 * position's trades and load() fetches their contents on demand. Column order is the contract
 * throughout: a change in an encoder needs the same change in its SQL and its reader. KeySet
 * stands apart as a hash set of fill keys.
 */
#include "data/fill_rows.h"

#include "data/sql.h"

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <cstring>
#include <variant>

namespace pennaro::fill_rows {

// Sizes the table to a power of two, at least 16 and at least twice the expected count, so that
// size - 1 works as a bit mask. For 100 expected keys it doubles from 16 to 256, the first size
// not below 200.
KeySet::KeySet(std::size_t expected)
{
    std::size_t size = 16;
    while (size < expected * 2)
        size *= 2;
    m_slots.assign(size, FillKey{});
    m_used.assign(size, false);
}

// Returns true when the key is new and false when it was already there.
bool KeySet::insert(const FillKey& key)
{
    // Keeps at most half the slots used, so the probe below always meets a free slot and ends.
    // With 16 slots eight keys fit; the ninth call would make 18 > 16 and grows first, even if its
    // key turns out to be a duplicate.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    std::uint64_t hash = 0;
    std::memcpy(&hash, key.data(), sizeof hash); // a digest's bytes are already spread
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing that wraps round: with 16 slots, a key whose start slot 15 is taken by
    // another key goes on to slot 0. Keys that share their first eight bytes start at the same
    // slot and are told apart by the full comparison.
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

// Passing the current slot count as the expected count doubles the table, 16 slots becoming 32.
// Keys are inserted anew because their slots depend on the mask; they fill at most half the old
// table, so this cannot grow again midway.
void KeySet::grow()
{
    KeySet bigger(m_slots.size());
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_used[i])
            bigger.insert(m_slots[i]);
    *this = std::move(bigger);
}

// Fills four parameters in a row, from first to first + 3, in the order account, asset class,
// symbol, contract month; the SQL must place its markers in that order.
void bindPosition(SQLite::Statement& q, int first, const PositionKey& key)
{
    q.bind(first, static_cast<int64_t>(key.accountId));
    sql::bind(q, first + 1, AssetClassX::code(key.assetClass));
    sql::bind(q, first + 2, key.symbol);
    sql::bind(q, first + 3, key.contractMonth);
}

// Whatever is neither NULL nor an integer is read as UTF-8 text.
SqlValue valueOf(const SQLite::Column& column)
{
    if (column.isNull())
        return nullptr;
    if (column.isInteger())
        return std::int64_t(column.getInt64());
    return sql::fromUtf8(column.getString());
}

// Reads by position: column 0 is the id, and columns 1 to 23 follow the order in which
// encodeFill() writes its first 23 values. The query has to select them exactly so.
Fill FillReader::read(SQLite::Statement& q)
{
    Fill f;
    f.id = q.getColumn(0).getInt64();
    f.accountId = q.getColumn(1).getInt64();
    f.assetClass = AssetClassX::fromCode(shared(q.getColumn(2), m_asset));
    f.symbol = shared(q.getColumn(3), m_symbol);
    f.contractMonth = shared(q.getColumn(4), m_month);
    // Any text other than "buy" is read as a sell.
    f.side = q.getColumn(5).getString() == "buy" ? Side::buy : Side::sell;
    f.effect = FillEffectX::fromCode(shared(q.getColumn(6), m_effect));
    f.dayTrade = q.getColumn(7).getInt() != 0;
    f.quantity = amountOf(q.getColumn(8));
    f.price = amountOf(q.getColumn(9));
    f.quoteCurrency = shared(q.getColumn(10), m_quote);
    f.pointValue = amountOf(q.getColumn(11));
    // Without a fee the tax column is not looked at, and both members keep their initial state.
    // With a fee, a NULL tax becomes a default Amount, so tax is set whenever fee is.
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
    // A blob of another length is not copied, which keeps memcpy within both buffers; the key then
    // stays as Fill initialised it.
    if (key.getBytes() == int(f.key.size()))
        std::memcpy(f.key.data(), key.getBlob(), f.key.size());
    return f;
}

// Remembers the last value of one column, so a run of rows with the same symbol decodes it once
// and their QString copies share one buffer. The reference points into that memory and its text
// changes with the next different value, so callers must use or copy it at once.
const QString& FillReader::shared(const SQLite::Column& column, Shared& last)
{
    const char* bytes = column.getText();
    const auto size = std::size_t(column.getBytes());
    if (last.bytes.size() != size || std::memcmp(last.bytes.data(), bytes, size) != 0) {
        last.bytes.assign(bytes, size);
        last.text = QString::fromUtf8(bytes, qsizetype(size));
    }
    return last.text;
}

void Encoded::text(std::string_view value)
{
    // Values hold offsets, not pointers, because the buffer may move as it grows. The offset is
    // therefore taken before the bytes are appended.
    m_values.push_back(spanOf(Kind::text, m_bytes.size(), value.size()));
    m_bytes.append(value);
}

void Encoded::text(const QString& value)
{
    const std::size_t at = m_bytes.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
    const auto count = std::size_t(value.size());
    // A UTF-16 unit below 0x80 is the same single byte in UTF-8, so plain narrowing is exact:
    // "2330" adds four bytes. Any other text takes the slower conversion, where "é" is one unit
    // but two bytes.
    if (std::all_of(units, units + count, [](char16_t u) { return u < 0x80; })) {
        m_bytes.resize(at + count); // the common case: codes, numbers, times
        std::copy(units, units + count, m_bytes.begin() + std::ptrdiff_t(at));
    } else {
        const QByteArray utf8 = value.toUtf8();
        m_bytes.append(utf8.constData(), std::size_t(utf8.size()));
    }
    // The length comes from the buffer's growth, since the number of bytes can differ from the
    // number of units.
    m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
}

void Encoded::amount(const Amount& value)
{
    const std::size_t at = m_bytes.size();
    value.appendUtf8(m_bytes);
    m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
}

void Encoded::optAmount(const OptAmount& value)
{
    // An unset amount still takes a place as NULL; leaving it out would shift each later value to
    // the wrong parameter.
    if (!value)
        return null();
    const std::size_t at = m_bytes.size();
    value.appendUtf8(m_bytes);
    m_values.push_back(spanOf(Kind::text, at, m_bytes.size() - at));
}

void Encoded::optText(const OptText& value)
{
    if (!value)
        return null();
    text(*value);
}

void Encoded::blob(const void* data, std::size_t size)
{
    m_values.push_back(spanOf(Kind::blob, m_bytes.size(), size));
    m_bytes.append(static_cast<const char*>(data), size);
}

void Encoded::value(const SqlValue& v)
{
    if (std::holds_alternative<std::nullptr_t>(v))
        null();
    else if (const auto* i = std::get_if<std::int64_t>(&v))
        integer(*i);
    else
        text(std::get<QString>(v));
}

// Binds the values to consecutive parameters from first on, so several records can fill one
// multi-row statement: a fill has 24 values, so the second row starts at 25. SQLITE_STATIC makes
// SQLite keep pointers into the buffer, so this object must stay alive and unchanged until the
// statement has run or is bound anew.
void Encoded::bindTo(sqlite3* db, sqlite3_stmt* statement, int first) const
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

// Offsets and sizes are kept in 32 bits, so one record's buffer has to stay below 4 GiB.
Encoded::Value Encoded::spanOf(Kind kind, std::size_t offset, std::size_t size)
{
    Value v{kind, {0}};
    v.span = {std::uint32_t(offset), std::uint32_t(size)};
    return v;
}

Raw::Raw(SQLite::Database& db, const std::string& text) : m_db(db.getHandle())
{
    // On failure SQLite leaves the statement null, so throwing from the constructor leaks nothing.
    const int rc = sqlite3_prepare_v2(m_db, text.c_str(), int(text.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(m_db, rc);
}

void Raw::amount(int index, const Amount& value)
{
    // The scratch buffer is shared with optAmount() and overwritten by each call; reusing it can
    // spare an allocation per amount.
    m_scratch.clear();
    value.appendUtf8(m_scratch);
    text(index, m_scratch);
}

void Raw::optAmount(int index, const OptAmount& value)
{
    if (!value)
        return null(index);
    m_scratch.clear();
    value.appendUtf8(m_scratch);
    text(index, m_scratch);
}

void Raw::optText(int index, const OptText& value)
{
    if (!value)
        return null(index);
    text(index, *value);
}

void Raw::value(int index, const SqlValue& v)
{
    if (std::holds_alternative<std::nullptr_t>(v))
        null(index);
    else if (const auto* i = std::get_if<std::int64_t>(&v))
        integer(index, *i);
    else
        text(index, std::get<QString>(v));
}

// Runs the statement once and returns the number of rows it changed. The number has meaning only
// for INSERT, UPDATE and DELETE, as SQLite keeps the previous count for other statements; if a row
// comes back, the row is dropped and the result is 0.
int Raw::step()
{
    const int rc = sqlite3_step(m_statement);
    const int changed = rc == SQLITE_DONE ? sqlite3_changes(m_db) : 0;
    // Reset comes before the error check, so the statement can be run again even after a throw.
    // The bindings survive a reset.
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SQLite::Exception(m_db, rc);
    return changed;
}

void Raw::check(int rc)
{
    if (rc != SQLITE_OK)
        throw SQLite::Exception(m_db, rc);
}

// Builds the marker list of a multi-row INSERT: 3 columns and 2 rows give "(?, ?, ?), (?, ?, ?)".
// Zero rows give an empty text.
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

// The values follow FillReader::read() without the id, with the time of the run added as the 24th.
Encoded encodeFill(const Fill& f, std::int64_t now)
{
    Encoded e;
    e.integer(f.accountId);
    e.text(AssetClassX::code(f.assetClass));
    e.text(f.symbol);
    e.text(f.contractMonth);
    e.text(std::string_view(f.side == Side::buy ? "buy" : "sell"));
    // An effect that is neither open nor close is stored as empty text, not as NULL.
    e.text(std::string_view(f.effect == FillEffect::open    ? "open"
                            : f.effect == FillEffect::close ? "close"
                                                            : ""));
    e.integer(f.dayTrade ? 1 : 0);
    e.amount(f.quantity);
    e.amount(f.price);
    e.text(f.quoteCurrency);
    e.amount(f.pointValue);
    e.optAmount(f.fee);
    // Keeps fee and tax paired: no fee stores both as NULL, while a fee without a tax stores the
    // tax as "0".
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

// Price and time come from the whole fill, but quantity, fee and tax from the part, as one fill
// may be split over several parts. The seven values include neither the trade's id nor the fill's,
// which the caller has to supply.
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

EncodedTrade encodeTrade(const BuiltTrade& trade, std::span<const Fill> fills, std::int64_t now)
{
    EncodedTrade out;
    SqlColumns columns = trade.row.toColumns();
    columns.emplace_back("created_at", SqlValue(now));
    out.names.reserve(columns.size());
    // Names and values are added in step, so names[i] is the column of the i-th value in the row;
    // created_at comes last.
    for (const auto& [name, value] : columns) {
        out.names.push_back(name);
        out.row.value(value);
    }
    int order = 0;
    out.executions.reserve(trade.parts.size());
    // Each part refers to its fill by index, so the span must be the one the trade's parts were
    // numbered against. The order counts from 0 in the sequence of the parts.
    for (const FillPart& p : trade.parts)
        out.executions.push_back(encodeExecution(p, fills[p.fill], order++));
    return out;
}

// Gives the eight values in the order load() selects them, fill id first, with ids, times and
// order as integers and the rest as text. A change here must be made in load() too.
std::vector<ExecutionRow> executionRowsOf(const BuiltTrade& trade, std::span<const Fill> fills)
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

// Fills in only the ids; the contents wait for load(). DISTINCT is needed because the join yields
// a trade once per matching execution. If two trades share a row hash, emplace keeps the first one
// met.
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

void load(SQLite::Database& db, StoredTrade& stored)
{
    // A repeated call does nothing, which also keeps the executions from being appended twice.
    if (stored.loaded)
        return;
    stored.loaded = true;
    SQLite::Statement row(db, "SELECT * FROM trades WHERE id = ?");
    row.bind(1, static_cast<int64_t>(stored.id));
    // Columns are stored by name, so their order in the table does not matter. If the trade no
    // longer exists, the map stays empty.
    if (row.executeStep())
        for (int c = 0; c < row.getColumnCount(); ++c)
            stored.columns.emplace(row.getColumnName(c), valueOf(row.getColumn(c)));
    // The id breaks ties between equal sort_order values, so the sequence is the same on each
    // read.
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

} // namespace pennaro::fill_rows

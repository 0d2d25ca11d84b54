/*
 * Turns rows of the trades table into Trade records through raw SQLite statements. The read
 * methods prepare a Statement, which finds the position of each named column, and hand it to
 * State::readRows, which steps it and has readRow build the records. A row that raises
 * sql::DataError goes to the damaged list and the loop carries on, while an SQLite error ends the
 * read. State keeps its text caches and its clock from one read to the next, so later chunks
 * profit from earlier ones. Nothing in it is locked, so a reader must not be used by two threads
 * at once.
 */
#include "data/trade_reader.h"

#include "data/sql.h"
#include "domain/trading/datetime.h"
#include "domain/trading/large_pages.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pennaro {

namespace {

// The columns of `trades` that the record holds, by name: upgraded files order them differently
// from new ones.
enum Column : std::size_t {
    cId,
    cAssetClass,
    cSymbol,
    cKind,
    cSide,
    cTradeFlag,
    cQuantity,
    cPrice,
    cQuoteCurrency,
    cGrossAmount,
    cFee,
    cFeeCurrency,
    cTax,
    cOpenedAt,
    cFxToTwd,
    cFxToUsd,
    cSource,
    cSourceRef,
    cRowHash,
    cDirection,
    cExitPrice,
    cLeverage,
    cRealizedPnl,
    cTakeProfit,
    cStopLoss,
    cRating,
    cImagePath,
    cStrategyTag,
    cMistakeTags,
    cStatus,
    cExtras,
    cNote,
    cCreatedAt,
    cAccountId,
    cMfePrice,
    cMaePrice,
    cClosedAt,
    columnCount
};

// Indexed by Column, so both lists must keep the same order: two swapped names would fill each
// field from the other's column without an error.
constexpr std::array<const char*, columnCount> columnNames{
    "id",        "asset_class", "symbol",         "kind",         "side",         "trade_flag",
    "quantity",  "price",       "quote_currency", "gross_amount", "fee",          "fee_currency",
    "tax",       "opened_at",   "fx_to_twd",      "fx_to_usd",    "source",       "source_ref",
    "row_hash",  "direction",   "exit_price",     "leverage",     "realized_pnl", "take_profit",
    "stop_loss", "rating",      "image_path",     "strategy_tag", "mistake_tags", "status",
    "extras",    "note",        "created_at",     "account_id",   "mfe_price",    "mae_price",
    "closed_at"};

using Positions = std::array<int, columnCount>;

// Columns are matched by name, so their order in the file does not matter and unknown ones are
// ignored. If "id" comes back as result column 3, positions[cId] becomes 3. A name that is not
// found throws here, before a row is read.
Positions positionsOf(sqlite3_stmt* statement)
{
    Positions positions;
    positions.fill(-1);
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        for (std::size_t c = 0; c < columnCount; ++c)
            if (positions[c] < 0 && std::strcmp(name, columnNames[c]) == 0)
                positions[c] = i;
    }
    for (std::size_t c = 0; c < columnCount; ++c)
        if (positions[c] < 0)
            throw sql::DataError(std::string("the trades table has no column ") + columnNames[c]);
    return positions;
}

// The last text of one column, handed out again while neighbouring rows repeat it (one target
// list, one set of extras for a run of rows): a copy costs a reference count, not an allocation.
class LastText
{
public:
    // Remembers just one text, so only runs gain: the values A, A, B, A create three texts, not
    // two.
    OptText get(const char* bytes, int length)
    {
        // The test of m_text matters on the first call: m_bytes is still empty then, and an empty
        // text would otherwise match it and come back as no value.
        if (m_text && m_bytes.size() == std::size_t(length) &&
            std::memcmp(m_bytes.data(), bytes, m_bytes.size()) == 0)
            return m_text;
        m_bytes.assign(bytes, std::size_t(length));
        m_text = OptText::fromUtf8(bytes, length);
        return m_text;
    }

private:
    std::string m_bytes;
    OptText m_text;
};

// Code texts of one column met before (codes, symbols, tags), by their bytes: a column holds a
// handful of codes or a few thousand symbols, found here without the lock of the process's table.
class CodeCache
{
public:
    // Looks at the previous hit first, then in the map, and goes to code_texts::internUtf8 only
    // for bytes this column has not shown before.
    std::uint32_t get(const char* bytes, int length)
    {
        const std::string_view key(bytes, std::size_t(length));
        if (m_last != m_numbers.end() && m_last->first == key)
            return m_last->second;
        auto found = m_numbers.find(key);
        if (found == m_numbers.end())
            found = m_numbers.emplace(std::string(key), code_texts::internUtf8(bytes, length)).first;
        // emplace may rehash and invalidate the old iterator, so m_last has to be set anew after
        // each insertion.
        m_last = found;
        return found->second;
    }

private:
    // The transparent hash, together with equal_to<>, lets find take a string_view, so a hit
    // builds no std::string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Numbers = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;
    Numbers m_numbers;
    // Points into m_numbers, so it must be declared after it, and a cache must not be copied or
    // moved; State builds its array of caches in place.
    Numbers::const_iterator m_last = m_numbers.end();
};

// A SELECT of whole rows of `trades` and where its columns are.
class Statement
{
public:
    // A constructor that throws gets no destructor call, so both failure paths finalize the
    // statement themselves.
    Statement(sqlite3* db, const char* text)
    {
        if (sqlite3_prepare_v2(db, text, -1, &m_statement, nullptr) != SQLITE_OK) {
            // Copied before finalizing, because the text belongs to the connection and later calls
            // may overwrite it.
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(m_statement);
            throw SQLite::Exception(message);
        }
        try {
            m_positions = positionsOf(m_statement);
        } catch (...) {
            sqlite3_finalize(m_statement);
            throw;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }
    const Positions& positions() const { return m_positions; }

private:
    sqlite3_stmt* m_statement = nullptr;
    Positions m_positions{};
};

} // namespace

struct TradeReader::State {
    // Borrowed from the SQLite::Database, which must outlive the reader.
    sqlite3* db;
    // One slot per column, so that a run of equal values in one column is not broken by the values
    // of the others.
    std::array<LastText, columnCount> lastTexts;
    std::array<CodeCache, columnCount> codes;
    datetime::EpochClock clock;

    explicit State(sqlite3* handle) : db(handle) {}

    // Reads every row the statement gives into `out`; returns how many rows it gave and the highest
    // id among them.
    std::size_t readRows(sqlite3_stmt* statement, const Positions& p, TradeRows& out,
                         const std::vector<std::int64_t>* only = nullptr, std::int64_t* highestId = nullptr)
    {
        std::size_t given = 0;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw SQLite::Exception(db, rc);
            const std::int64_t id = sqlite3_column_int64(statement, p[cId]);
            // Counted before the row is filtered or read, because readChunk compares this number
            // with its limit: leaving out damaged rows would end a load too early. The highest id
            // moves here as well, or a chunk ending in a damaged row would meet that row again.
            ++given;
            if (highestId)
                *highestId = std::max(*highestId, id);
            // binary_search needs the ids in ascending order.
            if (only && !std::binary_search(only->begin(), only->end(), id))
                continue;
            // readRow finishes before either list grows, so a damaged row adds to neither, and
            // entry i of trades and of openedAt belong to the same row.
            try {
                std::int64_t openedAt = 0;
                out.trades.push_back(readRow(statement, p, openedAt));
                out.openedAt.push_back(openedAt);
            } catch (const sql::DataError& error) {
                out.damaged.append(DamagedRow{id, QString::fromUtf8(error.what())});
            }
        }
        return given;
    }

    // Builds a record from the row the statement stands on. The lambdas without "opt" in their
    // names that fetch a required value throw on NULL, which readRows reports as a damaged row;
    // the "opt" ones return an empty value instead. The raw opening time leaves through openedAt,
    // next to the converted one in the record.
    Trade readRow(sqlite3_stmt* s, const Positions& p, std::int64_t& openedAt)
    {
        const auto isNull = [s, &p](Column c) { return sqlite3_column_type(s, p[c]) == SQLITE_NULL; };
        const auto required = [&](Column c) {
            if (isNull(c))
                throw sql::DataError(std::string("NULL in the NOT NULL column ") + columnNames[c]);
        };
        // Texts that neighbouring rows repeat are shared; texts of one row (its reference, its note,
        // its image paths) are made fresh.
        const auto optText = [&](Column c, bool shared = true) -> OptText {
            if (isNull(c))
                return std::nullopt;
            const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, p[c]));
            const int length = sqlite3_column_bytes(s, p[c]);
            return shared ? lastTexts[c].get(bytes, length) : OptText::fromUtf8(bytes, length);
        };
        // The caller rules out NULL first, since SQLite returns a null pointer for it. The view
        // looks into SQLite's own buffer and must be used up before the statement is stepped or
        // reset.
        const auto bytesOf = [&](Column c) {
            const auto* bytes =
                reinterpret_cast<const char*>(sqlite3_column_text(s, p[c])); // text first, then its length
            return std::string_view(bytes, std::size_t(sqlite3_column_bytes(s, p[c])));
        };
        const auto codeOf = [&](Column c) {
            const std::string_view bytes = bytesOf(c);
            return CodeText::fromNumber(codes[c].get(bytes.data(), int(bytes.size())));
        };
        const auto code = [&](Column c) {
            required(c);
            return codeOf(c);
        };
        const auto optCode = [&](Column c) -> OptCode {
            if (isNull(c))
                return std::nullopt;
            return codeOf(c);
        };
        // Taken as text rather than as a double, so an amount stored as text arrives digit for
        // digit.
        const auto amount = [&](Column c) {
            required(c);
            return Amount::fromUtf8(bytesOf(c));
        };
        const auto optAmount = [&](Column c) -> OptAmount {
            if (isNull(c))
                return std::nullopt;
            return OptAmount::fromUtf8(bytesOf(c));
        };
        const auto integer = [&](Column c) {
            required(c);
            return std::int64_t(sqlite3_column_int64(s, p[c]));
        };

        Trade t;
        t.id = integer(cId);
        t.assetClass = code(cAssetClass);
        t.symbol = code(cSymbol);
        t.kind = code(cKind);
        t.side = optCode(cSide);
        t.tradeFlag = code(cTradeFlag);
        t.quantity = amount(cQuantity);
        t.price = amount(cPrice);
        t.quoteCurrency = code(cQuoteCurrency);
        t.grossAmount = amount(cGrossAmount);
        t.fee = amount(cFee);
        t.feeCurrency = code(cFeeCurrency);
        t.tax = amount(cTax);
        openedAt = integer(cOpenedAt);
        t.openedAt = clock.at(openedAt);
        t.fxToTwd = amount(cFxToTwd);
        t.fxToUsd = amount(cFxToUsd);
        t.source = code(cSource);
        t.sourceRef = optText(cSourceRef, false);
        required(cRowHash);
        t.rowHash = RowHash::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, p[cRowHash])),
                                      sqlite3_column_bytes(s, p[cRowHash]));
        t.direction = optCode(cDirection);
        t.exitPrice = optAmount(cExitPrice);
        t.leverage = optAmount(cLeverage);
        t.realizedPnl = optAmount(cRealizedPnl);
        // Text, unlike the stop loss, because it can hold several targets; computeR splits them.
        t.takeProfit = optText(cTakeProfit);
        t.stopLoss = optAmount(cStopLoss);
        if (!isNull(cRating))
            t.rating = sqlite3_column_int64(s, p[cRating]);
        t.imagePath = optText(cImagePath, false);
        t.strategyTag = optCode(cStrategyTag);
        t.mistakeTags = optCode(cMistakeTags);
        t.status = code(cStatus);
        t.extras = optText(cExtras);
        t.note = optText(cNote, false);
        t.createdAt = clock.at(integer(cCreatedAt));
        t.accountId = integer(cAccountId);
        t.mfePrice = optAmount(cMfePrice);
        t.maePrice = optAmount(cMaePrice);
        if (!isNull(cClosedAt))
            t.closedAt = clock.at(sqlite3_column_int64(s, p[cClosedAt]));
        return t;
    }
};

TradeReader::TradeReader(SQLite::Database& db) : m_state(std::make_unique<State>(db.getHandle())) {}

TradeReader::~TradeReader() = default;

// Only a help to speed: if the count cannot be read, nothing is reserved and the lists grow as
// they are filled.
void TradeReader::reserveForAll(TradeRows& rows)
{
    // Room for every record at once: growing the list would move each record several times.
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(m_state->db, "SELECT count(*) FROM trades", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        const auto rowCount = std::size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(count, 0)));
        reserveLarge(rows.trades, rowCount);
        reserveLarge(rows.openedAt, rowCount);
    }
    // Also reached when the prepare failed; finalizing a null pointer does nothing.
    sqlite3_finalize(count);
}

TradeRows TradeReader::readAll()
{
    TradeRows rows;
    reserveForAll(rows);
    Statement statement(m_state->db, "SELECT * FROM trades");
    m_state->readRows(statement.get(), statement.positions(), rows);
    return rows;
}

// Pages by id instead of by offset. With a limit of 4000 and 10000 rows the calls read 4000, 4000
// and 2000 rows, and the third returns true. With exactly 8000 rows the second chunk is full and
// returns false, so a third call reads nothing and returns true. afterId stays unchanged when no
// row is found.
bool TradeReader::readChunk(std::int64_t& afterId, int limit, TradeRows& rows)
{
    Statement statement(m_state->db, "SELECT * FROM trades WHERE id > ?1 ORDER BY id LIMIT ?2");
    sqlite3_bind_int64(statement.get(), 1, afterId);
    sqlite3_bind_int(statement.get(), 2, limit);
    return m_state->readRows(statement.get(), statement.positions(), rows, nullptr, &afterId) <
           std::size_t(limit);
}

TradeRows TradeReader::readWhere(const char* condition, std::initializer_list<std::int64_t> values)
{
    TradeRows rows;
    // The temporary string lives until the constructor is done, and SQLite keeps its own copy of
    // the text.
    Statement statement(m_state->db, (std::string("SELECT * FROM trades WHERE ") + condition).c_str());
    int index = 1;
    for (const std::int64_t value : values)
        sqlite3_bind_int64(statement.get(), index++, value);
    m_state->readRows(statement.get(), statement.positions(), rows);
    return rows;
}

TradeRows TradeReader::readIds(std::span<const std::int64_t> ids)
{
    TradeRows rows;
    // Must be ascending: the run search below subtracts neighbours, and readRows searches this
    // list by halves.
    const std::vector<std::int64_t> wanted(ids.begin(), ids.end());
    // Ids close together (an import's rows, an account's) are read as one range of the table and
    // the rows between them that were not asked for skipped; lone ids are looked up one by one.
    constexpr std::int64_t gap = 8;
    constexpr std::size_t shortRun = 4;
    std::unique_ptr<Statement> single;
    std::unique_ptr<Statement> range;
    // Each pass takes one run of ids at most 8 apart. For 10, 12, 15, 20, 100, 101 the first run
    // is 10 to 20: four ids, so one range read. The second is 100 to 101, too short, so two
    // look-ups. At most seven unwanted rows lie between two neighbours of a run.
    for (std::size_t i = 0; i < wanted.size();) {
        std::size_t end = i + 1;
        while (end < wanted.size() && wanted[end] - wanted[end - 1] <= gap)
            ++end;
        if (end - i >= shortRun) {
            if (!range)
                range = std::make_unique<Statement>(m_state->db,
                                                    "SELECT * FROM trades WHERE id BETWEEN ?1 AND ?2");
            // SQLite refuses to bind on a statement that has been stepped and not reset, and the
            // old bounds would stay in force.
            sqlite3_reset(range->get());
            sqlite3_bind_int64(range->get(), 1, wanted[i]);
            sqlite3_bind_int64(range->get(), 2, wanted[end - 1]);
            // The whole list can serve as the filter, since BETWEEN already confines the rows to
            // this run.
            m_state->readRows(range->get(), range->positions(), rows, &wanted);
        } else {
            if (!single)
                single = std::make_unique<Statement>(m_state->db, "SELECT * FROM trades WHERE id = ?1");
            for (std::size_t k = i; k < end; ++k) {
                sqlite3_reset(single->get());
                sqlite3_bind_int64(single->get(), 1, wanted[k]);
                m_state->readRows(single->get(), single->positions(), rows);
            }
        }
        i = end;
    }
    return rows;
}

} // namespace pennaro

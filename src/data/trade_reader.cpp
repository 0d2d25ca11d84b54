#include "data/trade_reader.h"

#include "data/sql.h"
#include "domain/trading/datetime.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

namespace {

// The columns of `trades` that the record holds, by name: upgraded files order them differently
// from new ones.
enum Column : std::size_t {
    cId, cAssetClass, cSymbol, cKind, cSide, cTradeFlag, cQuantity, cPrice, cQuoteCurrency, cGrossAmount,
    cFee, cFeeCurrency, cTax, cOpenedAt, cFxToTwd, cFxToUsd, cSource, cSourceRef, cRowHash, cDirection,
    cExitPrice, cLeverage, cRealizedPnl, cTakeProfit, cStopLoss, cRating, cImagePath, cStrategyTag,
    cMistakeTags, cStatus, cExtras, cNote, cCreatedAt, cAccountId, cMfePrice, cMaePrice, cClosedAt,
    columnCount
};

constexpr std::array<const char *, columnCount> columnNames{
    "id", "asset_class", "symbol", "kind", "side", "trade_flag", "quantity", "price", "quote_currency",
    "gross_amount", "fee", "fee_currency", "tax", "opened_at", "fx_to_twd", "fx_to_usd", "source",
    "source_ref", "row_hash", "direction", "exit_price", "leverage", "realized_pnl", "take_profit",
    "stop_loss", "rating", "image_path", "strategy_tag", "mistake_tags", "status", "extras", "note",
    "created_at", "account_id", "mfe_price", "mae_price", "closed_at"};

using Positions = std::array<int, columnCount>;

Positions positionsOf(sqlite3_stmt *statement) {
    Positions positions;
    positions.fill(-1);
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char *name = sqlite3_column_name(statement, i);
        for (std::size_t c = 0; c < columnCount; ++c)
            if (positions[c] < 0 && std::strcmp(name, columnNames[c]) == 0) positions[c] = i;
    }
    for (std::size_t c = 0; c < columnCount; ++c)
        if (positions[c] < 0) throw sql::DataError(std::string("the trades table has no column ") + columnNames[c]);
    return positions;
}

// Texts met before, handed out again as copies that share one buffer. Rows repeat most of their
// texts (codes, currencies, symbols, rates, fees, quantities), and every shared one saves an
// allocation when reading and its memory for as long as the snapshot lives.
class TextPool {
public:
    QString get(const char *bytes, int length) {
        if (length > maxLength || m_count >= maxCount) return QString::fromUtf8(bytes, length);
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        const std::uint64_t hash = hashOf(bytes, length);
        std::size_t i = hash & (m_slots.size() - 1);
        while (m_slots[i].used) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && slot.length == std::uint32_t(length) &&
                std::memcmp(m_bytes.data() + slot.offset, bytes, std::size_t(length)) == 0)
                return slot.value;
            i = (i + 1) & (m_slots.size() - 1);
        }
        Slot &slot = m_slots[i];
        slot = Slot{hash, std::uint32_t(m_bytes.size()), std::uint32_t(length), true,
                    QString::fromUtf8(bytes, length)};
        m_bytes.append(bytes, std::size_t(length));
        ++m_count;
        return slot.value;
    }

private:
    static constexpr int maxLength = 96;
    static constexpr std::size_t maxCount = std::size_t(1) << 20;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool used = false;
        QString value;
    };

    static std::uint64_t hashOf(const char *bytes, int length) {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (int i = 0; i < length; ++i) hash = (hash ^ std::uint8_t(bytes[i])) * 1099511628211ull;
        return hash ^ (hash >> 29);
    }

    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots = std::vector<Slot>(old.empty() ? 1024 : old.size() * 2);
        for (Slot &slot : old) {
            if (!slot.used) continue;
            std::size_t i = slot.hash & (m_slots.size() - 1);
            while (m_slots[i].used) i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::string m_bytes;
    std::size_t m_count = 0;
};

// A SELECT of whole rows of `trades` and where its columns are.
class Statement {
public:
    Statement(sqlite3 *db, const char *text) {
        if (sqlite3_prepare_v2(db, text, -1, &m_statement, nullptr) != SQLITE_OK) {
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
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_statement; }
    const Positions &positions() const { return m_positions; }

private:
    sqlite3_stmt *m_statement = nullptr;
    Positions m_positions{};
};

}  // namespace

struct TradeReader::State {
    sqlite3 *db;
    TextPool pool;
    datetime::EpochClock clock;

    explicit State(sqlite3 *handle) : db(handle) {}

    // Reads every row the statement gives into `out`.
    void readRows(sqlite3_stmt *statement, const Positions &p, TradeRows &out,
                  const std::vector<std::int64_t> *only = nullptr) {
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SQLite::Exception(db, rc);
            const std::int64_t id = sqlite3_column_int64(statement, p[cId]);
            if (only && !std::binary_search(only->begin(), only->end(), id)) continue;
            try {
                std::int64_t openedAt = 0;
                out.trades.push_back(readRow(statement, p, openedAt));
                out.openedAt.push_back(openedAt);
            } catch (const sql::DataError &error) {
                out.damaged.append(DamagedRow{id, QString::fromUtf8(error.what())});
            }
        }
    }

    Trade readRow(sqlite3_stmt *s, const Positions &p, std::int64_t &openedAt) {
        const auto isNull = [s, &p](Column c) { return sqlite3_column_type(s, p[c]) == SQLITE_NULL; };
        const auto required = [&](Column c) {
            if (isNull(c)) throw sql::DataError(std::string("NULL in the NOT NULL column ") + columnNames[c]);
        };
        // Texts that repeat are shared through the pool; texts of one row (its hash, its
        // reference, its note, its image paths) are made fresh.
        const auto textOf = [&](Column c, bool shared) {
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, p[c]));
            const int length = sqlite3_column_bytes(s, p[c]);
            return shared ? pool.get(bytes, length) : QString::fromUtf8(bytes, length);
        };
        const auto text = [&](Column c, bool shared = true) {
            required(c);
            return textOf(c, shared);
        };
        const auto optText = [&](Column c, bool shared = true) -> OptText {
            if (isNull(c)) return std::nullopt;
            return textOf(c, shared);
        };
        const auto integer = [&](Column c) {
            required(c);
            return std::int64_t(sqlite3_column_int64(s, p[c]));
        };

        Trade t;
        t.id = integer(cId);
        t.assetClass = text(cAssetClass);
        t.symbol = text(cSymbol);
        t.kind = text(cKind);
        t.side = optText(cSide);
        t.tradeFlag = text(cTradeFlag);
        t.quantity = text(cQuantity);
        t.price = text(cPrice);
        t.quoteCurrency = text(cQuoteCurrency);
        t.grossAmount = text(cGrossAmount);
        t.fee = text(cFee);
        t.feeCurrency = text(cFeeCurrency);
        t.tax = text(cTax);
        openedAt = integer(cOpenedAt);
        t.openedAt = clock.at(openedAt);
        t.fxToTwd = text(cFxToTwd);
        t.fxToUsd = text(cFxToUsd);
        t.source = text(cSource);
        t.sourceRef = optText(cSourceRef, false);
        t.rowHash = text(cRowHash, false);
        t.direction = optText(cDirection);
        t.exitPrice = optText(cExitPrice);
        t.leverage = optText(cLeverage);
        t.realizedPnl = optText(cRealizedPnl);
        t.takeProfit = optText(cTakeProfit);
        t.stopLoss = optText(cStopLoss);
        if (!isNull(cRating)) t.rating = sqlite3_column_int64(s, p[cRating]);
        t.imagePath = optText(cImagePath, false);
        t.strategyTag = optText(cStrategyTag);
        t.mistakeTags = optText(cMistakeTags);
        t.status = text(cStatus);
        t.extras = optText(cExtras);
        t.note = optText(cNote, false);
        t.createdAt = clock.at(integer(cCreatedAt));
        t.accountId = integer(cAccountId);
        t.mfePrice = optText(cMfePrice);
        t.maePrice = optText(cMaePrice);
        if (!isNull(cClosedAt)) t.closedAt = clock.at(sqlite3_column_int64(s, p[cClosedAt]));
        return t;
    }
};

TradeReader::TradeReader(SQLite::Database &db) : m_state(std::make_unique<State>(db.getHandle())) {}

TradeReader::~TradeReader() = default;

TradeRows TradeReader::readAll() {
    TradeRows rows;
    Statement statement(m_state->db, "SELECT * FROM trades");
    m_state->readRows(statement.get(), statement.positions(), rows);
    return rows;
}

TradeRows TradeReader::readIds(std::span<const std::int64_t> ids) {
    TradeRows rows;
    const std::vector<std::int64_t> wanted(ids.begin(), ids.end());
    // Ids close together (an import's rows, an account's) are read as one range of the table and
    // the rows between them that were not asked for skipped; lone ids are looked up one by one.
    constexpr std::int64_t gap = 8;
    constexpr std::size_t shortRun = 4;
    std::unique_ptr<Statement> single;
    std::unique_ptr<Statement> range;
    for (std::size_t i = 0; i < wanted.size();) {
        std::size_t end = i + 1;
        while (end < wanted.size() && wanted[end] - wanted[end - 1] <= gap) ++end;
        if (end - i >= shortRun) {
            if (!range) range = std::make_unique<Statement>(m_state->db, "SELECT * FROM trades WHERE id BETWEEN ?1 AND ?2");
            sqlite3_reset(range->get());
            sqlite3_bind_int64(range->get(), 1, wanted[i]);
            sqlite3_bind_int64(range->get(), 2, wanted[end - 1]);
            m_state->readRows(range->get(), range->positions(), rows, &wanted);
        } else {
            if (!single) single = std::make_unique<Statement>(m_state->db, "SELECT * FROM trades WHERE id = ?1");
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

}  // namespace pennaro

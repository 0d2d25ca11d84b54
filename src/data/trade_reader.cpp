#include "data/trade_reader.h"

#include "data/sql.h"
#include "domain/trading/datetime.h"

#include <sqlite3.h>

#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The texts of rows read together, in shared buffers: each text is a QString over its own part of a
// buffer (a Qt string may begin anywhere inside its allocation), holding a reference to it, so a row
// costs no allocation per text and a buffer goes with the last text that uses it. A text changed
// later is copied out first, as any shared QString is; each part ends in a terminating zero, as
// Qt keeps it. Texts other than ASCII (notes, tags) are rare and made as usual.
class TextBuffers {
public:
    TextBuffers() = default;
    TextBuffers(const TextBuffers &) = delete;
    TextBuffers &operator=(const TextBuffers &) = delete;
    ~TextBuffers() { release(); }

    QString make(const char *bytes, int length) {
        if (length == 0) return QString::fromUtf8(bytes, length);
        for (int i = 0; i < length; ++i)
            if (std::uint8_t(bytes[i]) >= 0x80) return QString::fromUtf8(bytes, length);
        const qsizetype needed = qsizetype(length) + 1;
        if (!m_header || m_used + needed > m_capacity) next(needed);
        char16_t *const at = m_data + m_used;
        for (int i = 0; i < length; ++i) at[i] = char16_t(std::uint8_t(bytes[i]));
        at[length] = u'\0';
        m_used += needed;
        m_header->ref();
        return QString(QString::DataPointer(m_header, at, length));
    }

private:
    using Data = QTypedArrayData<char16_t>;

    // A new buffer; they grow from small (a single edited row) to a few pages (a whole journal).
    void next(qsizetype needed) {
        release();
        m_size = std::min<qsizetype>(m_size * 2, 8192);
        auto [header, data] = Data::allocate(std::max(m_size, needed));
        m_header = header;
        m_data = data;
        m_capacity = std::max(m_size, needed);
        m_used = 0;
    }

    // Gives up this reader's own reference; the texts made from the buffer keep it alive.
    void release() {
        if (m_header && !m_header->deref()) Data::deallocate(m_header);
        m_header = nullptr;
    }

    Data *m_header = nullptr;
    char16_t *m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    qsizetype m_size = 128;
};

// Texts that recur in every journal (codes, currencies, symbols, rates, round amounts), kept for the
// life of the process. A copy of a counted QString costs an atomic increment, and its end an atomic
// decrement, and a hundred thousand rows copy millions of them; a text over storage that is never
// freed (QString::fromRawData) is copied without either. Bounded: past its budget a text is made
// as usual. Shared by every reader of the process, so it is locked.
class LastingTexts {
public:
    static LastingTexts &instance() {
        static LastingTexts *const texts = new LastingTexts;  // never destroyed: its texts must outlive every copy
        return *texts;
    }

    // The lasting copy of `text`, or `text` itself once the budget is spent.
    QString get(const QString &text) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_texts.find(text);
        if (found != m_texts.end()) return *found;
        if (m_texts.size() >= maxCount || m_units + std::size_t(text.size()) > maxUnits) return text;
        m_storage.emplace_back(reinterpret_cast<const char16_t *>(text.constData()), std::size_t(text.size()));
        m_units += std::size_t(text.size());
        const QString lasting = QString::fromRawData(reinterpret_cast<const QChar *>(m_storage.back().data()),
                                                     text.size());
        m_texts.insert(lasting);
        return lasting;
    }

private:
    static constexpr std::size_t maxCount = 200000;
    static constexpr std::size_t maxUnits = std::size_t(4) << 20;  // UTF-16 units: 8 MB at most
    std::mutex m_mutex;
    QSet<QString> m_texts;
    std::deque<std::u16string> m_storage;  // a deque never moves what it holds
    std::size_t m_units = 0;
};

// Texts met before in one column, handed out again as copies that share one buffer. Rows repeat
// most of their texts (codes, currencies, symbols, rates, fees, quantities), and every shared one
// saves an allocation when reading and its memory for as long as the snapshot lives. A column whose
// texts turn out to be mostly new (prices, results) stops being looked up after a trial.
class TextPool {
public:
    QString get(const char *bytes, int length, TextBuffers &buffers) {
        if (m_given == trial && m_hits * 4 < trial) m_off = true;
        if (m_off || length > maxLength || m_count >= maxCount) return buffers.make(bytes, length);
        ++m_given;
        // Neighbouring rows often hold the same text (a status, a source, one import's rate).
        if (m_last && m_last->length == std::uint32_t(length) &&
            std::memcmp(m_bytes.data() + m_last->offset, bytes, std::size_t(length)) == 0) {
            ++m_hits;
            return m_last->value;
        }
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        const std::uint64_t hash = hashOf(bytes, length);
        std::size_t i = hash & (m_slots.size() - 1);
        while (m_slots[i].used) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && slot.length == std::uint32_t(length) &&
                std::memcmp(m_bytes.data() + slot.offset, bytes, std::size_t(length)) == 0) {
                ++m_hits;
                // A text seen twice is likely to recur: it is made lasting (a text seen once stays
                // an ordinary one, so that a column of unique amounts fills no lasting storage).
                if (!slot.lasting) {
                    m_slots[i].value = LastingTexts::instance().get(slot.value);
                    m_slots[i].lasting = true;
                }
                m_last = &m_slots[i];
                return slot.value;
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        Slot &slot = m_slots[i];
        slot = Slot{hash, std::uint32_t(m_bytes.size()), std::uint32_t(length), true, false,
                    buffers.make(bytes, length)};
        m_bytes.append(bytes, std::size_t(length));
        ++m_count;
        m_last = nullptr;  // only lasting texts are handed out twice in a row
        return slot.value;
    }

private:
    static constexpr int maxLength = 96;
    static constexpr std::size_t maxCount = std::size_t(1) << 16;
    static constexpr std::size_t trial = 2048;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool used = false;
        bool lasting = false;
        QString value;
    };

    // Eight bytes at a time: a byte-wise hash was most of the pool's time over a whole journal.
    static std::uint64_t hashOf(const char *bytes, int length) {
        constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
        std::uint64_t hash = std::uint64_t(length) * multiplier;
        int i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            hash = (hash ^ word) * multiplier;
            hash ^= hash >> 32;
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes + i, std::size_t(length - i));
        hash = (hash ^ tail) * multiplier;
        return hash ^ (hash >> 29);
    }

    void grow() {
        m_last = nullptr;
        std::vector<Slot> old = std::move(m_slots);
        m_slots = std::vector<Slot>(old.empty() ? 16 : old.size() * 4);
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
    std::size_t m_given = 0;
    std::size_t m_hits = 0;
    bool m_off = false;
    const Slot *m_last = nullptr;
};

// Code texts of one column met before (codes, symbols, tags), by their bytes: a column holds a
// handful of codes or a few thousand symbols, found here without the lock of the process's table.
class CodeCache {
public:
    std::uint32_t get(const char *bytes, int length) {
        const std::string_view key(bytes, std::size_t(length));
        if (m_last != m_numbers.end() && m_last->first == key) return m_last->second;
        auto found = m_numbers.find(key);
        if (found == m_numbers.end())
            found = m_numbers.emplace(std::string(key), code_texts::internUtf8(bytes, length)).first;
        m_last = found;
        return found->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Numbers = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;
    Numbers m_numbers;
    Numbers::const_iterator m_last = m_numbers.end();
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
    TextBuffers buffers;
    std::array<TextPool, columnCount> pools;
    std::array<CodeCache, columnCount> codes;
    datetime::EpochClock clock;

    explicit State(sqlite3 *handle) : db(handle) {}

    // Reads every row the statement gives into `out`; returns how many rows it gave and the highest
    // id among them.
    std::size_t readRows(sqlite3_stmt *statement, const Positions &p, TradeRows &out,
                         const std::vector<std::int64_t> *only = nullptr, std::int64_t *highestId = nullptr) {
        std::size_t given = 0;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SQLite::Exception(db, rc);
            const std::int64_t id = sqlite3_column_int64(statement, p[cId]);
            ++given;
            if (highestId) *highestId = std::max(*highestId, id);
            if (only && !std::binary_search(only->begin(), only->end(), id)) continue;
            try {
                std::int64_t openedAt = 0;
                out.trades.push_back(readRow(statement, p, openedAt));
                out.openedAt.push_back(openedAt);
            } catch (const sql::DataError &error) {
                out.damaged.append(DamagedRow{id, QString::fromUtf8(error.what())});
            }
        }
        return given;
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
            return shared ? pools[c].get(bytes, length, buffers) : buffers.make(bytes, length);
        };
        const auto text = [&](Column c, bool shared = true) {
            required(c);
            return textOf(c, shared);
        };
        const auto optText = [&](Column c, bool shared = true) -> OptText {
            if (isNull(c)) return std::nullopt;
            return textOf(c, shared);
        };
        const auto code = [&](Column c) {
            required(c);
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, p[c]));
            return CodeText::fromNumber(codes[c].get(bytes, sqlite3_column_bytes(s, p[c])));
        };
        const auto optCode = [&](Column c) -> OptCode {
            if (isNull(c)) return std::nullopt;
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, p[c]));
            return CodeText::fromNumber(codes[c].get(bytes, sqlite3_column_bytes(s, p[c])));
        };
        const auto bytesOf = [&](Column c) {
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, p[c]));  // text first, then its length
            return std::string_view(bytes, std::size_t(sqlite3_column_bytes(s, p[c])));
        };
        const auto amount = [&](Column c) {
            required(c);
            return Amount::fromUtf8(bytesOf(c));
        };
        const auto optAmount = [&](Column c) -> OptAmount {
            if (isNull(c)) return std::nullopt;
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
        t.rowHash = RowHash::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, p[cRowHash])),
                                      sqlite3_column_bytes(s, p[cRowHash]));
        t.direction = optCode(cDirection);
        t.exitPrice = optAmount(cExitPrice);
        t.leverage = optAmount(cLeverage);
        t.realizedPnl = optAmount(cRealizedPnl);
        t.takeProfit = optText(cTakeProfit);
        t.stopLoss = optAmount(cStopLoss);
        if (!isNull(cRating)) t.rating = sqlite3_column_int64(s, p[cRating]);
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
        if (!isNull(cClosedAt)) t.closedAt = clock.at(sqlite3_column_int64(s, p[cClosedAt]));
        return t;
    }
};

TradeReader::TradeReader(SQLite::Database &db) : m_state(std::make_unique<State>(db.getHandle())) {}

TradeReader::~TradeReader() = default;

void TradeReader::reserveForAll(TradeRows &rows) {
    // Room for every record at once: growing the list would move each record several times.
    sqlite3_stmt *count = nullptr;
    if (sqlite3_prepare_v2(m_state->db, "SELECT count(*) FROM trades", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        const auto rowCount = std::size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(count, 0)));
        rows.trades.reserve(rowCount);
        rows.openedAt.reserve(rowCount);
    }
    sqlite3_finalize(count);
}

TradeRows TradeReader::readAll() {
    TradeRows rows;
    reserveForAll(rows);
    Statement statement(m_state->db, "SELECT * FROM trades");
    m_state->readRows(statement.get(), statement.positions(), rows);
    return rows;
}

bool TradeReader::readChunk(std::int64_t &afterId, int limit, TradeRows &rows) {
    Statement statement(m_state->db, "SELECT * FROM trades WHERE id > ?1 ORDER BY id LIMIT ?2");
    sqlite3_bind_int64(statement.get(), 1, afterId);
    sqlite3_bind_int(statement.get(), 2, limit);
    return m_state->readRows(statement.get(), statement.positions(), rows, nullptr, &afterId) < std::size_t(limit);
}

TradeRows TradeReader::readWhere(const char *condition, std::initializer_list<std::int64_t> values) {
    TradeRows rows;
    Statement statement(m_state->db, (std::string("SELECT * FROM trades WHERE ") + condition).c_str());
    int index = 1;
    for (const std::int64_t value : values) sqlite3_bind_int64(statement.get(), index++, value);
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

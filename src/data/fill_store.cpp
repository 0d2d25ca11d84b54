#include "data/fill_store.h"

#include "data/fill_rows.h"
#include "data/operations.h"
#include "data/parallel_map.h"
#include "data/schema.h"
#include "data/sql.h"
#include "domain/trading/datetime.h"
#include "domain/trading/trade_service.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace pennaro::fill_store {

using namespace fill_rows;

namespace {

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
void apply(SQLite::Database& db, Writer& writer, const PositionKey& key, std::span<const Fill> fills,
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
                   const std::function<void()>& checkpoint,
                   const std::function<void(double written)>& progress)
{
    struct Position {
        bool hadStored = false;
        QString currency;
        // Of a new position: its first fill in time, whose currency it takes.
        std::optional<std::size_t> first;
        std::vector<std::size_t> added;
    };
    AddResult result;
    // Found by hash for each fill; written in key order below.
    std::unordered_map<PositionKey, Position, PositionHash> positions;
    Writer writer(db);
    SQLite::Statement held(db, std::string("SELECT quote_currency FROM fills") + positionWhere + " LIMIT 1");

    // A run that brings many fills, at least half as many as the journal holds, keeps the stored keys
    // and positions in memory and writes without the index of the fills' keys, which it makes again
    // at the end: building an index from all its rows costs a fraction of inserting them one by one at
    // random places, as the keys (digests) fall.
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
    // Each fill's position, found once; a position new to the journal is priced in the currency of its
    // first fill in time, as its trades are built, wherever that fill stands in the file.
    std::vector<Position*> positionOfFill(fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (checkpoint && i % 4096 == 0)
            checkpoint();
        const Fill& f = fills[i];
        const PositionKey key = positionOf(f);
        auto found = positions.find(key);
        if (found == positions.end()) {
            Position position;
            if (bulk) {
                const auto stored = storedCurrencies.find(key);
                position.hadStored = stored != storedCurrencies.end();
                if (position.hadStored)
                    position.currency = stored->second;
            } else {
                bindPosition(held, 1, key);
                if (held.executeStep()) {
                    position.hadStored = true;
                    position.currency = sql::fromUtf8(held.getColumn(0).getString());
                }
                held.reset();
            }
            found = positions.emplace(key, std::move(position)).first;
        }
        Position& position = found->second;
        if (!position.hadStored && (!position.first || fillBefore(f, fills[*position.first]))) {
            position.first = i;
            position.currency = f.quoteCurrency;
        }
        positionOfFill[i] = &position;
    }
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (checkpoint && i % 4096 == 0)
            checkpoint();
        Fill& f = fills[i];
        Position& position = *positionOfFill[i];
        if (f.quoteCurrency != position.currency) {
            result.otherCurrency.push_back(i);
            continue;
        }
        // A bulk run knows a new fill by the keys in memory and writes it with its position below;
        // otherwise the key's index tells, as the fill is written.
        const bool added = bulk ? storedKeys.insert(f.key) : writer.insert(f);
        if (added) {
            ++result.added;
            position.added.push_back(i);
        } else {
            ++result.duplicates;
        }
    }
    storedKeys = KeySet();
    positionOfFill = {};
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
        std::span<Fill> added;    // its new fills, side by side in the run's list
        std::vector<Fill> stored; // of a position held before: all its fills, read once the new are written
        TradeTime firstNew;
        std::span<const Fill> fills() const { return hadStored ? std::span<const Fill>(stored) : added; }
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
            Built out{buildPosition(touched.fills(), calculator), {}};
            if (!touched.hadStored) {
                if (bulk) {
                    out.encoded.fills.reserve(touched.added.size());
                    for (const Fill& f : touched.added)
                        out.encoded.fills.push_back(encodeFill(f, now));
                }
                out.encoded.trades.reserve(out.build.trades.size());
                for (const BuiltTrade& trade : out.build.trades)
                    out.encoded.trades.push_back(encodeTrade(trade, touched.fills(), now));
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
                apply(db, writer, *touched.key, touched.fills(), built.build, true, touched.firstNew);
            } else {
                if (bulk)
                    for (std::size_t f = 0; f < touched.added.size(); ++f)
                        writer.queueNew(touched.added[f], &built.encoded.fills[f]);
                for (std::size_t t = 0; t < built.build.trades.size(); ++t) {
                    const BuiltTrade& trade = built.build.trades[t];
                    const EncodedTrade& encoded = built.encoded.trades[t];
                    const std::int64_t id = writer.insertTrade(encoded.names, encoded.row);
                    for (std::size_t e = 0; e < trade.parts.size(); ++e)
                        writer.queueExecution(
                            id, touched.added[trade.parts[e].fill].id, encoded.executions[e]);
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
    // The new fills are brought together position by position, in place: each position then takes a
    // stretch of the run's list, and a million fills are held once.
    std::vector<std::size_t> order; // order[k]: the fill that goes to place k
    order.reserve(fills.size());
    std::vector<TradeTime> firstNew;
    for (const auto& [keyOf, positionOf] : inOrder) {
        const std::vector<std::size_t>& added = positionOf->added;
        if (added.empty())
            continue;
        TradeTime first = fills[added.front()].executedAt;
        for (const std::size_t i : added) {
            first = std::min(first, fills[i].executedAt);
            order.push_back(i);
        }
        firstNew.push_back(first);
    }
    {
        std::vector<bool> taken(fills.size(), false);
        for (const std::size_t i : order)
            taken[i] = true;
        for (std::size_t i = 0; i < fills.size(); ++i)
            if (!taken[i])
                order.push_back(i); // duplicates and refusals, after the rest
        std::vector<bool> placed(fills.size(), false);
        for (std::size_t start = 0; start < fills.size(); ++start) {
            if (placed[start] || order[start] == start) {
                placed[start] = true;
                continue;
            }
            Fill held = std::move(fills[start]);
            std::size_t at = start;
            while (order[at] != start) {
                fills[at] = std::move(fills[order[at]]);
                placed[at] = true;
                at = order[at];
            }
            fills[at] = std::move(held);
            placed[at] = true;
        }
    }
    order = {};
    std::size_t placedSoFar = 0;
    std::size_t positionIndex = 0;
    for (const auto& [keyOf, positionOf] : inOrder) {
        Position& position = *positionOf;
        if (position.added.empty())
            continue;
        const std::size_t count = position.added.size();
        Touched touched{keyOf,
                        position.hadStored,
                        std::span<Fill>(fills).subspan(placedSoFar, count),
                        {},
                        firstNew[positionIndex++]};
        placedSoFar += count;
        position.added = {};
        partFills += count;
        parts.back().positions.push_back(std::move(touched));
        if (partFills >= fillsPerPart) {
            parts.emplace_back();
            partFills = 0;
        }
    }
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
            touched.stored = fillsOfPosition(db, *touched.key);
        }
    };
    // Part k + 1 is built while part k is written; each part is touched by one side at a time.
    std::future<void> freed;
    std::future<std::vector<Built>> next;
    std::size_t written = 0;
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
        for (const Touched& touched : parts[k].positions)
            written += touched.added.size();
        if (progress && result.added > 0)
            progress(double(written) / double(result.added));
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

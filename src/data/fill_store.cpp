#include "data/fill_store.h"

#include "data/operations.h"
#include "data/sql.h"
#include "domain/trading/datetime.h"
#include "domain/trading/trade_service.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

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
    "fx_to_twd, fx_to_usd, source, source_ref, execution_ref, fill_key) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (fill_key) DO NOTHING";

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

void bindPosition(SQLite::Statement& q, int first, const PositionKey& key)
{
    q.bind(first, static_cast<int64_t>(key.accountId));
    sql::bind(q, first + 1, AssetClassX::code(key.assetClass));
    sql::bind(q, first + 2, key.symbol);
    sql::bind(q, first + 3, key.contractMonth);
}

void bindOpt(SQLite::Statement& q, int index, const OptAmount& value)
{
    if (value)
        sql::bind(q, index, value->toString());
    else
        q.bind(index);
}

void bindOpt(SQLite::Statement& q, int index, const OptText& value)
{
    if (value)
        sql::bind(q, index, *value);
    else
        q.bind(index);
}

SqlValue valueOf(const SQLite::Column& column)
{
    if (column.isNull())
        return nullptr;
    if (column.isInteger())
        return std::int64_t(column.getInt64());
    return sql::fromUtf8(column.getString());
}

Fill readFill(SQLite::Statement& q, datetime::EpochClock& clock)
{
    Fill f;
    f.id = q.getColumn(0).getInt64();
    f.accountId = q.getColumn(1).getInt64();
    f.assetClass = AssetClassX::fromCode(sql::fromUtf8(q.getColumn(2).getString()));
    f.symbol = sql::fromUtf8(q.getColumn(3).getString());
    f.contractMonth = sql::fromUtf8(q.getColumn(4).getString());
    f.side = SideX::fromCode(sql::fromUtf8(q.getColumn(5).getString()));
    f.effect = FillEffectX::fromCode(sql::fromUtf8(q.getColumn(6).getString()));
    f.dayTrade = q.getColumn(7).getInt() != 0;
    f.quantity = sql::fromUtf8(q.getColumn(8).getString());
    f.price = sql::fromUtf8(q.getColumn(9).getString());
    f.quoteCurrency = sql::fromUtf8(q.getColumn(10).getString());
    f.pointValue = sql::fromUtf8(q.getColumn(11).getString());
    if (!q.getColumn(12).isNull()) {
        f.fee = sql::fromUtf8(q.getColumn(12).getString());
        f.tax = q.getColumn(13).isNull() ? QStringLiteral("0") : sql::fromUtf8(q.getColumn(13).getString());
    }
    f.coinFee = sql::fromUtf8(q.getColumn(14).getString());
    f.otherFeeAsset = q.getColumn(15).isNull() ? QString() : sql::fromUtf8(q.getColumn(15).getString());
    f.executedAt = clock.at(q.getColumn(16).getInt64());
    f.timeRank = q.getColumn(17).getInt();
    f.fxToTwd = sql::fromUtf8(q.getColumn(18).getString());
    f.fxToUsd = sql::fromUtf8(q.getColumn(19).getString());
    f.source = sql::fromUtf8(q.getColumn(20).getString());
    f.orderRef = sql::optText(q.getColumn(21));
    f.executionRef = sql::optText(q.getColumn(22));
    const SQLite::Column key = q.getColumn(23);
    if (key.getBytes() == int(f.key.size()))
        std::memcpy(f.key.data(), key.getBlob(), f.key.size());
    return f;
}

// The statements of one store operation, prepared once.
class Writer
{
public:
    explicit Writer(SQLite::Database& db) : m_db(db), m_fill(db, insertFill), m_execution(db, insertExecution)
    {}

    // True when the fill was new; its id is set then.
    bool insert(Fill& f)
    {
        SQLite::Statement& q = m_fill;
        q.bind(1, static_cast<int64_t>(f.accountId));
        sql::bind(q, 2, AssetClassX::code(f.assetClass));
        sql::bind(q, 3, f.symbol);
        sql::bind(q, 4, f.contractMonth);
        sql::bind(q, 5, SideX::code(f.side));
        sql::bind(q, 6, FillEffectX::code(f.effect));
        q.bind(7, f.dayTrade ? 1 : 0);
        sql::bind(q, 8, f.quantity.toString());
        sql::bind(q, 9, f.price.toString());
        sql::bind(q, 10, f.quoteCurrency);
        sql::bind(q, 11, f.pointValue.toString());
        bindOpt(q, 12, f.fee);
        bindOpt(q, 13, f.fee ? (f.tax ? f.tax : OptAmount(QStringLiteral("0"))) : OptAmount());
        sql::bind(q, 14, f.coinFee.toString());
        bindOpt(q, 15, f.otherFeeAsset.isEmpty() ? OptText() : OptText(f.otherFeeAsset));
        q.bind(16, static_cast<int64_t>(f.executedAt.toSecsSinceEpoch()));
        q.bind(17, f.timeRank);
        sql::bind(q, 18, f.fxToTwd.toString());
        sql::bind(q, 19, f.fxToUsd.toString());
        sql::bind(q, 20, f.source);
        bindOpt(q, 21, f.orderRef);
        bindOpt(q, 22, f.executionRef);
        q.bind(23, f.key.data(), int(f.key.size()));
        const int changed = q.exec();
        q.reset();
        if (changed == 0)
            return false;
        f.id = m_db.getLastInsertRowid();
        return true;
    }

    std::int64_t insertTrade(const SqlColumns& columns)
    {
        const std::string text = sql::insertText("trades", columns);
        auto found = m_tradeInserts.find(text);
        if (found == m_tradeInserts.end())
            found = m_tradeInserts.emplace(text, std::make_unique<SQLite::Statement>(m_db, text)).first;
        SQLite::Statement& q = *found->second;
        int index = 1;
        for (const auto& column : columns)
            sql::bind(q, index++, column.second);
        q.exec();
        q.reset();
        return m_db.getLastInsertRowid();
    }

    void insertExecutions(std::int64_t tradeId, const BuiltTrade& trade, const std::vector<Fill>& fills)
    {
        SQLite::Statement& q = m_execution;
        int order = 0;
        for (const FillPart& p : trade.parts) {
            const Fill& f = fills[p.fill];
            q.bind(1, static_cast<int64_t>(tradeId));
            q.bind(2, p.opening ? ExecutionSideX::entry : ExecutionSideX::exit);
            q.bind(3, static_cast<int64_t>(f.executedAt.toSecsSinceEpoch()));
            sql::bind(q, 4, f.price.toString());
            sql::bind(q, 5, p.quantity.toString());
            sql::bind(q, 6, p.fee.toString());
            sql::bind(q, 7, p.tax.toString());
            q.bind(8, order++);
            q.bind(9, static_cast<int64_t>(f.id));
            q.exec();
            q.reset();
        }
    }

private:
    SQLite::Database& m_db;
    SQLite::Statement m_fill;
    SQLite::Statement m_execution;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> m_tradeInserts;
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
    std::map<std::string, SqlValue> columns; // every column of the row
    std::vector<ExecutionRow> executions;
    bool matched = false;
};

std::map<QString, StoredTrade> storedTradesOf(SQLite::Database& db, const PositionKey& key)
{
    std::map<QString, StoredTrade> byHash;
    std::vector<std::int64_t> ids;
    {
        SQLite::Statement q(db,
                            "SELECT DISTINCT e.trade_id FROM executions e JOIN fills f ON f.id = e.fill_id "
                            "WHERE f.account_id = ? AND f.asset_class = ? AND f.symbol = ? AND "
                            "f.contract_month = ?");
        bindPosition(q, 1, key);
        while (q.executeStep())
            ids.push_back(q.getColumn(0).getInt64());
    }
    SQLite::Statement row(db, "SELECT * FROM trades WHERE id = ?");
    SQLite::Statement executions(db,
                                 "SELECT fill_id, side, executed_at, price, quantity, fee, tax, sort_order "
                                 "FROM executions WHERE trade_id = ? ORDER BY sort_order, id");
    for (const std::int64_t id : ids) {
        StoredTrade stored;
        stored.id = id;
        row.bind(1, static_cast<int64_t>(id));
        if (row.executeStep()) {
            for (int c = 0; c < row.getColumnCount(); ++c)
                stored.columns.emplace(row.getColumnName(c), valueOf(row.getColumn(c)));
        }
        row.reset();
        executions.bind(1, static_cast<int64_t>(id));
        while (executions.executeStep()) {
            ExecutionRow e;
            for (int c = 0; c < 8; ++c)
                e.push_back(valueOf(executions.getColumn(c)));
            stored.executions.push_back(std::move(e));
        }
        executions.reset();
        const auto hash = stored.columns.find("row_hash");
        const QString rowHash = hash != stored.columns.end() && std::holds_alternative<QString>(hash->second)
                                    ? std::get<QString>(hash->second)
                                    : QString::number(id);
        byHash.emplace(rowHash, std::move(stored));
    }
    return byHash;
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
void apply(SQLite::Database& db, Writer& writer, const PositionKey& key, const std::vector<Fill>& fills,
           const PositionBuild& build, bool hadStored)
{
    std::map<QString, StoredTrade> stored =
        hadStored ? storedTradesOf(db, key) : std::map<QString, StoredTrade>{};
    std::vector<std::pair<std::int64_t, const BuiltTrade*>> inserted;
    for (const BuiltTrade& trade : build.trades) {
        const SqlColumns columns = trade.row.toColumns();
        const std::vector<ExecutionRow> executions = executionRowsOf(trade, fills);
        const auto found = stored.find(trade.row.rowHash.value());
        if (found != stored.end() && !found->second.matched) {
            StoredTrade& kept = found->second;
            kept.matched = true;
            if (!sameColumns(columns, kept.columns))
                sql::updateRows(db, "trades", columns, "id", SqlValue(kept.id));
            if (kept.executions != executions) {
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
    datetime::EpochClock clock;
    std::vector<Fill> fills;
    while (q.executeStep())
        fills.push_back(readFill(q, clock));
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
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (checkpoint && i % 4096 == 0)
            checkpoint();
        Fill& f = fills[i];
        const PositionKey key = positionOf(f);
        auto found = positions.find(key);
        if (found == positions.end()) {
            Position position;
            bindPosition(held, 1, key);
            if (held.executeStep()) {
                position.hadStored = true;
                position.currency = sql::fromUtf8(held.getColumn(0).getString());
            } else {
                position.currency = f.quoteCurrency;
            }
            held.reset();
            found = positions.emplace(key, std::move(position)).first;
        }
        if (f.quoteCurrency != found->second.currency) {
            result.otherCurrency.push_back(i);
            continue;
        }
        if (writer.insert(f)) {
            ++result.added;
            found->second.added.push_back(i);
        } else {
            ++result.duplicates;
        }
    }
    int done = 0;
    for (auto& [key, position] : positions) {
        if (position.added.empty())
            continue;
        if (checkpoint && ++done % 64 == 0)
            checkpoint();
        std::vector<Fill> all;
        if (position.hadStored) {
            all = fillsOfPosition(db, key);
        } else {
            all.reserve(position.added.size());
            for (const std::size_t i : position.added)
                all.push_back(fills[i]);
        }
        const PositionBuild build = buildPosition(all, calculator);
        apply(db, writer, key, all, build, position.hadStored);
        count(result, build);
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

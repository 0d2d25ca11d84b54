#include "data/operations.h"

#include "data/durable_file.h"
#include "data/sql.h"
#include "domain/trading/settings_keys.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace pennaro::ops {

namespace {

void requireComplete(const QStringList &missing) {
    if (!missing.isEmpty()) throw InvalidDataError(missing);
}

// Column positions of a `trades` result, looked up by name: upgraded files order their columns
// differently from new ones.
struct TradeColumns {
    int id, assetClass, symbol, kind, side, tradeFlag, quantity, price, quoteCurrency, grossAmount, fee,
        feeCurrency, tax, openedAt, fxToTwd, fxToUsd, source, sourceRef, rowHash, direction, exitPrice,
        leverage, realizedPnl, takeProfit, stopLoss, rating, imagePath, strategyTag, mistakeTags, status,
        extras, note, createdAt, accountId, mfePrice, maePrice, closedAt;

    explicit TradeColumns(const SQLite::Statement &q)
        : id(q.getColumnIndex("id")), assetClass(q.getColumnIndex("asset_class")),
          symbol(q.getColumnIndex("symbol")), kind(q.getColumnIndex("kind")), side(q.getColumnIndex("side")),
          tradeFlag(q.getColumnIndex("trade_flag")), quantity(q.getColumnIndex("quantity")),
          price(q.getColumnIndex("price")), quoteCurrency(q.getColumnIndex("quote_currency")),
          grossAmount(q.getColumnIndex("gross_amount")), fee(q.getColumnIndex("fee")),
          feeCurrency(q.getColumnIndex("fee_currency")), tax(q.getColumnIndex("tax")),
          openedAt(q.getColumnIndex("opened_at")), fxToTwd(q.getColumnIndex("fx_to_twd")),
          fxToUsd(q.getColumnIndex("fx_to_usd")), source(q.getColumnIndex("source")),
          sourceRef(q.getColumnIndex("source_ref")), rowHash(q.getColumnIndex("row_hash")),
          direction(q.getColumnIndex("direction")), exitPrice(q.getColumnIndex("exit_price")),
          leverage(q.getColumnIndex("leverage")), realizedPnl(q.getColumnIndex("realized_pnl")),
          takeProfit(q.getColumnIndex("take_profit")), stopLoss(q.getColumnIndex("stop_loss")),
          rating(q.getColumnIndex("rating")), imagePath(q.getColumnIndex("image_path")),
          strategyTag(q.getColumnIndex("strategy_tag")), mistakeTags(q.getColumnIndex("mistake_tags")),
          status(q.getColumnIndex("status")), extras(q.getColumnIndex("extras")), note(q.getColumnIndex("note")),
          createdAt(q.getColumnIndex("created_at")), accountId(q.getColumnIndex("account_id")),
          mfePrice(q.getColumnIndex("mfe_price")), maePrice(q.getColumnIndex("mae_price")),
          closedAt(q.getColumnIndex("closed_at")) {}
};

Trade readTrade(SQLite::Statement &q, const TradeColumns &c) {
    Trade t;
    t.id = sql::integer(q.getColumn(c.id), "id");
    t.assetClass = sql::text(q.getColumn(c.assetClass), "asset_class");
    t.symbol = sql::text(q.getColumn(c.symbol), "symbol");
    t.kind = sql::text(q.getColumn(c.kind), "kind");
    t.side = sql::optText(q.getColumn(c.side));
    t.tradeFlag = sql::text(q.getColumn(c.tradeFlag), "trade_flag");
    t.quantity = sql::text(q.getColumn(c.quantity), "quantity");
    t.price = sql::text(q.getColumn(c.price), "price");
    t.quoteCurrency = sql::text(q.getColumn(c.quoteCurrency), "quote_currency");
    t.grossAmount = sql::text(q.getColumn(c.grossAmount), "gross_amount");
    t.fee = sql::text(q.getColumn(c.fee), "fee");
    t.feeCurrency = sql::text(q.getColumn(c.feeCurrency), "fee_currency");
    t.tax = sql::text(q.getColumn(c.tax), "tax");
    t.openedAt = sql::dateTime(q.getColumn(c.openedAt), "opened_at");
    t.fxToTwd = sql::text(q.getColumn(c.fxToTwd), "fx_to_twd");
    t.fxToUsd = sql::text(q.getColumn(c.fxToUsd), "fx_to_usd");
    t.source = sql::text(q.getColumn(c.source), "source");
    t.sourceRef = sql::optText(q.getColumn(c.sourceRef));
    t.rowHash = sql::text(q.getColumn(c.rowHash), "row_hash");
    t.direction = sql::optText(q.getColumn(c.direction));
    t.exitPrice = sql::optText(q.getColumn(c.exitPrice));
    t.leverage = sql::optText(q.getColumn(c.leverage));
    t.realizedPnl = sql::optText(q.getColumn(c.realizedPnl));
    t.takeProfit = sql::optText(q.getColumn(c.takeProfit));
    t.stopLoss = sql::optText(q.getColumn(c.stopLoss));
    t.rating = sql::optInteger(q.getColumn(c.rating));
    t.imagePath = sql::optText(q.getColumn(c.imagePath));
    t.strategyTag = sql::optText(q.getColumn(c.strategyTag));
    t.mistakeTags = sql::optText(q.getColumn(c.mistakeTags));
    t.status = sql::text(q.getColumn(c.status), "status");
    t.extras = sql::optText(q.getColumn(c.extras));
    t.note = sql::optText(q.getColumn(c.note));
    t.createdAt = sql::dateTime(q.getColumn(c.createdAt), "created_at");
    t.accountId = sql::integer(q.getColumn(c.accountId), "account_id");
    t.mfePrice = sql::optText(q.getColumn(c.mfePrice));
    t.maePrice = sql::optText(q.getColumn(c.maePrice));
    t.closedAt = sql::optDateTime(q.getColumn(c.closedAt));
    return t;
}

Account readAccount(SQLite::Statement &q) {
    Account a;
    a.id = sql::integer(q.getColumn("id"), "id");
    a.name = sql::text(q.getColumn("name"), "name");
    a.broker = sql::text(q.getColumn("broker"), "broker");
    a.type = sql::text(q.getColumn("type"), "type");
    a.currency = sql::text(q.getColumn("currency"), "currency");
    a.initialCapital = sql::text(q.getColumn("initial_capital"), "initial_capital");
    a.feeProfile = sql::text(q.getColumn("fee_profile"), "fee_profile");
    a.isActive = sql::integer(q.getColumn("is_active"), "is_active") != 0;
    a.sortOrder = sql::integer(q.getColumn("sort_order"), "sort_order");
    a.note = sql::optText(q.getColumn("note"));
    a.createdAt = sql::dateTime(q.getColumn("created_at"), "created_at");
    return a;
}

// A stored JSON array of texts, or nothing when the value is missing, not JSON or not an array.
QStringList storedList(const std::optional<QString> &value) {
    QStringList list;
    if (!value) return list;
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    if (!doc.isArray()) return list;
    for (const QJsonValue &element : doc.array()) {
        if (element.isString()) list << element.toString();
        else if (element.isDouble()) list << QString::number(element.toDouble(), 'g', QLocale::FloatingPointShortest);
        else if (element.isBool()) list << (element.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (element.isNull()) list << QStringLiteral("null");
        else list << QString::fromUtf8(QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact))
                         .mid(1).chopped(1);
    }
    return list;
}

QString trimmedOrEmpty(const std::optional<QString> &value) { return value ? value->trimmed() : QString(); }

}  // namespace

QList<Trade> getTrades(SQLite::Database &db) {
    SQLite::Statement q(db, "SELECT * FROM trades ORDER BY opened_at DESC");
    const TradeColumns columns(q);
    QList<Trade> trades;
    while (q.executeStep()) trades.append(readTrade(q, columns));
    return trades;
}

std::int64_t insertTrade(SQLite::Database &db, const TradesCompanion &companion) {
    requireComplete(companion.missingRequired());
    return sql::insertRow(db, "trades", companion.toColumns());
}

int updateTrade(SQLite::Database &db, std::int64_t id, const TradesCompanion &companion) {
    return sql::updateRows(db, "trades", companion.toColumns(), "id", SqlValue(id));
}

int deleteTrade(SQLite::Database &db, std::int64_t id) {
    SQLite::Statement q(db, "DELETE FROM trades WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    return q.exec();
}

bool existsByRowHash(SQLite::Database &db, const QString &hash) {
    SQLite::Statement q(db, "SELECT 1 FROM trades WHERE row_hash = ? LIMIT 1");
    sql::bind(q, 1, hash);
    return q.executeStep();
}

bool existsBySourceRef(SQLite::Database &db, const QString &ref) {
    SQLite::Statement q(db, "SELECT 1 FROM trades WHERE source_ref = ? LIMIT 1");
    sql::bind(q, 1, ref);
    return q.executeStep();
}

QList<Account> getAccounts(SQLite::Database &db) {
    SQLite::Statement q(db, "SELECT * FROM accounts ORDER BY sort_order ASC, id ASC");
    QList<Account> accounts;
    while (q.executeStep()) accounts.append(readAccount(q));
    return accounts;
}

std::int64_t insertAccount(SQLite::Database &db, const AccountsCompanion &companion) {
    requireComplete(companion.missingRequired());
    return sql::insertRow(db, "accounts", companion.toColumns());
}

int updateAccount(SQLite::Database &db, std::int64_t id, const AccountsCompanion &companion) {
    return sql::updateRows(db, "accounts", companion.toColumns(), "id", SqlValue(id));
}

std::int64_t countTradesOf(SQLite::Database &db, std::int64_t accountId) {
    SQLite::Statement q(db, "SELECT COUNT(*) AS c FROM trades WHERE account_id = ?");
    q.bind(1, static_cast<int64_t>(accountId));
    q.executeStep();
    return q.getColumn("c").getInt64();
}

std::optional<QString> deleteAccount(SQLite::Database &db, std::int64_t id) {
    if (getAccounts(db).size() <= 1) return lastAccountMessage;
    const std::int64_t count = countTradesOf(db, id);
    SQLite::Transaction transaction(db);
    if (count > 0) {
        SQLite::Statement trades(db, "DELETE FROM trades WHERE account_id = ?");
        trades.bind(1, static_cast<int64_t>(id));
        trades.exec();
    }
    SQLite::Statement account(db, "DELETE FROM accounts WHERE id = ?");
    account.bind(1, static_cast<int64_t>(id));
    account.exec();
    transaction.commit();
    return std::nullopt;
}

Decimal capitalOf(SQLite::Database &db, const std::optional<QList<std::int64_t>> &accountIds) {
    Decimal sum;
    for (const Account &account : getAccounts(db)) {
        if (accountIds && !accountIds->contains(account.id)) continue;
        const QString text = account.initialCapital.trimmed();
        if (text.isEmpty()) continue;
        if (const auto value = Decimal::parse(text)) sum += *value;
    }
    return sum;
}

std::optional<QString> getSetting(SQLite::Database &db, const QString &key) {
    SQLite::Statement q(db, "SELECT value FROM app_settings WHERE key = ?");
    sql::bind(q, 1, key);
    if (!q.executeStep()) return std::nullopt;
    return sql::text(q.getColumn(0), "value");
}

void setSetting(SQLite::Database &db, const QString &key, const QString &value) {
    SQLite::Statement q(db, "INSERT INTO app_settings (key, value) VALUES (?, ?) "
                            "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    sql::bind(q, 1, key);
    sql::bind(q, 2, value);
    q.exec();
}

void setSettings(SQLite::Database &db, const QList<std::pair<QString, QString>> &values) {
    SQLite::Transaction transaction(db);
    for (const auto &[key, value] : values) setSetting(db, key, value);
    transaction.commit();
}

QString getSelectedAccount(SQLite::Database &db) {
    const QString value = trimmedOrEmpty(getSetting(db, QString::fromLatin1(keys::selectedAccount)));
    return value.isEmpty() ? QStringLiteral("all") : value;
}

QStringList getTagList(SQLite::Database &db, const QString &key, const QStringList &builtIn) {
    QStringList list = builtIn;
    for (const QString &tag : storedList(getSetting(db, key)))
        if (!list.contains(tag)) list << tag;
    return list;
}

void addCustomTag(SQLite::Database &db, const QString &key, const QString &tag) {
    QStringList list = storedList(getSetting(db, key));
    if (list.contains(tag)) return;
    list << tag;
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
    setSetting(db, key, QString::fromUtf8(json));
}

std::optional<Capital> getCapital(SQLite::Database &db) {
    std::optional<QString> amount = getSetting(db, QString::fromLatin1(keys::capitalAmount));
    std::optional<QString> currency = getSetting(db, QString::fromLatin1(keys::capitalCurrency));
    if (trimmedOrEmpty(amount).isEmpty()) {
        const auto usd = getSetting(db, QString::fromLatin1(keys::legacyCapitalUsd));
        const auto twd = getSetting(db, QString::fromLatin1(keys::legacyCapitalTwd));
        if (!trimmedOrEmpty(usd).isEmpty()) {
            amount = usd;
            currency = QStringLiteral("USD");
        } else if (!trimmedOrEmpty(twd).isEmpty()) {
            amount = twd;
            currency = QStringLiteral("TWD");
        }
        if (amount) {
            setSetting(db, QString::fromLatin1(keys::capitalAmount), *amount);
            setSetting(db, QString::fromLatin1(keys::capitalCurrency), currency.value_or(QStringLiteral("TWD")));
        }
    }
    if (trimmedOrEmpty(amount).isEmpty()) return std::nullopt;
    return Capital{amount->trimmed(), currency.value_or(QStringLiteral("TWD"))};
}

QMap<QString, QString> getFeeSettings(SQLite::Database &db) {
    QMap<QString, QString> fees;
    for (const auto &[key, fallback] : keys::feeDefaults) {
        const QString stored = trimmedOrEmpty(getSetting(db, QString::fromLatin1(key)));
        fees.insert(QString::fromLatin1(key), stored.isEmpty() ? QString::fromLatin1(fallback) : stored);
    }
    return fees;
}

QList<Instrument> getInstruments(SQLite::Database &db) {
    SQLite::Statement q(db, "SELECT * FROM instruments ORDER BY symbol ASC");
    QList<Instrument> list;
    while (q.executeStep()) {
        Instrument i;
        i.symbol = sql::text(q.getColumn("symbol"), "symbol");
        i.name = sql::text(q.getColumn("name"), "name");
        i.assetClass = sql::text(q.getColumn("asset_class"), "asset_class");
        i.pointValue = sql::text(q.getColumn("point_value"), "point_value");
        i.tickSize = sql::text(q.getColumn("tick_size"), "tick_size");
        i.currency = sql::text(q.getColumn("currency"), "currency");
        i.taxRule = sql::text(q.getColumn("tax_rule"), "tax_rule");
        i.margin = sql::optText(q.getColumn("margin"));
        i.isBuiltIn = sql::integer(q.getColumn("is_built_in"), "is_built_in") != 0;
        list.append(i);
    }
    return list;
}

QList<Execution> getExecutions(SQLite::Database &db) {
    SQLite::Statement q(db, "SELECT * FROM executions ORDER BY trade_id ASC, sort_order ASC, id ASC");
    QList<Execution> list;
    while (q.executeStep()) {
        Execution e;
        e.id = sql::integer(q.getColumn("id"), "id");
        e.tradeId = sql::integer(q.getColumn("trade_id"), "trade_id");
        e.side = sql::text(q.getColumn("side"), "side");
        e.executedAt = sql::dateTime(q.getColumn("executed_at"), "executed_at");
        e.price = sql::text(q.getColumn("price"), "price");
        e.quantity = sql::text(q.getColumn("quantity"), "quantity");
        e.fee = sql::text(q.getColumn("fee"), "fee");
        e.tax = sql::text(q.getColumn("tax"), "tax");
        e.note = sql::optText(q.getColumn("note"));
        e.sortOrder = sql::integer(q.getColumn("sort_order"), "sort_order");
        list.append(e);
    }
    return list;
}

void backupTo(SQLite::Database &db, const QString &path) {
    // A copy renamed over the open journal would take its name while every later change went to the
    // file it replaced, and be lost at the next start.
    const QString journal = QFileInfo(QString::fromStdString(db.getFilename())).canonicalFilePath();
    if (!journal.isEmpty() && QFileInfo(path).canonicalFilePath() == journal)
        throw std::runtime_error("a backup cannot replace the journal it is taken from: " +
                                 path.toStdString());
    const QString partial = durable::partialName(path);
    // SQLite writes the copy with a rollback journal of its own; one left by a copy cut short must
    // not be taken for the new copy's.
    const auto removePartial = [&partial] {
        return (!QFile::exists(partial) || QFile::remove(partial)) &&
               (!QFile::exists(partial + QStringLiteral("-journal")) ||
                QFile::remove(partial + QStringLiteral("-journal")));
    };
    if (!removePartial())
        throw std::runtime_error("cannot replace the existing file " + partial.toStdString());
    try {
        SQLite::Statement q(db, "VACUUM INTO ?");
        sql::bind(q, 1, partial);
        q.exec();
        durable::syncFile(partial);
        durable::replaceFile(partial, path);
    } catch (...) {
        removePartial();
        throw;
    }
    durable::syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace pennaro::ops

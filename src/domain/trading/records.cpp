/*
 * Turns sparse companions into column lists for SQL statements. A caller starts with insert(...)
 * or a blank companion and sets members; toColumns() then passes each member to a ColumnWriter,
 * which skips absent ones and converts the rest to an integer, a text or NULL. missingRequired()
 * is a separate check that names the required members still absent. toColumns() does not call it,
 * so a companion with a few members set still yields its columns, as an update needs.
 */
#include "domain/trading/records.h"

#include "domain/trading/datetime.h"

namespace pennaro {

namespace {

// Appends the column when present, converting it to the stored SQL form.
class ColumnWriter
{
public:
    // Keeps a reference to the caller's list, so that list must outlive the writer. Entries are
    // appended in the order of the put() calls.
    explicit ColumnWriter(SqlColumns& out) : m_out(out) {}

    // The member's type in the companion picks the overload, so changing that type also changes
    // the stored form. The list keeps the name as a bare pointer, not a copy: pass a string
    // literal.
    void put(const char* name, const Value<std::int64_t>& v)
    {
        if (v.present())
            m_out.emplace_back(name, SqlValue(v.value()));
    }
    void put(const char* name, const Value<bool>& v)
    {
        // SqlValue has no bool alternative, so true goes in as 1 and false as 0.
        if (v.present())
            m_out.emplace_back(name, SqlValue(std::int64_t(v.value() ? 1 : 0)));
    }
    void put(const char* name, const Value<QString>& v)
    {
        if (v.present())
            m_out.emplace_back(name, SqlValue(v.value()));
    }
    void put(const char* name, const Value<QDateTime>& v)
    {
        // SqlValue has no date-time alternative either; the time goes in as an integer.
        if (v.present())
            m_out.emplace_back(name, SqlValue(datetime::toEpochSeconds(v.value())));
    }
    void put(const char* name, const Value<OptText>& v)
    {
        // Two kinds of nothing are kept apart here: an absent column is left out, so an update
        // keeps the stored value, while a present column without a text writes NULL and clears it.
        if (!v.present())
            return;
        if (v.value())
            m_out.emplace_back(name, SqlValue(*v.value()));
        else
            m_out.emplace_back(name, SqlValue(nullptr));
    }
    void put(const char* name, const Value<OptInt>& v)
    {
        if (!v.present())
            return;
        // Tests whether there is a number, not whether it differs from zero: a rating of 0 is
        // written as 0, not as NULL.
        if (v.value())
            m_out.emplace_back(name, SqlValue(*v.value()));
        else
            m_out.emplace_back(name, SqlValue(nullptr));
    }
    // For closed_at, an empty optional writes NULL and so removes a stored closing time; an absent
    // member leaves that time alone.
    void put(const char* name, const Value<OptDateTime>& v)
    {
        if (!v.present())
            return;
        if (v.value())
            m_out.emplace_back(name, SqlValue(datetime::toEpochSeconds(*v.value())));
        else
            m_out.emplace_back(name, SqlValue(nullptr));
    }

private:
    SqlColumns& m_out;
};

// Checks presence only. An empty string that was set counts as given, so
// AccountsCompanion::insert(QString()) reports nothing missing.
template <class T>
void requireColumn(QStringList& missing, const char* field, const Value<T>& v)
{
    if (!v.present())
        missing << QString::fromLatin1(field);
}

} // namespace

AccountsCompanion AccountsCompanion::insert(QString name)
{
    AccountsCompanion c;
    // Assigning a plain value marks the member present, through Value's converting constructor.
    // Members not assigned stay absent and leave their columns to the table defaults.
    c.name = std::move(name);
    return c;
}

// The length of the result varies with the members set, and it is empty when none is. Match values
// to columns by the name in each pair, not by a fixed position.
SqlColumns AccountsCompanion::toColumns() const
{
    SqlColumns out;
    ColumnWriter w(out);
    w.put("id", id);
    w.put("name", name);
    w.put("broker", broker);
    w.put("type", type);
    w.put("currency", currency);
    w.put("initial_capital", initialCapital);
    w.put("fee_profile", feeProfile);
    w.put("is_active", isActive);
    w.put("sort_order", sortOrder);
    w.put("note", note);
    w.put("created_at", createdAt);
    return out;
}

QStringList AccountsCompanion::missingRequired() const
{
    QStringList missing;
    requireColumn(missing, "name", name);
    return missing;
}

// Ten of the eleven parameters are QString, so two swapped arguments still compile; check the
// order at each call. Amounts and rates are taken as text and are not parsed here.
TradesCompanion TradesCompanion::insert(QString assetClass, QString symbol, QString quantity, QString price,
                                        QString quoteCurrency, QString grossAmount, QString feeCurrency,
                                        QDateTime openedAt, QString fxToTwd, QString fxToUsd, QString rowHash)
{
    TradesCompanion c;
    c.assetClass = std::move(assetClass);
    c.symbol = std::move(symbol);
    c.quantity = std::move(quantity);
    c.price = std::move(price);
    c.quoteCurrency = std::move(quoteCurrency);
    c.grossAmount = std::move(grossAmount);
    c.feeCurrency = std::move(feeCurrency);
    c.openedAt = std::move(openedAt);
    c.fxToTwd = std::move(fxToTwd);
    c.fxToUsd = std::move(fxToUsd);
    c.rowHash = std::move(rowHash);
    return c;
}

SqlColumns TradesCompanion::toColumns() const
{
    SqlColumns out;
    // Room for the 37 columns below, so the list is allocated once even when all are set. The
    // number affects allocation only, not the result.
    out.reserve(37);
    ColumnWriter w(out);
    // Each member needs its own line here: one without a line would be dropped from inserts and
    // updates without any error, even when set.
    w.put("id", id);
    w.put("asset_class", assetClass);
    w.put("symbol", symbol);
    w.put("kind", kind);
    w.put("side", side);
    w.put("trade_flag", tradeFlag);
    w.put("quantity", quantity);
    w.put("price", price);
    w.put("quote_currency", quoteCurrency);
    w.put("gross_amount", grossAmount);
    w.put("fee", fee);
    w.put("fee_currency", feeCurrency);
    w.put("tax", tax);
    w.put("opened_at", openedAt);
    w.put("fx_to_twd", fxToTwd);
    w.put("fx_to_usd", fxToUsd);
    w.put("source", source);
    w.put("source_ref", sourceRef);
    w.put("row_hash", rowHash);
    w.put("direction", direction);
    w.put("exit_price", exitPrice);
    w.put("leverage", leverage);
    w.put("realized_pnl", realizedPnl);
    w.put("take_profit", takeProfit);
    w.put("stop_loss", stopLoss);
    w.put("rating", rating);
    w.put("image_path", imagePath);
    w.put("strategy_tag", strategyTag);
    w.put("mistake_tags", mistakeTags);
    w.put("status", status);
    w.put("extras", extras);
    w.put("note", note);
    w.put("created_at", createdAt);
    w.put("account_id", accountId);
    w.put("mfe_price", mfePrice);
    w.put("mae_price", maePrice);
    w.put("closed_at", closedAt);
    return out;
}

// Lists the same members that insert(...) takes, so a companion made there yields an empty list.
// The names are those of the members, such as assetClass, not of the columns, such as asset_class;
// keep both places in step when a column becomes required.
QStringList TradesCompanion::missingRequired() const
{
    QStringList missing;
    requireColumn(missing, "assetClass", assetClass);
    requireColumn(missing, "symbol", symbol);
    requireColumn(missing, "quantity", quantity);
    requireColumn(missing, "price", price);
    requireColumn(missing, "quoteCurrency", quoteCurrency);
    requireColumn(missing, "grossAmount", grossAmount);
    requireColumn(missing, "feeCurrency", feeCurrency);
    requireColumn(missing, "openedAt", openedAt);
    requireColumn(missing, "fxToTwd", fxToTwd);
    requireColumn(missing, "fxToUsd", fxToUsd);
    requireColumn(missing, "rowHash", rowHash);
    return missing;
}

AppSettingsCompanion AppSettingsCompanion::insert(QString key, QString value)
{
    AppSettingsCompanion c;
    c.key = std::move(key);
    c.value = std::move(value);
    return c;
}

SqlColumns AppSettingsCompanion::toColumns() const
{
    SqlColumns out;
    ColumnWriter w(out);
    w.put("key", key);
    w.put("value", value);
    return out;
}

// A setting needs both halves: a companion with only a key reports "value", even if the caller
// means to update nothing else.
QStringList AppSettingsCompanion::missingRequired() const
{
    QStringList missing;
    requireColumn(missing, "key", key);
    requireColumn(missing, "value", value);
    return missing;
}

// Costs, note, sort order and fill id stay absent; a caller that knows them sets them on the
// result before toColumns().
ExecutionsCompanion ExecutionsCompanion::insert(std::int64_t tradeId, QString side, QDateTime executedAt,
                                                QString price, QString quantity)
{
    ExecutionsCompanion c;
    c.tradeId = tradeId;
    c.side = std::move(side);
    c.executedAt = std::move(executedAt);
    c.price = std::move(price);
    c.quantity = std::move(quantity);
    return c;
}

SqlColumns ExecutionsCompanion::toColumns() const
{
    SqlColumns out;
    ColumnWriter w(out);
    w.put("id", id);
    w.put("trade_id", tradeId);
    w.put("side", side);
    w.put("executed_at", executedAt);
    w.put("price", price);
    w.put("quantity", quantity);
    w.put("fee", fee);
    w.put("tax", tax);
    w.put("note", note);
    w.put("sort_order", sortOrder);
    // Present but empty writes NULL, an execution tied to no stored fill; absent leaves the column
    // out.
    w.put("fill_id", fillId);
    return out;
}

QStringList ExecutionsCompanion::missingRequired() const
{
    QStringList missing;
    requireColumn(missing, "tradeId", tradeId);
    requireColumn(missing, "side", side);
    requireColumn(missing, "executedAt", executedAt);
    requireColumn(missing, "price", price);
    requireColumn(missing, "quantity", quantity);
    return missing;
}

InstrumentsCompanion InstrumentsCompanion::insert(QString symbol, QString assetClass)
{
    InstrumentsCompanion c;
    c.symbol = std::move(symbol);
    c.assetClass = std::move(assetClass);
    return c;
}

// This companion has no id member, unlike those of accounts, trades and executions, so a statement
// has to find its row by other columns.
SqlColumns InstrumentsCompanion::toColumns() const
{
    SqlColumns out;
    ColumnWriter w(out);
    w.put("symbol", symbol);
    w.put("name", name);
    w.put("asset_class", assetClass);
    w.put("point_value", pointValue);
    w.put("tick_size", tickSize);
    w.put("currency", currency);
    w.put("tax_rule", taxRule);
    w.put("margin", margin);
    // A present false is written as 0, which is not the same as leaving the member absent.
    w.put("is_built_in", isBuiltIn);
    return out;
}

QStringList InstrumentsCompanion::missingRequired() const
{
    QStringList missing;
    requireColumn(missing, "symbol", symbol);
    requireColumn(missing, "assetClass", assetClass);
    return missing;
}

} // namespace pennaro

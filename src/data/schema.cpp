/*
 * Brings the SQLite file behind a connection to the current schema and checks what a file holds.
 * open() reads user_version, refuses a file with foreign tables, then either builds the whole
 * schema in one transaction or runs the upgrade steps the file lacks, and stamps the version last.
 * The tables, trade columns and indexes are described once in constant arrays, which creation,
 * upgrade and the checks all read, so the three agree. State passes between the steps through the
 * database itself, so their order matters: columns and tables must exist before the seeding,
 * backfill and indexes that use them.
 */
#include "data/schema.h"

#include "data/operations.h"
#include "data/sql.h"
#include "domain/trading/records.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <optional>
#include <vector>

#include <algorithm>
#include <array>
#include <string>

namespace pennaro::schema {

namespace {

// Unix seconds in UTC. strftime returns text, hence the CAST, and SQLite wants an expression
// default in parentheses. The created_at entry of tradeColumns spells out the same text, so a
// change here must be made there too.
constexpr char nowDefault[] = "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// One column as two pieces of SQL text, joined by a space both in CREATE TABLE and in ALTER TABLE.
struct ColumnDef {
    const char* name;
    const char* definition;
};

// Columns of `trades` in table order. Upgrades add the later ones with the same definitions.
const std::array<ColumnDef, 37> tradeColumns{{
    {"id", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
    {"asset_class", "TEXT NOT NULL"},
    {"symbol", "TEXT NOT NULL"},
    {"kind", "TEXT NOT NULL DEFAULT 'trade'"},
    {"side", "TEXT NULL"},
    {"trade_flag", "TEXT NOT NULL DEFAULT 'normal'"},
    {"quantity", "TEXT NOT NULL"},
    {"price", "TEXT NOT NULL"},
    {"quote_currency", "TEXT NOT NULL"},
    {"gross_amount", "TEXT NOT NULL"},
    {"fee", "TEXT NOT NULL DEFAULT '0'"},
    {"fee_currency", "TEXT NOT NULL"},
    {"tax", "TEXT NOT NULL DEFAULT '0'"},
    {"opened_at", "INTEGER NOT NULL"},
    {"fx_to_twd", "TEXT NOT NULL"},
    {"fx_to_usd", "TEXT NOT NULL"},
    {"source", "TEXT NOT NULL DEFAULT 'manual'"},
    {"source_ref", "TEXT NULL"},
    {"row_hash", "TEXT NOT NULL"},
    {"direction", "TEXT NULL"},
    {"exit_price", "TEXT NULL"},
    {"leverage", "TEXT NULL"},
    {"realized_pnl", "TEXT NULL"},
    {"take_profit", "TEXT NULL"},
    {"stop_loss", "TEXT NULL"},
    {"rating", "INTEGER NULL"},
    {"image_path", "TEXT NULL"},
    {"strategy_tag", "TEXT NULL"},
    {"mistake_tags", "TEXT NULL"},
    {"status", "TEXT NOT NULL DEFAULT 'closed'"},
    {"extras", "TEXT NULL"},
    {"note", "TEXT NULL"},
    {"created_at", "INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"},
    {"account_id", "INTEGER NOT NULL DEFAULT 1 REFERENCES accounts (id)"},
    {"mfe_price", "TEXT NULL"},
    {"mae_price", "TEXT NULL"},
    {"closed_at", "INTEGER NULL"},
}};

// Looks a definition up by exact name, so an upgrade cannot drift from what a new file gets. A
// name missing from the array throws before any SQL is run.
const char* tradeColumnDefinition(const char* name)
{
    for (const auto& column : tradeColumns)
        if (std::string_view(column.name) == name)
            return column.definition;
    throw std::logic_error(std::string("unknown trades column ") + name);
}

// Joins the array into one statement, starting "CREATE TABLE IF NOT EXISTS trades (id INTEGER NOT
// NULL PRIMARY KEY AUTOINCREMENT, asset_class TEXT NOT NULL, ...". Prices and amounts are TEXT, so
// SQLite keeps their digits as written instead of rounding them to a binary float.
std::string createTrades()
{
    std::string sql = "CREATE TABLE IF NOT EXISTS trades (";
    bool first = true;
    for (const auto& column : tradeColumns) {
        // The comma goes before each column but the first, because SQLite rejects a trailing one.
        if (!first)
            sql += ", ";
        first = false;
        sql += std::string(column.name) + ' ' + column.definition;
    }
    return sql + ")";
}

// The literal stops after "created_at INTEGER NOT NULL " with its space, so that nowDefault can
// follow it directly. The defaults let an insert give just a name.
std::string createAccounts()
{
    return std::string("CREATE TABLE IF NOT EXISTS accounts ("
                       "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                       "name TEXT NOT NULL, "
                       "broker TEXT NOT NULL DEFAULT '', "
                       "type TEXT NOT NULL DEFAULT '現股', "
                       "currency TEXT NOT NULL DEFAULT 'TWD', "
                       "initial_capital TEXT NOT NULL DEFAULT '0', "
                       "fee_profile TEXT NOT NULL DEFAULT '', "
                       "is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)), "
                       "sort_order INTEGER NOT NULL DEFAULT 0, "
                       "note TEXT NULL, "
                       "created_at INTEGER NOT NULL ") +
           nowDefault + ")";
}

const char createAppSettings[] =
    "CREATE TABLE IF NOT EXISTS app_settings (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)";

// Deleting a trade or a fill takes its execution rows along, but only on a connection with foreign
// keys switched on. SQLite does not look for the parent at CREATE time, so this table may name
// fills before that table exists. fill_id stays NULL for rows that come from no fill, such as
// those of backfillExecutions.
const char createExecutions[] = "CREATE TABLE IF NOT EXISTS executions ("
                                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                "trade_id INTEGER NOT NULL REFERENCES trades (id) ON DELETE CASCADE, "
                                "side TEXT NOT NULL, "
                                "executed_at INTEGER NOT NULL, "
                                "price TEXT NOT NULL, "
                                "quantity TEXT NOT NULL, "
                                "fee TEXT NOT NULL DEFAULT '0', "
                                "tax TEXT NOT NULL DEFAULT '0', "
                                "note TEXT NULL, "
                                "sort_order INTEGER NOT NULL DEFAULT 0, "
                                "fill_id INTEGER NULL REFERENCES fills (id) ON DELETE CASCADE)";

// The column version 9 adds to `executions`, as a new file's table has it.
const char executionsFillId[] = "fill_id INTEGER NULL REFERENCES fills (id) ON DELETE CASCADE";

// Every fill an import brought, the source from which its position's trades are built again.
std::string createFills()
{
    // account_id has no ON DELETE action, so with foreign keys on an account cannot be deleted
    // while fills still refer to it. The CHECKs make an insert fail on a side other than 'buy' or
    // 'sell' and on a day_trade other than 0 or 1. fee and tax may be NULL, which keeps an absent
    // value apart from '0'.
    return std::string("CREATE TABLE IF NOT EXISTS fills ("
                       "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                       "account_id INTEGER NOT NULL DEFAULT 1 REFERENCES accounts (id), "
                       "asset_class TEXT NOT NULL, "
                       "symbol TEXT NOT NULL, "
                       "contract_month TEXT NOT NULL DEFAULT '', "
                       "side TEXT NOT NULL CHECK (side IN ('buy', 'sell')), "
                       "position_effect TEXT NOT NULL DEFAULT '', "
                       "day_trade INTEGER NOT NULL DEFAULT 0 CHECK (day_trade IN (0, 1)), "
                       "quantity TEXT NOT NULL, "
                       "price TEXT NOT NULL, "
                       "quote_currency TEXT NOT NULL, "
                       "point_value TEXT NOT NULL DEFAULT '1', "
                       "fee TEXT NULL, "
                       "tax TEXT NULL, "
                       "coin_fee TEXT NOT NULL DEFAULT '0', "
                       "fee_asset TEXT NULL, "
                       "executed_at INTEGER NOT NULL, "
                       "time_rank INTEGER NOT NULL DEFAULT 0, "
                       "fx_to_twd TEXT NOT NULL, "
                       "fx_to_usd TEXT NOT NULL, "
                       "source TEXT NOT NULL DEFAULT 'csv', "
                       "source_ref TEXT NULL, "
                       "execution_ref TEXT NULL, "
                       "fill_key BLOB NOT NULL, "
                       "created_at INTEGER NOT NULL ") +
           nowDefault + ")";
}

const char createInstruments[] = "CREATE TABLE IF NOT EXISTS instruments ("
                                 "symbol TEXT NOT NULL PRIMARY KEY, "
                                 "name TEXT NOT NULL DEFAULT '', "
                                 "asset_class TEXT NOT NULL, "
                                 "point_value TEXT NOT NULL DEFAULT '1', "
                                 "tick_size TEXT NOT NULL DEFAULT '0', "
                                 "currency TEXT NOT NULL DEFAULT 'TWD', "
                                 "tax_rule TEXT NOT NULL DEFAULT '', "
                                 "margin TEXT NULL, "
                                 "is_built_in INTEGER NOT NULL DEFAULT 0 CHECK (is_built_in IN (0, 1)))";

// Unlike in trades and fills, account_id here has no REFERENCES clause, so SQLite does not tie
// these rows to an existing account.
std::string createCorporateActions()
{
    return std::string("CREATE TABLE IF NOT EXISTS corporate_actions ("
                       "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                       "account_id INTEGER NOT NULL DEFAULT 1, "
                       "symbol TEXT NOT NULL, "
                       "type TEXT NOT NULL, "
                       "ex_date INTEGER NOT NULL, "
                       "cash_per_share TEXT NOT NULL DEFAULT '0', "
                       "stock_per_share TEXT NOT NULL DEFAULT '0', "
                       "split_ratio TEXT NOT NULL DEFAULT '1', "
                       "source TEXT NOT NULL DEFAULT 'earnings', "
                       "shares TEXT NOT NULL DEFAULT '0', "
                       "supplement_premium TEXT NOT NULL DEFAULT '0', "
                       "note TEXT NULL, "
                       "created_at INTEGER NOT NULL ") +
           nowDefault + ")";
}

// SQLite adds a NOT NULL column only with a non-NULL default, and refuses a default in parentheses
// when the table has rows. A column added by an upgrade must therefore be nullable or have a plain
// constant, as status has 'closed' and account_id has 1. A column that is already there makes the
// statement fail.
void addTradeColumn(SQLite::Database& db, const char* name)
{
    db.exec(std::string("ALTER TABLE trades ADD COLUMN ") + name + ' ' + tradeColumnDefinition(name));
}

// A name that matches no branch creates nothing, so a new table needs a branch here as well as its
// entry in ownTables. The statements all say IF NOT EXISTS and leave an existing table as it is.
void createTable(SQLite::Database& db, const char* name)
{
    const std::string_view table(name);
    if (table == "accounts")
        db.exec(createAccounts());
    else if (table == "trades")
        db.exec(createTrades());
    else if (table == "app_settings")
        db.exec(createAppSettings);
    else if (table == "executions")
        db.exec(createExecutions);
    else if (table == "instruments")
        db.exec(createInstruments);
    else if (table == "corporate_actions")
        db.exec(createCorporateActions());
    else if (table == "fills")
        db.exec(createFills());
}

// Drives three things: what a new file gets, which tables requireJournalFile and
// holdsOnlyOwnObjects accept, and what hasOwnTables demands. A table added here also needs an
// upgrade step, or older files will lack it.
const std::array<const char*, 7> ownTables{
    "accounts", "trades", "app_settings", "executions", "instruments", "corporate_actions", "fills"};

// Refuses a file that holds tables of another program, before anything is written to it.
void requireJournalFile(SQLite::Database& db, int version)
{
    // In LIKE a bare underscore matches any character, so it is escaped to hide just names that
    // begin with "sqlite_". Without this filter sqlite_sequence, which AUTOINCREMENT creates,
    // would count as a foreign table.
    SQLite::Statement tables(db,
                             "SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    bool anyTable = false;
    bool foreignTable = false;
    while (tables.executeStep()) {
        anyTable = true;
        const std::string name = tables.getColumn(0).getString();
        bool own = false;
        for (const char* t : ownTables)
            own = own || name == t;
        foreignTable = foreignTable || !own;
    }
    // Version 0 is what a new, empty file reports, so there it is enough that no foreign table
    // exists. A file with a version must also hold trades: one at version 3 with just app_settings
    // is refused.
    const bool ok = version == 0 ? !foreignTable : (!foreignTable && hasTable(db, "trades"));
    if (!ok || (version != 0 && !anyTable))
        throw ForeignDatabaseError("this file is not a trading journal database");
}

// The steps are cumulative and run in ascending order. A file at version 5 gets status, then the
// version 7 step, closed_at and the version 9 step. The order counts, as the backfill in version 7
// reads exit_price, which version 2 adds.
void upgrade(SQLite::Database& db, int from)
{
    if (from < 2) {
        for (const char* c : {"direction", "exit_price", "leverage", "realized_pnl"})
            addTradeColumn(db, c);
    }
    if (from < 3)
        db.exec(createAppSettings);
    if (from < 4) {
        for (const char* c : {"take_profit", "stop_loss", "rating", "image_path"})
            addTradeColumn(db, c);
    }
    if (from < 5) {
        for (const char* c : {"strategy_tag", "mistake_tags"})
            addTradeColumn(db, c);
    }
    if (from < 6)
        addTradeColumn(db, "status");
    if (from < 7)
        migrateToV7(db);
    // Adding a column twice is an error in SQLite, so the step is skipped for a file that already
    // has closed_at.
    if (from < 8 && !hasColumn(db, "closed_at"))
        addTradeColumn(db, "closed_at");
    if (from < 9)
        migrateToV9(db);
}

// pointValue is text because it is bound as it stands to the TEXT column point_value.
struct BuiltIn {
    const char* symbol;
    const char* name;
    const char* pointValue;
};

// seedDefaults writes these by symbol, the primary key of instruments, so changing a symbol here
// adds a new row and leaves the old one in files that have it.
const std::array<BuiltIn, 3> builtInInstruments{{
    {"TX", "臺股期貨（大台）", "200"},
    {"MTX", "小型臺指期貨（小台）", "50"},
    {"TMF", "微型臺指期貨（微台）", "10"},
}};

// name and table must repeat what the create text says: holdsOnlyOwnObjects compares both with
// sqlite_master and would reject the program's own file if they differed. table also selects the
// indexes that createFillsIndexes makes.
struct OwnIndex {
    const char* name;
    const char* table;
    const char* create;
};

const std::array<OwnIndex, 7> ownIndexes{{
    {"idx_trades_row_hash", "trades", "CREATE INDEX IF NOT EXISTS idx_trades_row_hash ON trades (row_hash)"},
    {"idx_trades_source_ref",
     "trades",
     "CREATE INDEX IF NOT EXISTS idx_trades_source_ref ON trades (source_ref)"},
    {"idx_trades_opened_at",
     "trades",
     "CREATE INDEX IF NOT EXISTS idx_trades_opened_at ON trades (opened_at)"},
    // A fill is stored once: its key is its identity across imports.
    {"idx_fills_key", "fills", "CREATE UNIQUE INDEX IF NOT EXISTS idx_fills_key ON fills (fill_key)"},
    {"idx_fills_position",
     "fills",
     "CREATE INDEX IF NOT EXISTS idx_fills_position ON fills (account_id, asset_class, symbol, "
     "contract_month)"},
    {"idx_executions_trade",
     "executions",
     "CREATE INDEX IF NOT EXISTS idx_executions_trade ON executions (trade_id)"},
    {"idx_executions_fill",
     "executions",
     "CREATE INDEX IF NOT EXISTS idx_executions_fill ON executions (fill_id)"},
}};

// Needs the tables and columns of the current schema, fill_id among them, so it runs after
// creation or upgrade. IF NOT EXISTS makes a repeat harmless, and an index that has gone missing
// comes back at the next open.
void createIndexes(SQLite::Database& db)
{
    for (const OwnIndex& index : ownIndexes)
        db.exec(index.create);
}

void setCurrentVersion(SQLite::Database& db)
{
    db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
}

} // namespace

int userVersion(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

// Walks the whole of sqlite_master and stops at the first object that does not belong. A file
// without any objects passes.
bool holdsOnlyOwnObjects(SQLite::Database& db)
{
    const auto among = [](const std::string& name, const auto& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    SQLite::Statement objects(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    while (objects.executeStep()) {
        const std::string type = objects.getColumn(0).getString();
        const std::string name = objects.getColumn(1).getString();
        const std::string table = objects.getColumn(2).getString();
        const std::string sql = objects.getColumn(3).getString();
        if (type == "table") {
            // A virtual table may take any name, and its module runs code of its own.
            const bool isVirtual = sql.rfind("CREATE VIRTUAL TABLE", 0) == 0;
            // sqlite_sequence is the table SQLite itself creates for AUTOINCREMENT, so it is
            // accepted although ownTables does not list it.
            if (isVirtual || !(among(name, ownTables) || name == "sqlite_sequence"))
                return false;
        } else if (type == "index") {
            // SQLite's own indexes behind UNIQUE and PRIMARY KEY constraints have no SQL text.
            const bool automatic = name.rfind("sqlite_autoindex_", 0) == 0 && objects.getColumn(3).isNull();
            const bool own = std::any_of(ownIndexes.begin(), ownIndexes.end(), [&](const OwnIndex& index) {
                return name == index.name && table == index.table;
            });
            // An automatic index passes only on one of the program's tables, for example
            // sqlite_autoindex_app_settings_1 behind the TEXT primary key of app_settings. Any
            // other index has to match an ownIndexes entry in both name and table.
            if (!(automatic && among(table, ownTables)) && !own)
                return false;
        } else {
            return false; // views and triggers: the open steps make none
        }
    }
    return true;
}

bool hasOwnTables(SQLite::Database& db)
{
    return std::all_of(ownTables.begin(), ownTables.end(), [&db](const char* t) { return hasTable(db, t); });
}

// The query yields at most one row, so whether the first step finds a row is the answer. A view of
// the same name does not count.
bool hasTable(SQLite::Database& db, const char* name)
{
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?");
    q.bind(1, name);
    return q.executeStep();
}

bool hasColumn(SQLite::Database& db, const char* name) { return hasColumnOf(db, "trades", name); }

// Creating idx_fills_key fails if two stored fills share a fill_key, so rows written while the
// index was absent must already be unique.
void createFillsIndexes(SQLite::Database& db)
{
    for (const OwnIndex& index : ownIndexes)
        if (std::string_view(index.table) == "fills")
            db.exec(index.create);
}

bool hasColumnOf(SQLite::Database& db, const char* table, const char* name)
{
    SQLite::Statement q(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    q.bind(1, table);
    q.bind(2, name);
    return q.executeStep();
}

void migrateToV9(SQLite::Database& db)
{
    // Each step checks first, so a file whose upgrade stopped half-way is finished without errors.
    if (!hasTable(db, "fills"))
        createTable(db, "fills");
    // A file from before version 7 had its executions table created moments earlier by
    // migrateToV7, with fill_id already in it. The check keeps the ALTER from failing there; it
    // runs for files whose executions table came without the column.
    if (!hasColumnOf(db, "executions", "fill_id"))
        db.exec(std::string("ALTER TABLE executions ADD COLUMN ") + executionsFillId);
}

// Opens no transaction of its own, so it can run inside the one open() holds for a new file.
// Running it again adds no second account, but sets the built-in instruments back to the values
// given here.
void seedDefaults(SQLite::Database& db)
{
    // The default account is made only while there is none at all. It takes currency and amount
    // from the stored capital, or 'TWD' and '0' when there is none.
    if (db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64() == 0) {
        const auto capital = ops::getCapital(db);
        auto account = AccountsCompanion::insert(QStringLiteral("預設帳戶"));
        account.currency = capital ? capital->currency : QStringLiteral("TWD");
        account.initialCapital = capital ? capital->amount : QStringLiteral("0");
        account.sortOrder = std::int64_t(0);
        sql::insertRow(db, "accounts", account.toColumns());
    }
    // Existing rows are updated in place instead of being replaced. margin is not in the list, so
    // a value stored there survives.
    SQLite::Statement upsert(
        db,
        "INSERT INTO instruments (symbol, name, point_value, tick_size, currency, tax_rule, asset_class, "
        "is_built_in) VALUES (?, ?, ?, '1', 'TWD', 'tw_futures', 'twFutures', 1) "
        "ON CONFLICT (symbol) DO UPDATE SET name = excluded.name, point_value = excluded.point_value, "
        "tick_size = excluded.tick_size, currency = excluded.currency, tax_rule = excluded.tax_rule, "
        "asset_class = excluded.asset_class, is_built_in = excluded.is_built_in");
    for (const auto& instrument : builtInInstruments) {
        upsert.bind(1, instrument.symbol);
        upsert.bind(2, instrument.name);
        upsert.bind(3, instrument.pointValue);
        upsert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        upsert.reset();
    }
}

void migrateToV7(SQLite::Database& db)
{
    // The tables come first: seedDefaults needs accounts and instruments, and the backfill needs
    // executions.
    for (const char* table : {"accounts", "executions", "instruments", "corporate_actions"})
        if (!hasTable(db, table))
            createTable(db, table);
    for (const char* column : {"account_id", "mfe_price", "mae_price"})
        if (!hasColumn(db, column))
            addTradeColumn(db, column);
    // In a newly created accounts table the seeded row gets id 1, the id that the default of
    // account_id and the UPDATE below rely on.
    seedDefaults(db);
    db.exec("UPDATE trades SET account_id = 1 WHERE account_id IS NULL OR account_id = 0");
    backfillExecutions(db);
}

// Gives each trade without executions an entry row, and an exit row if it has an exit price. A
// trade of quantity 2 at 100 with fee 5 and exit price 110 becomes an entry of 2 at 100 with fee 5
// and an exit of 2 at 110 with the default fee '0'. It begins its own transaction when there is
// work, and SQLite does not nest those, so the caller must not hold one then.
void backfillExecutions(SQLite::Database& db)
{
    struct Fill {
        std::int64_t id;
        std::int64_t openedAt;
        std::string price, quantity, fee, tax;
        std::optional<std::string> exitPrice;
    };
    // The trades are read into memory and the query ends with this block, so no SELECT that tests
    // executions is still running while rows are inserted there.
    std::vector<Fill> fills;
    {
        SQLite::Statement trades(db,
                                 "SELECT id, opened_at, price, quantity, fee, tax, exit_price FROM trades "
                                 "WHERE NOT EXISTS (SELECT 1 FROM executions e WHERE e.trade_id = trades.id) "
                                 "ORDER BY id");
        while (trades.executeStep()) {
            Fill f{trades.getColumn(0).getInt64(),
                   trades.getColumn(1).getInt64(),
                   trades.getColumn(2).getString(),
                   trades.getColumn(3).getString(),
                   trades.getColumn(4).getString(),
                   trades.getColumn(5).getString(),
                   std::nullopt};
            if (!trades.getColumn(6).isNull())
                f.exitPrice = trades.getColumn(6).getString();
            fills.push_back(std::move(f));
        }
    }
    if (fills.empty())
        return;
    // One transaction for speed on large journals; trades that already have fills are skipped, so a
    // rolled-back run is simply done again at the next open.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement entry(db,
                            "INSERT INTO executions (trade_id, side, executed_at, price, quantity, fee, "
                            "tax, sort_order) VALUES (?, 'entry', ?, ?, ?, ?, ?, 0)");
    // fee and tax are left to their default '0', because the entry row already carries the trade's
    // whole amounts and they would otherwise count twice. Both rows get the opening time, so
    // sort_order 0 and 1 is what keeps the entry before the exit.
    SQLite::Statement exit(db,
                           "INSERT INTO executions (trade_id, side, executed_at, price, quantity, "
                           "sort_order) VALUES (?, 'exit', ?, ?, ?, 1)");
    for (const Fill& f : fills) {
        entry.bind(1, static_cast<int64_t>(f.id));
        entry.bind(2, static_cast<int64_t>(f.openedAt));
        entry.bind(3, f.price);
        entry.bind(4, f.quantity);
        entry.bind(5, f.fee);
        entry.bind(6, f.tax);
        entry.exec();
        entry.reset();
        // A NULL or an empty exit price both mean that no exit row is written.
        if (f.exitPrice && !f.exitPrice->empty()) {
            exit.bind(1, static_cast<int64_t>(f.id));
            exit.bind(2, static_cast<int64_t>(f.openedAt));
            exit.bind(3, *f.exitPrice);
            exit.bind(4, f.quantity);
            exit.exec();
            exit.reset();
        }
    }
    transaction.commit();
}

void open(SQLite::Database& db)
{
    const int version = userVersion(db);
    requireJournalFile(db, version);
    if (version == 0) {
        // A new journal is made whole or not at all: its tables, seed rows, indexes and version in one
        // transaction (one sync), so a crash or a failure part-way leaves a file without any of it,
        // which the next open creates again. Foreign keys first: the pragma does nothing in a transaction.
        db.exec("PRAGMA foreign_keys = ON");
        // Takes the write lock at once instead of at the first write. If a step below throws, the
        // Transaction object rolls everything back as it is destroyed.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const char* table : ownTables)
            createTable(db, table);
        seedDefaults(db);
        createIndexes(db);
        setCurrentVersion(db);
        transaction.commit();
        return;
    }
    if (version < schemaVersion)
        upgrade(db, version);
    // Comes after the upgrade because, with foreign keys on, SQLite refuses to add a REFERENCES
    // column with a non-NULL default, which is what account_id is. The setting belongs to the
    // connection and not to the file, so each open has to make it.
    db.exec("PRAGMA foreign_keys = ON");
    createIndexes(db);
    // Written after all else has succeeded: an upgrade that throws leaves the old number in the
    // file, and the next open starts again from it.
    if (version != schemaVersion)
        setCurrentVersion(db);
}

} // namespace pennaro::schema

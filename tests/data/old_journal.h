/*
 * Builds a SQLite journal as it stood at a chosen schema version and puts a few fixed trades in
 * it. The steps in buildOldFile add up, each one altering the tables the earlier ones made, and
 * the version number is stamped last. addThreeTrades comes second and must get the same version,
 * because it touches columns that exist only from version 2 on. Both work on the caller's open
 * connection and begin no transaction, so each statement commits by itself unless the caller has
 * begun one.
 */
#pragma once

// Journal files as earlier versions of the program left them, built from the history of the schema.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace pennaro::test {

// The schema as each version left it: trades of version 1, then what every later version added.
inline void buildOldFile(SQLite::Database& db, int version, bool withClosedAt = false)
{
    // No version check here: every file gets this table. There is no IF NOT EXISTS, so a database
    // that already has trades makes this throw. strftime returns text, and the CAST makes
    // created_at a whole number of Unix seconds.
    db.exec("CREATE TABLE trades (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, asset_class TEXT NOT NULL, "
            "symbol TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'trade', side TEXT NULL, "
            "trade_flag TEXT NOT NULL DEFAULT 'normal', quantity TEXT NOT NULL, price TEXT NOT NULL, "
            "quote_currency TEXT NOT NULL, gross_amount TEXT NOT NULL, fee TEXT NOT NULL DEFAULT '0', "
            "fee_currency TEXT NOT NULL, tax TEXT NOT NULL DEFAULT '0', opened_at INTEGER NOT NULL, "
            "fx_to_twd TEXT NOT NULL, fx_to_usd TEXT NOT NULL, source TEXT NOT NULL DEFAULT 'manual', "
            "source_ref TEXT NULL, row_hash TEXT NOT NULL, extras TEXT NULL, note TEXT NULL, "
            "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))");
    // Each check is "at least", not "equal": version 5 runs the blocks for 2, 3, 4 and 5 and skips
    // the rest. ADD COLUMN puts a column at the end of the table, so the column order follows the
    // version order.
    if (version >= 2)
        for (const char* c :
             {"direction TEXT NULL", "exit_price TEXT NULL", "leverage TEXT NULL", "realized_pnl TEXT NULL"})
            db.exec(std::string("ALTER TABLE trades ADD COLUMN ") + c);
    if (version >= 3)
        db.exec("CREATE TABLE app_settings (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)");
    if (version >= 4)
        for (const char* c :
             {"take_profit TEXT NULL", "stop_loss TEXT NULL", "rating INTEGER NULL", "image_path TEXT NULL"})
            db.exec(std::string("ALTER TABLE trades ADD COLUMN ") + c);
    if (version >= 5)
        for (const char* c : {"strategy_tag TEXT NULL", "mistake_tags TEXT NULL"})
            db.exec(std::string("ALTER TABLE trades ADD COLUMN ") + c);
    // SQLite adds a NOT NULL column only with a non-null default. Inserts that don't name status,
    // such as those in addThreeTrades, therefore store 'closed'.
    if (version >= 6)
        db.exec("ALTER TABLE trades ADD COLUMN status TEXT NOT NULL DEFAULT 'closed'");
    if (version >= 7) {
        db.exec(
            "CREATE TABLE accounts (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
            "broker TEXT NOT NULL DEFAULT '', type TEXT NOT NULL DEFAULT '現股', currency TEXT NOT NULL "
            "DEFAULT 'TWD', initial_capital TEXT NOT NULL DEFAULT '0', fee_profile TEXT NOT NULL DEFAULT '', "
            "is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)), sort_order INTEGER NOT NULL "
            "DEFAULT 0, note TEXT NULL, created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
            "CURRENT_TIMESTAMP) AS INTEGER)))");
        // SQLite carries out the ON DELETE CASCADE only on a connection that has foreign_keys
        // switched on.
        db.exec(
            "CREATE TABLE executions (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, trade_id INTEGER NOT "
            "NULL REFERENCES trades (id) ON DELETE CASCADE, side TEXT NOT NULL, executed_at INTEGER NOT "
            "NULL, price TEXT NOT NULL, quantity TEXT NOT NULL, fee TEXT NOT NULL DEFAULT '0', tax TEXT NOT "
            "NULL DEFAULT '0', note TEXT NULL, sort_order INTEGER NOT NULL DEFAULT 0)");
        db.exec(
            "CREATE TABLE instruments (symbol TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL DEFAULT '', "
            "asset_class TEXT NOT NULL, point_value TEXT NOT NULL DEFAULT '1', tick_size TEXT NOT NULL "
            "DEFAULT '0', currency TEXT NOT NULL DEFAULT 'TWD', tax_rule TEXT NOT NULL DEFAULT '', margin "
            "TEXT NULL, is_built_in INTEGER NOT NULL DEFAULT 0 CHECK (is_built_in IN (0, 1)))");
        // account_id defaults to 1 here too, but without REFERENCES, so SQLite never checks it
        // against accounts.
        db.exec(
            "CREATE TABLE corporate_actions (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, account_id "
            "INTEGER NOT NULL DEFAULT 1, symbol TEXT NOT NULL, type TEXT NOT NULL, ex_date INTEGER NOT NULL, "
            "cash_per_share TEXT NOT NULL DEFAULT '0', stock_per_share TEXT NOT NULL DEFAULT '0', "
            "split_ratio TEXT NOT NULL DEFAULT '1', source TEXT NOT NULL DEFAULT 'earnings', shares TEXT "
            "NOT NULL DEFAULT '0', supplement_premium TEXT NOT NULL DEFAULT '0', note TEXT NULL, "
            "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))");
        // trades must still be empty at this point: with foreign_keys on, SQLite refuses to add a
        // REFERENCES column with a non-null default to a table that has rows.
        db.exec(
            "ALTER TABLE trades ADD COLUMN account_id INTEGER NOT NULL DEFAULT 1 REFERENCES accounts (id)");
        db.exec("ALTER TABLE trades ADD COLUMN mfe_price TEXT NULL");
        db.exec("ALTER TABLE trades ADD COLUMN mae_price TEXT NULL");
        // The first row of the new table gets id 1, the very account that the account_id defaults
        // point to.
        db.exec("INSERT INTO accounts (name, initial_capital) VALUES ('我的帳戶', '250000')");
        db.exec("INSERT INTO instruments (symbol, name, asset_class, point_value, tick_size, tax_rule, "
                "is_built_in) VALUES ('TX', '臺股期貨（大台）', 'twFutures', '200', '1', 'tw_futures', 1), "
                "('MTX', '小型臺指期貨（小台）', 'twFutures', '50', '1', 'tw_futures', 1), "
                "('TMF', '微型臺指期貨（微台）', 'twFutures', '10', '1', 'tw_futures', 1)");
    }
    // One condition covers both cases, because adding the column twice would fail. Version 7 with
    // the flag gives a file that has closed_at but still calls itself 7.
    if (withClosedAt || version >= 8)
        db.exec("ALTER TABLE trades ADD COLUMN closed_at INTEGER NULL");
    db.exec(std::string("PRAGMA user_version = ") + std::to_string(version));
}

// Three trades opened at 1700000000, +60 and +120 s; the second has an exit price when the column exists.
inline void addThreeTrades(SQLite::Database& db, int version)
{
    for (int i = 0; i < 3; ++i) {
        // Names only columns of version 1, so the same insert works at every version. The amounts
        // agree: 1000 × 600 = 600000.
        SQLite::Statement q(
            db,
            "INSERT INTO trades (asset_class, symbol, side, quantity, price, quote_currency, "
            "gross_amount, fee, fee_currency, tax, opened_at, fx_to_twd, fx_to_usd, row_hash) "
            "VALUES ('stock_tw', ?, 'buy', '1000', '600', 'TWD', '600000', '855', 'TWD', "
            "'1800', ?, '1', '0.03125', ?)");
        q.bind(1, std::string("S") + std::to_string(i));
        q.bind(2, static_cast<int64_t>(1700000000 + 60 * i));
        // 64 times the same letter, 'a' for S0, 'b' for S1 and 'c' for S2, so no two rows share a
        // hash.
        q.bind(3, std::string(64, char('a' + i)));
        q.exec();
    }
    // S0 and S2 keep NULL in both columns, so from version 2 on the file holds trades with and
    // without an exit price.
    if (version >= 2)
        db.exec("UPDATE trades SET exit_price = '650', direction = 'long' WHERE symbol = 'S1'");
}

} // namespace pennaro::test

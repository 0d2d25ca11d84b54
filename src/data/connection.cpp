/*
 * Puts a connection under SQLite's restricted settings, or throws when defensive mode cannot be
 * had.
 */
#include "data/connection.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pennaro {

void hardenConnection(SQLite::Database& db)
{
    sqlite3* handle = db.getHandle();
    int defensive = 0;
    // `defensive` receives the setting now in force, so SQLITE_OK alone is not enough.
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1)
        throw std::runtime_error("SQLite cannot turn on its defensive mode");
    db.exec("PRAGMA trusted_schema = OFF");
}

} // namespace pennaro

#pragma once

// Creation, upgrade and seeding of the journal file. Runs on the database worker at the first
// statement of every connection, before anything else is answered.

#include <SQLiteCpp/Database.h>

#include <stdexcept>

namespace pennaro::schema {

inline constexpr int schemaVersion = 9;

// The file holds another program's data (it is not created over or "repaired").
class ForeignDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The open steps: create or upgrade, foreign keys on, seed a new file, user version to 9 last.
void open(SQLite::Database& db);

bool hasTable(SQLite::Database& db, const char* name);
bool hasColumn(SQLite::Database& db, const char* name); // looks at `trades` only
// True when every table of the current schema is there.
bool hasOwnTables(SQLite::Database& db);
bool hasColumnOf(SQLite::Database& db, const char* table, const char* name);
void seedDefaults(SQLite::Database& db);
void migrateToV7(SQLite::Database& db);
void backfillExecutions(SQLite::Database& db);
// The indexes of the fills table, made again after a large run wrote it without them.
void createFillsIndexes(SQLite::Database& db);
// Version 9: the table of imported fills, and each execution row's link to the fill it is a share of.
void migrateToV9(SQLite::Database& db);
int userVersion(SQLite::Database& db);
// True when the file's schema holds only objects that the open steps of some version create (its
// tables and indexes, and SQLite's own companions of them): no view, trigger, virtual table, or
// table or index of another name.
bool holdsOnlyOwnObjects(SQLite::Database& db);

} // namespace pennaro::schema

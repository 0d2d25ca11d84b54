#pragma once

// What every SQLite connection of the program sets before its first statement.

#include <SQLiteCpp/Database.h>

namespace pennaro {

// Defensive mode (no writes to the schema table or to the file's pages through SQL, no switching the
// journal off) and an untrusted schema (a view, trigger, index or generated column of the file may
// call only functions that are harmless whatever their arguments): a journal file, restored from a
// backup or changed by another program, then cannot make the program's own statements do more than
// they say.
void hardenConnection(SQLite::Database& db);

} // namespace pennaro

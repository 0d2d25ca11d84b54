#pragma once

// Small helpers over SQLiteCpp: binding companion columns and reading typed columns back.

#include "domain/trading/records.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pennaro::sql {

// A row held NULL in a NOT NULL column, or a column was missing from a result.
class DataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void bind(SQLite::Statement& statement, int index, const SqlValue& value);
// Binds without a copy; the texts live in `keep`, which must outlive the statement's next step.
using BoundTexts = std::vector<QByteArray>;
void bindNoCopy(SQLite::Statement& statement, int index, const SqlValue& value, BoundTexts& keep);
void bind(SQLite::Statement& statement, int index, const QString& text);

// The text of an INSERT of the given columns, with one "?" per column.
std::string insertText(const char* table, const SqlColumns& columns);
// INSERT of the given columns into the table (names come from the companions, never from input);
// returns the new rowid.
std::int64_t insertRow(SQLite::Database& db, const char* table, const SqlColumns& columns);
// UPDATE of the given columns where `keyColumn` = key; returns the number of changed rows.
int updateRows(SQLite::Database& db, const char* table, const SqlColumns& columns, const char* keyColumn,
               const SqlValue& key);

QString text(const SQLite::Column& column, const char* name);
OptText optText(const SQLite::Column& column);
std::int64_t integer(const SQLite::Column& column, const char* name);
OptInt optInteger(const SQLite::Column& column);
QDateTime dateTime(const SQLite::Column& column, const char* name);
OptDateTime optDateTime(const SQLite::Column& column);

inline QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace pennaro::sql

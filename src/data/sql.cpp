/*
 * Turns companion columns into INSERT and UPDATE statements with one placeholder per value, binds
 * the values, and converts result columns to Qt types. Statement text and bindings are produced by
 * separate loops over the same SqlColumns, so parameter n always belongs to column n. Table and
 * column names go into the SQL unescaped, while values are only ever bound.
 */
#include "data/sql.h"

#include "domain/trading/datetime.h"

namespace pennaro::sql {

void bind(SQLite::Statement& statement, int index, const QString& text)
{
    // Bound as TEXT and copied by SQLite (SQLiteCpp's pointer-and-size overload would bind a BLOB).
    const QByteArray utf8 = text.toUtf8();
    // The C string overload would cut the text at its first NUL; the std::string overload passes
    // the length along.
    if (utf8.contains('\0'))
        statement.bind(index, utf8.toStdString());
    else
        statement.bind(index, utf8.constData());
}

void bind(SQLite::Statement& statement, int index, const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        statement.bind(index);
    else if (const auto* i = std::get_if<std::int64_t>(&value))
        statement.bind(index, static_cast<int64_t>(*i));
    else
        bind(statement, index, std::get<QString>(value));
}

// Falls back to the copying bind() for values that are not text, for text with a NUL inside, and
// once keep is full. With a capacity of 64, the 65th text is copied.
void bindNoCopy(SQLite::Statement& statement, int index, const SqlValue& value, BoundTexts& keep)
{
    const QString* text = std::get_if<QString>(&value);
    if (!text)
        return bind(statement, index, value);
    if (keep.capacity() < 64)
        keep.reserve(64); // no reallocation moves a bound buffer
    if (keep.size() == keep.capacity())
        return bind(statement, index, value);
    keep.push_back(text->toUtf8());
    const QByteArray& utf8 = keep.back();
    if (utf8.contains('\0'))
        return bind(statement, index, value);
    statement.bindNoCopy(index, utf8.constData());
}

// Columns symbol and price for trades give "INSERT INTO trades (symbol, price) VALUES (?, ?)".
// Without columns it uses DEFAULT VALUES, as SQLite does not accept empty parentheses.
std::string insertText(const char* table, const SqlColumns& columns)
{
    std::string text = std::string("INSERT INTO ") + table;
    if (columns.empty()) {
        text += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& [name, value] : columns) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += name;
            marks += '?';
        }
        text += " (" + names + ") VALUES (" + marks + ")";
    }
    return text;
}

std::int64_t insertRow(SQLite::Database& db, const char* table, const SqlColumns& columns)
{
    SQLite::Statement statement(db, insertText(table, columns));
    int index = 1;
    for (const auto& column : columns)
        bind(statement, index++, column.second);
    statement.exec();
    // The rowid is kept per connection, so it is read before another insert can replace it.
    return db.getLastInsertRowid();
}

int updateRows(SQLite::Database& db, const char* table, const SqlColumns& columns, const char* keyColumn,
               const SqlValue& key)
{
    // An UPDATE with an empty SET list is not valid SQL.
    if (columns.empty())
        return 0;
    std::string text = std::string("UPDATE ") + table + " SET ";
    bool first = true;
    for (const auto& column : columns) {
        if (!first)
            text += ", ";
        first = false;
        text += column.first;
        text += " = ?";
    }
    text += std::string(" WHERE ") + keyColumn + " = ?";
    SQLite::Statement statement(db, text);
    int index = 1;
    for (const auto& column : columns)
        bind(statement, index++, column.second);
    // index now stands one past the last column: with two columns the key is parameter 3. A null
    // key matches no row, since "= NULL" is never true in SQL.
    bind(statement, index, key);
    return statement.exec();
}

namespace {
[[noreturn]] void nullInNotNull(const char* name)
{
    throw DataError(std::string("NULL in the NOT NULL column ") + name);
}
} // namespace

QString text(const SQLite::Column& column, const char* name)
{
    if (column.isNull())
        nullInNotNull(name);
    // Reads by byte count, so text with a NUL inside comes back whole.
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

// Only NULL becomes nullopt; an empty text is returned as a present, empty value.
OptText optText(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

std::int64_t integer(const SQLite::Column& column, const char* name)
{
    if (column.isNull())
        nullInNotNull(name);
    return column.getInt64();
}

OptInt optInteger(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

// integer() does the NULL check, so a NULL time throws DataError with the column's name.
QDateTime dateTime(const SQLite::Column& column, const char* name)
{
    return datetime::fromEpochSeconds(integer(column, name));
}

OptDateTime optDateTime(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return datetime::fromEpochSeconds(column.getInt64());
}

} // namespace pennaro::sql

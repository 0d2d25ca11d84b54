#pragma once

// Journals on disk for the backup and restore tests: made through the program's own open steps, told
// apart by a marker setting, and read back through a read-only connection that changes nothing.

#include "data/app_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace pennaro::test {

inline const char markerKey[] = "test.marker";

// A journal at path with `trades` trades (each with a note of noteBytes × 2 characters) and the marker.
inline void makeJournal(const QString& path, int trades, const QString& marker, int noteBytes = 16)
{
    AppDatabase db(path);
    db.run([=](SQLite::Database& c) {
          SQLite::Statement fill(
              c,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
              "INSERT INTO trades (asset_class, symbol, quantity, price, quote_currency, gross_amount, "
              "fee_currency, opened_at, fx_to_twd, fx_to_usd, row_hash, note) "
              "SELECT 'stock_tw', 'S' || i, '1000', '600', 'TWD', '600000', 'TWD', 1700000000 + i, '1', "
              "'0.03125', hex(randomblob(32)), hex(randomblob(?)) FROM n");
          fill.bind(1, trades);
          fill.bind(2, noteBytes);
          fill.exec();
          ops::setSetting(c, QString::fromLatin1(markerKey), marker);
      }).waitForFinished();
}

// What a journal file holds, read without changing it; `readable` is false when it cannot be read.
struct JournalState {
    bool readable = false;
    bool whole = false; // PRAGMA quick_check said "ok"
    QString marker;
    qint64 trades = -1;
};

inline JournalState readJournal(const QString& path)
{
    JournalState state;
    if (!QFileInfo::exists(path))
        return state;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        state.trades = db.execAndGet("SELECT COUNT(*) FROM trades").getInt64();
        SQLite::Statement marker(db, "SELECT value FROM app_settings WHERE key = ?");
        marker.bind(1, markerKey);
        if (marker.executeStep())
            state.marker = QString::fromStdString(marker.getColumn(0).getString());
        state.whole = db.execAndGet("PRAGMA quick_check").getString() == "ok";
        state.readable = true;
    } catch (const std::exception&) {
    }
    return state;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The names in a folder, sorted, without subfolders' contents.
inline QStringList folderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace pennaro::test

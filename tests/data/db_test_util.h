/*
 * Supports database tests with a bounded wait on the Qt event loop, the path of a database file in
 * a fresh directory, and a trade row filled with consistent values. The three stand alone and
 * share no state. A test opens its database at the path, inserts the row, then waits for whatever
 * the event loop delivers.
 */
#pragma once

#include "data/app_database.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <functional>

namespace pennaro::test {

// Runs the event loop until `done` holds; gives up after a generous limit so a broken watch fails
// the test instead of hanging it.
inline bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer limit(20000);
    // The condition is tested before the limit, so one that already holds succeeds without
    // processing events.
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QString freshDbPath() { return QDir(freshDir()).filePath(QStringLiteral("pennaro.sqlite")); }

// Amounts agree with each other: 1000 × 600 = 600000.
inline TradesCompanion sampleTrade(const QString& symbol = QStringLiteral("2330"),
                                   QDateTime openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30)))
{
    return TradesCompanion::insert(QStringLiteral("stock_tw"),
                                   symbol,
                                   QStringLiteral("1000"),
                                   QStringLiteral("600"),
                                   QStringLiteral("TWD"),
                                   QStringLiteral("600000"),
                                   QStringLiteral("TWD"),
                                   openedAt,
                                   QStringLiteral("1"),
                                   QStringLiteral("0.03125"),
                                   QString(64, QLatin1Char('a')));
}

} // namespace pennaro::test

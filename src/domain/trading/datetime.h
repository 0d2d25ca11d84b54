#pragma once

#include "domain/trading/trade_time.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace pennaro::datetime {

// Whole seconds since the Unix epoch; any fraction of a second is dropped.
std::int64_t toEpochSeconds(const QDateTime& value);
inline std::int64_t toEpochSeconds(TradeTime value) { return value.toSecsSinceEpoch(); }
// Local date-time of whole seconds since the Unix epoch.
QDateTime fromEpochSeconds(std::int64_t seconds);
// ISO 8601 with milliseconds: "2024-03-05T09:30:00.000" for a local time, with "Z" for a UTC instant.
QString isoWithMillis(const QDateTime& value);
// Local "yyyy-MM-ddTHH:mm:ss", the date-time text of the command-line output.
QString localIso(const QDateTime& value);

// Trade date-times of stored seconds since the epoch, for reading rows by the thousand. Asking the
// system for the local offset costs a microsecond or more per value, so each day's offset from UTC
// is asked once, at the day's first and last second; a day where these differ has a clock change in
// it, and each of its times goes to the system. One clock per read: it does not notice the system's
// zone changing under it.
class EpochClock
{
public:
    TradeTime at(std::int64_t seconds);
    // How many times the system has been asked for a local time: what the reads so far cost.
    std::int64_t systemLookups() const { return m_lookups; }

private:
    struct Day {
        std::int64_t day = std::numeric_limits<std::int64_t>::min();
        bool steady = false;
        int offset = 0;
    };
    // A slot for every day of 22 years: trades built from fills are stored position by position, so a
    // read in id order goes through years of days for each position before the next one's, and a
    // table of a few weeks had to ask the system again on nearly every row.
    static constexpr std::size_t kDays = 8192;
    std::vector<Day> m_days; // made when first asked
    std::int64_t m_lookups = 0;
};

// Local "yyyy-MM-ddTHH:mm:ss" and ISO 8601 with milliseconds of a trade's date-time, at its own
// offset: the command line's equity curve and the export write them by the million.
QString localIso(TradeTime value);
QString isoWithMillis(TradeTime value);

// Local wall-clock dates and times as instants, for conversions by the thousand (an import). Asking
// the system for the local offset costs microseconds per call (on Linux a look at the zone file), so
// each day's offset is asked once, at the day's first and last millisecond and at the ends of the
// days either side; a day where these differ has a clock change in it or at its edge, and each of its
// times goes to the system. The results have the
// local date and time of QDateTime(date, time, Qt::LocalTime) and its instant, in a fixed-offset
// zone, so reading them back never asks the system again. Keep one clock per run: it does not notice
// the system's zone changing under it.
class LocalClock
{
public:
    QDateTime at(QDate date, QTime time);
    // The instant of a wall-clock date and time in a named zone (an IANA id), as a UTC date-time.
    // Each zone is looked up once per clock.
    QDateTime inZone(QDate date, QTime time, const QByteArray& ianaId);
    // How many days the system has been asked about.
    std::int64_t systemLookups() const { return m_lookups; }

private:
    struct Day {
        qint64 julian = std::numeric_limits<qint64>::min();
        bool steady = false;
        int offset = 0;
    };
    // A slot for every day of 22 years, as EpochClock: a broker's file sorted by symbol runs through
    // its years again for each symbol.
    static constexpr std::size_t kDays = 8192;
    std::vector<Day> m_days; // made when first asked
    std::int64_t m_lookups = 0;
    QMap<int, QTimeZone> m_zones;
    QMap<QByteArray, QTimeZone> m_named;
};

} // namespace pennaro::datetime

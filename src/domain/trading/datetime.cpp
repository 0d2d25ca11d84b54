#include "domain/trading/datetime.h"

namespace pennaro::datetime {

std::int64_t toEpochSeconds(const QDateTime& value)
{
    // Floor division, so a time before the epoch with milliseconds still drops its fraction
    // toward the earlier second rather than toward zero.
    const qint64 ms = value.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime fromEpochSeconds(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

namespace {

// "yyyy-MM-ddTHH:mm:ss", with ".zzz" when asked, written by hand: row hashes and the command line's
// equity curve write it a hundred thousand times, and pattern formatting costs several times more.
// Empty for a year outside 0..9999, which the caller formats the slow way.
QString isoText(QDate date, QTime time, bool millis, bool utc)
{
    char16_t buffer[24];
    int at = 0;
    auto put = [&](int number, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buffer[at + i] = char16_t(u'0' + number % 10);
            number /= 10;
        }
        at += width;
    };
    const int year = date.year();
    if (year < 0 || year > 9999)
        return QString();
    put(year, 4);
    buffer[at++] = u'-';
    put(date.month(), 2);
    buffer[at++] = u'-';
    put(date.day(), 2);
    buffer[at++] = u'T';
    put(time.hour(), 2);
    buffer[at++] = u':';
    put(time.minute(), 2);
    buffer[at++] = u':';
    put(time.second(), 2);
    if (millis) {
        buffer[at++] = u'.';
        put(time.msec(), 3);
    }
    if (utc)
        buffer[at++] = u'Z';
    return QString(reinterpret_cast<const QChar*>(buffer), at);
}

} // namespace

QString isoWithMillis(const QDateTime& value)
{
    const QString text = isoText(value.date(), value.time(), true, value.timeSpec() == Qt::UTC);
    return text.isNull() ? value.toString(Qt::ISODateWithMs) : text;
}

TradeTime EpochClock::at(std::int64_t seconds)
{
    constexpr std::int64_t secondsPerDay = 86'400;
    constexpr std::int64_t farAway = std::int64_t(1) << 40; // beyond any calendar date Qt keeps
    if (seconds > -farAway && seconds < farAway) {
        const std::int64_t dayNumber =
            seconds >= 0 ? seconds / secondsPerDay : -((-seconds - 1) / secondsPerDay) - 1;
        if (m_days.empty())
            m_days.resize(kDays);
        Day& day = m_days[static_cast<std::size_t>(dayNumber) & (kDays - 1)];
        if (day.day != dayNumber) {
            const QDateTime first = fromEpochSeconds(dayNumber * secondsPerDay);
            const QDateTime last = fromEpochSeconds(dayNumber * secondsPerDay + secondsPerDay - 1);
            m_lookups += 2;
            day.day = dayNumber;
            day.offset = first.offsetFromUtc();
            day.steady = first.isValid() && last.isValid() && last.offsetFromUtc() == day.offset;
        }
        if (day.steady)
            return TradeTime::fromEpoch(seconds, day.offset);
    }
    ++m_lookups;
    return TradeTime::local(seconds);
}

QDateTime LocalClock::at(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time, Qt::LocalTime);
    const qint64 julian = date.toJulianDay();
    if (m_days.empty())
        m_days.resize(kDays);
    Day& day = m_days[static_cast<std::size_t>(julian) & (kDays - 1)];
    if (day.julian != julian) {
        ++m_lookups;
        // A change at midnight leaves both ends of the day on one offset, so the ends of the days
        // either side are asked as well: the day before's last millisecond and the day after's first.
        const QTime lastMs(23, 59, 59, 999);
        const QDateTime first(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime ends[] = {QDateTime(date.addDays(-1), lastMs, Qt::LocalTime),
                                  QDateTime(date, lastMs, Qt::LocalTime),
                                  QDateTime(date.addDays(1), QTime(0, 0), Qt::LocalTime)};
        day.julian = julian;
        day.offset = first.offsetFromUtc();
        day.steady = first.isValid() && first.time() == QTime(0, 0);
        for (const QDateTime& end : ends)
            day.steady = day.steady && end.isValid() && end.offsetFromUtc() == day.offset;
    }
    if (!day.steady)
        return QDateTime(date, time, Qt::LocalTime);
    auto zone = m_zones.constFind(day.offset);
    if (zone == m_zones.constEnd())
        zone = m_zones.insert(day.offset, QTimeZone(day.offset));
    return QDateTime(date, time, *zone);
}

QDateTime LocalClock::inZone(QDate date, QTime time, const QByteArray& ianaId)
{
    auto zone = m_named.constFind(ianaId);
    if (zone == m_named.constEnd())
        zone = m_named.insert(ianaId, QTimeZone(ianaId));
    return QDateTime(date, time, *zone).toUTC();
}

QString localIso(const QDateTime& value)
{
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString localIso(TradeTime value)
{
    if (!value.isValid())
        return QString();
    const QString text = isoText(value.date(), value.time(), false, false);
    return text.isNull() ? localIso(value.toDateTime()) : text;
}

QString isoWithMillis(TradeTime value)
{
    if (!value.isValid())
        return QString();
    const QString text = isoText(value.date(), value.time(), true, false);
    return text.isNull() ? isoWithMillis(value.toDateTime()) : text;
}

} // namespace pennaro::datetime

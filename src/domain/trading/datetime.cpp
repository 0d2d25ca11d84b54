#include "domain/trading/datetime.h"

namespace pennaro::datetime {

std::int64_t toEpochSeconds(const QDateTime &value) {
    // Floor division, so a time before the epoch with milliseconds still drops its fraction
    // toward the earlier second rather than toward zero.
    const qint64 ms = value.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime fromEpochSeconds(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QString isoWithMillis(const QDateTime &value) {
    // Written by hand: row hashes are made for every imported row, and pattern formatting costs
    // several times more.
    const QDate date = value.date();
    const QTime time = value.time();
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
    if (year < 0 || year > 9999) return value.toString(Qt::ISODateWithMs);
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
    buffer[at++] = u'.';
    put(time.msec(), 3);
    if (value.timeSpec() == Qt::UTC) buffer[at++] = u'Z';
    return QString(reinterpret_cast<const QChar *>(buffer), at);
}

QDateTime LocalClock::at(QDate date, QTime time) {
    if (!date.isValid() || !time.isValid()) return QDateTime(date, time, Qt::LocalTime);
    const qint64 julian = date.toJulianDay();
    Day &day = m_days[static_cast<std::size_t>(julian & 63)];
    if (day.julian != julian) {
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
        for (const QDateTime &end : ends) day.steady = day.steady && end.isValid() && end.offsetFromUtc() == day.offset;
    }
    if (!day.steady) return QDateTime(date, time, Qt::LocalTime);
    auto zone = m_zones.constFind(day.offset);
    if (zone == m_zones.constEnd()) zone = m_zones.insert(day.offset, QTimeZone(day.offset));
    return QDateTime(date, time, *zone);
}

QString localIso(const QDateTime &value) {
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace pennaro::datetime

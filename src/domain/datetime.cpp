#include "domain/datetime.h"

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
    if (value.timeSpec() == Qt::UTC) return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString localIso(const QDateTime &value) {
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace pennaro::datetime

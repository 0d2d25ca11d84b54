#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace pennaro::datetime {

// Whole seconds since the Unix epoch; any fraction of a second is dropped.
std::int64_t toEpochSeconds(const QDateTime &value);
// Local date-time of whole seconds since the Unix epoch.
QDateTime fromEpochSeconds(std::int64_t seconds);
// ISO 8601 with milliseconds: "2024-03-05T09:30:00.000" for a local time, with "Z" for a UTC instant.
QString isoWithMillis(const QDateTime &value);
// Local "yyyy-MM-ddTHH:mm:ss", the date-time text of the command-line output.
QString localIso(const QDateTime &value);

}  // namespace pennaro::datetime

#pragma once

// Time zones as exports name them, in a cell ("Z", "+08:00", "UTC", "ET", "(美東)", "HKT"), in a header
// ("Date(UTC)", "Opening Time (UTC+2)", "UTC_Time") or by the user's choice for the whole file, and the
// instant of a wall-clock time in one of them. Named zones follow their own daylight saving rules.

#include "domain/trading/datetime.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>
#include <span>

namespace pennaro::importing {

struct Zone {
    enum class Kind { local, offset, named };
    Kind kind = Kind::local;
    int offsetSeconds = 0; // Kind::offset: east of UTC
    QByteArray ianaId;     // Kind::named

    static Zone local() { return {}; }
    static Zone offset(int seconds) { return {Kind::offset, seconds, {}}; }
    static Zone named(QByteArray id) { return {Kind::named, 0, std::move(id)}; }
    bool operator==(const Zone&) const = default;
};

// A zone named by a whole text: "Z", "UTC", "GMT+8", "UTC-05:00", "+0800", "ET", "EST", "HKT",
// "美東", "(香港)", or an IANA id such as "Asia/Taipei". None for anything else.
std::optional<Zone> zoneFromText(QStringView text);

// The zone a column header names: "UTC" or "GMT" as a word, with an offset after it or not, or a zone
// name in parentheses ("成交時間(美東)"). None when the header names none.
std::optional<Zone> zoneOfHeader(QStringView header);

// The zone of the "檔案時區" option: an empty id is the local time.
Zone fileZone(const QByteArray& ianaId);

// The choices of "檔案時區", the local time first.
struct FileZoneChoice {
    QString label;
    QByteArray ianaId; // empty: the local time
};
std::span<const FileZoneChoice> fileZoneChoices();

// The instant of a wall-clock date and time in a zone: a UTC date-time for a zone with an offset or a
// name (so that the row hash does not depend on the machine's zone), a local one for the local time.
// The clock, when given, keeps the zones it has looked up.
QDateTime wallTimeIn(QDate date, QTime time, const Zone& zone, datetime::LocalClock* clock = nullptr);

} // namespace pennaro::importing

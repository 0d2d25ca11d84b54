/*
 * Turns the zone text of a cell, a column header or the file option into a Zone, and a wall-clock
 * date and time in that Zone into an instant. Parsing narrows and lower-cases the text first, then
 * tries UTC and GMT forms, bare offsets, the name table and IANA ids in that order, and the first
 * form that matches decides. A header is first searched for UTC or GMT as a word, then each text
 * in parentheses goes through the cell rules. Text that names no zone gives an empty optional
 * rather than a default, so the caller chooses the fallback.
 */
#include "domain/csv/zone_rules.h"

#include "domain/csv/number_rules.h"

#include <QTimeZone>

namespace pennaro::importing {

namespace {

// A name matches only when it equals the whole lower-cased text, so "best" does not match "est".
struct ZoneName {
    QStringView name; // lower case
    const char* ianaId;
};

// Zone names of exports, in lower case. US Eastern abbreviations all follow New York's rules: exports
// that write "EST" the whole year through mean the time on the exchange's clock.
constexpr ZoneName zoneNames[] = {
    {u"et", "America/New_York"},
    {u"est", "America/New_York"},
    {u"edt", "America/New_York"},
    {u"eastern", "America/New_York"},
    {u"us/eastern", "America/New_York"},
    {u"美東", "America/New_York"},
    {u"美东", "America/New_York"},
    {u"美東時間", "America/New_York"},
    {u"美东时间", "America/New_York"},
    {u"紐約", "America/New_York"},
    {u"纽约", "America/New_York"},
    {u"pt", "America/Los_Angeles"},
    {u"pst", "America/Los_Angeles"},
    {u"pdt", "America/Los_Angeles"},
    {u"美西", "America/Los_Angeles"},
    {u"hkt", "Asia/Hong_Kong"},
    {u"香港", "Asia/Hong_Kong"},
    {u"香港時間", "Asia/Hong_Kong"},
    {u"香港时间", "Asia/Hong_Kong"},
    {u"台北", "Asia/Taipei"},
    {u"臺北", "Asia/Taipei"},
    {u"台灣", "Asia/Taipei"},
    {u"臺灣", "Asia/Taipei"},
    {u"台湾", "Asia/Taipei"},
    {u"台北時間", "Asia/Taipei"},
    {u"臺北時間", "Asia/Taipei"},
    {u"北京", "Asia/Shanghai"},
    {u"北京時間", "Asia/Shanghai"},
    {u"北京时间", "Asia/Shanghai"},
    {u"myt", "Asia/Kuala_Lumpur"},
    {u"sgt", "Asia/Singapore"},
    {u"新加坡", "Asia/Singapore"},
    {u"jst", "Asia/Tokyo"},
    {u"東京", "Asia/Tokyo"},
    {u"东京", "Asia/Tokyo"},
    {u"kst", "Asia/Seoul"},
    {u"倫敦", "Europe/London"},
    {u"伦敦", "Europe/London"},
};

// "8", "08", "0800", "08:00", "5:45" after a sign; hours up to 14, as real offsets are.
std::optional<int> offsetFrom(QStringView text)
{
    // The sign is required: a bare "8" or "0800" is not taken for an offset.
    if (text.size() < 2 || (text[0] != u'+' && text[0] != u'-'))
        return std::nullopt;
    const int sign = text[0] == u'-' ? -1 : 1;
    const QStringView rest = text.mid(1);
    int hours = 0, minutes = 0;
    const qsizetype colon = rest.indexOf(u':');
    auto number = [](QStringView digits, int& value) {
        // At most two digits, which also keeps value from overflowing.
        if (digits.isEmpty() || digits.size() > 2)
            return false;
        value = 0;
        for (const QChar c : digits) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return true;
    };
    // With a colon the minutes need exactly two digits, so "+8:5" is refused while "+5:45" gives 5
    // * 3600 + 45 * 60 = 20700.
    if (colon >= 0) {
        if (!number(rest.left(colon), hours) || rest.size() - colon - 1 != 2 ||
            !number(rest.mid(colon + 1), minutes))
            return std::nullopt;
    } else if (rest.size() <= 2) {
        if (!number(rest, hours))
            return std::nullopt;
    } else if (rest.size() <= 4) {
        // Without a colon the last two digits are the minutes: "+545" splits into 5 and 45,
        // "-0330" into 03 and 30.
        if (!number(rest.left(rest.size() - 2), hours) || !number(rest.right(2), minutes))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    // The sign covers the minutes too: "-0330" is -(10800 + 1800) = -12600 seconds.
    return sign * (hours * 3600 + minutes * 60);
}

// Strips one pair of ASCII parentheses. The result is a view into the same characters, so the text
// behind it must outlive it.
QStringView withoutParentheses(QStringView t)
{
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')')
        return t.mid(1, t.size() - 2).trimmed();
    return t;
}

// A position outside the text counts as no letter, so a word at either end of a header needs no
// bounds check by the caller.
bool isLetterAt(QStringView text, qsizetype at) { return at >= 0 && at < text.size() && text[at].isLetter(); }

} // namespace

std::optional<Zone> zoneFromText(QStringView text)
{
    // Kept in a named local because t is a view of what it returns.
    const NarrowText narrowed(text);
    const QStringView t = withoutParentheses(narrowed.view().trimmed());
    if (t.isEmpty())
        return std::nullopt;
    if (t == u"Z" || t == u"z")
        return Zone::offset(0);
    // A separate copy, since the IANA lookup below needs t in its original case.
    const QString lower = t.toString().toLower();
    if (lower.startsWith(u"utc") || lower.startsWith(u"gmt")) {
        const QStringView rest = QStringView(lower).mid(3).trimmed();
        if (rest.isEmpty())
            return Zone::offset(0);
        if (const auto seconds = offsetFrom(rest))
            return Zone::offset(*seconds);
        // Text that starts with utc or gmt but goes on with something other than an offset ends
        // here and never reaches the name table or the id lookup.
        return std::nullopt;
    }
    if (const auto seconds = offsetFrom(t))
        return Zone::offset(*seconds);
    for (const ZoneName& zone : zoneNames)
        if (lower == zone.name)
            return Zone::named(QByteArray(zone.ianaId));
    // The slash keeps ordinary words away from the system's zone lookup. "us/eastern" has one too,
    // but the table has already answered it.
    if (t.contains(u'/') && !t.contains(u' ')) {
        const QByteArray id = t.toLatin1();
        if (QTimeZone::isTimeZoneIdAvailable(id))
            return Zone::named(id);
    }
    return std::nullopt;
}

std::optional<Zone> zoneOfHeader(QStringView header)
{
    const QString lower = narrowWidth(header).toLower();
    const QStringView h(lower);
    for (qsizetype i = 0; i + 3 <= h.size(); ++i) {
        const QStringView word = h.mid(i, 3);
        // "outcome" contains "utc" with letters around it and is skipped; in "utc_time" the
        // underscore is no letter, so the word counts.
        if ((word != u"utc" && word != u"gmt") || isLetterAt(h, i - 1) || isLetterAt(h, i + 3))
            continue;
        qsizetype at = i + 3;
        while (at < h.size() && h[at] == u' ')
            ++at;
        if (at < h.size() && (h[at] == u'+' || h[at] == u'-')) {
            // Takes the sign and the digits and colons after it: "(utc+2)" stops at the closing
            // parenthesis and passes on "+2", which is 7200 seconds.
            qsizetype end = at + 1;
            while (end < h.size() && ((h[end] >= u'0' && h[end] <= u'9') || h[end] == u':'))
                ++end;
            if (const auto seconds = offsetFrom(h.mid(at, end - at)))
                return Zone::offset(*seconds);
            return std::nullopt;
        }
        return Zone::offset(0);
    }
    // Goes on past parentheses that hold no zone, so a unit in a first pair does not hide a zone
    // in a second.
    for (qsizetype open = h.indexOf(u'('); open >= 0; open = h.indexOf(u'(', open + 1)) {
        const qsizetype close = h.indexOf(u')', open);
        if (close < 0)
            break;
        if (const auto zone = zoneFromText(h.mid(open + 1, close - open - 1)))
            return zone;
    }
    return std::nullopt;
}

Zone fileZone(const QByteArray& ianaId)
{
    if (ianaId.isEmpty())
        return Zone::local();
    // Gives the same Zone as the text "UTC" does in zoneFromText, so the two compare equal.
    if (ianaId == "UTC")
        return Zone::offset(0);
    return Zone::named(ianaId);
}

std::span<const FileZoneChoice> fileZoneChoices()
{
    // Static storage keeps the returned span valid after the call.
    static const FileZoneChoice choices[] = {
        {QStringLiteral("本機時間"), QByteArray()},
        {QStringLiteral("UTC"), QByteArrayLiteral("UTC")},
        {QStringLiteral("美東（紐約）"), QByteArrayLiteral("America/New_York")},
        {QStringLiteral("香港"), QByteArrayLiteral("Asia/Hong_Kong")},
        {QStringLiteral("倫敦"), QByteArrayLiteral("Europe/London")},
        // Trading-platform servers keep Eastern European time, UTC+2 in winter and UTC+3 in summer.
        {QStringLiteral("MT 伺服器（UTC+2/+3）"), QByteArrayLiteral("Europe/Athens")},
    };
    return choices;
}

QDateTime wallTimeIn(QDate date, QTime time, const Zone& zone, datetime::LocalClock* clock)
{
    switch (zone.kind) {
    case Zone::Kind::local:
        return clock ? clock->at(date, time) : QDateTime(date, time, Qt::LocalTime);
    case Zone::Kind::offset:
        // Reads the wall time as if it were UTC, then takes the offset away: 09:30 at +08:00
        // becomes 01:30 UTC, and a negative offset moves it later.
        return QDateTime(date, time, Qt::UTC).addSecs(-zone.offsetSeconds);
    case Zone::Kind::named:
        break;
    }
    return clock ? clock->inZone(date, time, zone.ianaId)
                 : QDateTime(date, time, QTimeZone(zone.ianaId)).toUTC();
}

} // namespace pennaro::importing

/*
 * Reads one cell text into an instant by trying forms in a fixed order: epoch number, Excel
 * serial, ISO 8601, and last a split into date, time, half-day and zone pieces. The first three
 * look at the length and position of digits and give up early, so the slower split sees only what
 * they leave over. Times without a zone of their own go through wallTimeIn with the zone of the
 * file's rules. SlashedDateOrder is fed the values of a column beforehand, and its answer is what
 * the dayFirst rule carries into readDate.
 */
#include "domain/csv/date_rules.h"

#include "domain/csv/number_rules.h"

#include <QVarLengthArray>

#include <cmath>

namespace pennaro::importing {

namespace {

constexpr qint64 maxEpochMs = 8640000000000000LL;

// ASCII digits only, unlike QChar::isDigit, because numberOf subtracts '0' from the code unit.
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool allDigits(QStringView t)
{
    // Empty text does not count as digits, which is how a missing month, day or fraction is
    // refused by the callers below.
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (!isDigit(c))
            return false;
    return true;
}

// Has no checks of its own: callers pass text already known to be ASCII digits and at most five of
// them, so the int cannot overflow.
int numberOf(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - '0');
    return value;
}

// Epoch numbers: the count of characters picks the unit. None: not an epoch number; an empty inner
// optional: an epoch number out of range, which no other rule may read either.
std::optional<std::optional<QDateTime>> parseEpoch(QStringView text)
{
    // A sign is stepped over for the digit check but still counts in the length that picks the
    // unit.
    const qsizetype first = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    if (first >= text.size() || !allDigits(text.mid(first)))
        return std::nullopt;
    const qsizetype length = text.size();
    // Shorter numbers belong to the later readers: 45292 goes on to parseSerial and 20240105 to
    // parseIso.
    if (length < 10)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt; // beyond 64 bits: not a number the rules know
    qint64 ms = 0;
    // 1704448800 has 10 characters and is taken as seconds, 1704448800000 has 13 and is
    // milliseconds; 16 to 18 are microseconds and 19 or more nanoseconds, both cut down to whole
    // milliseconds.
    if (length >= 19)
        ms = value / 1000000;
    else if (length >= 16)
        ms = value / 1000;
    else if (length >= 13)
        ms = value;
    else {
        if (value > maxEpochMs / 1000 || value < -maxEpochMs / 1000)
            return std::optional<QDateTime>();
        ms = value * 1000;
    }
    if (ms > maxEpochMs || ms < -maxEpochMs)
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

// Excel's day numbers (days since 30 December 1899, the time as the fraction): five digits cover the
// years 1927 to 2173, and no other date form is a bare five-digit number.
std::optional<std::pair<QDate, QTime>> parseSerial(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    const QStringView days = point < 0 ? text : text.left(point);
    // Exactly five digits must stand before the point. 45292 is 1 January 2024 at midnight,
    // 45292.5 the same day at noon.
    if (days.size() != 5 || !allDigits(days))
        return std::nullopt;
    QTime time(0, 0);
    if (point >= 0) {
        const QStringView fraction = text.mid(point + 1);
        if (!allDigits(fraction))
            return std::nullopt;
        // The slice starts at the point, so only the fraction is scaled: for 45292.4375 it is
        // 0.4375 × 86400000 = 37800000 ms, which is 10:30.
        const double part = QStringView(text.mid(point)).toDouble();
        const qint64 ms = std::llround(part * 86400000.0);
        // Rounding can reach a full day (.999999999999 does), and that is no time of day.
        if (ms >= 86400000)
            return std::nullopt;
        time = QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    return std::pair{QDate(1899, 12, 30).addDays(numberOf(days)), time};
}

// Reads exactly `count` ASCII digits at `at`, advancing it.
bool digits(QStringView text, qsizetype& at, int count, int& value)
{
    // On failure neither `at` nor `value` changes, so a caller can step back or try another form.
    // The length check comes first because mid() would quietly return a shorter piece.
    if (at + count > text.size() || !allDigits(text.mid(at, count)))
        return false;
    value = numberOf(text.mid(at, count));
    at += count;
    return true;
}

// Steps over `c` if it comes next and otherwise leaves `at` alone, so an optional separator is
// simply a call whose result is ignored.
bool skip(QStringView text, qsizetype& at, char16_t c)
{
    if (at < text.size() && text[at].unicode() == c) {
        ++at;
        return true;
    }
    return false;
}

// Milliseconds of a fraction of a second of any length; digits past the third are dropped.
int millisOf(QStringView fraction)
{
    int ms = 0;
    for (qsizetype i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? fraction[i].unicode() - '0' : 0);
    return ms;
}

// ISO 8601 in extended (2024-01-05) or basic (20240105) form, optionally followed by "T" or a space
// and a time with optional seconds and fraction, and an optional zone ("Z" or an offset). The forms
// most files use, read without splitting the text.
std::optional<QDateTime> parseIso(QStringView text, const Zone& zone, datetime::LocalClock* clock)
{
    qsizetype at = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(text, at, 4, year))
        return std::nullopt;
    // A dash after the year settles on the extended form, which then must have the second dash
    // too; 2024-0105 is refused. Without it the month follows directly, as in 20240105.
    const bool extended = skip(text, at, u'-');
    if (!digits(text, at, 2, month))
        return std::nullopt;
    if (extended && !skip(text, at, u'-'))
        return std::nullopt;
    if (!digits(text, at, 2, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, ms = 0;
    std::optional<int> offsetSeconds;
    // A date that ends here keeps the zeros above and means midnight.
    if (at < text.size()) {
        if (!skip(text, at, u'T') && !skip(text, at, u' '))
            return std::nullopt;
        if (!digits(text, at, 2, hour))
            return std::nullopt;
        // Reads an optional colon and two digits. The colon is given back when no digits follow,
        // so whatever comes after the last complete part is judged by the zone code or the final
        // length check.
        auto timePart = [&](int& value) {
            const qsizetype before = at;
            skip(text, at, u':');
            if (digits(text, at, 2, value))
                return true;
            at = before;
            return false;
        };
        // The second is tried only after a minute, and a fraction only after a second. In
        // "2024-01-05 10:15 +08:00" the second fails at the space, stays 0, and the zone is read
        // next.
        if (timePart(minute) && timePart(second)) {
            if (skip(text, at, u'.') || skip(text, at, u',')) {
                const qsizetype start = at;
                while (at < text.size() && isDigit(text[at]))
                    ++at;
                if (at == start)
                    return std::nullopt;
                ms = millisOf(text.mid(start, at - start));
            }
        }
        // Whatever is left can only be a zone, after at most one space; anything else makes the
        // whole text fail here and go on to splitPieces.
        if (at < text.size()) {
            skip(text, at, u' ');
            if (skip(text, at, u'Z') || skip(text, at, u'z')) {
                offsetSeconds = 0;
            } else {
                const bool minus = skip(text, at, u'-');
                if (!minus && !skip(text, at, u'+'))
                    return std::nullopt;
                int oh = 0, om = 0;
                if (!digits(text, at, 2, oh))
                    return std::nullopt;
                // The minutes of an offset are optional: +08, +0800 and +08:00 all give 28800
                // seconds. A colon without minutes is given back and then fails the length check
                // below.
                const qsizetype before = at;
                skip(text, at, u':');
                if (!digits(text, at, 2, om))
                    at = before;
                if (oh > 23 || om > 59)
                    return std::nullopt;
                offsetSeconds = (oh * 3600 + om * 60) * (minus ? -1 : 1);
            }
        }
        if (at != text.size())
            return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // QDate and QTime do the range checks for month, day, hour, minute and second, since the
    // digits were read without any.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fields are set down as UTC and the offset is taken off: 10:00 with +08:00 becomes 02:00
    // UTC. The file's zone plays no part.
    if (offsetSeconds)
        return QDateTime(date, time, Qt::UTC).addSecs(-*offsetSeconds);
    return wallTimeIn(date, time, zone, clock);
}

// Two-digit years split at 70: 69 is 2069 and 70 is 1970.
int fullYear(int twoDigits) { return twoDigits < 70 ? 2000 + twoDigits : 1900 + twoDigits; }

// Month first unless the column says day first; a date the preferred order cannot read is tried the
// other way ("13/01/2024" is the 13th of January either way).
QDate ordered(int first, int second, int year, bool dayFirst)
{
    const QDate preferred = dayFirst ? QDate(year, second, first) : QDate(year, first, second);
    if (preferred.isValid())
        return preferred;
    // With day first, 3/13/2024 would need a month 13, so it is read as 13 March. If this order
    // fails too, the result is an invalid QDate, which splitPieces turns into none.
    return dayFirst ? QDate(year, first, second) : QDate(year, second, first);
}

// "2024年3月4日", "113年5月2日" (a year of up to three digits is of the ROC calendar).
QDate readChineseDate(QStringView t)
{
    const qsizetype y = t.indexOf(u'年');
    const qsizetype m = t.indexOf(u'月');
    // There must be at least one character before 年 and one between 年 and 月.
    if (y <= 0 || m <= y + 1)
        return {};
    QStringView dayText = t.mid(m + 1);
    // The day sign may be missing: "2024年3月4" is read as well.
    if (dayText.endsWith(u'日') || dayText.endsWith(u'号') || dayText.endsWith(u'號'))
        dayText.chop(1);
    const QStringView yearText = t.left(y);
    const QStringView monthText = t.mid(y + 1, m - y - 1);
    if (!allDigits(yearText) || yearText.size() > 4 || !allDigits(monthText) || monthText.size() > 2 ||
        !allDigits(dayText) || dayText.size() > 2)
        return {};
    const int year = numberOf(yearText);
    // The number of digits written, not the value, picks the calendar: 113 becomes 2024, while
    // 0113 stays the year 113.
    return QDate(yearText.size() <= 3 ? year + 1911 : year, numberOf(monthText), numberOf(dayText));
}

// Works out the order of the parts from their digit counts and the separator; dayFirst matters
// only for slashed dates that end in the year. An invalid QDate means the text is not a date, and
// the caller has to check for it.
QDate readDate(QStringView t, bool dayFirst)
{
    if (t.contains(u'年'))
        return readChineseDate(t);
    if (allDigits(t)) {
        if (t.size() == 8)
            return QDate(numberOf(t.left(4)), numberOf(t.mid(4, 2)), numberOf(t.mid(6, 2)));
        // Three digits of year, then month and day: 113 + 1911 = 2024, 05, 02.
        if (t.size() == 7) // 1130502: the ROC calendar
            return QDate(numberOf(t.left(3)) + 1911, numberOf(t.mid(3, 2)), numberOf(t.mid(5, 2)));
        return {};
    }
    qsizetype firstSep = 0;
    while (firstSep < t.size() && isDigit(t[firstSep]))
        ++firstSep;
    if (firstSep >= t.size())
        return {};
    const QChar sep = t[firstSep];
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return {};
    // Both separators must be the same character, so 2024-3/4 ends here. A third separator would
    // land in the last part and fail its digit check.
    const qsizetype secondSep = t.indexOf(sep, firstSep + 1);
    if (secondSep < 0)
        return {};
    const QStringView a = t.left(firstSep);
    const QStringView b = t.mid(firstSep + 1, secondSep - firstSep - 1);
    const QStringView c = t.mid(secondSep + 1);
    if (!allDigits(a) || !allDigits(b) || !allDigits(c) || a.size() > 4 || b.size() > 2 || c.size() > 4)
        return {};
    const int x = numberOf(a), y = numberOf(b), z = numberOf(c);
    // A first part of three or four digits can only be a year, so year-first dates are settled
    // before the ambiguous ones. Single-digit months and days, which parseIso refuses, are fine
    // here: 2024/3/4.
    if (a.size() == 4 && c.size() <= 2)
        return QDate(x, y, z);
    if (a.size() == 3 && c.size() <= 2)
        return QDate(x + 1911, y, z);
    if (a.size() > 2)
        return {};
    // Dotted dates are day first whatever the rules say: 5.3.2024 is 5 March. Dashed and slashed
    // ones follow dayFirst in ordered().
    if (c.size() == 4)
        return sep == u'.' ? QDate(z, y, x) : ordered(x, y, z, dayFirst);
    // With a two-digit year the separator decides: dashes mean year first and need two digits in
    // front, slashes mean year last. A dotted date with a two-digit year is not accepted.
    if (c.size() == 2) {
        if (sep == u'-' && a.size() == 2)
            return QDate(fullYear(x), y, z); // 26-01-19: year first
        if (sep == u'/')
            return ordered(x, y, fullYear(z), dayFirst);
    }
    return {};
}

// A wall-clock time as written, before the zone is applied. readClock and splitPieces check its
// ranges before they hand it on.
struct ClockTime {
    int hour = 0, minute = 0, second = 0, ms = 0;
};

// "9:30", "10:15:22", "10:15:22.1234", with a zone stuck on ("10:00:00Z", "10:00:00+08:00").
std::optional<ClockTime> readClock(QStringView t, std::optional<Zone>& zone)
{
    // `zone` goes in and out: it is filled when a zone is stuck to the time, and one that is
    // already set makes a second one an error.
    ClockTime clock;
    qsizetype at = 0;
    // The hour may have one or two digits, and a colon must follow at once; minutes and seconds
    // always need two.
    while (at < t.size() && at < 2 && isDigit(t[at]))
        ++at;
    if (at == 0 || !skip(t, at, u':'))
        return std::nullopt;
    clock.hour = numberOf(t.left(at - 1));
    if (!digits(t, at, 2, clock.minute))
        return std::nullopt;
    if (skip(t, at, u':')) {
        if (!digits(t, at, 2, clock.second))
            return std::nullopt;
        if (skip(t, at, u'.') || skip(t, at, u',')) {
            const qsizetype start = at;
            while (at < t.size() && isDigit(t[at]))
                ++at;
            if (at == start)
                return std::nullopt;
            clock.ms = millisOf(t.mid(start, at - start));
        }
    }
    if (at < t.size()) {
        // Everything after the time must be a zone as a whole, so trailing characters that name
        // none refuse the text.
        const auto stuck = zoneFromText(t.mid(at));
        if (!stuck || zone)
            return std::nullopt;
        zone = stuck;
    }
    if (clock.hour > 23 || clock.minute > 59 || clock.second > 59)
        return std::nullopt;
    return clock;
}

enum class Meridiem { none, am, pm };

// The half-day words only, matched as whole tokens; addToken has already cut them off the times
// they were stuck to.
Meridiem meridiemOf(QStringView t)
{
    // Words for the hours after midnight belong with am, which lets 凌晨 12:30 become 0:30 in
    // splitPieces.
    if (t.compare(u"am", Qt::CaseInsensitive) == 0 || t.compare(u"a.m.", Qt::CaseInsensitive) == 0 ||
        t == u"上午" || t == u"早上" || t == u"凌晨")
        return Meridiem::am;
    // 中午 can sit with pm because hour 12 is left as it is: 中午 12:30 stays 12:30.
    if (t.compare(u"pm", Qt::CaseInsensitive) == 0 || t.compare(u"p.m.", Qt::CaseInsensitive) == 0 ||
        t == u"下午" || t == u"晚上" || t == u"中午")
        return Meridiem::pm;
    return Meridiem::none;
}

using Tokens = QVarLengthArray<QStringView, 8>;

// Splits off what exports stick to a date or a time: 上午/下午 before it, AM/PM after it, and a time
// after a Chinese date's "日".
void addToken(Tokens& tokens, QStringView t)
{
    if (t.isEmpty())
        return;
    for (const QStringView prefix : {QStringView(u"上午"),
                                     QStringView(u"下午"),
                                     QStringView(u"早上"),
                                     QStringView(u"中午"),
                                     QStringView(u"晚上"),
                                     QStringView(u"凌晨")}) {
        // The rest goes through the same splitting again. The prefix must be shorter than the
        // text, so the word alone falls through and is added whole.
        if (t.size() > prefix.size() && t.startsWith(prefix)) {
            tokens.append(t.left(prefix.size()));
            addToken(tokens, t.mid(prefix.size()));
            return;
        }
    }
    const qsizetype day = t.indexOf(u'日');
    // "2024年3月4日下午2:30" is cut after 日, and the second pass cuts 下午 off the time, which gives
    // three tokens. A date that ends in 日 is left whole.
    if (day > 0 && day + 1 < t.size() && t.contains(u'年')) {
        tokens.append(t.left(day + 1));
        addToken(tokens, t.mid(day + 1));
        return;
    }
    for (const QStringView suffix : {QStringView(u"am"), QStringView(u"pm")}) {
        // The digit in front is required so that only a time is cut ("2:30PM"), not a word that
        // happens to end in these letters.
        if (t.size() > 2 && t.endsWith(suffix, Qt::CaseInsensitive) && isDigit(t[t.size() - 3])) {
            tokens.append(t.chopped(2));
            tokens.append(t.right(2));
            return;
        }
    }
    tokens.append(t);
}

// What splitPieces found. hasDate is set only together with a valid date; a clock without a date
// is a proper result too, which isTimeOnly looks for and readDateTime turns down.
struct Pieces {
    QDate date;
    bool hasDate = false;
    std::optional<ClockTime> clock;
    std::optional<Zone> zone;
};

// The date, time and zone of a text the quick ISO reading could not take; none when a piece is not
// understood or comes twice.
std::optional<Pieces> splitPieces(QStringView input, bool dayFirst)
{
    QString text = input.toString();
    // "03/05/2024 as of 03/04/2024" keeps only 03/04/2024.
    const qsizetype asOf = text.indexOf(QLatin1String(" as of "), 0, Qt::CaseInsensitive);
    if (asOf >= 0)
        text = text.mid(asOf + 7).trimmed(); // the date the entry took effect: the trade's own
    Pieces pieces;
    for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(')) {
        const qsizetype close = text.indexOf(u')', open);
        // A second pair of parentheses is refused because the zone is already known, and so is an
        // opening one that is never closed.
        if (close < 0 || pieces.zone)
            return std::nullopt;
        pieces.zone = zoneFromText(QStringView(text).mid(open + 1, close - open - 1));
        if (!pieces.zone)
            return std::nullopt;
        // The space keeps the text on both sides apart as tokens. Removing the parentheses is also
        // what lets the loop come to an end.
        text.replace(open, close - open + 1, QLatin1String(" "));
    }

    Tokens tokens;
    // Runs parallel to `tokens`, one entry for each, so the two must always grow together.
    QVarLengthArray<bool, 8> afterSemicolon;
    // The tokens are views into `text`, so it must not be changed from here on.
    const QStringView all(text);
    qsizetype start = 0;
    bool semicolon = false;
    // Goes one step past the end, where a made-up space closes the last token.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        const bool end = i == all.size();
        const QChar c = end ? QChar(u' ') : all[i];
        // A T separates only between two digits, as in 2024/3/4T10:15, so the one in a zone name
        // such as UTC stays part of its word.
        const bool isoT =
            c == u'T' && i > 0 && i + 1 < all.size() && isDigit(all[i - 1]) && isDigit(all[i + 1]);
        if (!(c.isSpace() || c == u',' || c == u';' || isoT))
            continue;
        const qsizetype before = tokens.size();
        addToken(tokens, all.mid(start, i - start));
        // Only the first token of a piece counts as following the semicolon. The mark outlives
        // empty pieces, so "20240304; 101522" works as well.
        for (qsizetype k = before; k < tokens.size(); ++k)
            afterSemicolon.append(semicolon && k == before);
        if (tokens.size() > before)
            semicolon = false;
        semicolon = semicolon || c == u';';
        start = i + 1;
        if (tokens.size() > 6)
            return std::nullopt;
    }

    Meridiem meridiem = Meridiem::none;
    QStringView dateToken;
    // The order of the tests matters. Half-day words start with a letter and would otherwise be
    // tried as zones, and an offset such as +08:00 holds a colon and would be tried as a time.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const QStringView t = tokens[k];
        if (const Meridiem m = meridiemOf(t); m != Meridiem::none) {
            if (meridiem != Meridiem::none)
                return std::nullopt;
            meridiem = m;
        } else if (t.startsWith(u'+') || t.startsWith(u'-') || t == u"Z" ||
                   (t.front().isLetter() && !t.contains(u'年'))) {
            const auto zone = zoneFromText(t);
            if (!zone || pieces.zone)
                return std::nullopt;
            pieces.zone = zone;
        } else if (t.contains(u':')) {
            if (pieces.clock)
                return std::nullopt;
            pieces.clock = readClock(t, pieces.zone);
            if (!pieces.clock)
                return std::nullopt;
        } else if (t.size() == 6 && allDigits(t) && (afterSemicolon[k] || dateToken.size() == 8) &&
                   !dateToken.isEmpty() && !pieces.clock) {
            // Six bare digits are a time only once a date token was seen, and only after a
            // semicolon or an eight-character date: "20240304 101522" gives 10:15:22. There is no
            // separator to check, so the ranges are tested right after.
            pieces.clock = ClockTime{numberOf(t.left(2)), numberOf(t.mid(2, 2)), numberOf(t.mid(4, 2)), 0};
            if (pieces.clock->hour > 23 || pieces.clock->minute > 59 || pieces.clock->second > 59)
                return std::nullopt;
        } else {
            // What fits nothing else is taken for the date, and there can be only one.
            if (!dateToken.isEmpty())
                return std::nullopt;
            dateToken = t;
        }
    }
    if (meridiem != Meridiem::none) {
        if (!pieces.clock)
            return std::nullopt;
        // 12 am becomes 0, 2 pm becomes 14, and 12 pm stays. A 24-hour time with a pm word, such
        // as 下午 14:30, is left alone, while an hour over 12 with am contradicts itself and is
        // refused.
        int& hour = pieces.clock->hour;
        if (meridiem == Meridiem::am) {
            if (hour > 12)
                return std::nullopt;
            if (hour == 12)
                hour = 0;
        } else if (hour < 12) {
            hour += 12;
        }
    }
    // The date is read only now, after all tokens are sorted; one that is no real date refuses the
    // whole text, even when the time was good.
    if (!dateToken.isEmpty()) {
        pieces.date = readDate(dateToken, dayFirst);
        if (!pieces.date.isValid())
            return std::nullopt;
        pieces.hasDate = true;
    }
    return pieces;
}

} // namespace

std::optional<QDateTime> readDateTime(QStringView input, const DateRules& rules, datetime::LocalClock* clock)
{
    const NarrowText narrowed(input);
    const QStringView text = narrowed.view().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const auto epoch = parseEpoch(text))
        return *epoch;
    if (const auto serial = parseSerial(text)) {
        if (!serial->first.isValid())
            return std::nullopt;
        return wallTimeIn(serial->first, serial->second, rules.zone, clock);
    }
    // A failure here is not final: 2024-1-5 lacks the two-digit month that parseIso wants and is
    // read by the split below.
    if (const auto iso = parseIso(text, rules.zone, clock))
        return iso;
    const auto pieces = splitPieces(text, rules.dayFirst);
    if (!pieces || !pieces->hasDate)
        return std::nullopt;
    // A date without a time means midnight in its zone.
    QTime time(0, 0);
    if (pieces->clock)
        time = QTime(pieces->clock->hour, pieces->clock->minute, pieces->clock->second, pieces->clock->ms);
    const QDateTime value = wallTimeIn(pieces->date, time, pieces->zone.value_or(rules.zone), clock);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

bool isTimeOnly(QStringView input)
{
    const NarrowText narrowed(input);
    const QStringView text = narrowed.view().trimmed();
    if (text.isEmpty() || !text.contains(u':'))
        return false;
    // The order given for slashed dates makes no difference, since ordered() tries both and a date
    // in either one makes the answer false.
    const auto pieces = splitPieces(text, false);
    return pieces && !pieces->hasDate && pieces->clock;
}

void SlashedDateOrder::add(QStringView value)
{
    // The first run of "number/number/year" in the value; nothing else counts.
    qsizetype at = 0;
    while (at < value.size() && value[at].isSpace())
        ++at;
    qsizetype aEnd = at;
    while (aEnd < value.size() && isDigit(value[aEnd]))
        ++aEnd;
    if (aEnd == at || aEnd - at > 2 || aEnd >= value.size() || value[aEnd] != u'/')
        return;
    qsizetype bEnd = aEnd + 1;
    while (bEnd < value.size() && isDigit(value[bEnd]))
        ++bEnd;
    if (bEnd == aEnd + 1 || bEnd - aEnd - 1 > 2 || bEnd >= value.size() || value[bEnd] != u'/')
        return;
    qsizetype cEnd = bEnd + 1;
    while (cEnd < value.size() && isDigit(value[cEnd]))
        ++cEnd;
    // The year must have two or four digits. What follows it is not looked at, so "13/4/2024
    // 10:15" counts too.
    if (cEnd - bEnd - 1 != 2 && cEnd - bEnd - 1 != 4)
        return;
    // The flags are only ever set, so the order in which values arrive does not matter. 13/4/2024
    // alone gives day first; a later 4/13/2024 contradicts it and brings back month first.
    m_slashed = true;
    m_firstOver12 = m_firstOver12 || numberOf(value.mid(at, aEnd - at)) > 12;
    m_secondOver12 = m_secondOver12 || numberOf(value.mid(aEnd + 1, bEnd - aEnd - 1)) > 12;
}

} // namespace pennaro::importing

/*
 * Turns the raw value of a numeric cell into the text the import reads. A number format is first
 * classed as number, date, time or date-time; the value then goes to numberText, or for the other
 * kinds to serialText, which falls back to numberText when no date fits. No state is kept between
 * calls. numberText works on the digits as characters and not on a double, so binary rounding
 * cannot alter a decimal.
 */
#include "domain/csv/xlsx_values.h"

#include <QDate>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace pennaro::xlsx {

// The id ranges do not overlap, so the order of the tests does not matter; an id in none of them
// is a plain number.
NumberKind builtInFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return NumberKind::date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return NumberKind::time;
    if (id == 22)
        return NumberKind::dateTime;
    return NumberKind::number;
}

NumberKind formatCodeKind(QStringView code)
{
    // Collects which date and time letters occur outside quotes, escapes and brackets. "yyyy/m/d
    // h:mm" has a year, a day and an hour and is a date-time, "mm:ss" is a time, and 0.00"d" stays
    // a number because the quoted letter is skipped.
    bool year = false, day = false, month = false, hour = false, second = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u';')
            break; // the first section decides: the others are for negative numbers, zero and text
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // A quote that is never closed swallows the rest of the code, which ends the loop.
            i = close < 0 ? n : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // an escaped character, a space as wide as one, a fill character
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.sliced(i + 1, (close < 0 ? n : close) - i - 1);
            // [h], [mm], [ss]: elapsed time; anything else is a colour, a condition or a locale.
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar x) {
                    const QChar l = x.toLower();
                    return l == u'h' || l == u'm' || l == u's';
                }))
                hour = true;
            i = close < 0 ? n : close;
        } else if (code.sliced(i).startsWith(u"am/pm", Qt::CaseInsensitive)) {
            // The loop's own step passes the fifth character. Skipping the marker whole keeps its
            // "m" from counting as a month.
            i += 4;
        } else if (code.sliced(i).startsWith(u"a/p", Qt::CaseInsensitive)) {
            i += 2;
        } else {
            switch (c.toLower().unicode()) {
            case u'y':
                year = true;
                break;
            case u'd':
                day = true;
                break;
            case u'm':
                month = true;
                break;
            case u'h':
                hour = true;
                break;
            case u's':
                second = true;
                break;
            default:
                break;
            }
        }
    }
    const bool time = hour || second;
    // "m" beside hours or seconds counts minutes; alone, or with a year or day, months.
    const bool date = year || day || (month && !time);
    if (date && time)
        return NumberKind::dateTime;
    if (date)
        return NumberKind::date;
    return time ? NumberKind::time : NumberKind::number;
}

namespace {

// Doubles are often written with 17 digits that show their binary error: 0.30000000000000004 cut
// to 15 digits is 0.3 again.
constexpr int kSignificantDigits = 15;

// Already plain: an optional minus, at most 15 significant digits, no exponent, no leading zero
// before other integer digits and no trailing zero after the point.
bool isPlainNumber(const QString& value)
{
    const qsizetype n = value.size();
    qsizetype i = value.startsWith(u'-') ? 1 : 0;
    const qsizetype start = i;
    int significant = 0;
    bool point = false;
    bool leading = true;
    for (; i < n; ++i) {
        const QChar c = value[i];
        if (c == u'.') {
            if (point || i == start || i == n - 1)
                return false;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        // Zeros before the first other digit are not significant: 0.00123 has three significant
        // digits.
        if (c != u'0' || !leading) {
            leading = false;
            ++significant;
        } else if (!point && i + 1 < n && value[i + 1] != u'.') {
            return false; // "007"
        }
    }
    if (i == start || significant > kSignificantDigits || (significant == 0 && start == 1))
        return false; // "-0" is written "0"
    return !point || value.back() != u'0';
}

} // namespace

// Rewrites a number by moving the point among its digits. Text that is no number, is too long or
// has an exponent beyond 330 comes back unchanged, so the caller still sees what the file held.
QString numberText(const QString& value)
{
    if (isPlainNumber(value))
        return value;
    constexpr qsizetype kLongest = 400;
    if (value.size() > kLongest)
        return value;
    // The digits without a point, and where the point goes among them.
    QVarLengthArray<char, 64> digits;
    qsizetype i = 0;
    const qsizetype n = value.size();
    bool negative = false;
    if (i < n && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    qsizetype point = -1;
    bool any = false;
    for (; i < n; ++i) {
        const QChar c = value[i];
        if (c >= u'0' && c <= u'9') {
            digits.append(char(c.unicode()));
            any = true;
        } else if (c == u'.' && point < 0) {
            // The position counts digits, not characters: "12.5" becomes the digits 125 with the
            // point at 2.
            point = digits.size();
        } else {
            break;
        }
    }
    if (!any)
        return value;
    if (point < 0)
        point = digits.size();
    if (i < n) {
        if (value[i] != u'e' && value[i] != u'E')
            return value;
        bool ok = false;
        const int exponent = value.sliced(i + 1).toInt(&ok);
        if (!ok || std::abs(exponent) > 330)
            return value;
        // "1.5E-3" has the digits 15 and the point at 1, which moves to -2 and is later written as
        // 0.0015. The bound on the exponent also bounds the zeros to be written.
        point += exponent;
    }
    // Leading zeros go; what is left starts with the first significant digit.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    // Nothing but zeros: the sign and the exponent no longer matter, so "-0.00" is "0" too.
    if (first == digits.size())
        return QStringLiteral("0");
    digits.remove(0, first);
    point -= first;
    if (digits.size() > kSignificantDigits) {
        const bool up = digits[kSignificantDigits] >= '5';
        digits.resize(kSignificantDigits);
        // Rounding up carries to the left through nines. Fifteen nines and a 5 turn into zeros
        // with a new 1 in front, and the point moves one place right to keep the size of the
        // number.
        for (qsizetype k = kSignificantDigits - 1; up && k >= 0; --k) {
            if (digits[k] == '9') {
                digits[k] = '0';
                if (k == 0) {
                    digits.insert(digits.begin(), '1');
                    ++point;
                }
            } else {
                ++digits[k];
                break;
            }
        }
    }
    // Zeros of a whole number may go as well, because the point still knows its length: "1200.0"
    // shrinks to 12 with the point at 4, and two zeros are added back.
    while (!digits.isEmpty() && digits.back() == '0')
        digits.removeLast();
    QString out;
    if (negative)
        out += u'-';
    const qsizetype count = digits.size();
    if (point <= 0) {
        out += QStringLiteral("0.");
        out += QString(-point, u'0');
        out += QLatin1StringView(digits.constData(), count);
    } else if (point >= count) {
        out += QLatin1StringView(digits.constData(), count);
        out += QString(point - count, u'0');
    } else {
        out += QLatin1StringView(digits.constData(), point);
        out += u'.';
        out += QLatin1StringView(digits.constData() + point, count - point);
    }
    return out;
}

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kLastSerial = 2'958'465; // 9999-12-31

// Pads with zeros to the width and keeps only that many of the lowest digits. The value must not
// be negative, and the buffer allows a width of at most 8.
void appendNumber(QString& out, int value, int width)
{
    QChar buffer[8];
    for (int k = width - 1; k >= 0; --k) {
        buffer[k] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out.append(buffer, width);
}

void appendDate(QString& out, QDate date)
{
    appendNumber(out, date.year(), 4);
    out += u'-';
    appendNumber(out, date.month(), 2);
    out += u'-';
    appendNumber(out, date.day(), 2);
}

void appendTime(QString& out, qint64 ms)
{
    appendNumber(out, int(ms / 3'600'000), 2);
    out += u':';
    appendNumber(out, int(ms / 60'000 % 60), 2);
    out += u':';
    appendNumber(out, int(ms / 1000 % 60), 2);
    // Milliseconds are written only when there are some, so whole seconds keep the short form.
    if (ms % 1000 != 0) {
        out += u'.';
        appendNumber(out, int(ms % 1000), 3);
    }
}

} // namespace

// The whole part of a serial counts days and the fraction is the time of day: 45000.5 as a
// date-time in the 1900 system gives "2023-03-15 12:00:00".
QString serialText(const QString& value, NumberKind kind, bool date1904)
{
    bool ok = false;
    const double serial = value.toDouble(&ok);
    // The upper bound is loose by a day; the exact check follows once rounding has settled the
    // day.
    if (!ok || kind == NumberKind::number || !std::isfinite(serial) || serial < 0 || serial > kLastSerial + 1)
        return numberText(value);
    qint64 days = qint64(std::floor(serial));
    qint64 ms = std::llround((serial - double(days)) * double(kMsPerDay));
    // A fraction just below 1, such as 0.9999999999, rounds to a full day and is carried over,
    // since the time would otherwise read 24:00:00.
    if (ms >= kMsPerDay) {
        ++days;
        ms -= kMsPerDay;
    }
    QString out;
    out.reserve(23);
    // A time of day on day 0; in the 1900 system day 0 (1900-01-00) is no date at all.
    if (days == 0 && (kind == NumberKind::time || (!date1904 && kind == NumberKind::dateTime))) {
        appendTime(out, ms);
        return out;
    }
    // The 1900 system counts a day that never existed, so the base differs by one day on either
    // side of it: 59 is 1900-02-28 and 61 is 1900-03-01.
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days >= 1 && days < 60)
        date = QDate(1899, 12, 31).addDays(days); // 1900-02-29 (serial 60) never was
    // Serial 60, and day 0 with a pure date format in the 1900 system, leave the date invalid and
    // are written as plain numbers.
    if (days > kLastSerial || !date.isValid())
        return numberText(value);
    appendDate(out, date);
    // A date format with a fraction in the value still shows the time, so an hour hidden by the
    // cell's format is not lost.
    if (kind != NumberKind::date || ms != 0) {
        out += u' ';
        appendTime(out, ms);
    }
    return out;
}

} // namespace pennaro::xlsx

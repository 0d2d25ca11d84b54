/*
 * Peels a cell from the outside in until a bare number is left for Decimal::parse: full-width
 * forms, paid or received suffix, "@", brackets, sign, currency, unit, then grouping marks. The
 * order matters, as each step expects the layers around it to be gone. Views are used throughout,
 * so the text behind them must stay alive while they are read. The vote at the end gathers
 * evidence from many cells on which decimal mark a file uses, and its answer is meant as the mark
 * argument of the readers.
 */
#include "domain/csv/number_rules.h"

#include <algorithm>

namespace pennaro::importing {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Only dashes: the way many exports leave a cell without a value.
bool onlyDashes(QStringView t)
{
    // True for an empty text too; readNumber tests for that case separately.
    for (const QChar c : t)
        if (c != u'-' && c != u'—' && c != u'–')
            return false;
    return true;
}

// A sign before the number or between the currency and it ("-$12.34", "$-12.34").
bool takeSign(QStringView& t, bool& negative)
{
    // A minus flips the flag instead of setting it, so it combines with brackets or a suffix that
    // were read before.
    if (t.startsWith(u'-')) {
        negative = !negative;
        t = t.mid(1).trimmed();
        return true;
    }
    if (t.startsWith(u'+')) {
        t = t.mid(1).trimmed();
        return true;
    }
    return false;
}

// "$", "NT$", "US$", "HK$", "€" and a currency code before the digits ("USD 12", "BTC0.5").
QStringView withoutCurrency(QStringView t)
{
    static constexpr QStringView symbols = u"$€£¥₩₹฿";
    qsizetype letters = 0;
    // At most four letters count as a code, so "USDT 12" gives "12" while a longer word is left as
    // it is.
    while (letters < t.size() && letters < 4 && isAsciiLetter(t[letters]))
        ++letters;
    // Letters before a symbol go with it: in "NT$1,000" the count stops at 2, "$" follows, and
    // "1,000" is left.
    if (letters < t.size() && symbols.contains(t[letters]))
        return t.mid(letters + 1).trimmed();
    if (letters > 0 && letters < t.size()) {
        const QChar next = t[letters];
        if (next.isSpace() || isAsciiDigit(next) || next == u'-' || next == u'+' || next == u'.')
            return t.mid(letters).trimmed();
    }
    return t;
}

// Counts the unbroken run of digits right behind `at`: 3 for "1,090 TWD" with the comma at 1.
int digitsAfter(QStringView t, qsizetype at)
{
    int count = 0;
    for (qsizetype i = at + 1; i < t.size() && isAsciiDigit(t[i]); ++i)
        ++count;
    return count;
}

} // namespace

namespace {

bool isWide(char16_t u) { return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000 || u == 0x2212; }

qsizetype firstWide(QStringView text)
{
    // Gives text.size() when there is nothing to narrow, which NarrowText takes as the sign that
    // no copy is needed.
    qsizetype first = 0;
    while (first < text.size() && !isWide(text[first].unicode()))
        ++first;
    return first;
}

} // namespace

NarrowText::NarrowText(QStringView text) : m_view(text)
{
    // With wide characters the view points into m_copy, which is why the class cannot be copied;
    // without them it points at the caller's text, which must outlive this object.
    if (firstWide(text) < text.size()) {
        m_copy = narrowWidth(text);
        m_view = m_copy;
    }
}

QString narrowWidth(QStringView text)
{
    const qsizetype first = firstWide(text);
    QString out = text.toString();
    for (qsizetype i = first; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        // The full-width block mirrors ASCII at a fixed distance: U+FF11 less 0xFEE0 is 0x31, the
        // digit "1". Each character is replaced by exactly one, so the indexes stay valid.
        if (u >= 0xFF01 && u <= 0xFF5E)
            out[i] = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            out[i] = QLatin1Char(' ');
        else if (u == 0x2212)
            out[i] = QLatin1Char('-');
    }
    return out;
}

std::optional<NumberReading> readNumber(QStringView text, DecimalMark mark)
{
    // Needs a name of its own: t is a view into it until the function returns.
    const NarrowText narrowed(text);
    QStringView t = narrowed.view().trimmed();
    if (t.isEmpty() || onlyDashes(t))
        return std::nullopt;
    // Most cells are plain numbers: read them without copying.
    if (std::all_of(t.begin(), t.end(), [](QChar c) { return isAsciiDigit(c) || c == u'.' || c == u'-'; })) {
        // With a decimal comma a point is a grouping mark, so "1.234" must not be taken here as
        // 1.234; it goes on to the slow path and becomes 1234.
        if (auto value = Decimal::parse(t); value && (mark == DecimalMark::point || !t.contains(u'.')))
            return NumberReading{std::move(*value), QString()};
    }
    bool negative = false;
    // Tested before the brackets, as this suffix also ends in ")". Full-width brackets are already
    // narrowed, and the suffix is three characters long.
    if (t.endsWith(u"(付)")) { // paid: money out
        negative = true;
        t = t.chopped(3).trimmed();
    } else if (t.endsWith(u"(收)")) {
        t = t.chopped(3).trimmed();
    }
    if (t.startsWith(u'@'))
        t = t.mid(1).trimmed();
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        negative = !negative;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    const bool signedBefore = takeSign(t, negative);
    t = withoutCurrency(t);
    // A sign is taken once, before or after the currency: "-$12.34" gives it at the first call,
    // "$-12.34" at the second.
    if (!signedBefore)
        takeSign(t, negative);
    // Letters of any script count as the unit, so "500股" splits into "500" and "股". "1.5E-05" ends
    // in a digit and keeps its exponent.
    qsizetype end = t.size();
    while (end > 0 && t[end - 1].isLetter())
        --end;
    NumberReading reading;
    reading.unit = t.mid(end).toString();
    t = t.left(end).trimmed();

    QString core;
    core.reserve(t.size());
    bool digit = false;
    for (const QChar c : t) {
        if (c.isSpace() || c == u'\'')
            continue;
        // The mark that is not the decimal one only groups digits and is dropped; a decimal comma
        // becomes a point. With a decimal comma "1.234,56" turns into "1234.56".
        if (mark == DecimalMark::point ? c == u',' : c == u'.')
            continue;
        digit = digit || isAsciiDigit(c);
        core.append(mark == DecimalMark::comma && c == u',' ? QChar(u'.') : c);
    }
    // "@MKT" ends here: the "@" is gone, the letters went to the unit, and no digit is left.
    if (!digit)
        return std::nullopt;
    const auto value = Decimal::parse(QStringView(core));
    if (!value)
        return std::nullopt;
    reading.value = negative ? -*value : *value;
    return reading;
}

std::optional<Decimal> parseNumber(QStringView text, DecimalMark mark)
{
    if (auto reading = readNumber(text, mark))
        return std::move(reading->value);
    return std::nullopt;
}

namespace {

qsizetype atSign(QStringView text)
{
    // The full-width sign is looked for as such, because narrowing would make a copy and the
    // callers return views into the original text.
    const qsizetype ascii = text.indexOf(u'@');
    return ascii >= 0 ? ascii : text.indexOf(u'＠');
}

} // namespace

QStringView quantityPart(QStringView text)
{
    const qsizetype at = atSign(text);
    return at > 0 ? text.left(at) : text;
}

QStringView pricePart(QStringView text)
{
    const qsizetype at = atSign(text);
    return at > 0 ? text.mid(at + 1) : text;
}

int sharesPerUnit(QStringView unit) { return unit == u"張" || unit == u"张" ? 1000 : 1; }

void DecimalMarkVote::add(QStringView value)
{
    qsizetype commas = 0, points = 0, lastComma = -1, lastPoint = -1;
    bool digit = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u',')
            ++commas, lastComma = i;
        else if (c == u'.')
            ++points, lastPoint = i;
        else
            digit = digit || isAsciiDigit(c);
    }
    // Text with commas but no digits says nothing about numbers and casts no vote.
    if (!digit)
        return;
    // With both marks present the later one is the decimal: in "1.234,56" the comma at 5 follows
    // the point at 1, a vote for the comma.
    if (commas > 0 && points > 0) {
        ++(lastComma > lastPoint ? m_comma : m_point);
    } else if (commas > 0) {
        // A repeated comma can only group, so "1,000,000" votes for the point. A single one votes
        // for the comma unless exactly three digits follow: "12,5" does, "1,000" stays undecided.
        if (commas > 1)
            ++m_point;
        else if (digitsAfter(value, lastComma) != 3)
            ++m_comma;
    } else if (points > 0) {
        // The mirror image: "1.000.000" votes for the comma, "12.50" for the point, and "1.234"
        // for neither.
        if (points > 1)
            ++m_comma;
        else if (digitsAfter(value, lastPoint) != 3)
            ++m_point;
    }
}

} // namespace pennaro::importing

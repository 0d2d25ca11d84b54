/*
 * Reduces a symbol cell to the code it names and a contract month cell to "yyyy-MM". readSymbol
 * peels off an exchange prefix and a bracketed code, then tries readFuture before and after
 * separating a code from a name, and otherwise returns what is left as the symbol. readFuture
 * matches names and codes against two tables and lets monthAfter judge the remainder, so
 * unexpected trailing text means no future. contractMonthOf works alone and returns the trimmed
 * text when it finds no valid month.
 */
#include "domain/csv/symbol_rules.h"

#include "domain/csv/number_rules.h"

#include <algorithm>

namespace pennaro::importing {

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isUpper(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }
bool isLower(QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; }

// False for an empty text, so a true result means there is a number to read.
bool allDigits(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (!isDigit(c))
            return false;
    return true;
}

// Checks neither for digits nor for overflow: callers test the digits first and pass four at most.
int numberOf(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - '0');
    return value;
}

// A ticker or a Taiwan code: capitals, digits, "." and "-", and no lower-case words ("Cash").
bool isCode(QStringView t)
{
    if (t.isEmpty() || t.size() > 12)
        return false;
    for (const QChar c : t)
        if (!(isUpper(c) || isDigit(c) || c == u'.' || c == u'-'))
            return false;
    return true;
}

// Counts letters only, so a full-width or typographic mark does not make a text look like a
// Chinese name.
bool hasNonAscii(QStringView t)
{
    for (const QChar c : t)
        if (c.unicode() > 127 && c.isLetter())
            return true;
    return false;
}

struct Future {
    QStringView name; // with 台, never 臺
    const char* code;
};

// Names are written without spaces, because readFuture removes them from the cell before
// comparing. The order is free, since the longest match wins.
constexpr Future futureNames[] = {
    {u"台股期貨", "TX"},
    {u"台指期貨", "TX"},
    {u"台股指數期貨", "TX"},
    {u"台股指數", "TX"},
    {u"台指期", "TX"},
    {u"台指", "TX"},
    {u"大台", "TX"},
    {u"大台指", "TX"},
    {u"小型台指期貨", "MTX"},
    {u"小型台指期", "MTX"},
    {u"小型台指", "MTX"},
    {u"小台指", "MTX"},
    {u"小台", "MTX"},
    {u"微型台指期貨", "TMF"},
    {u"微型台指期", "TMF"},
    {u"微型台指", "TMF"},
    {u"微台指", "TMF"},
    {u"微台", "TMF"},
};

struct FutureCode {
    QStringView code;
    const char* instrument;
};

constexpr FutureCode futureCodes[] = {
    {u"TXF", "TX"}, {u"MXF", "MTX"}, {u"TMF", "TMF"}, {u"MTX", "MTX"}, {u"TX", "TX"}};

// The first year ending in `digit` from the year before the trade's on: contracts are listed a year
// ahead at most.
int yearEndingIn(int digit, QDate tradeDate)
{
    // Without a valid trade date the current year stands in, so the result then depends on the day
    // of the import.
    const int from = (tradeDate.isValid() ? tradeDate.year() : QDate::currentDate().year()) - 1;
    // For a trade in 2024, from is 2023: digit 4 gives 2023 - 3 + 4 = 2024, and digit 2 gives
    // 2022, which is too early and becomes 2032.
    int year = from - ((from % 10) + 10) % 10 + digit;
    if (year < from)
        year += 10;
    return year;
}

QString monthText(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// What follows a futures name or code: "106" (October, year ending in 6), "202403", a month code and
// a year digit ("C4"), or nothing. False for anything else.
bool monthAfter(QStringView rest, bool letterCode, QDate tradeDate, QString& month)
{
    rest = rest.trimmed();
    if (rest.isEmpty())
        return true;
    // "106" splits into month 10 and year digit 6. A first pair outside 1 to 12, as in "136",
    // rejects the whole text.
    if (rest.size() == 3 && allDigits(rest)) {
        const int m = numberOf(rest.left(2));
        if (m < 1 || m > 12)
            return false;
        month = monthText(yearEndingIn(numberOf(rest.right(1)), tradeDate), m);
        return true;
    }
    if (rest.size() == 6 && allDigits(rest)) {
        const int m = numberOf(rest.right(2));
        if (m < 1 || m > 12)
            return false;
        month = monthText(numberOf(rest.left(4)), m);
        return true;
    }
    // A is January and L December, so "C4" is March of a year ending in 4. Only capitals count,
    // which is why readFuture passes upper-case text.
    if (letterCode && rest.size() == 2 && rest[0] >= u'A' && rest[0] <= u'L' && isDigit(rest[1])) {
        month = monthText(yearEndingIn(rest[1].unicode() - '0', tradeDate), rest[0].unicode() - 'A' + 1);
        return true;
    }
    return false;
}

bool readFuture(QStringView t, AssetClass assetClass, QDate tradeDate, SymbolReading& out)
{
    // Futures names are Chinese; codes are read for futures only.
    if (assetClass != AssetClass::twFutures &&
        std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 128; }))
        return false;
    QString name = t.toString();
    name.replace(u'臺', u'台');
    name.remove(u' ');
    // The longest name first, so that 小型台指 is never read as 台指.
    const Future* best = nullptr;
    // The longest name also leaves the right remainder: for 台指期貨106, the shorter 台指 would leave
    // 期貨106, which is no month.
    for (const Future& future : futureNames)
        if (name.startsWith(future.name) && (!best || future.name.size() > best->name.size()))
            best = &future;
    if (best) {
        QString month;
        // The remainder must be empty or a month, so 大台北 is not taken for 大台.
        if (monthAfter(QStringView(name).mid(best->name.size()), false, tradeDate, month)) {
            out = {QString::fromLatin1(best->code), month};
            return true;
        }
    }
    if (assetClass != AssetClass::twFutures)
        return false;
    const QString upper = name.toUpper();
    // A code whose remainder is no month does not end the search: "TXF4" fails as TXF with "4",
    // then succeeds as TX with "F4", June of a year ending in 4.
    for (const FutureCode& code : futureCodes) {
        if (!upper.startsWith(code.code))
            continue;
        QString month;
        if (monthAfter(QStringView(upper).mid(code.code.size()), true, tradeDate, month)) {
            out = {QString::fromLatin1(code.instrument), month};
            return true;
        }
    }
    return false;
}

} // namespace

SymbolReading readSymbol(QStringView text, AssetClass assetClass, QDate tradeDate)
{
    const NarrowText narrowed(text);
    QStringView t = narrowed.view().trimmed();
    if (t.isEmpty())
        return {};
    // "NASDAQ:AAPL", "TWSE:2330"
    if (const qsizetype colon = t.indexOf(u':'); colon >= 2 && colon <= 10 && colon + 1 < t.size()) {
        // Only letters count as an exchange, so a text like "12:30" keeps its colon and both
        // halves.
        const QStringView exchange = t.left(colon);
        if (std::all_of(exchange.begin(), exchange.end(), [](QChar c) { return isUpper(c) || isLower(c); }))
            t = t.mid(colon + 1).trimmed();
    }
    // "國票金(2884)", "Apple Inc (AAPL)"
    if (t.endsWith(u')')) {
        const qsizetype open = t.lastIndexOf(u'(');
        if (open > 0) {
            // The last bracket pair is used, and only if it holds a code with a name before it;
            // "Fund (Cash)" stays whole because of its lower-case letters.
            const QStringView inner = t.mid(open + 1, t.size() - open - 2).trimmed();
            if (isCode(inner) && !t.left(open).trimmed().isEmpty())
                t = inner;
        }
    }
    SymbolReading reading;
    // Has to run before the split at spaces, which would reduce "小型台指 106" to the symbol "106".
    if (readFuture(t, assetClass, tradeDate, reading))
        return reading;
    // "2351 順德", "順德 2351"
    if (const qsizetype space = t.indexOf(u' '); space > 0) {
        const QStringView first = t.left(space);
        const QStringView rest = t.mid(space + 1).trimmed();
        const qsizetype lastSpace = t.lastIndexOf(u' ');
        // A trailing code must contain a digit, so "台灣 ETF" stays whole. A leading one need not,
        // but in both cases the other part must hold non-ASCII letters.
        const QStringView last = t.mid(lastSpace + 1);
        if (isCode(first) && hasNonAscii(rest))
            t = first;
        else if (isCode(last) && std::any_of(last.begin(), last.end(), isDigit) &&
                 hasNonAscii(t.left(lastSpace)))
            t = last;
    }
    // Tried again because the split may have uncovered a futures code that stood beside a Chinese
    // name.
    if (readFuture(t, assetClass, tradeDate, reading))
        return reading;
    reading.symbol = t.toString();
    return reading;
}

QString contractMonthOf(QStringView text)
{
    const NarrowText narrowed(text);
    const QStringView t = narrowed.view().trimmed();
    if (t.isEmpty())
        return QString();
    // Splits the cell where the date characters end: "202403W2" gives "202403" and the week "W2".
    qsizetype end = 0;
    while (end < t.size() && (isDigit(t[end]) || t[end] == u'/' || t[end] == u'-' || t[end] == u'.'))
        ++end;
    const QStringView number = t.left(end);
    const QStringView week = t.mid(end);
    const bool weekOk = week.isEmpty() || (week.size() == 2 && (week[0] == u'W' || week[0] == u'w') &&
                                           week[1] >= u'1' && week[1] <= u'5');
    int year = 0, month = 0;
    qsizetype sep = 0;
    while (sep < number.size() && isDigit(number[sep]))
        ++sep;
    // No separator at all is marked by -1; a separator in first place leaves 0, which matches no
    // branch below.
    if (sep == number.size())
        sep = -1;
    if (sep < 0 && allDigits(number) && number.size() == 6) {
        year = numberOf(number.left(4));
        month = numberOf(number.right(2));
    } else if (sep < 0 && allDigits(number) && number.size() == 5) { // 11303: ROC year
        // ROC years count from 1911, so "11303" is 113 + 1911 = 2024, month 3.
        year = numberOf(number.left(3)) + 1911;
        month = numberOf(number.right(2));
    } else if (sep > 0) {
        // A second separator stays in b and fails the digit test, so a full date such as
        // "2024/03/15" comes back unchanged.
        const QStringView a = number.left(sep);
        const QStringView b = number.mid(sep + 1);
        if (!allDigits(a) || !allDigits(b))
            return t.toString();
        if ((a.size() == 4 || a.size() == 3) && b.size() <= 2) {
            year = numberOf(a) + (a.size() == 3 ? 1911 : 0);
            month = numberOf(b);
        } else if (a.size() <= 2 && b.size() == 4) {
            year = numberOf(b);
            month = numberOf(a);
        }
    }
    // Year and month are still 0 when no form matched, so "03/24", with no telling which half is
    // the year, also returns as it was.
    if (!weekOk || month < 1 || month > 12 || year < 1900)
        return t.toString();
    return monthText(year, month) + week.toString().toUpper();
}

} // namespace pennaro::importing

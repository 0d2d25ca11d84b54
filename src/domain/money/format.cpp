/*
 * Builds the number and money texts in layers: `fixed` rounds and pads, groupThousands adds
 * commas, and withSymbol puts the currency prefix behind any minus sign. The functions that always
 * write a sign read it from the finished text rather than from the number, so it agrees with the
 * digits shown. The compact forms choose a unit by size and switch to a mantissa and exponent from
 * 10^15 up. Decimal amounts stay exact until they are rounded for display.
 */
#include "domain/money/format.h"

#include <cmath>

namespace pennaro::format {

namespace {

// Commas between the thousands of a plain number text ("-1234567.5" -> "-1,234,567.5").
QString groupThousands(QString text)
{
    // The sign comes off first because the loop counts characters: "-123" would otherwise become
    // "-,123".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point);
    // Working from the right keeps the remaining positions valid: 1234567 becomes "1234,567", then
    // "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

QString withSymbol(QString grouped, const QString& displayCurrency)
{
    const bool negative = grouped.startsWith(u'-');
    if (negative)
        grouped.remove(0, 1);
    return (negative ? QStringLiteral("-") : QString()) + currencySymbol(displayCurrency) + grouped;
}

// The result is dereferenced unchecked, so the exponent must stay within what parse accepts; 3999
// is the largest, as 1e3999 has 4000 digits.
Decimal powerOfTen(int exponent) { return *Decimal::parse(QStringLiteral("1e%1").arg(exponent)); }

// The number of digits before the decimal point of a value of at least 1.
int integerDigits(const Decimal& value)
{
    const QString text = value.truncated(0).toString();
    return static_cast<int>(text.size());
}

// a (at least 1e15) as a mantissa with one decimal and a power of ten: "1.6e29".
QString scientific(const Decimal& a)
{
    int exponent = integerDigits(a) - 1;
    // Division by a power of ten terminates, so rounded(1) works on the exact quotient and
    // rounding happens only once.
    Decimal mantissa = a.divide(powerOfTen(exponent), 2 + exponent).rounded(1);
    if (mantissa >= Decimal::fromInt(10)) { // 9.96 rounds up to 10.0
        ++exponent;
        // Divides `a` afresh: 9.96e15 first gives 10.0, then 0.996 with exponent 16, which rounds
        // to 1.0 and reads "1.0e16".
        mantissa = a.divide(powerOfTen(exponent), 2 + exponent).rounded(1);
    }
    return fixed(mantissa, 1) + u'e' + QString::number(exponent);
}

} // namespace

QString fixed(double x, int decimals)
{
    // Infinity and NaN are answered before QString::number, which would spell them as words.
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    if (std::isnan(x))
        return QStringLiteral("-");
    QString text = QString::number(x, 'f', decimals); // rounds the exact binary value, ties away
    // "-0.00" reads as a loss that is not there.
    bool allZero = true;
    for (const QChar c : text)
        if (c.isDigit() && c != u'0')
            allZero = false;
    if (allZero && text.startsWith(u'-'))
        text.remove(0, 1);
    return text;
}

QString fixed(const Decimal& x, int decimals)
{
    // A rounded zero is the canonical "0", so no minus sign survives it.
    QString text = x.rounded(decimals).toString();
    if (decimals <= 0)
        return text;
    qsizetype point = text.indexOf(u'.');
    // Canonical text has no trailing zeros, so they are put back: with two decimals "3125" becomes
    // "3125." and then "3125.00".
    if (point < 0) {
        text += u'.';
        point = text.size() - 1;
    }
    const qsizetype have = text.size() - point - 1;
    if (have < decimals)
        text += QString(decimals - have, u'0');
    return text;
}

QString grouped(double x, int decimals)
{
    const QString text = fixed(x, decimals);
    if (text.contains(u'∞'))
        return text;
    // The "-" that stands for NaN passes through unchanged, having no digits to group.
    return groupThousands(text);
}

QString grouped(const Decimal& x, int decimals) { return groupThousands(fixed(x, decimals)); }

QString groupedExact(const Decimal& x) { return groupThousands(x.toString()); }

QString currencySymbol(const QString& displayCurrency)
{
    return displayCurrency == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("NT$");
}

QString money(double amount, const QString& displayCurrency, int decimals)
{
    return withSymbol(grouped(amount, decimals), displayCurrency);
}

QString money(const Decimal& amount, const QString& displayCurrency, int decimals)
{
    return withSymbol(grouped(amount, decimals), displayCurrency);
}

QString signedFixed(double x, int decimals)
{
    const QString text = fixed(x, decimals);
    // -0.001 at two decimals is already "0.00" here and so reads "+0.00". NaN's "-" gets no plus.
    return text.startsWith(u'-') || std::isnan(x) ? text : QStringLiteral("+") + text;
}

QString signedMoney(const Decimal& amount, const QString& displayCurrency, int decimals)
{
    const QString text = money(amount, displayCurrency, decimals);
    return text.startsWith(u'-') ? text : QStringLiteral("+") + text;
}

QString compact(const Decimal& amount)
{
    if (amount.isZero())
        return QStringLiteral("0");
    const Decimal a = amount.abs();
    // Each unit takes over where the one below it would need four digits before its point.
    struct Unit {
        int exponent;
        char16_t suffix;
    };
    // Must stay ordered from largest to smallest, because the loop takes the first unit that fits:
    // 1234 skips T, B and M and becomes "1.2k".
    static constexpr Unit units[] = {{12, u'T'}, {9, u'B'}, {6, u'M'}, {3, u'k'}};
    QString body;
    if (a >= powerOfTen(15)) {
        body = scientific(a);
    } else {
        for (const Unit& unit : units) {
            if (a >= powerOfTen(unit.exponent)) {
                body = fixed(a.divide(powerOfTen(unit.exponent), unit.exponent + 2), 1) + unit.suffix;
                break;
            }
        }
    }
    if (body.isEmpty()) {
        body = fixed(a, 2);
        // `fixed` wrote a point, which stops this loop before it reaches whole digits: "100.00"
        // shrinks to "100." and then "100".
        while (body.endsWith(u'0'))
            body.chop(1);
        if (body.endsWith(u'.'))
            body.chop(1);
        if (body.isEmpty())
            body = QStringLiteral("0");
    }
    return (amount.sign() > 0 ? QStringLiteral("+") : QStringLiteral("-")) + body;
}

QString compactNumber(const Decimal& amount)
{
    const QString text = compact(amount);
    return text.startsWith(u'+') ? text.mid(1) : text;
}

QString compactMoney(const Decimal& amount, const QString& displayCurrency)
{
    // withSymbol moves the minus in front of the prefix, so "-3.4B" becomes "-$3.4B".
    return withSymbol(compactNumber(amount), displayCurrency);
}

} // namespace pennaro::format

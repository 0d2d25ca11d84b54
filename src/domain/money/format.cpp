#include "domain/money/format.h"

#include <cmath>

namespace pennaro::format {

QString fixed(double x, int decimals) {
    if (std::isinf(x)) return x > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    if (std::isnan(x)) return QStringLiteral("-");
    QString text = QString::number(x, 'f', decimals);  // rounds the exact binary value, ties away
    // "-0.00" reads as a loss that is not there.
    bool allZero = true;
    for (const QChar c : text)
        if (c.isDigit() && c != u'0') allZero = false;
    if (allZero && text.startsWith(u'-')) text.remove(0, 1);
    return text;
}

QString fixed(const Decimal &value, int decimals) {
    // A rounded zero is Decimal's one zero, which has no sign.
    QString text = value.rounded(decimals).toString();
    if (decimals <= 0) return text;
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        text += u'.';
        point = text.size() - 1;
    }
    const qsizetype have = text.size() - point - 1;
    if (have < decimals) text += QString(decimals - have, u'0');
    return text;
}

QString grouped(double x, int decimals) {
    QString text = fixed(x, decimals);
    if (text.contains(u'∞')) return text;
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

QString currencySymbol(const QString &displayCurrency) {
    return displayCurrency == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("NT$");
}

QString money(double amount, const QString &displayCurrency, int decimals) {
    QString text = grouped(amount, decimals);
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    return (negative ? QStringLiteral("-") : QString()) + currencySymbol(displayCurrency) + text;
}

QString money(const Decimal &amount, const QString &displayCurrency, int decimals) {
    return money(amount.toDouble(), displayCurrency, decimals);
}

QString compact(const Decimal &amount) {
    const double x = amount.toDouble();
    if (x == 0) return QStringLiteral("0");
    const double a = std::abs(x);
    QString body;
    if (a >= 1000000) {
        body = QString::number(a / 1000000, 'f', 1) + u'M';
    } else if (a >= 1000) {
        body = QString::number(a / 1000, 'f', 1) + u'k';
    } else {
        body = QString::number(a, 'f', 2);
        while (body.endsWith(u'0')) body.chop(1);
        if (body.endsWith(u'.')) body.chop(1);
        if (body.isEmpty()) body = QStringLiteral("0");
    }
    return (x > 0 ? QStringLiteral("+") : QStringLiteral("-")) + body;
}

}  // namespace pennaro::format

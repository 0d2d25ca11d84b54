#include "domain/money/number_input.h"

#include <cmath>

namespace pennaro {

QString normalizedNumberInput(QStringView text)
{
    QString out = text.trimmed().toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(char16_t(u'0' + (u - u'０')));
        else if (u == u'．')
            c = QLatin1Char('.');
        else if (u == u'－')
            c = QLatin1Char('-');
    }
    return out;
}

std::optional<Decimal> parseNumberInput(QStringView text)
{
    const QString normalized = normalizedNumberInput(text);
    if (normalized.isEmpty())
        return std::nullopt;
    return Decimal::parse(QStringView(normalized));
}

std::optional<double> parseNumberInputAsDouble(QStringView text)
{
    const QString normalized = normalizedNumberInput(text);
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace pennaro

/*
 * Maps full-width characters to ASCII one for one and leaves the refusal of everything else to
 * Decimal::parse.
 */
#include "domain/money/number_input.h"

namespace pennaro {

QString normalizedNumberInput(QStringView text)
{
    QString out = text.trimmed().toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The ten digits are contiguous, so the offset carries over: '３' lies 3 past '０' and
        // becomes '3'.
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

bool exceedsTypedLimit(const Decimal& value)
{
    // Exactly 10^12 is still within the limit.
    static const Decimal limit = Decimal::fromInt(1'000'000'000'000);
    return value.abs() > limit;
}

} // namespace pennaro

/*
 * Fixes how many decimals the analytics screen shows, leaving rounding and digits to the shared
 * format helpers, and picks the gain or loss colour.
 */
#include "ui/analytics/analytics_format.h"

#include "domain/money/format.h"
#include "ui/theme/theme.h"

#include <cmath>

namespace pennaro::analytics_fmt {

QString money(const Decimal& amount, const QString& currency) { return format::money(amount, currency, 2); }

QString moneyD(double amount, const QString& currency) { return format::money(amount, currency, 2); }

// A fraction of 0.256 becomes "25.6%".
QString pct(double fraction) { return format::fixed(fraction * 100, 1) + QLatin1Char('%'); }

QString pf(double factor)
{
    if (std::isinf(factor) && factor > 0)
        return QStringLiteral("∞");
    return format::fixed(factor, 2);
}

QColor signColour(bool nonNegative) { return nonNegative ? Colors::profit : Colors::loss; }

} // namespace pennaro::analytics_fmt

/*
 * Folds dollar stablecoin codes into "USD" by comparing trimmed, case-insensitive text with a
 * fixed list: " usdt " becomes "USD", while " twd " comes back as given, spaces included.
 */
#include "domain/trading/currency.h"

#include <array>

namespace pennaro {

bool isUsDollar(QStringView code)
{
    static constexpr std::array<QStringView, 6> dollars{u"USD", u"USDT", u"USDC", u"BUSD", u"DAI", u"TUSD"};
    const QStringView trimmed = code.trimmed();
    for (const QStringView dollar : dollars)
        if (trimmed.compare(dollar, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString capitalCurrencyOf(const QString& code) { return isUsDollar(code) ? QStringLiteral("USD") : code; }

} // namespace pennaro

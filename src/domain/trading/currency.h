#pragma once

// Currency codes that stand for the same money: the dollar stablecoins are US dollars, one for one.

#include <QString>
#include <QStringView>

namespace pennaro {

// True for "USD" and the dollar stablecoins ("USDT", "USDC", "BUSD", "DAI", "TUSD"), in any letter case.
bool isUsDollar(QStringView code);

// The currency a capital kept in `code` counts in: "USD" for the dollar and its stablecoins, the code
// itself otherwise.
QString capitalCurrencyOf(const QString& code);

} // namespace pennaro

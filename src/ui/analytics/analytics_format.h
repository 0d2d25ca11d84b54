#pragma once

// The number formats of the analytics screen and its cards.

#include "domain/money/decimal.h"

#include <QColor>
#include <QString>

namespace pennaro::analytics_fmt {

// Currency with thousands grouping and exactly 2 decimals: "NT$1,234.50", "-$12.00".
QString money(const Decimal& amount, const QString& currency);
// A double rounded to 2 decimals, then as money.
QString moneyD(double amount, const QString& currency);
// fraction × 100 with 1 decimal and "%".
QString pct(double fraction);
// A profit factor: "∞" for positive infinity, else 2 decimals.
QString pf(double factor);
// Gain green for zero and above, loss red below.
QColor signColour(bool nonNegative);

} // namespace pennaro::analytics_fmt

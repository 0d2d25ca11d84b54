#pragma once

// Number and money texts shown on screens. Shown numbers round half away from zero.

#include "domain/money/decimal.h"

#include <QString>

namespace pennaro::format {

// x with exactly `decimals` decimals and no grouping; "∞" / "-∞" for infinities.
QString fixed(double x, int decimals);
// The exact value rounded half away from zero to `decimals` decimals, all of them shown ("3125.00").
QString fixed(const Decimal &value, int decimals);
// x with exactly `decimals` decimals and thousands separated by commas.
QString grouped(double x, int decimals);
QString grouped(const Decimal &value, int decimals);
// "NT$1,234.50" for TWD, "$1,234.50" for USD; the minus sign goes before the symbol. A Decimal is
// rounded from its exact value, a double from its binary one.
QString money(const Decimal &amount, const QString &displayCurrency, int decimals = 2);
QString money(double amount, const QString &displayCurrency, int decimals = 2);
// Day-cell totals: "+1.2k", "-1000", "+2.5M", "+0.5", "0".
QString compact(const Decimal &amount);
// The prefix of a currency: "$" for USD, "NT$" otherwise.
QString currencySymbol(const QString &displayCurrency);

}  // namespace pennaro::format

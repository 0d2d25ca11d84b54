#pragma once

// Number and money texts shown on screens. Shown numbers round half away from zero.

#include "domain/money/decimal.h"

#include <QString>

namespace pennaro::format {

// x with exactly `decimals` decimals and no grouping; "∞" / "-∞" for infinities.
QString fixed(double x, int decimals);
// The exact value rounded to `decimals` places, ties away from zero, written with exactly that many
// decimals and no grouping ("12.50", "-0.01", "0.00"; a value that rounds to zero has no sign).
QString fixed(const Decimal &value, int decimals);
// x with exactly `decimals` decimals and thousands separated by commas.
QString grouped(double x, int decimals);
// "NT$1,234.50" for TWD, "$1,234.50" for USD; the minus sign goes before the symbol.
QString money(const Decimal &amount, const QString &displayCurrency, int decimals = 2);
QString money(double amount, const QString &displayCurrency, int decimals = 2);
// Day-cell totals: "+1.2k", "-1000", "+2.5M", "+0.5", "0".
QString compact(const Decimal &amount);
// The prefix of a currency: "$" for USD, "NT$" otherwise.
QString currencySymbol(const QString &displayCurrency);

}  // namespace pennaro::format

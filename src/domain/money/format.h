#pragma once

// Number and money texts shown on screens. Shown numbers round half away from zero.

#include "domain/money/decimal.h"

#include <QString>

namespace pennaro::format {

// x with exactly `decimals` decimals and no grouping; "∞" / "-∞" for infinities.
QString fixed(double x, int decimals);
// The exact value rounded half away from zero to `decimals` decimals, all of them shown ("3125.00",
// "-12.35"); a value that rounds to zero has no sign.
QString fixed(const Decimal& x, int decimals);
// x with exactly `decimals` decimals and thousands separated by commas.
QString grouped(double x, int decimals);
QString grouped(const Decimal& x, int decimals);
// The exact value with all its decimals and thousands separated by commas: "1,000", "0.5005".
QString groupedExact(const Decimal& x);
// "NT$1,234.50" for TWD, "$1,234.50" for USD; the minus sign goes before the symbol. Money is
// formatted from the exact decimal, never through a double.
QString money(const Decimal& amount, const QString& displayCurrency, int decimals = 2);
QString money(double amount, const QString& displayCurrency, int decimals = 2);
// A change or a multiple with its sign always written: "+" before a value shown as 0 or more
// ("+1.25", "+0.00"), the minus of `fixed` otherwise ("-1.25"); never two signs.
QString signedFixed(double x, int decimals);
// Money with its sign always written: "+NT$1,234.50", "-$12.00", "+NT$0.00"; never two signs.
QString signedMoney(const Decimal& amount, const QString& displayCurrency, int decimals = 2);
// Day-cell totals: "+1.2k", "-1000", "+2.5M", "+0.5", "0"; amounts past a million millions stay
// short enough for a cell: "+3.4B", "+1.2T", then "+1.6e29".
QString compact(const Decimal& amount);
// The same short form with a sign only when negative: "1.2k", "-2.5M", "904.4B", "1.6e29".
QString compactNumber(const Decimal& amount);
// Money in that short form, for a place too narrow for every digit: "NT$1.2T", "-$3.4B",
// "NT$1.6e29"; the minus sign goes before the symbol.
QString compactMoney(const Decimal& amount, const QString& displayCurrency);
// The prefix of a currency: "$" for USD, "NT$" otherwise.
QString currencySymbol(const QString& displayCurrency);

} // namespace pennaro::format

#pragma once

// What the decimal's tests share: readable failure messages, a look at the held form, and dec().

#include "domain/money/decimal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace pennaro {

// Failure messages show the canonical text instead of the bytes of the value.
inline void PrintTo(const Decimal& value, std::ostream* out) { *out << value.toStdString(); }

// Lets the tests see which form a value is held in.
struct DecimalAccess {
    static bool isBig(const Decimal& value) { return value.m_big; }
};

} // namespace pennaro

namespace decimal_test {

inline pennaro::Decimal dec(std::string_view text)
{
    const auto value = pennaro::Decimal::parse(text);
    if (!value)
        ADD_FAILURE() << "test value does not parse: " << text;
    return value.value_or(pennaro::Decimal());
}

} // namespace decimal_test

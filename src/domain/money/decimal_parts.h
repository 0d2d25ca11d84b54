#pragma once

// What the decimal's arithmetic and its text conversions share; only decimal*.cpp include this.
// The small form holds coefficients in [-(2^63 - 1), 2^63 - 1]: INT64_MIN lives in the GMP form so that
// negation and magnitudes of a small coefficient can never overflow.

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <limits>

namespace pennaro::decimal_parts {

inline constexpr std::int64_t kSmallMax = std::numeric_limits<std::int64_t>::max();

inline constexpr std::array<std::uint64_t, 20> kPow10 = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// Answers false when the exact product leaves the symmetric small range.
inline bool checkedMul(std::int64_t a, std::int64_t b, std::int64_t& out);

// a × 10^power, false when it leaves the small range. The last power of the table, 10^19, is past
// 2^63 − 1 itself, so it never scales a small coefficient.
inline bool checkedMulPow10(std::int64_t a, std::int64_t power, std::int64_t& out)
{
    if (power < 0 || power >= static_cast<std::int64_t>(kPow10.size()) ||
        kPow10[static_cast<std::size_t>(power)] > static_cast<std::uint64_t>(kSmallMax))
        return false;
    return checkedMul(a, static_cast<std::int64_t>(kPow10[static_cast<std::size_t>(power)]), out);
}

inline bool checkedMul(std::int64_t a, std::int64_t b, std::int64_t& out)
{
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_mul_overflow(a, b, &out))
        return false;
#else
    if (a == 0 || b == 0) {
        out = 0;
        return true;
    }
    const std::uint64_t ua = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    if (ua > static_cast<std::uint64_t>(kSmallMax) / ub)
        return false;
    const auto magnitude = static_cast<std::int64_t>(ua * ub);
    out = (a < 0) != (b < 0) ? -magnitude : magnitude;
#endif
    return out != std::numeric_limits<std::int64_t>::min();
}

inline std::uint64_t magnitude(std::int64_t value)
{
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

inline std::int64_t withSign(std::uint64_t magnitude, bool negative)
{
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

inline mpz_class toMpz(std::int64_t value)
{
    mpz_class result;
    if constexpr (sizeof(long) >= sizeof(std::int64_t)) {
        mpz_set_si(result.get_mpz_t(), static_cast<long>(value));
    } else {
        // Platforms with a 32-bit long go through the raw 64-bit magnitude.
        const std::uint64_t bits = magnitude(value);
        mpz_import(result.get_mpz_t(), 1, 1, sizeof bits, 0, 0, &bits);
        if (value < 0)
            mpz_neg(result.get_mpz_t(), result.get_mpz_t());
    }
    return result;
}

} // namespace pennaro::decimal_parts

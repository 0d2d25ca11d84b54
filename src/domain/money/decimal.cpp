/*
 * Exact decimal arithmetic on a coefficient and a count of fractional digits, the value being
 * coefficient / 10^scale. Operations first try 64-bit integers with overflow checks and, when a
 * step does not fit, start again from the unchanged operands with GMP integers. Arithmetic results
 * go through fromParts, which strips trailing fractional zeros and returns to the small form
 * whenever the coefficient fits. Comparison, equality and the zero test rely on that single form
 * per value. Division is exact when the quotient terminates and otherwise cuts toward zero at the
 * wanted places.
 */
#include "domain/money/decimal.h"

#include "domain/money/decimal_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>

namespace pennaro {

namespace {

using namespace decimal_parts;

// Powers of ten that a double holds exactly, for the correctly rounded fast conversion.
constexpr std::array<double, 23> kPow10Double = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

#if defined(__SIZEOF_INT128__)
using Wide = unsigned __int128;
#else
using Wide = std::uint64_t;
#endif

// Each checked helper answers false when the exact result leaves the symmetric small range.
bool checkedAdd(std::int64_t a, std::int64_t b, std::int64_t& out)
{
#if defined(__GNUC__) || defined(__clang__)
    // The builtin returns true on overflow.
    if (__builtin_add_overflow(a, b, &out))
        return false;
#else
    // Tested before adding, because signed overflow is undefined behaviour.
    if ((b > 0 && a > kSmallMax - b) || (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b))
        return false;
    out = a + b;
#endif
    // The minimum fits 64 bits but its negation does not. Keeping it out lets the small paths
    // negate a coefficient without a check.
    return out != std::numeric_limits<std::int64_t>::min();
}

bool checkedWideMul(Wide a, Wide b, Wide& out)
{
    // Dividing the largest value by a finds the overflow without causing it; the test for zero
    // guards that division. On failure out keeps its old value.
    if (a != 0 && b > static_cast<Wide>(~Wide(0)) / a)
        return false;
    out = a * b;
    return true;
}

mpz_class pow10Big(std::int64_t exponent)
{
    mpz_class result;
    // The exponent must not be negative, since the cast would turn it into a huge one. Callers
    // pass differences they have already ordered.
    mpz_ui_pow_ui(result.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
    return result;
}

bool fitsSmall(const mpz_class& value, std::int64_t& out)
{
    // GMP counts the bits of the absolute value, so 63 bits reach 2^63 - 1 on either side of zero,
    // and -2^63, which needs 64, stays big.
    if (mpz_sizeinbase(value.get_mpz_t(), 2) > 63)
        return false;
    if constexpr (sizeof(long) >= sizeof(std::int64_t)) {
        out = static_cast<std::int64_t>(mpz_get_si(value.get_mpz_t()));
    } else {
        // Where long is narrower than 64 bits, mpz_export writes the magnitude without its sign,
        // and withSign puts the sign back.
        std::uint64_t bits = 0;
        mpz_export(&bits, nullptr, 1, sizeof bits, 0, 0, value.get_mpz_t());
        out = withSign(bits, sgn(value) < 0);
    }
    return true;
}

int checkedScale(std::int64_t scale)
{
    // Only deliberate chains of multiplications get here; their text would not fit in memory anyway.
    if (scale > std::numeric_limits<int>::max())
        throw std::overflow_error("decimal scale out of range");
    return static_cast<int>(scale);
}

} // namespace

// A whole number keeps its trailing zeros, 1000 staying 1000, because only fractional zeros are
// stripped.
Decimal Decimal::fromInt(std::int64_t value) { return fromParts(value, 0); }

Decimal Decimal::fromParts(std::int64_t coefficient, std::int64_t scale)
{
    // The minimum is outside the small range, so it takes the GMP overload and stays big unless
    // stripping zeros shrinks it.
    if (coefficient == std::numeric_limits<std::int64_t>::min())
        return fromParts(toMpz(coefficient), scale);
    // Zero drops its scale, so 0 and 0.00 are the same value.
    if (coefficient == 0)
        return {};
    // A negative scale stands for zeros before the point: coefficient 5 with scale -2 becomes 500
    // with scale 0. If that overflows, the GMP overload gets the original pair.
    if (scale < 0) {
        std::int64_t scaled = 0;
        if (!checkedMulPow10(coefficient, -scale, scaled)) {
            return fromParts(toMpz(coefficient), scale);
        }
        coefficient = scaled;
        scale = 0;
    }
    // 123450 with scale 2 becomes 12345 with scale 1. The loop ends at scale 0 even when more
    // zeros are left.
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    Decimal result;
    result.m_small = coefficient;
    result.m_scale = checkedScale(scale);
    return result;
}

Decimal Decimal::fromParts(mpz_class coefficient, std::int64_t scale)
{
    if (sgn(coefficient) == 0)
        return {};
    if (scale < 0) {
        coefficient *= pow10Big(-scale);
        scale = 0;
    }
    // The cheap divisibility test spares the removal when there is no trailing zero.
    if (scale > 0 && mpz_divisible_ui_p(coefficient.get_mpz_t(), 10)) {
        static const mpz_class ten(10);
        mpz_class stripped;
        auto removed = static_cast<std::int64_t>(
            mpz_remove(stripped.get_mpz_t(), coefficient.get_mpz_t(), ten.get_mpz_t()));
        // mpz_remove takes out each factor of ten, even those before the point, so the surplus
        // goes back: 5000 with scale 1 loses three zeros, regains two and ends as 500 with scale
        // 0.
        if (removed > scale) {
            stripped *= pow10Big(removed - scale);
            removed = scale;
        }
        coefficient = std::move(stripped);
        scale -= removed;
    }
    Decimal result;
    result.m_scale = checkedScale(scale);
    std::int64_t small = 0;
    // A value that has shrunk into range must become small again, because operator== treats a
    // small and a big value as different.
    if (fitsSmall(coefficient, small)) {
        result.m_small = small;
    } else {
        result.m_big = true;
        result.m_bigValue = std::move(coefficient);
    }
    return result;
}

mpz_class Decimal::coefficient() const { return m_big ? m_bigValue : toMpz(m_small); }

Decimal Decimal::sum(const Decimal& other, bool subtract) const
{
    // Both coefficients are brought to the larger scale before adding: 1.5 + 0.25 becomes 150 + 25
    // = 175 with scale 2. The aligned values are local copies, so the GMP path below can start
    // afresh from the members.
    if (!m_big && !other.m_big) {
        const std::int64_t right = subtract ? -other.m_small : other.m_small;
        std::int64_t left = m_small;
        std::int64_t alignedRight = right;
        const int scale = std::max(m_scale, other.m_scale);
        const int shift = std::abs(m_scale - other.m_scale);
        bool fits = true;
        if (m_scale < scale)
            fits = checkedMulPow10(left, shift, left);
        if (fits && other.m_scale < scale)
            fits = checkedMulPow10(right, shift, alignedRight);
        std::int64_t total = 0;
        if (fits && checkedAdd(left, alignedRight, total))
            return fromParts(total, scale);
    }
    const int scale = std::max(m_scale, other.m_scale);
    mpz_class left = coefficient();
    mpz_class right = other.coefficient();
    if (m_scale < scale)
        left *= pow10Big(scale - m_scale);
    if (other.m_scale < scale)
        right *= pow10Big(scale - other.m_scale);
    if (subtract)
        return fromParts(mpz_class(left - right), scale);
    return fromParts(mpz_class(left + right), scale);
}

Decimal Decimal::operator+(const Decimal& other) const { return sum(other, false); }

Decimal Decimal::operator-(const Decimal& other) const { return sum(other, true); }

Decimal Decimal::operator*(const Decimal& other) const
{
    // Added in 64 bits, since two int scales could overflow an int. For 0.5 * 0.4 the product 20
    // has scale 2, and fromParts reduces it to 0.2.
    const std::int64_t scale = static_cast<std::int64_t>(m_scale) + other.m_scale;
    if (!m_big && !other.m_big) {
        std::int64_t product = 0;
        if (checkedMul(m_small, other.m_small, product))
            return fromParts(product, scale);
    }
    return fromParts(mpz_class(coefficient() * other.coefficient()), scale);
}

Decimal Decimal::operator-() const
{
    // Changing the sign affects neither trailing zeros nor the range a coefficient falls in, so
    // the copy keeps its normal form without fromParts.
    Decimal result(*this);
    if (m_big)
        mpz_neg(result.m_bigValue.get_mpz_t(), result.m_bigValue.get_mpz_t());
    else
        result.m_small = -m_small;
    return result;
}

Decimal Decimal::divide(const Decimal& divisor, int places) const
{
    // Tested before the dividend, so zero divided by zero throws as well.
    if (divisor.isZero())
        throw DivisionByZero();
    if (isZero())
        return {};
    places = std::max(places, 0);
    // a / b = (ca / cb) × 10^(sb - sa); a reduced ca / cb terminates iff its denominator is 2^x × 5^y.
    const std::int64_t scaleShift = static_cast<std::int64_t>(m_scale) - divisor.m_scale;
    // Power of ten that turns the wanted quotient digits into an integer division.
    const std::int64_t cutPower = places - scaleShift;

    if (!m_big && !divisor.m_big) {
        const bool negative = (m_small < 0) != (divisor.m_small < 0);
        std::uint64_t numerator = magnitude(m_small);
        std::uint64_t denominator = magnitude(divisor.m_small);
        // Reducing comes first, because a shared factor could hide a terminating quotient: 3 / 6
        // has a 3 in its denominator until it becomes 1 / 2. Neither number is zero here, so the
        // factor counts below end.
        const std::uint64_t common = std::gcd(numerator, denominator);
        numerator /= common;
        denominator /= common;
        std::uint64_t rest = denominator;
        const int twos = std::countr_zero(rest);
        rest >>= twos;
        int fives = 0;
        while (rest % 5 == 0) {
            rest /= 5;
            ++fives;
        }
        // Nothing but twos and fives in the denominator, so the quotient terminates and is
        // returned in full, even beyond the wanted places. For 1 / 8, k is 3 and 1000 / 8 = 125,
        // giving 125 with scale 3, or 0.125.
        if (rest == 1) {
            const int k = std::max(twos, fives);
            std::int64_t quotient = 0;
            // The denominator is at least 2^k, so the table value divided by it fits a signed
            // 64-bit integer. A larger k or an overflowing product goes on to GMP.
            if (k < static_cast<int>(kPow10.size()) &&
                checkedMul(withSign(numerator, negative),
                           static_cast<std::int64_t>(kPow10[k] / denominator),
                           quotient)) {
                // This scale can be negative: 6 / 0.02 gives 3 with scale -2, which fromParts
                // turns into 300.
                return fromParts(quotient, scaleShift + k);
            }
        } else {
            // 1 / 3 at four places has cutPower 4, so 10000 / 3 = 3333 becomes 0.3333. When the
            // dividend has more digits than needed the divisor grows instead: 1.2345 / 7 at two
            // places is 12345 / 700 = 17, or 0.17.
            Wide wideNumerator = numerator;
            Wide wideDenominator = denominator;
            const std::int64_t power = std::abs(cutPower);
            bool fits = power < static_cast<std::int64_t>(kPow10.size());
            if (fits && cutPower > 0)
                fits = checkedWideMul(wideNumerator, kPow10[power], wideNumerator);
            if (fits && cutPower < 0)
                fits = checkedWideMul(wideDenominator, kPow10[power], wideDenominator);
            // The zero is only a placeholder when a product did not fit; the test below then skips
            // it.
            const Wide quotient = fits ? wideNumerator / wideDenominator : 0;
            if (fits && quotient <= static_cast<Wide>(kSmallMax))
                return fromParts(withSign(static_cast<std::uint64_t>(quotient), negative), places);
        }
    }

    mpz_class numerator = coefficient();
    mpz_class denominator = divisor.coefficient();
    mpz_class common;
    mpz_gcd(common.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    mpz_divexact(numerator.get_mpz_t(), numerator.get_mpz_t(), common.get_mpz_t());
    mpz_divexact(denominator.get_mpz_t(), denominator.get_mpz_t(), common.get_mpz_t());
    // The gcd is positive, so the denominator still has the divisor's sign. It moves to the
    // numerator, because the test for a rest of 1 needs a positive denominator.
    if (sgn(denominator) < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    mpz_class rest = denominator;
    // The index of the lowest set bit is the number of factors of two.
    const auto twos = static_cast<std::int64_t>(mpz_scan1(rest.get_mpz_t(), 0));
    rest >>= static_cast<mp_bitcnt_t>(twos);
    static const mpz_class five(5);
    const auto fives =
        static_cast<std::int64_t>(mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), five.get_mpz_t()));
    if (rest == 1) {
        const std::int64_t k = std::max(twos, fives);
        // The multiplier is 10^k / denominator, built from the missing factors: for a denominator
        // of 8 it is 2^0 * 5^3 = 125.
        mpz_class multiplier;
        mpz_ui_pow_ui(multiplier.get_mpz_t(), 2, static_cast<unsigned long>(k - twos));
        mpz_class fivePower;
        mpz_ui_pow_ui(fivePower.get_mpz_t(), 5, static_cast<unsigned long>(k - fives));
        multiplier *= fivePower;
        return fromParts(mpz_class(numerator * multiplier), scaleShift + k);
    }
    if (cutPower > 0)
        numerator *= pow10Big(cutPower);
    else if (cutPower < 0)
        denominator *= pow10Big(-cutPower);
    mpz_class quotient;
    // Truncates toward zero, as the small path does by dividing magnitudes, so a result does not
    // depend on the path taken.
    mpz_tdiv_q(quotient.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    return fromParts(std::move(quotient), places);
}

Decimal Decimal::cut(int places, bool roundHalfAway) const
{
    places = std::max(places, 0);
    // Digits are never added: 1.5 at four places stays 1.5.
    if (m_scale <= places)
        return *this;
    const int drop = m_scale - places;
    if (!m_big) {
        const std::uint64_t value = magnitude(m_small);
        std::uint64_t kept = 0;
        // Below 10^19 a coefficient is under half of any larger divisor, so it cuts and rounds to zero.
        if (drop < static_cast<int>(kPow10.size())) {
            const std::uint64_t divisor = kPow10[drop];
            kept = value / divisor;
            const std::uint64_t remainder = value % divisor;
            // This is twice the remainder against the divisor, written so that it cannot overflow
            // near 10^19. For 1.25 at one place, 125 / 10 leaves 5, and 5 >= 5 raises 12 to 13, so
            // the result is 1.3, and -1.3 for -1.25.
            if (roundHalfAway && remainder >= divisor - remainder)
                ++kept;
        }
        return fromParts(withSign(kept, m_small < 0), places);
    }
    const mpz_class divisor = pow10Big(drop);
    mpz_class kept;
    mpz_class remainder;
    mpz_tdiv_qr(kept.get_mpz_t(), remainder.get_mpz_t(), m_bigValue.get_mpz_t(), divisor.get_mpz_t());
    if (roundHalfAway) {
        // The remainder has the sign of the dividend, so the comparison needs its absolute value.
        // Adding the sign below then moves the result away from zero.
        mpz_abs(remainder.get_mpz_t(), remainder.get_mpz_t());
        remainder *= 2;
        if (remainder >= divisor)
            kept += sgn(m_bigValue);
    }
    return fromParts(std::move(kept), places);
}

Decimal Decimal::rounded(int places) const { return cut(places, true); }

Decimal Decimal::truncated(int places) const { return cut(places, false); }

std::strong_ordering Decimal::operator<=>(const Decimal& other) const
{
    const int left = sign();
    const int right = other.sign();
    // Different signs settle the order, and two zeros are equal. Past this point both values have
    // the same sign and neither is zero.
    if (left != right || left == 0)
        return left <=> right;
    if (!m_big && !other.m_big) {
        if (m_scale == other.m_scale)
            return m_small <=> other.m_small;
        // Scaling the shorter one up: when that overflows, its magnitude is the larger one.
        const bool shiftLeft = m_scale < other.m_scale;
        const int shift = std::abs(m_scale - other.m_scale);
        std::int64_t scaled = 0;
        const std::int64_t toShift = shiftLeft ? m_small : other.m_small;
        // To compare 2 with 1.75, 2 is scaled to 200 and set against 175.
        if (checkedMulPow10(toShift, shift, scaled)) {
            return shiftLeft ? scaled <=> other.m_small : m_small <=> scaled;
        }
        // The scaled side is beyond 64 bits while the other fits, so it has the larger magnitude;
        // between two negative values that makes it the smaller one.
        const bool leftLarger = shiftLeft;
        if (left > 0)
            return leftLarger ? std::strong_ordering::greater : std::strong_ordering::less;
        return leftLarger ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    mpz_class a = coefficient();
    mpz_class b = other.coefficient();
    if (m_scale < other.m_scale)
        a *= pow10Big(other.m_scale - m_scale);
    else if (other.m_scale < m_scale)
        b *= pow10Big(m_scale - other.m_scale);
    const int order = cmp(a, b);
    return order <=> 0;
}

bool Decimal::operator==(const Decimal& other) const
{
    // Normalised values share one representation, so fields decide equality.
    if (m_scale != other.m_scale || m_big != other.m_big)
        return false;
    return m_big ? m_bigValue == other.m_bigValue : m_small == other.m_small;
}

// A big value is never zero, since fromParts returns zero in the small form. sign() relies on the
// same rule.
bool Decimal::isZero() const { return !m_big && m_small == 0; }

int Decimal::sign() const
{
    if (m_big)
        return sgn(m_bigValue) < 0 ? -1 : 1;
    return (m_small > 0) - (m_small < 0);
}

Decimal Decimal::abs() const { return sign() < 0 ? -*this : *this; }

double Decimal::toDouble() const
{
    if (!m_big) {
        if (m_scale == 0)
            return static_cast<double>(m_small);
        // Both operands are exact doubles, so one IEEE division rounds correctly.
        const bool exact = magnitude(m_small) <= (std::uint64_t{1} << 53);
        // Integers up to 2^53 convert without loss. 0.1 is thus 1.0 / 10.0, rounded once by the
        // division.
        if (exact && m_scale < static_cast<int>(kPow10Double.size()))
            return static_cast<double>(m_small) / kPow10Double[m_scale];
    }
    // from_chars rounds correctly and, unlike strtod, ignores the process locale.
    const std::string text = toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // This error covers values too large and too close to zero alike, and leaves value unset. The
    // first digit tells them apart: a leading 0 means the number was too small and gives zero,
    // another digit gives infinity, both with the sign kept.
    if (error == std::errc::result_out_of_range) {
        const bool hasIntegerPart = text[sign() < 0 ? 1 : 0] != '0';
        const double magnitudeValue = hasIntegerPart ? std::numeric_limits<double>::infinity() : 0.0;
        return sign() < 0 ? -magnitudeValue : magnitudeValue;
    }
    return value;
}

} // namespace pennaro

#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace pennaro {

// Thrown by Decimal::divide when the divisor is zero.
class DivisionByZero : public std::domain_error
{
public:
    DivisionByZero() : std::domain_error("division by zero") {}
};

// An exact decimal number: coefficient × 10^-scale with scale >= 0.
// Small coefficients live in a 64-bit integer; anything that would overflow moves to GMP,
// so the common money values of a journal never allocate.
// Values are kept normalised (no trailing zeros in the coefficient while scale > 0), so two
// equal numbers have the same representation and toString() is the canonical text.
class Decimal
{
public:
    Decimal() = default; // zero
    // Copies skip the GMP member while the value is small, so copying money never allocates.
    Decimal(const Decimal& other) : m_big(other.m_big), m_small(other.m_small), m_scale(other.m_scale)
    {
        if (m_big)
            m_bigValue = other.m_bigValue;
    }
    Decimal& operator=(const Decimal& other)
    {
        if (this != &other) {
            m_big = other.m_big;
            m_small = other.m_small;
            m_scale = other.m_scale;
            if (m_big)
                m_bigValue = other.m_bigValue;
        }
        return *this;
    }
    Decimal(Decimal&&) noexcept = default;
    Decimal& operator=(Decimal&&) noexcept = default;
    ~Decimal() = default;

    static Decimal fromInt(std::int64_t value);
    // coefficient × 10^-scale, for values already held as the two (scale 0 to 30).
    static Decimal fromScaled(std::int64_t coefficient, int scale) { return fromParts(coefficient, scale); }

    // Strict parse: optional sign, digits, optional fraction, optional exponent (e/E with an
    // optional sign). No surrounding blanks, no grouping. Anything else is an empty optional.
    static std::optional<Decimal> parse(QStringView text);
    static std::optional<Decimal> parse(std::string_view text);

    // Canonical text: "-" when negative, no exponent, no trailing fractional zeros, "0" for zero.
    QString toString() const;
    std::string toStdString() const;

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

    // The exact quotient when it terminates; otherwise the quotient truncated toward zero after
    // `places` fractional digits. Throws DivisionByZero for a zero divisor.
    Decimal divide(const Decimal& divisor, int places) const;

    // Rounds to `places` fractional digits, ties away from zero (64.5 -> 65, -64.5 -> -65).
    Decimal rounded(int places) const;
    // Cuts to `places` fractional digits, toward zero.
    Decimal truncated(int places) const;

    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const;

    bool isZero() const;
    int sign() const; // -1, 0 or 1
    bool isInteger() const { return m_scale == 0; }
    int scale() const { return m_scale; }
    Decimal abs() const;
    double toDouble() const;

private:
    // Builds a normalised value from a coefficient and a scale (a negative scale multiplies).
    static Decimal fromParts(std::int64_t coefficient, std::int64_t scale);
    static Decimal fromParts(mpz_class coefficient, std::int64_t scale);
    mpz_class coefficient() const;
    Decimal sum(const Decimal& other, bool subtract) const;
    Decimal cut(int places, bool roundHalfAway) const;

    bool m_big = false;
    std::int64_t m_small = 0; // coefficient while !m_big
    mpz_class m_bigValue;     // coefficient while m_big; stale and never read otherwise
    int m_scale = 0;

    friend struct DecimalAccess;
};

} // namespace pennaro

/*
 * Reads decimal text into Decimal and writes Decimal back as canonical text. The byte overload of
 * parse does the real work: it scans once by index, drops leading and trailing zeros, and folds
 * the point and exponent into one power of ten. It then builds the small form directly or hands
 * the coefficient to fromParts. The QStringView overload only narrows to ASCII and forwards.
 * Writing goes through toStdString, which lays out the magnitude's digits around the scale and
 * adds the sign separately.
 */
#include "domain/money/decimal.h"

#include "domain/money/decimal_parts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

// Reading a decimal from text and writing its canonical text.

namespace pennaro {

namespace {

using namespace decimal_parts;

// A parsed number needing more digits than this is refused, so "1e999999999" cannot exhaust memory.
constexpr std::int64_t kMaxDigits = 4000;
// Exponent digits beyond this only matter for zero, so accumulation saturates here.
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

// A plain range test, so neither the locale nor a negative char value can affect it.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (i < n && text[i] == '.') {
        ++i;
        fracBegin = i;
        while (i < n && isDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    // One side of the point may be empty, so "5." and ".5" are read, but "." and a lone sign are
    // refused.
    if (intBegin == intEnd && fracBegin == fracEnd)
        return std::nullopt;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        if (i == n || !isDigit(text[i]))
            return std::nullopt;
        while (i < n && isDigit(text[i])) {
            // Digits past the cap are still consumed so that the end-of-text test below holds. The
            // exponent stays near 10^13 at most, far from overflowing.
            if (exponent <= kExponentCap)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    // The digits of the integer and fraction parts read as one sequence, skipping the point.
    const std::size_t intLength = intEnd - intBegin;
    const std::size_t length = intLength + (fracEnd - fracBegin);
    const auto digitAt = [&](std::size_t k) {
        return text[k < intLength ? intBegin + k : fracBegin + (k - intLength)];
    };
    std::size_t first = 0;
    while (first < length && digitAt(first) == '0')
        ++first;
    // Zero leaves before the size limit is applied, so "0e999999999" is accepted and "-0" loses
    // its sign.
    if (first == length)
        return Decimal();
    std::size_t last = length - 1;
    // Needs no lower bound, because the digit at `first` is known not to be zero.
    while (digitAt(last) == '0')
        --last;

    // For "12.500e1" the sequence is 12500 with 3 significant digits, and the power is 1 - 3 + 2 =
    // 0, giving 125.
    const auto significant = static_cast<std::int64_t>(last - first + 1);
    // value = significant digits × 10^power, the trailing zeros folded into the power.
    const std::int64_t power = exponent - static_cast<std::int64_t>(fracEnd - fracBegin) +
                               static_cast<std::int64_t>(length - 1 - last);
    // Counts the digits written out in full: "12e3" needs 2 + 3 = 5, and "1e-3" needs 4 for 0.001.
    // The limit also keeps the scale well inside an int.
    const std::int64_t needed = power >= 0 ? significant + power : std::max(significant, 1 - power);
    if (needed > kMaxDigits)
        return std::nullopt;

    // Nineteen digits always fit in 64 unsigned bits, so the loop cannot wrap. The value may still
    // pass kSmallMax, as 2^63 does, and then takes the GMP path below.
    if (significant <= 19) {
        std::uint64_t value = 0;
        for (std::size_t k = first; k <= last; ++k)
            value = value * 10 + static_cast<std::uint64_t>(digitAt(k) - '0');
        if (value <= static_cast<std::uint64_t>(kSmallMax)) {
            std::int64_t small = withSign(value, negative);
            if (power > 0) {
                // The output overwrites `small` and may hold a wrapped product after a failure, so
                // the fallback rebuilds the coefficient from `value`. The negated power is a
                // negative scale, which multiplies.
                if (!checkedMulPow10(small, power, small)) {
                    return fromParts(toMpz(withSign(value, negative)), -power);
                }
            }
            // The last digit is not zero, so the value is already normalised.
            Decimal result;
            result.m_small = small;
            result.m_scale = static_cast<int>(power < 0 ? -power : 0);
            return result;
        }
    }
    std::string digits;
    digits.reserve(static_cast<std::size_t>(significant) + 1);
    if (negative)
        digits.push_back('-');
    for (std::size_t k = first; k <= last; ++k)
        digits.push_back(digitAt(k));
    return fromParts(mpz_class(digits, 10), -power);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    // Anything outside ASCII is refused here, which also keeps other scripts' digits out.
    const auto narrow = [](QChar c, char& out) {
        if (c.unicode() >= 0x80)
            return false;
        out = static_cast<char>(c.unicode());
        return true;
    };
    // Texts of up to 64 characters are narrowed on the stack; longer ones need an allocation.
    constexpr qsizetype kInline = 64;
    if (text.size() <= kInline) {
        std::array<char, kInline> buffer{};
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (!narrow(text[k], buffer[static_cast<std::size_t>(k)]))
                return std::nullopt;
        }
        return parse(std::string_view(buffer.data(), static_cast<std::size_t>(text.size())));
    }
    std::string buffer(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (!narrow(text[k], buffer[static_cast<std::size_t>(k)]))
            return std::nullopt;
    }
    return parse(std::string_view(buffer));
}

std::string Decimal::toStdString() const
{
    if (isZero())
        return "0";
    std::string digits;
    if (m_big) {
        digits = m_bigValue.get_str(10);
        if (digits.front() == '-')
            digits.erase(0, 1);
    } else {
        // A 64-bit magnitude has at most 20 digits, so to_chars cannot run out of room here.
        std::array<char, 24> buffer{};
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude(m_small)).ptr;
        digits.assign(buffer.data(), end);
    }
    const auto scale = static_cast<std::size_t>(m_scale);
    std::string text;
    text.reserve(std::max(digits.size(), scale + 1) + 2);
    if (sign() < 0)
        text.push_back('-');
    if (scale == 0) {
        text += digits;
    } else if (digits.size() > scale) {
        // Coefficient 12345 with scale 2 splits into "123" and "45". No zeros need trimming, since
        // the value is normalised.
        text.append(digits, 0, digits.size() - scale);
        text.push_back('.');
        text.append(digits, digits.size() - scale, std::string::npos);
    } else {
        // Coefficient 5 with scale 3 gets two filler zeros and becomes "0.005".
        text += "0.";
        text.append(scale - digits.size(), '0');
        text += digits;
    }
    return text;
}

QString Decimal::toString() const
{
    const std::string text = toStdString();
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace pennaro

/*
 * Checks Decimal's arithmetic, division, rounding, ordering and conversion to double, and that
 * results don't depend on whether a value sits in the small 64-bit form or the big GMP form. Many
 * tests walk a table of texts: dec() parses the operands, the operation runs, and the result is
 * compared as canonical text, so a stray trailing zero or a negative zero fails too. The form is
 * read through DecimalAccess::isBig, and GMP use is watched by swapping GMP's process-wide
 * allocation hooks while a guard object lives.
 */
#include "domain/money/decimal.h"

#include "domain/money/decimal_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using decimal_test::dec;
using pennaro::Decimal;
using pennaro::DecimalAccess;

// Counts GMP allocations while alive, to prove that the small form never reaches GMP.
class GmpAllocationCounter
{
public:
    // The current hooks are saved before being replaced, so the destructor can put them back. The
    // count is shared, so a second counter made while one is alive would reset it.
    GmpAllocationCounter()
    {
        mp_get_memory_functions(&m_alloc, &m_realloc, &m_free);
        s_count = 0;
        mp_set_memory_functions(&countAlloc, &countRealloc, &plainFree);
    }
    // Blocks obtained while counting came from malloc, as with GMP's default allocator, so with
    // those defaults restored a number that outlives the counter can still be freed.
    ~GmpAllocationCounter() { mp_set_memory_functions(m_alloc, m_realloc, m_free); }
    // A copy would restore the old hooks as soon as it died, leaving the surviving object with a
    // count that no longer moves.
    GmpAllocationCounter(const GmpAllocationCounter&) = delete;
    GmpAllocationCounter& operator=(const GmpAllocationCounter&) = delete;

    int count() const { return s_count; }

private:
    static void* countAlloc(std::size_t size)
    {
        ++s_count;
        return std::malloc(size);
    }
    static void* countRealloc(void* pointer, std::size_t, std::size_t size)
    {
        ++s_count;
        return std::realloc(pointer, size);
    }
    static void plainFree(void* pointer, std::size_t) { std::free(pointer); }

    // GMP's hooks are plain function pointers with no user argument, so the count has to be static
    // for them to reach it.
    static inline int s_count = 0;
    void* (*m_alloc)(std::size_t) = nullptr;
    void* (*m_realloc)(void*, std::size_t, std::size_t) = nullptr;
    void (*m_free)(void*, std::size_t) = nullptr;
};

TEST(DecimalForms, CommonValuesNeverReachGmp)
{
    // Declared first so that the parsing, copying and arithmetic below run under the counting
    // hooks.
    const GmpAllocationCounter counter;
    Decimal total;
    for (const char* text : {"1234.5", "-0.001425", "32", "0.00000001", "1e6", "-77.25"}) {
        const Decimal value = dec(text);
        EXPECT_FALSE(DecimalAccess::isBig(value)) << text;
        const Decimal copy = value;
        total += copy;
    }
    EXPECT_FALSE(DecimalAccess::isBig(dec("9223372036854775807")));
    const Decimal fee = (total * dec("0.001425")).rounded(2);
    // The exact quotient goes on as 166864.87476250166..., and the tenth place stays 6 because
    // division truncates.
    const Decimal average = total.divide(Decimal::fromInt(6), 10);
    EXPECT_EQ(total.toStdString(), "1001189.24857501");
    EXPECT_EQ(fee.toStdString(), "1426.69");
    EXPECT_EQ(average.toStdString(), "166864.8747625016");
    EXPECT_LT(fee, average);
    EXPECT_EQ(total.truncated(0).toString(), QStringLiteral("1001189"));
    EXPECT_EQ(counter.count(), 0);
}

TEST(DecimalForms, ResultsThatFitAgainReturnToTheSmallForm)
{
    const Decimal max = dec("9223372036854775807");
    const Decimal beyond = max + dec("1");
    EXPECT_TRUE(DecimalAccess::isBig(beyond));
    EXPECT_EQ(beyond.toStdString(), "9223372036854775808");

    const Decimal back = beyond - dec("1");
    // The subtraction brings the value back into range, so it must not stay big just because an
    // operand was.
    EXPECT_FALSE(DecimalAccess::isBig(back));
    EXPECT_EQ(back, max);

    const Decimal twoTo64 = dec("18446744073709551616");
    EXPECT_EQ(twoTo64.divide(twoTo64, 0), Decimal::fromInt(1));
    EXPECT_FALSE(DecimalAccess::isBig(twoTo64.divide(twoTo64, 0)));

    // A big coefficient whose scale collapses is stored like the parsed small value.
    const Decimal product = dec("18446744073709551614") * dec("0.5");
    // The digits multiply to 92233720368547758070 at scale 1, too large for 64 bits; dropping the
    // trailing zero leaves 9223372036854775807 at scale 0, which fits.
    EXPECT_FALSE(DecimalAccess::isBig(product));
    EXPECT_EQ(product, dec("9223372036854775807"));
    EXPECT_TRUE(product.isInteger());
}

TEST(DecimalForms, FromIntCoversTheWholeRange)
{
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Decimal::fromInt(0).toStdString(), "0");
    EXPECT_EQ(Decimal::fromInt(-42).toStdString(), "-42");
    EXPECT_EQ(Decimal::fromInt(max).toStdString(), "9223372036854775807");
    EXPECT_EQ(Decimal::fromInt(min).toStdString(), "-9223372036854775808");
    EXPECT_EQ(Decimal::fromInt(min), dec("-9223372036854775808"));
    // The negative end of int64_t reaches one further than the positive, so negation and abs() of
    // the minimum must give 2^63 without overflowing.
    EXPECT_EQ((-Decimal::fromInt(min)).toStdString(), "9223372036854775808");
    EXPECT_EQ(Decimal::fromInt(min).abs().toStdString(), "9223372036854775808");
    EXPECT_EQ(Decimal::fromInt(min) + Decimal::fromInt(1), -Decimal::fromInt(max));
    EXPECT_EQ(Decimal(), Decimal::fromInt(0));
}

TEST(DecimalForms, ScaleFollowsTheNormalisedValue)
{
    EXPECT_EQ(dec("1.50").scale(), 1);
    EXPECT_TRUE(dec("100").isInteger());
    EXPECT_TRUE(dec("1e2").isInteger());
    // 5 + 5 at scale 1 gives 10 at scale 1, which must be reduced to 1 at scale 0 to count as an
    // integer.
    const Decimal whole = dec("0.5") + dec("0.5");
    EXPECT_TRUE(whole.isInteger());
    EXPECT_EQ(whole, Decimal::fromInt(1));
    EXPECT_EQ(dec("0.1") - dec("0.1"), Decimal());
    EXPECT_EQ((dec("0.1") - dec("0.1")).scale(), 0);
    EXPECT_EQ((dec("-0.5") + dec("0.5")).toStdString(), "0");
}

struct ArithmeticCase {
    const char* a;
    const char* b;
    const char* sum;
    const char* difference;
    const char* product;
};

TEST(DecimalArithmetic, AddSubtractMultiplyAreExact)
{
    // The rows vary sign, scale and size. With 4294967296.5 and 4294967296.25 the coefficients
    // 42949672965 and 429496729625 both fit in 64 bits, but their product is about 1.8 * 10^22 and
    // doesn't.
    const std::vector<ArithmeticCase> cases = {
        {"1.5", "2.25", "3.75", "-0.75", "3.375"},
        {"-1.5", "2.25", "0.75", "-3.75", "-3.375"},
        {"0.5", "0.5", "1", "0", "0.25"},
        {"0.1", "0.2", "0.3", "-0.1", "0.02"},
        {"0.5", "0.2", "0.7", "0.3", "0.1"},
        {"-0.125", "-8", "-8.125", "7.875", "1"},
        {"0", "-3.5", "-3.5", "3.5", "0"},
        {"9223372036854775807", "1", "9223372036854775808", "9223372036854775806", "9223372036854775807"},
        {"9223372036854775807",
         "9223372036854775807",
         "18446744073709551614",
         "0",
         "85070591730234615847396907784232501249"},
        {"-9223372036854775807",
         "-2",
         "-9223372036854775809",
         "-9223372036854775805",
         "18446744073709551614"},
        {"123456789012345678901234567890",
         "987654321098765432109876543210",
         "1111111110111111111011111111100",
         "-864197532086419753208641975320",
         "121932631137021795226185032733622923332237463801111263526900"},
        {"-123456789012345678901234567890",
         "0.000000000000000000000000000001",
         "-123456789012345678901234567889.999999999999999999999999999999",
         "-123456789012345678901234567890.000000000000000000000000000001",
         "-0.12345678901234567890123456789"},
        {"1",
         "0.0000000000000000000001",
         "1.0000000000000000000001",
         "0.9999999999999999999999",
         "0.0000000000000000000001"},
        {"4294967296.5", "4294967296.25", "8589934592.75", "0.25", "18446744076930777088.125"},
        {"0.000000000000000000000000000001",
         "0.000000000000000000000000000003",
         "0.000000000000000000000000000004",
         "-0.000000000000000000000000000002",
         "0.000000000000000000000000000000000000000000000000000000000003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        const Decimal a = dec(c.a);
        const Decimal b = dec(c.b);
        EXPECT_EQ((a + b).toStdString(), c.sum);
        EXPECT_EQ((b + a).toStdString(), c.sum);
        EXPECT_EQ((a - b).toStdString(), c.difference);
        EXPECT_EQ((b - a), -(a - b));
        EXPECT_EQ((a * b).toStdString(), c.product);
        EXPECT_EQ((b * a).toStdString(), c.product);
        EXPECT_EQ((-a) * b, -(a * b));
        // Results compare equal to their parsed text, whichever form each side is in.
        EXPECT_EQ(a + b, dec(c.sum));
        EXPECT_EQ(a * b, dec(c.product));
        EXPECT_EQ(a + b - b, a);

        // The compound operators change their left side in place, so they are chained: for 0.5 and
        // 0.2 the steps give 0.7, 0.2 and 0.1, which has to equal a * b.
        Decimal accumulated = a;
        accumulated += b;
        accumulated -= a;
        accumulated *= a;
        EXPECT_EQ(accumulated, a * b);
    }
}

// 10^19 is the first power of ten past the 64-bit coefficient: scaling by it must move to GMP, never
// wrap round to a negative coefficient (1 + 10^-19 once read -0.84…).
TEST(DecimalArithmetic, ScalingByTenToTheNineteenthStaysExact)
{
    EXPECT_EQ(dec("1e19").toString(), QStringLiteral("10000000000000000000"));
    EXPECT_EQ(dec("10000000000000000000").toString(), QStringLiteral("10000000000000000000"));
    EXPECT_EQ(dec("-3e19").toString(), QStringLiteral("-30000000000000000000"));
    // Aligning the scales turns 1 into 10^19 at scale 19 before the addition, so 64 bits overflow
    // even though both coefficients are just 1.
    EXPECT_EQ((dec("1") + dec("0.0000000000000000001")).toString(), QStringLiteral("1.0000000000000000001"));
    EXPECT_EQ((dec("0.0000000000000000001") - dec("1")).toString(), QStringLiteral("-0.9999999999999999999"));
    EXPECT_EQ((dec("3") * dec("1e19")).toString(), QStringLiteral("30000000000000000000"));
    EXPECT_EQ(dec("1").divide(dec("0.0000000000000000001"), 0).toString(),
              QStringLiteral("10000000000000000000"));
    EXPECT_EQ(Decimal::fromScaled(7, 0) * dec("1e19"), dec("70000000000000000000"));
    // Comparison has to align scales as well, 10^19 against 1 here, and a wrapped value would flip
    // the order.
    EXPECT_GT(dec("1"), dec("0.0000000000000000001"));
    EXPECT_LT(dec("-1"), dec("-0.0000000000000000001"));
    EXPECT_GT(dec("2"), dec("1.0000000000000000001"));
}

TEST(DecimalArithmetic, SignAbsAndNegation)
{
    struct Case {
        const char* value;
        int sign;
        const char* abs;
        const char* negated;
    };
    const std::vector<Case> cases = {
        {"0", 0, "0", "0"},
        {"-0.0", 0, "0", "0"},
        {"1.25", 1, "1.25", "-1.25"},
        {"-1.25", -1, "1.25", "1.25"},
        {"-123456789012345678901234567890.5",
         -1,
         "123456789012345678901234567890.5",
         "123456789012345678901234567890.5"},
        {"1e-40",
         1,
         "0.0000000000000000000000000000000000000001",
         "-0.0000000000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Decimal value = dec(c.value);
        EXPECT_EQ(value.sign(), c.sign);
        EXPECT_EQ(value.isZero(), c.sign == 0);
        EXPECT_EQ(value.abs().toStdString(), c.abs);
        EXPECT_EQ((-value).toStdString(), c.negated);
    }
}

// The number of places limits the quotient only when its decimal expansion never ends; one that
// ends is expected in full.
struct DivisionCase {
    const char* dividend;
    const char* divisor;
    int places;
    const char* quotient;
};

TEST(DecimalDivide, ExactWhenTerminatingOtherwiseTruncatedTowardZero)
{
    // A quotient ends when the reduced divisor has no prime factors but 2 and 5. So 1 / 32 at 2
    // places gives 0.03125, and 1 / 2^70 gives 70 decimals though 0 were asked for, while 1 / 6
    // keeps the factor 3 and is cut to 0.166 at 3 places. Cutting -2 / 3 at 0 places gives 0,
    // without a minus sign.
    const std::vector<DivisionCase> cases = {
        {"10", "3", 2, "3.33"},
        {"-10", "3", 2, "-3.33"},
        {"10", "-3", 2, "-3.33"},
        {"-10", "-3", 2, "3.33"},
        {"20", "3", 2, "6.66"},
        {"-20", "3", 0, "-6"},
        {"1", "32", 2, "0.03125"},
        {"-1", "32", 0, "-0.03125"},
        {"2", "3", 0, "0"},
        {"-2", "3", 0, "0"},
        {"1", "3", -1, "0"},
        {"1", "8", 0, "0.125"},
        {"100", "4", 0, "25"},
        {"1.5", "0.03", 0, "50"},
        {"7", "0.7", 0, "10"},
        {"1000", "0.001", 0, "1000000"},
        {"0.3", "0.0000000001", 0, "3000000000"},
        {"1", "0.0003", 2, "3333.33"},
        {"1", "7", 30, "0.142857142857142857142857142857"},
        {"2", "3", 25, "0.6666666666666666666666666"},
        {"1", "6", 3, "0.166"},
        {"0", "7", 5, "0"},
        {"9223372036854775807", "7", 5, "1317624576693539401"},
        {"-9223372036854775807", "0.0000000003", 3, "-30744573456182586023333333333.333"},
        {"123456789012345678901234567890", "3", 0, "41152263004115226300411522630"},
        {"123456789012345678901234567891", "3", 2, "41152263004115226300411522630.33"},
        {"1",
         "1180591620717411303424",
         0,
         "0.0000000000000000000008470329472543003390683225006796419620513916015625"},
        {"1e-30", "3", 32, "0.00000000000000000000000000000033"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dividend) + " / " + c.divisor + " at " + std::to_string(c.places));
        EXPECT_EQ(dec(c.dividend).divide(dec(c.divisor), c.places).toStdString(), c.quotient);
    }
}

TEST(DecimalDivide, ZeroDivisorThrows)
{
    // The divisor is tested by value, so a default Decimal, -0.000 and 0 are refused alike, even
    // when the dividend is zero too.
    EXPECT_THROW(dec("1").divide(Decimal(), 2), pennaro::DivisionByZero);
    EXPECT_THROW(Decimal().divide(dec("-0.000"), 2), pennaro::DivisionByZero);
    EXPECT_THROW(dec("123456789012345678901234567890").divide(dec("0"), 0), pennaro::DivisionByZero);
}

struct RoundingCase {
    const char* value;
    int places;
    const char* rounded;
    const char* truncated;
};

TEST(DecimalRounding, HalfAwayFromZeroAndTowardZero)
{
    // At a tie rounded() moves away from zero, so -2.675 at 2 places gives -2.68 while truncated()
    // gives -2.67. Negative places act like 0: 1.75 at -3 gives 2 and 1. For
    // -0.9223372036854775807 at 0 places the unit to divide by is 10^19, itself past the 64-bit
    // limit, yet the result must be -1.
    const std::vector<RoundingCase> cases = {
        {"64.5", 0, "65", "64"},
        {"-64.5", 0, "-65", "-64"},
        {"1.005", 2, "1.01", "1"},
        {"-1.005", 2, "-1.01", "-1"},
        {"1.004", 2, "1", "1"},
        {"1.0049", 2, "1", "1"},
        {"2.675", 2, "2.68", "2.67"},
        {"-2.675", 2, "-2.68", "-2.67"},
        {"0.5", 0, "1", "0"},
        {"-0.5", 0, "-1", "0"},
        {"0.4999", 0, "0", "0"},
        {"-0.4999", 0, "0", "0"},
        {"9.995", 2, "10", "9.99"},
        {"-9.995", 2, "-10", "-9.99"},
        {"1.5", 3, "1.5", "1.5"},
        {"12", -1, "12", "12"},
        {"1.75", -3, "2", "1"},
        {"0.000000000000000000005", 20, "0.00000000000000000001", "0"},
        {"0.000000000000000000009", 0, "0", "0"},
        {"-0.9223372036854775807", 0, "-1", "0"},
        {"0.4999999999999999999", 0, "0", "0"},
        {"0.5000000000000000000000000000001", 0, "1", "0"},
        {"123456789012345678901234567890.5",
         0,
         "123456789012345678901234567891",
         "123456789012345678901234567890"},
        {"-123456789012345678901234567890.5",
         0,
         "-123456789012345678901234567891",
         "-123456789012345678901234567890"},
        {"99999999999999999999.995", 2, "100000000000000000000", "99999999999999999999.99"},
        {"-99999999999999999999.994", 2, "-99999999999999999999.99", "-99999999999999999999.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.places));
        const Decimal value = dec(c.value);
        EXPECT_EQ(value.rounded(c.places).toStdString(), c.rounded);
        EXPECT_EQ(value.truncated(c.places).toStdString(), c.truncated);
    }
}

struct OrderCase {
    const char* a;
    const char* b;
    int order; // sign of a - b
};

TEST(DecimalCompare, OrdersAcrossFormsAndScales)
{
    // Bringing both sides to one scale may leave 64 bits. 92233720368.54775807 has the coefficient
    // 9223372036854775807; against nine decimals it becomes 92233720368547758070, one less than
    // the other side's 92233720368547758071.
    const std::vector<OrderCase> cases = {
        {"1", "1.0", 0},
        {"1.5", "1.49", 1},
        {"-1.5", "-1.49", -1},
        {"0", "-0.0001", 1},
        {"0", "0.0001", -1},
        {"-0", "0", 0},
        {"9223372036854775808", "9223372036854775807", 1},
        {"-9223372036854775808", "-9223372036854775807", -1},
        {"123456789012345678901234567890", "0.1", 1},
        {"-123456789012345678901234567890", "0.1", -1},
        {"1e-30", "0", 1},
        {"1e-30", "1e-31", 1},
        {"10000000000", "0.00000000000000000001", 1},
        {"-10000000000", "-0.00000000000000000001", -1},
        {"-92233720368547758", "-0.000000000000000001", -1},
        {"92233720368.54775807", "92233720368.547758071", -1},
        {"922337203685477580.7", "922337203685477580.71", -1},
        {"123456789012345678901234567890.1", "123456789012345678901234567890.09", 1},
        {"123456789012345678901234567890", "123456789012345678901234567890.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const Decimal a = dec(c.a);
        const Decimal b = dec(c.b);
        EXPECT_EQ(a <=> b, c.order <=> 0);
        EXPECT_EQ(b <=> a, 0 <=> c.order);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ((a - b).sign(), c.order);
    }
}

TEST(DecimalToDouble, MatchesTheNearestDouble)
{
    struct Case {
        const char* text;
        double value;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even neighbour
    // 9007199254740992.
    const std::vector<Case> cases = {
        {"0", 0.0},
        {"1234.5", 1234.5},
        {"-0.001425", -0.001425},
        {"0.1", 0.1},
        {"-32", -32.0},
        {"9007199254740993", 9007199254740992.0},
        {"0.1234567890123456789", 0.1234567890123456789},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1e-30", 1e-30},
        {"-1e300", -1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Plain equality demands the very same double, where EXPECT_DOUBLE_EQ would let results up
        // to 4 units in the last place pass.
        EXPECT_EQ(dec(c.text).toDouble(), c.value);
    }
    // Decimal holds values beyond double's range, so too large becomes infinity and too small
    // becomes zero, without an exception.
    EXPECT_EQ(dec("1e400").toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(dec("-1e400").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(dec("1e-400").toDouble(), 0.0);
    // -0.0 == 0.0 is true, so signbit() is needed to see that the sign survives underflow.
    EXPECT_TRUE(std::signbit(dec("-1e-400").toDouble()));
}

} // namespace

/*
 * Feeds written numbers to Decimal::parse, through both its string_view and its Qt overload, and
 * checks what is accepted, what is refused and how a value is written back. An accepted text must
 * give one canonical spelling that parses to the same value again. A refusal is an empty optional,
 * and values that need more than 4000 digits to write out are refused as well.
 */
#include "domain/money/decimal.h"

#include "domain/money/decimal_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

using decimal_test::dec;
using pennaro::Decimal;

struct ParseCase {
    const char* text;
    const char* canonical;
};

TEST(DecimalParse, AcceptsEveryWrittenFormAndGivesCanonicalText)
{
    // The exponent shifts the point: 92233720368547758.07e2 is 9223372036854775807 with two
    // decimals, moved by two, which leaves a whole number. Zero is accepted with a huge exponent,
    // as in 0e999999999, because it still writes out as 0.
    const std::vector<ParseCase> cases = {
        {"0", "0"},
        {"-0", "0"},
        {"+0", "0"},
        {"0.000", "0"},
        {"-0.0e5", "0"},
        {"0e999999999", "0"},
        {"32", "32"},
        {"+32", "32"},
        {"1234.5", "1234.5"},
        {"-0.001425", "-0.001425"},
        {"1.50", "1.5"},
        {"2.0", "2"},
        {"100", "100"},
        {"5.", "5"},
        {".5", "0.5"},
        {"-.5", "-0.5"},
        {"-0.5", "-0.5"},
        {"007", "7"},
        {"00.0100", "0.01"},
        {"1e3", "1000"},
        {"1E3", "1000"},
        {"1e+3", "1000"},
        {"1.5e-3", "0.0015"},
        {"12.5e1", "125"},
        {"1234e-2", "12.34"},
        {"100e-2", "1"},
        {"-2.5E-0", "-2.5"},
        {"1e007", "10000000"},
        {"9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", "9223372036854775808"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-12345678901234567890.123456789012345678900", "-12345678901234567890.1234567890123456789"},
        {"0.000000000000000000000000000001", "0.000000000000000000000000000001"},
        {"1e30", "1000000000000000000000000000000"},
        {"-1e-30", "-0.000000000000000000000000000001"},
        {"92233720368547758.07e2", "9223372036854775807"},
        {"0.0000000000000000000000000000000000000000000000001e49", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = Decimal::parse(std::string_view(c.text));
        // The lines below dereference value, so this has to stop on failure; it ends the whole
        // test and leaves later rows unchecked.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toStdString(), c.canonical);
        EXPECT_EQ(value->toString(), QString::fromLatin1(c.canonical));
        // The canonical text reads back as the same value.
        EXPECT_EQ(Decimal::parse(value->toStdString()), value);
        const auto viaQt = Decimal::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(viaQt, value);
    }
}

TEST(DecimalParse, RefusesAnythingElse)
{
    // Held as std::string so that the last entry keeps its embedded NUL: as a C string it would
    // end after the 1 and parse as a valid number.
    const std::vector<std::string> cases = {
        "",
        "+",
        "-",
        ".",
        "+.",
        "-.",
        "e5",
        ".e5",
        "1e",
        "1e+",
        "1e-",
        "--1",
        "+-1",
        "-+1",
        " 1",
        "1 ",
        "\t1",
        "1\n",
        "1,000",
        "1_000",
        "1 000",
        "0x10",
        "inf",
        "-inf",
        "nan",
        "NaN",
        "Infinity",
        "1.2.3",
        "1e5.5",
        "1ee5",
        "1e5e5",
        "1e 5",
        "1..2",
        "..5",
        "1d5",
        "1f",
        "$1",
        "1%",
        "(1)",
        "٣",
        std::string("1\0", 2),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decimal::parse(std::string_view(text)).has_value());
        // The explicit size carries the NUL over to the Qt overload too.
        EXPECT_FALSE(
            Decimal::parse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).has_value());
    }
}

TEST(DecimalParse, RefusesDigitsOutsideAscii)
{
    // Arabic-Indic, full-width and superscript digits all pass QChar::isDigit or look like digits.
    for (const auto* text : {u"١٢", u"１２", u"1²", u"12\u00a0", u"\u22121"}) {
        EXPECT_FALSE(Decimal::parse(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();
    }
    // A long text takes the heap path of the conversion and is refused there too.
    EXPECT_FALSE(Decimal::parse(QString(100, QLatin1Char('1')) + QStringLiteral("٢")).has_value());
    // The same 100 ones without the foreign digit are accepted, so the refusal above comes from
    // that digit and not from the length.
    EXPECT_EQ(Decimal::parse(QString(100, QLatin1Char('1'))), dec(std::string(100, '1')));
}

TEST(DecimalParse, RefusesNumbersTooLongToWriteOut)
{
    EXPECT_FALSE(Decimal::parse("1e999999999").has_value());
    EXPECT_FALSE(Decimal::parse("-1e-999999999").has_value());
    // This exponent doesn't fit a 64-bit integer, and reading it must not wrap round to a small,
    // acceptable one.
    EXPECT_FALSE(Decimal::parse("1e99999999999999999999999999").has_value());
    // 1e4000 writes out as a 1 and 4000 zeros, one digit over the limit; 1e3999 below just fits.
    EXPECT_FALSE(Decimal::parse("1e4000").has_value());
    EXPECT_FALSE(Decimal::parse(std::string(4001, '7')).has_value());
    EXPECT_FALSE(Decimal::parse("0." + std::string(4000, '0') + "1").has_value());

    // Up to 4000 digits is fine, however the text is written.
    EXPECT_EQ(dec("1e3999").toStdString(), "1" + std::string(3999, '0'));
    EXPECT_EQ(dec(std::string(4000, '7')).toStdString(), std::string(4000, '7'));
    EXPECT_EQ(dec("1e-3998").toStdString(), "0." + std::string(3997, '0') + "1");
    // The limit concerns the value and not the text: 5001 digits are read here, but the exponent
    // cancels the 5000 zeros and leaves 1.
    EXPECT_EQ(dec("1" + std::string(5000, '0') + "e-5000"), Decimal::fromInt(1));
}

} // namespace

/*
 * Covers two separate rules for typed numbers: which texts parseNumberInput accepts, and from
 * which size exceedsTypedLimit reports a value. The first test goes from UTF-16 text to a Decimal
 * and compares its canonical text. The second builds its Decimals with Decimal::parse, so it does
 * not depend on the input parser.
 */
#include "domain/money/number_input.h"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

TEST(NumberInput, FullWidthFormsReadAsAscii)
{
    struct Case {
        const char16_t* typed;
        std::optional<const char*> value; // canonical text, or none
    };
    const Case cases[] = {
        {u"１２３", "123"},
        {u"１２３．４５", "123.45"},
        {u"－１２．５", "-12.5"},
        {u"12．5", "12.5"},         // mixed widths
        {u"\u3000 ７ \u3000", "7"}, // ideographic spaces trimmed
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"abc", std::nullopt},
        {u"１，０００", std::nullopt}, // a full-width comma is still a separator
        {u"1,000", std::nullopt},
        {u"１２Ａ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Decimal> parsed = parseNumberInput(c.typed);
        // ASSERT stops here on a mismatch, because c.value is dereferenced below after a check of
        // parsed alone.
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << QString::fromUtf16(c.typed).toStdString();
        if (parsed) {
            EXPECT_EQ(parsed->toString(), QString::fromLatin1(*c.value));
        }
    }
    // Normalizing only trims and maps characters: the trailing ".-" comes back although the whole
    // is no number.
    EXPECT_EQ(normalizedNumberInput(u" ０１２３４５６７８９．－ "), QStringLiteral("0123456789.-"));
}

TEST(NumberInput, TheTypedLimitIsTenToTheTwelfthEitherSideOfZero)
{
    const std::pair<const char*, bool> cases[] = {
        {"1000000000000", false},
        {"-1000000000000", false},
        {"999999999999.999999", false},
        {"1000000000000.000001", true},
        {"-1000000000000.5", true},
        {"1e20", true},
        {"99999999999", false},
        {"0", false},
    };
    // The limit itself is still allowed: 1000000000000 gives false, 1000000000000.000001 gives
    // true.
    for (const auto& [text, over] : cases)
        EXPECT_EQ(exceedsTypedLimit(*Decimal::parse(std::string_view(text))), over) << text;
}

} // namespace
} // namespace pennaro

/*
 * Checks how the text of one cell becomes an exact number with a unit, and how a whole file
 * settles whether a comma or a point marks its decimals. DecimalMarkVote collects the values
 * first, and its mark is then handed to readNumber, since a cell like "1,000" cannot settle the
 * question alone. quantityPart and pricePart split combined order cells, and sharesPerUnit says
 * how many shares a unit stands for.
 */
#include "domain/csv/number_rules.h"

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// Joins value and unit with one space, so a table row can check both. A unit that is dropped, as
// in "USD 42", leaves the bare number.
QString read(const char* text, DecimalMark mark = DecimalMark::point)
{
    const auto reading = readNumber(QString::fromUtf8(text), mark);
    if (!reading)
        return QStringLiteral("none");
    return reading->unit.isEmpty() ? reading->value.toString()
                                   : reading->value.toString() + u' ' + reading->unit;
}

TEST(NumberRules, CellsAsBrokersWriteThem)
{
    // A currency in front is dropped, while a unit behind is kept, because it can change the
    // amount, as lots do. 付 marks money paid and makes the value negative; 收 marks money received
    // and leaves it positive. Digits after a unit, as in "12 USDT 34", spoil the whole cell
    // instead of being ignored.
    const std::pair<const char*, const char*> cases[] = {
        // currency signs and accounting negatives
        {"$1,234.56", "1234.56"},
        {"-$12.34", "-12.34"},
        {"$-12.34", "-12.34"},
        {"($12.34)", "-12.34"},
        {"($1,850.00)", "-1850"},
        {"NT$1,000", "1000"},
        {"US$ 7.5", "7.5"},
        {"HK$3", "3"},
        {"USD 42", "42"},
        {"+88", "88"},
        {"-100", "-100"},
        {"−3", "-3"}, // the minus sign
        // units stuck on or after a space
        {"0.01000000BTC", "0.01 BTC"},
        {"0.00550014 USDT", "0.00550014 USDT"},
        {"0.10 Lots", "0.1 Lots"},
        {"500股", "500 股"},
        {"3張", "3 張"},
        {"2 口", "2 口"},
        {"19.8054BUSD", "19.8054 BUSD"},
        // prices of orders
        {"@62.00", "62"},
        {"@MKT", "none"},
        // net amounts paid and received
        {"14,949(付)", "-14949"},
        {"2,100(收)", "2100"},
        {"14,949（付）", "-14949"},
        // nothing
        {"--", "none"},
        {"-", "none"},
        {"—", "none"},
        {"", "none"},
        {"N/A", "none"},
        // full-width digits
        {"１，２３４．５", "1234.5"},
        {"－５", "-5"},
        // long fractions and spreadsheet exponents
        {"0.00000000000000000001", "0.00000000000000000001"},
        {"1.5E-05", "0.000015"},
        // still not numbers
        {"12%", "none"},
        {"12 USDT 34", "none"},
        {"1.2.3", "none"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read(input), QString::fromUtf8(expected)) << input;
}

TEST(NumberRules, DecimalCommaFiles)
{
    // With a decimal comma, the point and the space only group digits: "1.234,56" is 1234.56.
    const std::pair<const char*, const char*> cases[] = {
        {"1,09000", "1.09"},
        {"12,5", "12.5"},
        {"1.234,56", "1234.56"},
        {"-0,5 EUR", "-0.5 EUR"},
        {"1 234,5", "1234.5"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read(input, DecimalMark::comma), QString::fromUtf8(expected)) << input;
    // The same cells in a file that writes decimals with a point.
    EXPECT_EQ(read("1,09000"), QStringLiteral("109000"));
    // With a decimal point the comma is the grouping sign and is dropped, leaving 1.23456, about a
    // thousandth of the other reading. This is why the mark must be settled before any cell is
    // read.
    EXPECT_EQ(read("1.234,56"), QStringLiteral("1.23456"));
}

TEST(NumberRules, TheMarkOfAWholeFile)
{
    struct Case {
        std::vector<const char*> values;
        DecimalMark expected;
    };
    // A sign that occurs twice in a value can only group digits, so "1.000.000" speaks for the
    // comma and "1,000,000" for the point. Clear evidence for the point outweighs "12,5", and
    // without any evidence the point stays.
    const Case cases[] = {
        {{"1,09000", "0,5", "12"}, DecimalMark::comma},
        {{"1.234,56", "2"}, DecimalMark::comma},
        {{"1.000.000", "3"}, DecimalMark::comma},
        // "1,000" reads either way: it says nothing
        {{"1,000", "2,500"}, DecimalMark::point},
        {{"1,000", "12,5"}, DecimalMark::comma},
        // one value that can only be a point decimal keeps the point
        {{"12,5", "0.25"}, DecimalMark::point},
        {{"1,000,000", "12,5"}, DecimalMark::point},
        {{"1,234.5"}, DecimalMark::point},
        {{"abc", "--"}, DecimalMark::point},
    };
    for (const Case& c : cases) {
        // Each case needs its own vote, because the votes add up over all values given to it.
        DecimalMarkVote vote;
        for (const char* value : c.values)
            vote.add(QString::fromUtf8(value));
        EXPECT_EQ(vote.mark(), c.expected) << c.values.front();
    }
}

TEST(NumberRules, OrderCellsAndBoardLots)
{
    EXPECT_EQ(quantityPart(u"10@179.80"), QStringView(u"10"));
    EXPECT_EQ(pricePart(u"10@179.80"), QStringView(u"179.80"));
    // Nothing stands before the @, so there is no quantity to cut off and the cell stays whole.
    // readNumber strips the sign later.
    EXPECT_EQ(pricePart(u"@62.00"), QStringView(u"@62.00"));
    EXPECT_EQ(quantityPart(u"300"), QStringView(u"300"));
    EXPECT_EQ(sharesPerUnit(u"張"), 1000);
    EXPECT_EQ(sharesPerUnit(u"股"), 1);
    // A cell without a unit counts single shares, so the factor is 1 and multiplying by it changes
    // nothing.
    EXPECT_EQ(sharesPerUnit(u""), 1);
}

} // namespace

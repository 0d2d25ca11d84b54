/*
 * Checks that an Amount gives back the exact text it was made from and also yields that text's
 * decimal value. Texts that fit use a compact form, and others are kept as text, including ones
 * that are no number. The tests cover equality by text, the nullable OptAmount, and kept texts
 * shared by copies across threads.
 */
#include "domain/money/amount.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <thread>
#include <vector>

using namespace pennaro;

namespace {

std::string str(const QString& text) { return text.toStdString(); }

struct Case {
    const char* text;
    // True only where the compact form can restore the same characters. 1234.50 qualifies with its
    // trailing zero, but 007, +5 and 1e3 do not, although each has a value.
    bool compact;
    const char* value; // Decimal's canonical text of the value, or null for no number
};

TEST(Amount, EveryStoredTextReadsBackExactlyWithItsExactValue)
{
    const Case cases[] = {
        {"0", true, "0"},
        {"20", true, "20"},
        {"1234.50", true, "1234.5"},
        {"-0.001", true, "-0.001"},
        {"0.000000000000000001", true, "0.000000000000000001"},
        {"-12345678901234567", true, "-12345678901234567"},
        {"144115188075855871", true, "144115188075855871"}, // 2^57 - 1: the largest compact coefficient
        {"-144115188075855871", true, "-144115188075855871"},
        {"144115188075855872", false, "144115188075855872"},
        {"123456789012345678901234567890.5", false, "123456789012345678901234567890.5"},
        {"0.000000000000000000000000000001", true, "0.000000000000000000000000000001"}, // 30 places
        {"0.0000000000000000000000000000001", false, "0.0000000000000000000000000000001"},
        {"-0", false, "0"},
        {"-0.00", false, "0"},
        {"007", false, "7"},
        {"+5", false, "5"},
        {"1e3", false, "1000"},
        {".5", false, "0.5"},
        {"5.", false, "5"},
        {"", false, nullptr},
        {" 1", false, nullptr},
        {"1,000", false, nullptr},
        {"abc", false, nullptr},
        {"１２", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Held in a variable because the string_view below points into its bytes and must not
        // outlive them.
        const QByteArray utf8 = text.toUtf8();
        for (const Amount& amount :
             {Amount(text), Amount::fromUtf8(std::string_view(utf8.constData(), utf8.size()))}) {
            EXPECT_EQ(str(amount.toString()), c.text);
            EXPECT_EQ(amount.compact(), c.compact) << c.text;
            const std::optional<Decimal> value = amount.decimal();
            // Stops the test on a mismatch, so the comparison below never receives a null expected
            // text.
            ASSERT_EQ(value.has_value(), c.value != nullptr) << c.text;
            if (value) {
                EXPECT_EQ(value->toStdString(), c.value) << c.text;
            }
        }
    }
}

TEST(Amount, EqualMeansTheSameStoredText)
{
    EXPECT_EQ(Amount(QStringLiteral("1.50")), Amount(QStringLiteral("1.50")));
    // Equal values are not enough: 1.50 and 1.5 differ here because their texts do.
    EXPECT_NE(Amount(QStringLiteral("1.50")), Amount(QStringLiteral("1.5")));
    EXPECT_NE(Amount(QStringLiteral("-0")), Amount(QStringLiteral("0")));
    EXPECT_EQ(Amount(QStringLiteral("1e3")), Amount(QStringLiteral("1e3")));
    EXPECT_EQ(Amount(), Amount(QStringLiteral("0")));
}

TEST(Amount, ANullableAmountKeepsAbsentApartFromEveryText)
{
    const OptAmount absent;
    const OptAmount empty(QString(""));
    const OptAmount price(QStringLiteral("12.50"));
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent, OptText());
    EXPECT_EQ(empty, OptText(QString("")));
    EXPECT_EQ(price, OptText(QStringLiteral("12.50")));
    EXPECT_NE(price, OptText(QStringLiteral("12.5")));
    EXPECT_EQ(price->toString(), QStringLiteral("12.50"));
    EXPECT_EQ(price.value_or(QStringLiteral("-")), QStringLiteral("12.50"));
    EXPECT_EQ(absent.value_or(QStringLiteral("-")), QStringLiteral("-"));
    // Decimals compare by value, so 12.50 matches 12.5 here although the text comparison above
    // tells them apart.
    EXPECT_EQ(price.decimal(), Decimal::parse(std::string_view("12.5")));
    EXPECT_FALSE(absent.decimal());
    EXPECT_FALSE(OptText(absent).has_value());
    EXPECT_EQ(*OptText(price), QStringLiteral("12.50"));
    EXPECT_EQ(sizeof(Amount), 8u);
    // Absence must fit in the same eight bytes as the amount, leaving no room for a separate flag.
    EXPECT_EQ(sizeof(OptAmount), 8u);
}

TEST(Amount, CopiesOfAKeptTextOutliveTheOriginalOnAnyThread)
{
    std::vector<Amount> copies;
    {
        // An exponent text is not compact, so these copies depend on kept text. The block ends the
        // original's life before any copy is read.
        const Amount kept(QStringLiteral("1.5e2"));
        for (int i = 0; i < 64; ++i)
            copies.push_back(kept);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&copies, t] {
            // Thread t takes elements t, t + 4, t + 8 and so on, sixteen each, so no two threads
            // touch the same element.
            for (std::size_t i = std::size_t(t); i < copies.size(); i += 4) {
                // Moving into a local ends each copy's life on this thread, so the releases of the
                // kept text can overlap between threads.
                Amount mine = std::move(copies[i]);
                EXPECT_EQ(mine.toString(), QStringLiteral("1.5e2"));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    Amount a(QStringLiteral("x"));
    const Amount& same = a;
    // Self-assignment of a kept text, followed by replacing it with a compact one, covers the
    // assignments where releasing the old text too early or not at all would matter.
    a = same;
    a = Amount(QStringLiteral("2"));
    EXPECT_TRUE(a.compact());
}

} // namespace

/*
 * Checks an optional text that fits in eight bytes. Absent, empty and filled values stay distinct,
 * and the text can be read as a QString, as a view or from UTF-8. The second test covers lifetime:
 * a QString taken from an OptText stays usable after that OptText is gone, and copies can be
 * released on several threads at once.
 */
#include "domain/trading/opt_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

using namespace pennaro;

namespace {

TEST(OptText, AbsentEmptyAndTextStayApartAndReadBackExactly)
{
    const OptText absent;
    const OptText empty(QString(""));
    const OptText note(QStringLiteral("追高 · 停損太遠"));
    const QByteArray utf8 = QStringLiteral("進場 ok").toUtf8();
    EXPECT_EQ(sizeof(OptText), 8u);
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    // The empty text must not come back as a null QString, which would blur it with an absent one.
    EXPECT_FALSE(empty->isNull());
    EXPECT_NE(absent, empty);
    EXPECT_EQ(*note, QStringLiteral("追高 · 停損太遠"));
    EXPECT_EQ(note.view(), QStringView(u"追高 · 停損太遠"));
    EXPECT_EQ(*OptText::fromUtf8(utf8.constData(), utf8.size()), QStringLiteral("進場 ok"));
    EXPECT_EQ(*OptText::fromUtf8("ref-1", 5), QStringLiteral("ref-1"));
    EXPECT_EQ(OptText::fromUtf8("", 0), empty);
    EXPECT_EQ(absent.value_or(QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(std::optional<QString>(absent), std::nullopt);
}

TEST(OptText, HandedOutTextsOutliveTheRecordAndCopiesAcrossThreads)
{
    QString kept;
    std::vector<OptText> copies;
    {
        // The original ends with this block; kept and the 64 copies live on.
        const OptText original(QStringLiteral("a note that outlives its record"));
        kept = *original;
        for (int i = 0; i < 64; ++i)
            copies.push_back(original);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&copies, t] {
            // Each thread steps by four from its own start, so thread 1 takes 1, 5, up to 61. No
            // element is moved by two threads, and the vector needs no lock.
            for (std::size_t i = std::size_t(t); i < copies.size(); i += 4) {
                const OptText mine = std::move(copies[i]);
                EXPECT_EQ(mine.view(), QStringView(u"a note that outlives its record"));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kept, QStringLiteral("a note that outlives its record"));
    kept.append(QStringLiteral("!")); // the last owner may change it in place
    EXPECT_EQ(kept, QStringLiteral("a note that outlives its record!"));
}

} // namespace

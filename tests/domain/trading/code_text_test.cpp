/*
 * Checks that texts held as numbers or bytes come back exactly as written. CodeText gives each
 * distinct text one number, OptCode adds an absent state beside the empty text, and RowHash keeps
 * a digest apart from other texts. Numbers of unknown texts are given out at run time from a table
 * the threads share, so the tests compare them with each other or with KnownCode::count_, not with
 * fixed values.
 */
#include "domain/trading/code_text.h"
#include "domain/trading/row_hash.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <thread>
#include <vector>

using namespace pennaro;

namespace {

// A std::string prints readably when a check fails, and it keeps an embedded zero character, so
// such texts are compared to their end.
std::string str(const QString& text) { return text.toStdString(); }

TEST(CodeText, KnownCodesHaveTheirNumbersAndAnyOtherTextReadsBackAsWritten)
{
    EXPECT_TRUE(CodeText(QStringLiteral("closed")).is(KnownCode::closed));
    EXPECT_TRUE(CodeText(u"stock_tw").is(KnownCode::stockTw));
    EXPECT_TRUE(CodeText(QLatin1StringView("USDT")).is(KnownCode::usdt));
    EXPECT_TRUE(CodeText().isEmpty());
    EXPECT_TRUE(CodeText(QString()).is(KnownCode::empty));

    // Codes this program never writes: case, blanks, other scripts, look-alikes.
    for (const QString& text : {QStringLiteral("Closed"),
                                QStringLiteral(" closed"),
                                QStringLiteral("closed "),
                                QStringLiteral("已平倉"),
                                QStringLiteral("usd"),
                                QStringLiteral("stock_jp"),
                                QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                QString(300, QLatin1Char('x'))}) {
        const CodeText code(text);
        EXPECT_EQ(str(code.text()), str(text));
        // Numbers below count_ belong to the known codes. An unknown text with such a number would
        // pass for a known code in is().
        EXPECT_GE(code.number(), std::uint32_t(KnownCode::count_)) << str(text);
        EXPECT_EQ(code, CodeText(text)) << "one number per text";
        const QByteArray utf8 = text.toUtf8();
        // The UTF-8 route must reach the same number as the QString route. The length is passed
        // along, so the text with a zero character inside is not cut after "a".
        EXPECT_EQ(code_texts::internUtf8(utf8.constData(), int(utf8.size())), code.number());
        EXPECT_FALSE(code == CodeText(KnownCode::closed));
    }
    EXPECT_NE(CodeText(QStringLiteral("x1")), CodeText(QStringLiteral("x2")));
}

TEST(CodeText, ComparesWithTextsAsItsTextDoes)
{
    const CodeText closed(KnownCode::closed);
    EXPECT_TRUE(closed == u"closed");
    EXPECT_TRUE(closed == QLatin1StringView("closed"));
    EXPECT_TRUE(closed == QStringLiteral("closed"));
    EXPECT_FALSE(closed == u"Closed");
    EXPECT_FALSE(closed == QStringLiteral(""));
    // CodeText converts to QString without a cast, here and inside a concatenation.
    const QString copy = closed;
    EXPECT_EQ(str(copy), "closed");
    EXPECT_EQ(str(QStringLiteral("[") + closed + QLatin1Char(']')), "[closed]");
}

TEST(OptCode, AbsentEmptyAndPresentStayApart)
{
    const OptCode absent;
    const OptCode empty(QString(""));
    const OptCode fromNull(std::optional<QString>(std::nullopt));
    const OptCode sell(KnownCode::sell);
    EXPECT_FALSE(absent.has_value());
    EXPECT_FALSE(fromNull.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent, std::nullopt);
    EXPECT_TRUE(sell.is(KnownCode::sell));
    EXPECT_EQ(str(*sell), "sell");
    EXPECT_EQ(std::optional<QString>(absent), std::nullopt);
    EXPECT_EQ(std::optional<QString>(sell), std::optional<QString>(QStringLiteral("sell")));
    EXPECT_THROW(absent.value(), std::bad_optional_access);
    EXPECT_EQ(str(absent.value_or(QStringLiteral("-"))), "-");
    // storedCode gives up the difference checked above: an absent code becomes the empty one.
    EXPECT_TRUE(storedCode(absent).isEmpty());
}

// Four threads intern the same 2000 new texts in the same order, so they compete to add the same
// entries. Two numbers for one text would break equality, which has to mean equal text.
TEST(CodeText, ThreadsInterningTheSameTextsAgreeOnTheirNumbers)
{
    std::vector<std::vector<std::uint32_t>> numbers(4);
    std::vector<std::thread> threads;
    // The references stay valid because numbers has its four elements before the first thread
    // starts and is not resized. Each thread appends to its own vector, so no lock is needed here.
    for (auto& mine : numbers)
        threads.emplace_back([&mine] {
            for (int i = 0; i < 2000; ++i)
                mine.push_back(CodeText(QStringLiteral("thread-code-%1").arg(i)).number());
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& mine : numbers)
        EXPECT_EQ(mine, numbers.front());
    // An entry added by a worker can still be read by its number after that thread has ended.
    EXPECT_EQ(str(CodeText::fromNumber(numbers[0][1999]).text()), "thread-code-1999");
}

TEST(RowHash, ADigestIsHeldAsBytesAndAnyOtherTextAsWritten)
{
    const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const RowHash hash(digest);
    EXPECT_EQ(str(hash.toString()), str(digest));
    EXPECT_EQ(hash, RowHash::fromUtf8(digest.toLatin1().constData(), 64));
    EXPECT_FALSE(hash.isEmpty());
    // The two digests differ in their last digit alone, so a comparison that stopped early would
    // fail here.
    EXPECT_NE(hash,
              RowHash(QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a09")));

    // The near misses each break one condition of a digest: upper-case letters, 63 or 65
    // characters, or a "g". The upper-case one has to be kept as text, since its bytes alone could
    // not tell which case to write back.
    const QString odd[] = {QString(),
                           QStringLiteral("hash"),
                           digest.toUpper(),
                           digest.left(63),
                           digest + u'0',
                           QString(digest).replace(0, 1, QStringLiteral("g")),
                           QStringLiteral("雜湊")};
    for (const QString& text : odd) {
        const RowHash kept(text);
        EXPECT_EQ(str(kept.toString()), str(text));
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(RowHash::fromUtf8(utf8.constData(), int(utf8.size())), kept) << str(text);
        EXPECT_NE(kept, hash);
        EXPECT_EQ(kept.isEmpty(), text.isEmpty());
    }
    EXPECT_EQ(RowHash(), RowHash(QString()));
}

} // namespace

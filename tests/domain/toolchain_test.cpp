// What the program takes for granted from its compiler and Qt build on every platform.
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Qt keeps a per-thread stack for its regular-expression JIT in a thread_local whose destructor runs
// as the thread ends. MinGW's emulated thread-local storage may free that storage first, so the
// destructor freed whatever lay there: the Windows program crashed at exit about every other time,
// on a worker thread that had listed a folder with a name filter. Many short-lived threads that each
// match a pattern make that ending happen hundreds of times.
TEST(Toolchain, ThreadsThatMatchedARegularExpressionEndCleanly)
{
    const QRegularExpression pattern(QStringLiteral("^auto_\\d{4}-\\d{2}-\\d{2}\\.sqlite$"));
    int matched = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<std::thread> threads;
        std::vector<int> hits(8, 0);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&pattern, &hits, i] {
                hits[i] = pattern.match(QStringLiteral("auto_2027-01-04.sqlite")).hasMatch() ? 1 : 0;
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const int hit : hits)
            matched += hit;
    }
    EXPECT_EQ(matched, 800);
}

} // namespace

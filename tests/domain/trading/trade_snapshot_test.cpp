#include "domain/trading/trade_snapshot.h"

#include "../analytics/analytics_fixtures.h"
#include "domain/analytics/analytics.h"
#include "domain/trading/datetime.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace pennaro;
using pennaro::test::day;
using pennaro::test::Row;

namespace {

Trade withId(Trade trade, std::int64_t id)
{
    trade.id = id;
    return trade;
}

std::vector<std::int64_t> idsOf(TradeRange trades)
{
    std::vector<std::int64_t> ids;
    for (const Trade& trade : trades)
        ids.push_back(trade.id);
    return ids;
}

TradeRows rowsOf(const std::vector<Trade>& trades)
{
    TradeRows rows;
    for (const Trade& trade : trades)
        rows.add(trade, datetime::toEpochSeconds(trade.openedAt));
    return rows;
}

// Seven rows of March 2024 and one of February: closed, open, pending, without a result.
std::vector<Trade> journal()
{
    return {withId(Row("10").opened(day(4, 9)).closed(day(6, 15)), 1),
            withId(Row("-5").at(day(5, 10)), 2),
            withId(Row("0").at(day(5, 10)), 3), // same second as 2: the higher id comes first
            withId(Row("7").opened(day(7, 9)).open(), 4),
            withId(Row("7").opened(day(8, 9)).status("pending").noPnl(), 5),
            withId(Row("3").at(day(6, 11)).noPnl(), 6),
            withId(Row("1").at(QDateTime(QDate(2024, 2, 29), QTime(23, 0))), 7)};
}

TEST(TradeSnapshot, RowsComeNewestOpeningFirstWithTheLaterInsertFirstWithinASecond)
{
    const TradeSnapshotPtr snapshot = TradeSnapshot::make(rowsOf(journal()), 1);
    EXPECT_EQ(idsOf(snapshot->rows()), (std::vector<std::int64_t>{5, 4, 6, 3, 2, 1, 7}));
    ASSERT_NE(snapshot->find(6), nullptr);
    EXPECT_EQ(snapshot->find(6)->id, 6);
    EXPECT_EQ(snapshot->find(99), nullptr);
    EXPECT_EQ(snapshot->generation(), 1u);
}

TEST(TradeSnapshot, ViewsSelectByStatusAndResultDateInWatchOrder)
{
    const TradeSnapshotPtr snapshot = TradeSnapshot::make(rowsOf(journal()), 1);
    EXPECT_EQ(idsOf(snapshot->open()), (std::vector<std::int64_t>{5, 4}));
    EXPECT_EQ(idsOf(snapshot->closedByResult()), idsOf(closedTrades(snapshot->rows())));
    EXPECT_EQ(idsOf(snapshot->closedByResult()), (std::vector<std::int64_t>{7, 3, 2, 1}));
    EXPECT_EQ(idsOf(snapshot->onDay(QDate(2024, 3, 6))),
              (std::vector<std::int64_t>{6, 1})); // 1 closed that day
    EXPECT_EQ(idsOf(snapshot->onDay(QDate(2024, 3, 4))), std::vector<std::int64_t>{});
    EXPECT_EQ(idsOf(snapshot->inMonth(QDate(2024, 3, 20))), (std::vector<std::int64_t>{5, 4, 6, 3, 2, 1}));
    EXPECT_EQ(idsOf(snapshot->inMonth(QDate(2024, 2, 1))), std::vector<std::int64_t>{7});
    EXPECT_TRUE(snapshot->inMonth(QDate()).empty());
}

TEST(TradeSnapshot, ViewsMadeFromManyThreadsAtOnceAreTheSame)
{
    std::vector<Trade> trades;
    for (int i = 0; i < 2000; ++i)
        trades.push_back(withId(Row("1").at(day(1 + i % 28, 9 + i % 8)), i + 1));
    const TradeSnapshotPtr snapshot = TradeSnapshot::make(rowsOf(trades), 1);
    std::vector<std::size_t> sizes(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < sizes.size(); ++t)
        threads.emplace_back([&, t] {
            sizes[t] = snapshot->onDay(QDate(2024, 3, 3)).size() + snapshot->closedByResult().size();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::size_t size : sizes)
        EXPECT_EQ(size, sizes[0]);
}

// Patching equals making the snapshot anew from the changed rows, whatever the change.
TEST(TradeSnapshot, APatchEqualsAFreshSnapshotOfTheChangedRows)
{
    std::mt19937 random(7);
    std::map<std::int64_t, Trade> table;
    std::int64_t nextId = 1;
    TradeSnapshotPtr snapshot = TradeSnapshot::make({}, 0);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::int64_t> touched;
        for (int change = 0; change < 1 + int(random() % 40); ++change) {
            const unsigned what = random() % 3;
            QDateTime when = day(1 + int(random() % 28), int(random() % 24), 0, int(random() % 2));
            if (random() % 4 == 0)
                when = when.addMonths(random() % 2 ? 1 : -1);
            if (what == 0 || table.empty()) {
                table[nextId] = withId(Row("1").at(when), nextId);
                touched.push_back(nextId++);
            } else {
                auto it = std::next(table.begin(), std::ptrdiff_t(random() % table.size()));
                touched.push_back(it->first);
                if (what == 1)
                    it->second.openedAt = when;
                else
                    table.erase(it);
            }
        }
        std::vector<Trade> reread;
        for (const std::int64_t id : touched)
            if (table.count(id))
                reread.push_back(table[id]);
        std::sort(reread.begin(), reread.end(), [](const Trade& a, const Trade& b) { return a.id < b.id; });
        reread.erase(std::unique(reread.begin(),
                                 reread.end(),
                                 [](const Trade& a, const Trade& b) { return a.id == b.id; }),
                     reread.end());
        snapshot = snapshot->patched(touched, rowsOf(reread), std::uint64_t(round) + 1);

        std::vector<Trade> all;
        for (const auto& [id, trade] : table)
            all.push_back(trade);
        const TradeSnapshotPtr fresh = TradeSnapshot::make(rowsOf(all), 0);
        ASSERT_EQ(idsOf(snapshot->rows()), idsOf(fresh->rows())) << "round " << round;
        ASSERT_EQ(idsOf(snapshot->open()), idsOf(fresh->open()));
        // From the first round on, a patch derives its date views from its parent's; after the
        // rows were copied out into one block, it makes its own.
        for (int month = 2; month <= 4; ++month) {
            const QDate first(2024, month, 1);
            ASSERT_EQ(idsOf(snapshot->inMonth(first)), idsOf(fresh->inMonth(first))) << "round " << round;
            for (QDate date = first; date.month() == month; date = date.addDays(1))
                ASSERT_EQ(idsOf(snapshot->onDay(date)), idsOf(fresh->onDay(date))) << "round " << round;
        }
    }
}

TEST(TradeSnapshot, DamagedRowsAreReplacedByTheirNextRead)
{
    TradeRows rows = rowsOf({withId(Row("1").at(day(4, 9)), 1)});
    rows.damaged.append(DamagedRow{2, QStringLiteral("NULL in the NOT NULL column symbol")});
    const TradeSnapshotPtr first = TradeSnapshot::make(std::move(rows), 1);
    ASSERT_EQ(first->damaged().size(), 1);
    const std::int64_t touched[] = {2};
    const TradeSnapshotPtr second = first->patched(touched, rowsOf({withId(Row("2").at(day(5, 9)), 2)}), 2);
    EXPECT_TRUE(second->damaged().isEmpty());
    EXPECT_EQ(idsOf(second->rows()), (std::vector<std::int64_t>{2, 1}));
}

} // namespace

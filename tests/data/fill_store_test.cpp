// Fills stored once and their positions built again, across imports in any order, with the trader's
// notes kept on the trades that keep their first fills.
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "data/fill_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <string>
#include <vector>

using namespace pennaro;

namespace {

TradeTime at(int month, int day, int hour, int minute)
{
    // Wall-clock time of the machine's own zone, always in 2024, so dates in the tests compare
    // equal to a QDateTime built without a zone.
    return TradeTime(QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime));
}

// Fee and tax stay unset here, so the costs in the expected results are worked out from the fill
// itself: for Taiwan stock 0.1425 % of the amount as fee, for index futures 50 a lot. A test that
// wants a charged fee sets it on the returned fill.
Fill fill(const char* symbol, Side side, const char* quantity, const char* price, TradeTime time,
          AssetClass asset = AssetClass::stockTw)
{
    Fill f;
    f.assetClass = asset;
    f.symbol = QString::fromLatin1(symbol);
    f.side = side;
    f.quantity = QString::fromLatin1(quantity);
    f.price = QString::fromLatin1(price);
    f.executedAt = time;
    f.quoteCurrency = QStringLiteral("TWD");
    f.fxToUsd = QStringLiteral("0.03125");
    if (asset == AssetClass::twFutures)
        f.pointValue = QStringLiteral("200");
    return f;
}

// One file's fills as an import hands them over.
std::vector<Fill> file(std::vector<Fill> fills)
{
    // Keys and ranks are worked out over the whole list in one go. Identical fills within a list
    // are thereby kept apart, while the same list handed over again gives the same keys and is
    // recognised as duplicates. Splitting a list must therefore come after this step, not before
    // it.
    assignFillKeys(fills);
    rankEqualTimes(fills);
    return fills;
}

std::int64_t scalar(AppDatabase& db, const std::string& sql)
{
    // The call to result() blocks until the query is done, so the statements of a test run
    // strictly one after another. A NULL result reads as 0.
    return db.run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }).result();
}

// What the fills decide of every trade, in time order, for comparing two journals.
std::vector<std::string> tradeFigures(AppDatabase& db)
{
    return db
        .run([](SQLite::Database& c) {
            std::vector<std::string> rows;
            // Trade ids are left out, since they depend on the order of the imports, and so are
            // the trader's notes. The row hash settles the order of trades opened at the same
            // time, which keeps the two lists comparable line by line.
            SQLite::Statement q(
                c,
                "SELECT symbol, side, direction, status, trade_flag, quantity, price, exit_price, "
                "gross_amount, fee, tax, realized_pnl, opened_at, closed_at, row_hash FROM trades "
                "ORDER BY opened_at, row_hash");
            while (q.executeStep()) {
                std::string row;
                // NULL becomes a dash so that it can't pass for an empty string.
                for (int i = 0; i < q.getColumnCount(); ++i)
                    row += (q.getColumn(i).isNull() ? std::string("-") : q.getColumn(i).getString()) + ' ';
                rows.push_back(row);
            }
            return rows;
        })
        .result();
}

Trade only(AppDatabase& db)
{
    // A wrong count is reported but doesn't stop the test: value(0) gives a default Trade for an
    // empty list, where indexing would be out of range. ASSERT_EQ can't be used here because it
    // needs a function returning void.
    const QList<Trade> trades = db.getTrades().result();
    EXPECT_EQ(trades.size(), 1);
    return trades.value(0);
}

class FillStoreTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so each starts with an empty database
    // at its own path.
    AppDatabase db{pennaro::test::freshDbPath()};
};

TEST_F(FillStoreTest, FillsBecomeTradesWithTheirExecutionRowsAndAReimportAddsNothing)
{
    const std::vector<Fill> day = file({fill("2330", Side::buy, "1000", "600", at(3, 4, 9, 5)),
                                        fill("2330", Side::buy, "1000", "605", at(3, 4, 9, 30)),
                                        fill("2330", Side::sell, "2000", "610", at(3, 4, 13, 0))});
    const fill_store::AddResult first = db.addFills(day).result();
    EXPECT_EQ(first.added, 3);
    EXPECT_EQ(first.trades, 1);
    EXPECT_EQ(first.closed, 1);
    const Trade trade = only(db);
    // Bought for 1205000 and sold for 1220000, a gain of 15000. Fees are 855 + 862.125 + 1738.5 =
    // 3455.625 and the tax is 1830, which leaves 9714.375.
    EXPECT_EQ(trade.realizedPnl, QStringLiteral("9714.375"));
    EXPECT_EQ(trade.tradeFlag, QStringLiteral("day_trade"));
    EXPECT_EQ(db.fillCountOf(trade.id).result(), 3);
    const QList<fill_store::TradeFill> parts = db.fillsOfTrade(trade.id).result();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].opening);
    EXPECT_FALSE(parts[2].opening);
    // Day-trade rate: 0.15 % of 1220000, half of what a sale on a later day pays.
    EXPECT_EQ(parts[2].tax.toString(), QStringLiteral("1830"));
    EXPECT_EQ(parts[2].side, Side::sell);

    // SQLite's total_changes() counts the rows inserted, updated or deleted since the connection
    // was opened, so an equal count also rules out rows deleted and written again with the same
    // content.
    const std::int64_t writesBefore = scalar(db, "SELECT total_changes()");
    const fill_store::AddResult again = db.addFills(day).result();
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.duplicates, 3);
    EXPECT_EQ(scalar(db, "SELECT total_changes()"), writesBefore); // nothing written at all
    EXPECT_EQ(only(db).id, trade.id);
}

TEST_F(FillStoreTest, ALaterImportClosesThePositionAndTheTradersNotesStay)
{
    db.addFills(file({fill("TX", Side::buy, "2", "20000", at(3, 4, 9, 0), AssetClass::twFutures)}))
        .waitForFinished();
    const Trade open = only(db);
    EXPECT_EQ(open.status, QStringLiteral("open"));
    // Only the four fields set here are written; the figures that come from the fills are left
    // alone.
    TradesCompanion notes;
    notes.rating = OptInt(4);
    notes.note = OptText(QStringLiteral("突破進場"));
    notes.strategyTag = OptText(QStringLiteral("[\"突破\"]"));
    notes.stopLoss = OptText(QStringLiteral("19900"));
    db.updateTrade(open.id, notes).waitForFinished();

    const fill_store::AddResult later =
        db.addFills(file({fill("TX", Side::sell, "2", "20050", at(3, 5, 10, 0), AssetClass::twFutures)}))
            .result();
    EXPECT_EQ(later.closed, 1);
    const Trade closed = only(db);
    // The same id shows that the rebuilt position was matched to its stored trade, which is what
    // carries the notes over.
    EXPECT_EQ(closed.id, open.id);
    EXPECT_EQ(closed.status, QStringLiteral("closed"));
    // 2 lots × 50 points × 200 = 20000; fees 4 × 50; taxes 160 + 160.4.
    EXPECT_EQ(closed.realizedPnl, QStringLiteral("19479.6"));
    EXPECT_EQ(closed.rating, OptInt(4));
    EXPECT_EQ(closed.note, OptText(QStringLiteral("突破進場")));
    EXPECT_EQ(closed.strategyTag, OptText(QStringLiteral("[\"突破\"]")));
    EXPECT_EQ(closed.stopLoss, OptText(QStringLiteral("19900")));
}

TEST_F(FillStoreTest, TwoFilesInReverseOrderGiveTheTradesOfTheirDateOrder)
{
    const std::vector<Fill> january = file({fill("2330", Side::buy, "1000", "580", at(1, 10, 9, 0)),
                                            fill("2330", Side::sell, "500", "590", at(1, 20, 9, 0)),
                                            fill("2454", Side::buy, "100", "900", at(1, 22, 9, 0))});
    const std::vector<Fill> february = file({fill("2330", Side::sell, "500", "600", at(2, 5, 9, 0)),
                                             fill("2330", Side::buy, "1000", "590", at(2, 6, 9, 0)),
                                             fill("2454", Side::sell, "100", "950", at(2, 7, 9, 0)),
                                             fill("2330", Side::sell, "1000", "595", at(2, 8, 9, 0))});
    db.addFills(january).waitForFinished();
    db.addFills(february).waitForFinished();

    AppDatabase reversed(pennaro::test::freshDbPath());
    const fill_store::AddResult first = reversed.addFills(february).result();
    EXPECT_EQ(first.unmatchedSales, 2); // before January, two of February's sales have no buys
    reversed.addFills(january).waitForFinished();

    // Three trades: 2330 bought on January 10 and sold in halves on January 20 and February 5,
    // 2330 again from February 6 to 8, and 2454 from January 22 to February 7.
    const std::vector<std::string> inOrder = tradeFigures(db);
    EXPECT_EQ(inOrder.size(), 3u);
    EXPECT_EQ(tradeFigures(reversed), inOrder);
    EXPECT_EQ(scalar(reversed, "SELECT COUNT(*) FROM executions"),
              scalar(db, "SELECT COUNT(*) FROM executions"));
}

TEST_F(FillStoreTest, ASingleSaleJoinsItsTradeAndHandsOverItsNotes)
{
    db.addFills(file({fill("2317", Side::sell, "500", "150", at(3, 6, 9, 0))})).waitForFinished();
    const Trade single = only(db);
    // With no earlier buy, the sale is neither the end of a long nor the start of a short, so it
    // has no direction.
    EXPECT_FALSE(single.direction.has_value());
    TradesCompanion notes;
    notes.note = OptText(QStringLiteral("出清"));
    db.updateTrade(single.id, notes).waitForFinished();

    const fill_store::AddResult earlier =
        db.addFills(file({fill("2317", Side::buy, "500", "140", at(2, 20, 9, 0))})).result();
    EXPECT_EQ(earlier.singles, 0);
    const Trade trade = only(db);
    EXPECT_EQ(trade.direction, OptText(QStringLiteral("long")));
    // Bought for 70000 and sold for 75000. Fees are 99.75 + 106.875 and the tax is 225, 0.3 %
    // because the shares were held past the day: 5000 - 431.625.
    EXPECT_EQ(trade.realizedPnl, QStringLiteral("4568.375"));
    EXPECT_EQ(trade.note, OptText(QStringLiteral("出清")));
}

TEST_F(FillStoreTest, ASecondCurrencyOfAPositionIsRefused)
{
    db.addFills(file({fill("BTC", Side::buy, "1", "60000", at(3, 4, 1, 0), AssetClass::crypto)}))
        .waitForFinished();
    Fill other = fill("BTC", Side::sell, "1", "1900000", at(3, 4, 2, 0), AssetClass::crypto);
    other.quoteCurrency = QStringLiteral("USD");
    const fill_store::AddResult result = db.addFills(file({other})).result();
    // The result lists refused fills by their index in the vector handed over, not by time or by
    // id.
    EXPECT_EQ(result.otherCurrency, std::vector<std::size_t>{0});
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), 1);

    // In one file, the position takes the currency of its first fill in time, wherever it is listed:
    // a later sale in another currency, listed first, is the one refused.
    Fill late = fill("ETH", Side::sell, "1", "96000", at(3, 4, 9, 20), AssetClass::crypto);
    late.quoteCurrency = QStringLiteral("TWD");
    Fill buy = fill("ETH", Side::buy, "1", "3000", at(3, 4, 9, 0), AssetClass::crypto);
    Fill sale = fill("ETH", Side::sell, "1", "3100", at(3, 4, 9, 40), AssetClass::crypto);
    buy.quoteCurrency = sale.quoteCurrency = QStringLiteral("USD");
    const fill_store::AddResult mixed = db.addFills(file({late, buy, sale})).result();
    // Index 0 is the sale at 9:20. The buy at 9:00 has already set the currency to USD by then,
    // and the 9:40 sale closes the position as if the refused fill had not been there.
    EXPECT_EQ(mixed.otherCurrency, std::vector<std::size_t>{0});
    EXPECT_EQ(mixed.added, 2);
    EXPECT_EQ(mixed.closed, 1);
    EXPECT_EQ(mixed.singles, 0);
}

TEST_F(FillStoreTest, DeletingATradeTakesItsFillsAndLeavesTheNextTradeWhole)
{
    // Buy 2, sell 3 (crossing: its rest opens a short of 1), buy 1.
    db.addFills(file({fill("TX", Side::buy, "2", "20000", at(3, 4, 9, 0), AssetClass::twFutures),
                      fill("TX", Side::sell, "3", "20050", at(3, 4, 10, 0), AssetClass::twFutures),
                      fill("TX", Side::buy, "1", "20010", at(3, 4, 11, 0), AssetClass::twFutures)}))
        .waitForFinished();
    QList<Trade> trades = db.getTrades().result(); // newest first
    ASSERT_EQ(trades.size(), 2);
    const Trade shortTrade = trades[0];
    const Trade longTrade = trades[1];
    // Sold at 20050 and bought back at 20010: 40 points × 200 = 8000, less fees of 2 × 50 and
    // taxes of 80.2 + 80.04.
    EXPECT_EQ(shortTrade.realizedPnl, QStringLiteral("7739.76"));

    EXPECT_EQ(db.deleteTrade(longTrade.id).result(), 1);
    trades = db.getTrades().result();
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades[0].id, shortTrade.id);
    // The crossing fill keeps the short's part: sold 1 with its share of the costs, fee 50, tax 80.2.
    EXPECT_EQ(trades[0].realizedPnl, QStringLiteral("7739.76"));
    // Left are the crossing sale and the last buy. Before the deletion there were three fills but
    // four execution rows, as the crossing sale belonged to both trades.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), 2);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM executions"), 2);

    EXPECT_EQ(db.deleteTrade(shortTrade.id).result(), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM trades"), 0);
}

TEST_F(FillStoreTest, ClosingAnOpenTradeAddsAFillOfTheProgramsOwn)
{
    db.addFills(file({fill("2330", Side::buy, "1000", "600", at(3, 4, 9, 0)),
                      fill("2330", Side::buy, "1000", "610", at(3, 4, 9, 30))}))
        .waitForFinished();
    const Trade open = only(db);
    EXPECT_EQ(open.quantity, QStringLiteral("2000"));
    EXPECT_EQ(open.price, QStringLiteral("605"));
    const QDateTime later(QDate(2024, 3, 6), QTime(10, 0));
    // The closing fill covers the whole open quantity, 2000 at 620, and the trade keeps its id.
    EXPECT_EQ(db.closeWithFill(open.id, Decimal::fromInt(620), later).result(), open.id);
    const Trade closed = only(db);
    EXPECT_EQ(closed.status, QStringLiteral("closed"));
    // Fees 855 + 869.25 + 1767, tax 0.3 % of 1240000 = 3720: 30000 - 7211.25.
    EXPECT_EQ(closed.fee, QStringLiteral("3491.25"));
    EXPECT_EQ(closed.tax, QStringLiteral("3720"));
    EXPECT_EQ(closed.realizedPnl, QStringLiteral("22788.75"));
    EXPECT_EQ(closed.closedAt->toDateTime(), later);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills WHERE source = 'manual'"), 1);
    // A closed trade has nothing left to close, so a second call must fail instead of opening a
    // new position.
    EXPECT_ANY_THROW(db.closeWithFill(closed.id, Decimal::fromInt(630), later).result());
}

TEST_F(FillStoreTest, AFailedRunStoresNothing)
{
    std::vector<Fill> fills = file({fill("2330", Side::buy, "1000", "600", at(3, 4, 9, 0))});
    // The price is spoiled after the keys were made, so the failure comes from inside addFills.
    // Its exception reaches the test through result().
    fills[0].price = QStringLiteral("not a price");
    EXPECT_ANY_THROW(db.addFills(fills).result());
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM trades"), 0);
    EXPECT_EQ(
        db.run([](SQLite::Database& c) { return c.execAndGet("PRAGMA quick_check").getString(); }).result(),
        "ok");
}

} // namespace

// A run of many fills writes them its own way (keys held in memory, many rows to a statement, the key's
// index made again at the end); it must give the journal that runs of a few fills give, also where it
// brings fills to positions already stored and fills already held.
TEST_F(FillStoreTest, ALargeRunGivesTheJournalOfSmallRuns)
{
    std::vector<Fill> all;
    std::vector<int> held(40, 0);
    unsigned seed = 7;
    const auto next = [&seed](unsigned range) {
        // A fixed seed and wrapping unsigned arithmetic give the same fills on each run. The low
        // eight bits are dropped because in a generator of this kind they repeat after few steps.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const QDateTime start(QDate(2024, 1, 2), QTime(9, 0), Qt::LocalTime);
    for (int i = 0; i < 26000; ++i) {
        const int symbol = int(next(40));
        int& position = held[std::size_t(symbol)];
        const bool buy = position <= 0 || next(2) == 0;
        // A buy covers a short exactly; otherwise it adds 1 to 5. One sale in five sells two more
        // than is held and crosses to a short: holding 3, it sells 5 and leaves -2, and the next
        // fill of that symbol buys 2. The rest sell at most what is held.
        const int quantity = buy ? (position < 0 ? -position : 1 + int(next(5)))
                                 : (next(5) == 0 ? position + 2 : 1 + int(next(unsigned(position))));
        position += buy ? quantity : -quantity;
        const QByteArray name = "C" + QByteArray::number(symbol) + "USDT";
        Fill f = fill(name.constData(),
                      buy ? Side::buy : Side::sell,
                      QByteArray::number(quantity).constData(),
                      QByteArray::number(100 + next(50)).constData(),
                      TradeTime(start.addSecs(i / 2 * 60)), // two fills to a minute
                      AssetClass::crypto);
        f.quoteCurrency = QStringLiteral("USDT");
        f.fee = QStringLiteral("0.5");
        all.push_back(f);
        if (i % 1000 == 0)
            all.push_back(f); // an identical fill: both are kept
    }
    const std::vector<Fill> whole = file(all);
    // Identical copies shift the indexes, so the cut at 9000 falls between i = 8990 and i = 8991,
    // two fills of the same minute. Their keys must still equal those made over the whole list, or
    // the duplicates below would not number 9000.
    const std::vector<Fill> firstHalf = file(std::vector<Fill>(all.begin(), all.begin() + 9000));

    AppDatabase small(pennaro::test::freshDbPath());
    // Slices are taken from the list already keyed and ranked, so a slice's end can't change how
    // fills of equal time or content are told apart. The 26026 fills make seven runs, the last of
    // 2026.
    for (std::size_t from = 0; from < whole.size(); from += 4000)
        small
            .addFills(std::vector<Fill>(whole.begin() + std::ptrdiff_t(from),
                                        whole.begin() + std::ptrdiff_t(std::min(whole.size(), from + 4000))))
            .waitForFinished();

    db.addFills(firstHalf).waitForFinished(); // stored positions and fills for the large run to meet
    const fill_store::AddResult large = db.addFills(whole).result();
    EXPECT_EQ(large.duplicates, 9000);
    EXPECT_EQ(large.added, int(whole.size()) - 9000);

    EXPECT_EQ(tradeFigures(db), tradeFigures(small));
    // Packs the count, the quantities and the fees into the one integer that scalar returns. The
    // join leaves out executions without a stored fill; the last query of the list counts those.
    const std::string executions =
        "SELECT COUNT(*) * 1000000 + SUM(e.quantity) * 1000 + SUM(e.fee) FROM executions e "
        "JOIN fills f ON f.id = e.fill_id";
    for (const std::string& sql : {executions,
                                   std::string("SELECT COUNT(*) FROM fills"),
                                   std::string("SELECT COUNT(DISTINCT fill_key) FROM fills"),
                                   std::string("SELECT COUNT(*) FROM executions"),
                                   std::string("SELECT COUNT(*) FROM executions WHERE fill_id NOT IN "
                                               "(SELECT id FROM fills)")})
        EXPECT_EQ(scalar(db, sql), scalar(small, sql)) << sql;
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM fills"), std::int64_t(whole.size()));
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_fills_key'"), 1);
    // Unlike quick_check, integrity_check also compares the indexes with their tables, which
    // matters after an index has been made again.
    EXPECT_EQ(db.run([](SQLite::Database& c) {
                    return c.execAndGet("PRAGMA integrity_check").getString();
                }).result(),
              "ok");
}

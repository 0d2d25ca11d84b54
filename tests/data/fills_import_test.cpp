// Files of fills imported end to end, from their bytes to the trades they make: the guess reads them as
// fills, and the trades and results are the ones worked out by hand.
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "data/import_run.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/csv/import_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

#include <string>
#include <vector>

using namespace pennaro;

namespace {

// A TWSE broker's confirmations: fees and taxes as the broker charged them (rounded to the dollar),
// day trades, a short sale through 券賣 covered by 券買, and a sale of shares bought before the file.
const char kTwStock[] = "成交日期,成交時間,股票代號,買賣別,成交股數,成交價,手續費,交易稅,委託書號\n"
                        "2024/03/04,09:05:00,2330,現買,1000,600,855,0,A1\n"
                        "2024/03/04,09:30:00,2330,現買,1000,605,862,0,A2\n"
                        "2024/03/04,13:00:00,2330,沖賣,2000,610,1738,1830,A3\n"
                        "2024/03/05,09:10:00,2330,券賣,1000,620,883,930,A4\n"
                        "2024/03/05,10:00:00,2330,券買,1000,615,876,0,A5\n"
                        "2024/03/06,09:00:00,2317,現賣,500,150,106,225,A6\n";

// Taiwan index futures by name in three sizes, costs from the fee settings.
const char kTwFutures[] = "成交時間,商品名稱,交割月份,交易,口數,成交價格\n"
                          "2024/03/04 09:00:00,臺股期貨,2024/03,新買,2,20000\n"
                          "2024/03/04 09:30:00,小型臺指,2024/03,新賣,4,20100\n"
                          "2024/03/04 10:00:00,臺股期貨,2024/03,平賣,2,20050\n"
                          "2024/03/04 10:00:00,微型臺指,2024/03,新買,1,20000\n"
                          "2024/03/04 13:00:00,小型臺指,2024/03,平買,4,20000\n"
                          "2024/03/05 09:00:00,微型臺指,2024/03,新買,1,20100\n"
                          "2024/03/05 13:00:00,微型臺指,2024/03,平賣,2,20200\n";

// A US broker's executions: scaled in and out of one position, sales with a signed quantity.
const char kUsStock[] = "Date/Time,Symbol,Buy/Sell,Quantity,T. Price,Comm/Fee\n"
                        "\"2024-03-04, 10:00:00\",AAPL,BUY,100,170,-1\n"
                        "\"2024-03-04, 11:00:00\",AAPL,BUY,50,172,-1\n"
                        "\"2024-03-06, 10:00:00\",AAPL,SELL,-80,175,-1.05\n"
                        "\"2024-03-07, 10:00:00\",AAPL,BUY,30,171,-1\n"
                        "\"2024-03-08, 15:00:00\",AAPL,SELL,-100,178,-1.1\n";

// An exchange's spot trades in UTC: a fee taken in the coin bought, a sale that crosses from long to
// short, and a fee paid in a third coin.
const char kCrypto[] = "Date(UTC),Pair,Side,Price,Executed,Amount,Fee\n"
                       "2024-03-04 01:00:00,BTCUSDT,BUY,60000,0.5BTC,30000USDT,0.0005BTC\n"
                       "2024-03-04 02:00:00,BTCUSDT,BUY,61000,0.5BTC,30500USDT,30.5USDT\n"
                       "2024-03-04 03:00:00,BTCUSDT,SELL,62000,1.5BTC,93000USDT,93USDT\n"
                       "2024-03-04 04:00:00,BTCUSDT,BUY,61500,0.5005BTC,30780.75USDT,30.78075USDT\n"
                       "2024-03-04 05:00:00,ETHUSDT,BUY,3000,1ETH,3000USDT,0.002BNB\n";

struct Imported {
    ImportCounts counts;
    ImportSummary summary;
    ImportSettings settings;
};

Imported importText(AppDatabase& db, const QByteArray& text)
{
    const ImportSource source = importSourceFromBytes(text);
    const ImportTable table = findTradeTable(source.grid);
    const ImportGuess guess = guessImport(table);
    Imported out;
    applyFileGuess(out.settings, guess, table);
    for (const Instrument& instrument : db.getInstruments().result())
        out.settings.pointValues.insert(instrument.symbol.toUpper(), *Decimal::parse(instrument.pointValue));
    importing::fitToFile(out.settings, table.headers, table.rows);
    out.summary = summarizeRows(table, out.settings);
    out.counts =
        runImport(db, table.rows, out.settings, ImportRates{}, std::nullopt, nullptr, {}, {}, table.marks)
            .result();
    return out;
}

// Every trade's figures in time order: symbol, side, direction, status, flag, quantity, price, exit,
// fee, tax and result.
std::vector<std::string> trades(AppDatabase& db)
{
    return db
        .run([](SQLite::Database& c) {
            std::vector<std::string> rows;
            SQLite::Statement q(c,
                                "SELECT symbol, side, IFNULL(direction, '-'), status, trade_flag, quantity, "
                                "price, IFNULL(exit_price, '-'), fee, tax, IFNULL(realized_pnl, '-') "
                                "FROM trades ORDER BY opened_at, id");
            while (q.executeStep()) {
                std::string row;
                for (int i = 0; i < q.getColumnCount(); ++i) {
                    if (i > 0)
                        row += ' ';
                    row += q.getColumn(i).getString();
                }
                rows.push_back(row);
            }
            return rows;
        })
        .result();
}

class FillsImport : public ::testing::Test
{
protected:
    AppDatabase db{pennaro::test::freshDbPath()};
};

TEST_F(FillsImport, TaiwanStockDayTradesAShortSaleAndASaleOfSharesHeldBefore)
{
    const Imported run = importText(db, kTwStock);
    EXPECT_EQ(run.settings.mode, ImportMode::fills);
    ASSERT_TRUE(run.summary.fills);
    EXPECT_EQ(fillsSummaryLine(*run.summary.fills),
              QStringLiteral("6 筆成交 → 2 筆交易（2 筆已平倉、0 筆持倉中）"));
    EXPECT_EQ(
        fillsNotices(run.summary),
        QStringList{QStringLiteral("1 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出")});
    EXPECT_EQ(run.counts.imported, 6);
    ASSERT_TRUE(run.counts.fills);
    EXPECT_EQ(run.counts.fills->trades, 2);
    EXPECT_EQ(run.counts.fills->singles, 1);
    EXPECT_EQ(importCountsText(run.counts),
              QStringLiteral("成功匯入：6 筆成交\n重複略過：0 筆\n無法解析：0 筆\n"
                             "組成交易：2 筆（2 筆已平倉、0 筆持倉中）\n單筆買賣：1 筆"));
    // 2330 long: 15000 less the broker's 3455 and 1830; short: 5000 less 1759 and 930.
    EXPECT_EQ(trades(db),
              (std::vector<std::string>{
                  "2330 buy long closed day_trade 2000 602.5 610 3455 1830 9715",
                  "2330 sell short closed day_trade 1000 620 615 1759 930 2311",
                  "2317 sell - closed normal 500 150 - 106 225 -",
              }));
    // Again: every fill is held already, and nothing changes.
    const Imported again = importText(db, kTwStock);
    EXPECT_EQ(again.counts.imported, 0);
    EXPECT_EQ(again.counts.duplicates, 6);
    EXPECT_EQ(trades(db).size(), 3u);
}

TEST_F(FillsImport, TaiwanFuturesInThreeSizes)
{
    const Imported run = importText(db, kTwFutures);
    EXPECT_EQ(run.settings.assetClass, AssetClass::twFutures);
    EXPECT_EQ(run.counts.imported, 7);
    // TX 200: 2 × 50 × 200 less fees 200 and taxes 160 + 160.4. MTX 50: a short of 4 × 100 × 50 less 400
    // and 80.4 + 80. TMF 10: 401000 in, 404000 out, fees 200, taxes 4 + 4.02 + 8.08.
    EXPECT_EQ(trades(db),
              (std::vector<std::string>{
                  "TX buy long closed day_trade 2 20000 20050 200 320.4 19479.6",
                  "MTX sell short closed day_trade 4 20100 20000 400 160.4 19439.6",
                  "TMF buy long closed normal 2 20050 20200 200 16.1 2783.9",
              }));
    EXPECT_EQ(db.run([](SQLite::Database& c) {
                    return c
                        .execAndGet("SELECT group_concat(gross_amount, ' ') FROM (SELECT gross_amount FROM "
                                    "trades ORDER BY opened_at)")
                        .getString();
                }).result(),
              "8000000 4020000 401000");
}

TEST_F(FillsImport, UsStockScaleInAndScaleOut)
{
    const Imported run = importText(db, kUsStock);
    EXPECT_EQ(run.settings.assetClass, AssetClass::stockUs);
    EXPECT_EQ(run.counts.imported, 5);
    EXPECT_EQ(trades(db),
              (std::vector<std::string>{
                  "AAPL buy long closed normal 180 170.72222222 176.66666666 5.15 0 1064.85",
              }));
}

TEST_F(FillsImport, CryptoWithACoinFeeACrossingSaleAndAFeeInAThirdCoin)
{
    const Imported run = importText(db, kCrypto);
    EXPECT_EQ(run.settings.assetClass, AssetClass::crypto);
    EXPECT_EQ(run.counts.imported, 5);
    ASSERT_TRUE(run.counts.fills);
    EXPECT_EQ(fillNotices(*run.counts.fills),
              QStringList{QStringLiteral("手續費以 BNB 計，未計入損益：1 筆")});
    EXPECT_EQ(trades(db),
              (std::vector<std::string>{
                  "BTCUSDT buy long closed day_trade 0.9995 60500 62000 122.469 0 1376.531",
                  "BTCUSDT sell short closed day_trade 0.5005 62000 61500 61.81175 0 188.43825",
                  "ETHUSDT buy long open normal 1 3000 - 0 0 -",
              }));
}

TEST_F(FillsImport, TwoFilesOfOnePositionInEitherOrder)
{
    const QByteArray january = "成交時間,股票代號,買賣別,成交股數,成交價\n"
                               "2024/01/10 09:00:00,2330,買進,1000,580\n"
                               "2024/01/20 09:00:00,2330,賣出,500,590\n";
    const QByteArray february = "成交時間,股票代號,買賣別,成交股數,成交價\n"
                                "2024/01/20 09:00:00,2330,賣出,500,590\n" // the overlap
                                "2024/02/05 09:00:00,2330,賣出,500,600\n"
                                "2024/02/06 09:00:00,2330,買進,1000,590\n";
    importText(db, january);
    importText(db, february);
    AppDatabase reversed(pennaro::test::freshDbPath());
    const Imported first = importText(reversed, february);
    ASSERT_TRUE(first.counts.fills);
    EXPECT_EQ(first.counts.fills->unmatchedSales, 2); // before January, its sales have no buys
    const Imported second = importText(reversed, january);
    EXPECT_EQ(second.counts.imported, 1);
    EXPECT_EQ(second.counts.duplicates, 1);
    // Bought 1000 for 580000, sold 500 at 590 and 500 at 600; bought 1000 again and still held.
    EXPECT_EQ(trades(db),
              (std::vector<std::string>{
                  "2330 buy long closed normal 1000 580 595 1674.375 1785 11540.625",
                  "2330 buy long open normal 1000 590 - 840.75 0 -",
              }));
    EXPECT_EQ(trades(reversed), trades(db));
}

TEST_F(FillsImport, IdenticalFillsOfOneFileAreBothKept)
{
    const QByteArray file = "成交時間,股票代號,買賣別,成交股數,成交價\n"
                            "2024/03/04 09:00:00,2330,買進,1000,600\n"
                            "2024/03/04 09:00:00,2330,買進,1000,600\n"
                            "2024/03/04 13:00:00,2330,賣出,2000,601\n";
    EXPECT_EQ(importText(db, file).counts.imported, 3);
    ASSERT_EQ(trades(db).size(), 1u);
    // Fees 855 twice and 1712.85, the day-trade tax 1803.
    EXPECT_EQ(trades(db)[0], "2330 buy long closed day_trade 2000 600 601 3422.85 1803 -3225.85");
    EXPECT_EQ(importText(db, file).counts.duplicates, 3);
}

// A large file is read a part at a time: identical fills on both sides of a part's end are counted over
// the whole file, all three kept, and the same file again adds none.
TEST_F(FillsImport, IdenticalFillsAcrossALargeFileAreAllKept)
{
    QByteArray file = "成交時間,股票代號,買賣別,成交股數,成交價\n";
    for (int i = 0; i < 60000; ++i) {
        const bool same = i >= 19998 && i <= 20000; // rows on both sides of the 20,000th
        file += "2024/03/04 09:" + QByteArray::number(10 + (same ? 0 : i % 40)) + ":00," +
                QByteArray::number(same ? 2330 : 1101 + i % 300) + ",買進," +
                QByteArray::number(same ? 1000 : 1 + i / 300) + ",600\n";
    }
    EXPECT_EQ(importText(db, file).counts.imported, 60000);
    EXPECT_EQ(db.run([](SQLite::Database& c) {
                    return c.execAndGet("SELECT COUNT(*) FROM fills WHERE symbol = '2330'").getInt();
                }).result(),
              3);
    const ImportCounts again = importText(db, file).counts;
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.duplicates, 60000);
}

// A long run of fills reports its way through reading and through storing, not only at their ends.
TEST_F(FillsImport, ALongRunReportsItsProgressWhileItStores)
{
    QByteArray text = "成交時間,股票代號,買賣別,成交股數,成交價\n";
    for (int i = 0; i < 60000; ++i)
        text += "2024/03/04 09:" + QByteArray::number(10 + i % 40) + ":00," +
                QByteArray::number(1101 + i % 300) + (i / 300 % 2 ? ",賣出," : ",買進,") + "1,600\n";
    const ImportTable table = findTradeTable(importSourceFromBytes(text).grid);
    ImportSettings settings;
    applyFileGuess(settings, guessImport(table), table);
    importing::fitToFile(settings, table.headers, table.rows);
    ASSERT_EQ(settings.mode, ImportMode::fills);
    QObject context;
    std::vector<int> reported;
    QFuture<ImportCounts> run =
        runImport(db, table.rows, settings, ImportRates{}, std::nullopt, &context, [&](int done, int total) {
            EXPECT_EQ(total, 60000);
            reported.push_back(done);
        });
    while (!run.isFinished() || reported.empty() || reported.back() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(run.result().imported, 60000);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [](int done) {
        return done > 30000 && done < 60000; // while storing
    })) << reported.size();
}

TEST_F(FillsImport, BadRowsAreUnparsableWithTheirReasons)
{
    const QByteArray file = "成交時間,股票代號,買賣別,成交股數,成交價,幣別\n"
                            "2024/03/04 09:00:00,AAPL,Buy,0,170,USD\n"
                            "2024/03/04 09:05:00,AAPL,Buy,-5,170,USD\n"
                            "2024/03/04 09:10:00,AAPL,Buy,5,,USD\n"
                            "2024/03/04 09:15:00,AAPL,Buy,5,170,USD\n"
                            "2024/03/04 09:20:00,AAPL,Sell,5,5400,TWD\n";
    const ImportSource source = importSourceFromBytes(QByteArray(file));
    const ImportTable table = findTradeTable(source.grid);
    ImportSettings s;
    applyFileGuess(s, guessImport(table), table);
    ASSERT_EQ(s.mode, ImportMode::fills);
    importing::fitToFile(s, table.headers, table.rows);
    datetime::EpochClock epochs;
    const auto reason = [&](int row) {
        return importing::fillOfRow(table.rows.at(row), s, ImportRates{}, epochs).error;
    };
    EXPECT_EQ(reason(0), QStringLiteral("數量必須大於 0"));
    EXPECT_EQ(reason(1), QStringLiteral("數量與買賣方向不符"));
    EXPECT_TRUE(reason(2).startsWith(QStringLiteral("單價無法解析"))) << reason(2).toStdString();
    EXPECT_EQ(reason(3), QString());
    const ImportCounts counts =
        runImport(db, table.rows, s, ImportRates{}, std::nullopt, nullptr, {}, {}, table.marks).result();
    // The last row prices the same position in another currency.
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.unparsable, 4);
    ASSERT_TRUE(counts.fills);
    EXPECT_EQ(fillNotices(*counts.fills),
              QStringList{QStringLiteral("同一商品出現兩種計價幣別：1 筆未匯入")});
}

} // namespace

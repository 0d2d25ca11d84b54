/*
 * Checks what becomes of each row of a trade file during an import: a trade, a skip with its
 * reason, or an error. In most tests a small table is built from comma-joined lines, guessImport
 * derives the settings from it, and importRow judges one row at a time. Conflicts between rows
 * only show once summarizeRows has gone over the whole table, so previewLineOf takes that summary
 * as well. Since the settings come from the headers and cells, editing a fixture's text can change
 * the mode or asset class its expectations rest on.
 */
#include "domain/csv/import_setup.h"
#include "domain/csv/journal_export_rows.h"
#include "domain/csv/trade_export.h"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

using importing::checkRow;
using importing::importRow;

// Splits at every comma and knows no CSV quoting, so a cell here cannot contain a comma. Empty
// parts are kept: "2024-03-02,Qualified Dividend,MSFT,,," gives six cells, the last three empty,
// to match six headers.
QList<QStringList> grid(std::initializer_list<const char*> lines)
{
    QList<QStringList> rows;
    for (const char* line : lines)
        rows << QString::fromUtf8(line).split(u',');
    return rows;
}

// The file read to its table and guessed, as an import sets itself up.
struct Guessed {
    ImportTable table;
    ImportSettings settings;
    explicit Guessed(const QList<QStringList>& lines) : table(findTradeTable(lines))
    {
        // The table is complete by now, being built in the initializer list; both the guess and
        // its application to the settings read it.
        applyFileGuess(settings, guessImport(table), table);
    }
    importing::RowOutcome row(int i) const
    {
        // The row index must be valid for at(), while value() falls back to a default mark when
        // the table has none for that row. The rates are the defaults, which the currency test
        // further down relies on.
        return importRow(table.rows.at(i), settings, ImportRates{}, table.marks.value(i));
    }
};

TEST(RowKinds, CashMovementsOptionsAndUnfilledOrdersAreSkippedByReason)
{
    const Guessed g(grid({"Date,Action,Symbol,Quantity,Price,Status",
                          "2024-03-01,Buy,MSFT,10,400,Filled",
                          "2024-03-02,Qualified Dividend,MSFT,,,",
                          "2024-03-03,Bank Interest,,,,",
                          "2024-03-04,Wire Funds,,,,",
                          "2024-03-05,Convert,USDT,5,1,",
                          "2024-03-06,Stock Split,MSFT,10,,",
                          "2024-03-07,Sell,MSFT 19JAN24 190 C,1,2,Filled",
                          "2024-03-08,Sell,MSFT,10,410,Cancelled",
                          "2024-03-09,Sell,MSFT,0,410,Accepted",
                          "Total,,,,,",
                          "Prices are delayed,,,,,"}));
    // One reason per data row, in file order. Bank interest counts as a dividend, and both a
    // cancelled order and an accepted one with quantity 0 count as unfilled.
    const SkipReason expected[] = {SkipReason::none,
                                   SkipReason::dividend,
                                   SkipReason::dividend,
                                   SkipReason::transfer,
                                   SkipReason::conversion,
                                   SkipReason::split,
                                   SkipReason::option,
                                   SkipReason::unfilled,
                                   SkipReason::unfilled,
                                   SkipReason::total,
                                   SkipReason::note};
    // Must stop the test on a mismatch, because the loop uses the table's row count to index this
    // array.
    ASSERT_EQ(g.table.rows.size(), std::size(expected));
    for (int i = 0; i < g.table.rows.size(); ++i) {
        const importing::RowOutcome outcome = g.row(i);
        EXPECT_EQ(outcome.skipped, expected[i]) << i;
        // A skipped row is not a failed one: it carries a reason and leaves the error empty.
        EXPECT_TRUE(outcome.error.isEmpty()) << i << outcome.error.toStdString();
        EXPECT_EQ(outcome.trade.has_value(), i == 0) << i;
    }
    // The counts follow from the array above: 11 rows are 1 trade, 10 skips and 0 errors. The
    // skips by reason add up the same way: 1 + 1 + 2 + 1 + 1 + 2 + 1 + 1 = 10.
    const ImportSummary summary = summarizeRows(g.table, g.settings);
    // Read as fills, the one buy is a position still open.
    EXPECT_EQ(summaryLine(summary),
              QStringLiteral("共 11 列：1 列可匯入、10 列略過、0 列無法解析\n"
                             "1 筆成交 → 1 筆交易（0 筆已平倉、1 筆持倉中）"));
    EXPECT_EQ(optionNotice(summary), QStringLiteral("選擇權列未匯入：1 列"));
    EXPECT_EQ(
        summary.skipped.describe(),
        QStringLiteral("小計或合計列 1、說明文字 1、股息或利息 2、出入金或轉帳 1、換匯 1、未成交的委託 2、"
                       "選擇權 1、股票分割 1"));
    // A total that reads as a trade is not one: "TOTAL RETURN" names a fund on a row with a date.
    const Guessed fund(
        grid({"Date,Symbol,Description,Quantity,Price,Side", "2024-03-01,TRBF,TOTAL RETURN,5,10,Buy"}));
    EXPECT_TRUE(fund.row(0).trade.has_value());
}

TEST(RowCosts, TaxApartAndAResultBeforeCostsTakesThemIn)
{
    // A platform's profit beside its commission, taxes and swap: the stored result is after them all.
    const Guessed mt(
        grid({"Ticket,Open Time,Type,Size,Item,Price,Close Time,Price,Commission,Taxes,Swap,Profit",
              "1,2024.03.04 09:00,buy,1,EURUSD,1.1,2024.03.04 16:00,1.2,-3.5,-0.5,1.25,200"}));
    // Nobody sets this flag by hand; the guess turns it on from the file, and the sums below
    // depend on it.
    EXPECT_TRUE(mt.settings.pnlBeforeCosts);
    const auto trip = mt.row(0).trade;
    ASSERT_TRUE(trip);
    // The cost columns carry their own signs, so they are added to the profit: 200 - 3.5 - 0.5 +
    // 1.25 = 197.25. The fee then is 3.5 - 1.25 = 2.25, and the tax is stored without its minus
    // sign.
    EXPECT_EQ(trip->realizedPnl.value(), OptText(QStringLiteral("197.25")));
    EXPECT_EQ(trip->fee.value(), QStringLiteral("2.25")); // the commission less the swap earned
    EXPECT_EQ(trip->tax.value(), QStringLiteral("0.5"));
    EXPECT_TRUE(trip->closedAt.value().has_value());
    // A net result stays as it is; the tax columns are the row's tax, the fee columns its fee.
    const Guessed tw(grid({"成交日期,股票代號,買賣別,成交股數,成交價,手續費,交易稅,證所稅,委託書號",
                           "2024/01/08,2330,賣出,1000,590,840,1770,5,A2"}));
    const auto sale = tw.row(0).trade;
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->fee.value(), QStringLiteral("840"));
    // Two tax columns are summed into one field: 1770 + 5 = 1775. The fee of 840 stays out of it.
    EXPECT_EQ(sale->tax.value(), QStringLiteral("1775"));
}

TEST(RowAssets, AnAssetCategoryAndACurrencyColumnDecidePerRow)
{
    // The category alone is not enough. Both "Stocks" rows split into US and Taiwan shares, and
    // the two "Forex" rows share category and currency, so the symbol has to tell a currency pair
    // from a metal.
    const Guessed g(grid({"Asset Category,Currency,Symbol,Date/Time,Quantity,T. Price,Side",
                          "Stocks,USD,XYZ,2024-03-04 10:00:00,100,10,BUY",
                          "Stocks,TWD,2330,2024-03-04 10:00:00,1000,600,BUY",
                          "Forex,USD,EUR.USD,2024-03-04 10:00:00,1000,1.08,BUY",
                          "Forex,USD,XAUUSD,2024-03-04 10:00:00,1,2000,BUY",
                          "Equity and Index Options,USD,XYZ,2024-03-04 10:00:00,1,2,BUY"}));
    const char* expected[][2] = {
        {"stock_us", "USD"}, {"stock_tw", "TWD"}, {"forex", "USD"}, {"metal", "USD"}};
    // Stops before the fifth row, which is an option and yields no trade to look into.
    for (int i = 0; i < 4; ++i) {
        const auto trade = g.row(i).trade;
        ASSERT_TRUE(trade) << i;
        EXPECT_EQ(trade->assetClass.value(), QString::fromLatin1(expected[i][0])) << i;
        EXPECT_EQ(trade->quoteCurrency.value(), QString::fromLatin1(expected[i][1])) << i;
        // With default rates and no rate column in the file, USD rows are expected at 32 and TWD
        // rows at 1. The std::string makes this a comparison of text instead of pointers.
        EXPECT_EQ(trade->fxToTwd.value(),
                  expected[i][1] == std::string("TWD") ? QStringLiteral("1") : QStringLiteral("32"));
    }
    // The symbol is a plain XYZ here, so the skip has to come from the asset category.
    EXPECT_EQ(g.row(4).skipped, SkipReason::option);
}

// Of a position's fills in two currencies, those in the currency of its first fill in time are kept,
// wherever the file lists them; a row's preview line says when it is the one left out.
TEST(RowPreview, TheFirstFillInTimePricesThePosition)
{
    // The USD sell is listed first but happens at 10:00, after the USDT buy at 09:00. USDT is
    // therefore the position's currency, and the USD row is the one left out.
    const Guessed g(grid({"Time,Symbol,Side,Quantity,Price,Currency",
                          "2024-03-04 10:00:00,BTCUSDT,Sell,1,62000,USD",
                          "2024-03-04 09:00:00,BTCUSDT,Buy,1,60000,USDT",
                          "2024-03-04 11:00:00,BTCUSDT,Sell,1,61000,USDT"}));
    ASSERT_EQ(g.settings.mode, ImportMode::fills);
    const ImportSummary summary = summarizeRows(g.table, g.settings);
    ASSERT_TRUE(summary.fills);
    // The list holds row positions in the table, not positions in time order, so 0 means the first
    // line under the header.
    EXPECT_EQ(summary.fills->otherCurrencyRows, QList<int>{0});
    EXPECT_EQ(previewLineOf(g.table, g.settings, summary, 0), QStringLiteral("✕ 同一商品出現兩種計價幣別"));
    EXPECT_TRUE(previewLineOf(g.table, g.settings, summary, 1).startsWith(u'✓'));
    EXPECT_TRUE(previewLineOf(g.table, g.settings, summary, 2).startsWith(u'✓'));
    // Until the whole file is summed up, a row is judged by itself.
    EXPECT_TRUE(previewLineOf(g.table, g.settings, std::nullopt, 0).startsWith(u'✓'));
}

TEST(ImportGuessing, TheModeAndTheAssetClassComeFromTheFile)
{
    // Separate entry and exit prices, or a closed result, make a round trip; a side column with
    // one price makes fills. Without a side column, the row with quantity -5 is read as fills and
    // the one with 1000 as single. A file that tells nothing falls back to round trips with no
    // asset class.
    const struct {
        const char* header;
        const char* row;
        ImportMode mode;
        std::optional<AssetClass> asset;
    } cases[] = {
        {"Symbol,Side,Qty,Entry Price,Exit Price,Time",
         "BTCUSDT,Buy,1,2,3,2024-01-01",
         ImportMode::roundTrip,
         AssetClass::crypto},
        {"Symbol,Qty,Closed P&L,Time", "ETHUSDT,1,5,2024-01-01", ImportMode::roundTrip, AssetClass::crypto},
        {"Symbol,Side,Qty,Price,Time", "AAPL,Buy,1,2,2024-01-01", ImportMode::fills, AssetClass::stockUs},
        {"Symbol,Quantity,T. Price,Date/Time",
         "AAPL,-5,2,2024-01-01",
         ImportMode::fills,
         AssetClass::stockUs},
        {"Symbol,Quantity,Price,Date", "2330,1000,600,2024-01-01", ImportMode::single, AssetClass::stockTw},
        {"商品代號,買賣,口數,成交價格,成交日期",
         "TXF,新買,1,20000,2024/01/01",
         ImportMode::fills,
         AssetClass::twFutures},
        {"Symbol,Type,Volume,Price,S / L,Time",
         "EURUSD,buy,0.1,1.1,1.0,2024.01.01",
         ImportMode::fills,
         AssetClass::forex},
        {"a,b", "1,2", ImportMode::roundTrip, std::nullopt},
    };
    for (const auto& c : cases) {
        // Adds the header to each failure message, as the cases share the same two expectations.
        SCOPED_TRACE(c.header);
        const ImportGuess guess = guessImport(findTradeTable(grid({c.header, c.row})));
        EXPECT_EQ(guess.mode, c.mode);
        EXPECT_EQ(guess.assetClass, c.asset);
    }
    EXPECT_EQ(defaultQuote(AssetClass::twFutures), QStringLiteral("TWD"));
    EXPECT_EQ(defaultQuote(AssetClass::metal), QStringLiteral("USD"));
    EXPECT_EQ(defaultQuote(AssetClass::crypto), QStringLiteral("USDT"));
}

TEST(JournalExport, ADividendAndAnOpenPositionComeBackAsTheyWere)
{
    QStringList header = tradeExportHeader();
    // Fills a row by column name, so the order of the pairs does not matter and columns not named
    // stay empty. Each name must match an export header exactly, since indexOf gives -1 otherwise
    // and that is no valid index.
    auto line = [&](std::initializer_list<std::pair<const char*, const char*>> cells) {
        QStringList row(header.size());
        for (const auto& [name, value] : cells)
            row[header.indexOf(QString::fromUtf8(name))] = QString::fromUtf8(value);
        return row;
    };
    ImportTable table;
    table.headers = header;
    table.rows = {line({{"成交時間", "2024-03-15T09:30:00.000"},
                        {"資產類別", "台股"},
                        {"商品", "0056"},
                        {"種類", "dividend"},
                        {"方向", "buy"},
                        {"數量", "1000"},
                        {"單價/進場", "1.5"},
                        {"計價幣別", "TWD"},
                        {"手續費", "10"},
                        {"稅", "0"},
                        {"狀態", "closed"},
                        {"來源", "manual"},
                        {"筆記", "'=not a formula"}}),
                  line({{"成交時間", "2024-03-16T10:00:00.000"},
                        {"資產類別", "美股"},
                        {"商品", "AAPL"},
                        {"種類", "trade"},
                        {"方向", "long"},
                        {"數量", "5"},
                        {"單價/進場", "170"},
                        {"計價幣別", "USD"},
                        {"手續費", "0"},
                        {"稅", "0"},
                        {"停損SL", "160"},
                        {"停利TP", "190 200"},
                        {"策略", "突破 順勢"},
                        {"狀態", "open"},
                        {"來源", "manual"}}),
                  line({{"成交時間", "someday"}, {"商品", "X"}})};
    ImportSettings settings;
    applyFileGuess(settings, guessImport(table), table);
    // Shows that the exporter's own headers were recognized as a journal. The checks below need
    // that, so the test ends here if it fails.
    ASSERT_FALSE(settings.journalColumns.isEmpty());
    const auto dividend = importRow(table.rows[0], settings, ImportRates{}).trade;
    ASSERT_TRUE(dividend);
    EXPECT_EQ(dividend->kind.value(), QStringLiteral("dividend"));
    EXPECT_EQ(dividend->fee.value(), QStringLiteral("10"));
    // The leading apostrophe that the export puts before formula-like text is taken off again, so
    // the note returns as it was typed.
    EXPECT_EQ(dividend->note.value(), OptText(QStringLiteral("=not a formula")));
    const auto open = importRow(table.rows[1], settings, ImportRates{}).trade;
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status.value(), QStringLiteral("open"));
    // An open position has no exit price or result; the empty cells must come back as empty
    // values, not as zero.
    EXPECT_EQ(open->exitPrice.value(), OptText());
    EXPECT_EQ(open->realizedPnl.value(), OptText());
    EXPECT_EQ(open->stopLoss.value(), OptText(QStringLiteral("160")));
    // The export writes a list as words parted by spaces, and the import turns it back into JSON
    // array text: "190 200" becomes two targets, and the strategies below are treated alike.
    EXPECT_EQ(open->takeProfit.value(), OptText(QStringLiteral("[\"190\",\"200\"]")));
    EXPECT_EQ(open->strategyTag.value(), OptText(QStringLiteral("[\"突破\",\"順勢\"]")));
    // An unreadable time is an error and not a skip, and the message quotes the cell so that the
    // user can find it.
    EXPECT_EQ(checkRow(table.rows[2], settings).error, QStringLiteral("時間無法解析：someday"));
}

} // namespace
} // namespace pennaro

namespace pennaro {
namespace {

TEST(RowKinds, OptionSymbolsAsBrokersAndExchangesWriteThem)
{
    // Spelled-out contracts with two date styles, and the compact code with and without padding
    // spaces after the root.
    for (const char* option :
         {"AAPL 19JAN24 190 C", "MSFT 1/19/2024 400.00 P", "AAPL240119C00190000", "AAPL  240119P00190000"})
        EXPECT_TRUE(optionSymbol(QString::fromLatin1(option))) << option;
    // A date inside the text does not make an option by itself: "XYZ 19JAN24 CALL SPREAD" has one,
    // but no strike followed by C or P.
    for (const char* stock :
         {"AAPL", "BRK.B", "EUR.USD", "XYZ 19JAN24 CALL SPREAD", "2330 台積電", "BTCUSDT"})
        EXPECT_FALSE(optionSymbol(QString::fromUtf8(stock))) << stock;
}

} // namespace
} // namespace pennaro

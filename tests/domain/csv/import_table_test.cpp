/*
 * Checks how the trade table is found among the raw rows of a file, and how a user's column choice
 * is kept for the next file with the same headers. findTradeTable picks the header row and sorts
 * the other rows into preamble and data. guessImport and applyFileGuess turn that table into
 * settings, and applyRemembered then lays a stored choice over the guess, so the guess has to come
 * first.
 */
#include "domain/csv/import_setup.h"
#include "domain/csv/import_table.h"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

// Splits at each comma and knows no quotes, so a cell here cannot contain a comma. Two commas in a
// row, or one at the end, make an empty cell.
QList<QStringList> grid(std::initializer_list<const char*> lines)
{
    QList<QStringList> rows;
    for (const char* line : lines)
        rows << QString::fromUtf8(line).split(u',');
    return rows;
}

TEST(ImportTable, TheHeaderIsTheRowOfHeaderWordsNotTheFirstRow)
{
    const ImportTable table = findTradeTable(grid({"交易總價金: 1234,",
                                                   "成交日期,股票代號,買賣別,成交股數,成交價",
                                                   "2024/01/05,2330,買進,1000,580",
                                                   "成交日期,股票代號,買賣別,成交股數,成交價",
                                                   "2024/01/08,2330,賣出,1000,590"}));
    EXPECT_EQ(table.headers.first(), QStringLiteral("成交日期"));
    // The line with the total stands above the header. It is kept as preamble and neither lost nor
    // read as a trade.
    EXPECT_EQ(table.preamble.size(), 1);
    ASSERT_EQ(table.rows.size(), 2) << "the repeated header is no data row";
    EXPECT_EQ(table.rows[1][4], QStringLiteral("590"));
    // Without any header words the first row is the header, as it always was.
    EXPECT_EQ(findTradeTable(grid({"a,b", "1,2"})).headers,
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(findTradeTable({}).empty());
}

// Both tables have symbols, volumes and prices, so header words alone would fit either. An order
// may not be a finished trade, while a closed position has its exit and its profit.
TEST(ImportTable, TitledTablesAreSplitAndTheClosedPositionsTaken)
{
    const ImportTable table =
        findTradeTable(grid({"Orders",
                             "Open Time,Order,Symbol,Type,Volume,Price,State",
                             "2026.09.15 10:23,1,EURUSD,buy,0.1,1.085,filled",
                             "Positions",
                             "Time,Position,Symbol,Type,Volume,Price,Time,Price,Commission,Swap,Profit",
                             "2026.09.15 10:23,7,EURUSD,buy,0.1,1.085,2026.09.15 15:00,1.087,-0.7,0,20"}));
    EXPECT_EQ(table.title, QStringLiteral("Positions"));
    EXPECT_EQ(table.tables, 2);
    ASSERT_EQ(table.rows.size(), 1);
    // The second cell is 7 in the positions and 1 in the orders, so it proves which table the row
    // came from.
    EXPECT_EQ(table.rows[0][1], QStringLiteral("7"));
}

// The upper cell 股票 spans two columns, and the file leaves the second one blank. That blank takes
// over the text to its left, so 代號 and 名稱 both get 股票 in front. Columns with an empty lower cell
// keep their upper text alone.
TEST(ImportTable, TwoHeaderRowsOfASpreadsheetAreJoined)
{
    const ImportTable table = findTradeTable(
        grid({"成交日期,股票,,買賣,成交數量", ",代號,名稱,,", "2024/01/05,2330,台積電,買,1000"}));
    EXPECT_EQ(table.headers,
              (QStringList{QStringLiteral("成交日期"),
                           QStringLiteral("股票代號"),
                           QStringLiteral("股票名稱"),
                           QStringLiteral("買賣"),
                           QStringLiteral("成交數量")}));
    EXPECT_EQ(table.rows.size(), 1);
}

TEST(RememberedMapping, StoredAndAppliedForTheSameHeaders)
{
    const ImportTable table =
        findTradeTable(grid({"Time,Symbol,Side,Qty,Price", "2024-01-05 10:00,BTC,buy,1,100"}));
    ImportSettings guessed;
    applyFileGuess(guessed, guessImport(table), table);
    ImportSettings mine = guessed;
    mine.mapping.remove(QStringLiteral("price"));
    // Price is pointed at column 3, which is Qty, so that the restored mapping cannot be mistaken
    // for the guess. The mode, asset class and currency are set for the same purpose.
    mine.mapping.insert(QStringLiteral("price"), 3);
    mine.mode = ImportMode::single;
    mine.assetClass = AssetClass::stockUs;
    mine.quoteCurrency = QStringLiteral("EUR");
    // The second argument travels inside the stored text and comes back through the last parameter
    // of applyRemembered, which is why typed starts as false.
    const QString stored = encodeRemembered(mine, true);
    ImportSettings again = guessed;
    bool typed = false;
    ASSERT_TRUE(applyRemembered(again, stored, &typed));
    EXPECT_TRUE(typed);
    QMap<QString, int> expected = mine.mapping; // the side's column reads the direction too
    expected.insert(QStringLiteral("direction"), mine.mapping.value(QStringLiteral("side")));
    EXPECT_EQ(again.mapping, expected);
    EXPECT_EQ(again.mode, ImportMode::single);
    EXPECT_EQ(again.assetClass, AssetClass::stockUs);
    EXPECT_EQ(again.quoteCurrency, QStringLiteral("EUR"));
    // Forgotten (stored empty) or damaged: the guess stays.
    EXPECT_FALSE(applyRemembered(again, QString()));
    // This is valid JSON, but the mapping is a number where an object belongs. Parsing alone is
    // not enough to accept it.
    EXPECT_FALSE(applyRemembered(again, QStringLiteral("{\"mapping\":3}")));
    // Outer spaces and letter case do not count, so a file whose headers differ only in these
    // finds its stored choice again.
    EXPECT_EQ(rememberedKey(table.headers),
              rememberedKey({QStringLiteral(" time "),
                             QStringLiteral("SYMBOL"),
                             QStringLiteral("Side"),
                             QStringLiteral("Qty"),
                             QStringLiteral("Price")}));
    EXPECT_NE(rememberedKey(table.headers), rememberedKey({QStringLiteral("Time")}));
}

} // namespace
} // namespace pennaro

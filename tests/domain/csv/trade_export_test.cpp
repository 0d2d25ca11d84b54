/*
 * Checks the CSV text that trades are exported to, from the quoting of one cell up to the bytes of
 * a whole file. tradeExportRow turns a trade into cells, and tradeExportCsv picks trades by
 * account, adds the header and joins the rows. Several tests read the bytes back through the
 * project's own CSV reader, so writer and reader have to agree on quoting and line ends. Cells are
 * looked up by header name, apart from the one test that fixes the full column order.
 */
#include "domain/csv/csv_reader.h"
#include "domain/csv/csv_writer.h"
#include "domain/csv/trade_export.h"

#include "domain/analytics/analytics_fixtures.h"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

using test::Row;

// Has to equal the number of names in the export header, which the header test spells out.
constexpr int kColumns = 24;

// The data rows of an export as the CSV reader reads them back, header first.
QList<QStringList> readBack(const QByteArray& bytes) { return readCsv(QString::fromUtf8(bytes)).rows; }

QString column(const QStringList& row, const char* header)
{
    // An unknown header gives index -1, for which value() returns an empty string instead of
    // failing. Names used to check for empty cells must therefore match the header exactly.
    return row.value(tradeExportHeader().indexOf(QString::fromUtf8(header)));
}

TEST(CsvCell, QuotesWhatWouldBreakTheRow)
{
    struct Case {
        const char16_t* text;
        const char16_t* cell;
    };
    // A comma, a quote, a CR or an LF puts the cell in quotes, and quotes inside are doubled. A
    // tab does not, as it cannot end a cell here.
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"", u""},
        {u"a,b", u"\"a,b\""},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
        {u"line1\nline2", u"\"line1\nline2\""},
        {u"line1\rline2", u"\"line1\rline2\""}, // a lone CR ends a row as LF does
        {u"line1\r\nline2", u"\"line1\r\nline2\""},
        {u"a\tb", u"a\tb"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(csvCell(text), QString::fromUtf16(c.cell)) << text.toStdString();
    }
}

TEST(SpreadsheetSafe, TextThatWouldRunAsAFormulaBecomesText)
{
    // Each of these first characters gets an apostrophe in front, including a tab and a CR.
    for (const char16_t* formula : {u"=HYPERLINK(\"x\")", u"+1", u"-2+3", u"@SUM(A1)", u"\tx", u"\rx"})
        EXPECT_EQ(spreadsheetSafe(QString::fromUtf16(formula)), u'\'' + QString::fromUtf16(formula));
    // Only the first character counts, so "a=b" and " =x" stay as they are, and text that already
    // starts with an apostrophe gets no second one.
    for (const char16_t* text : {u"", u"a=b", u"2330", u"'quoted", u" =x", u"突破"})
        EXPECT_EQ(spreadsheetSafe(QString::fromUtf16(text)), QString::fromUtf16(text));
}

TEST(TradeExport, HeaderOnlyForAFilterWithoutTrades)
{
    // The only trade belongs to account 1 while the filter asks for 2, so no row follows the
    // header and no line break is written after it.
    const QList<Trade> trades = {Row("5").account(1)};
    const TradeExportText file = tradeExportCsv(trades, u"2");
    EXPECT_EQ(file.trades, 0);
    EXPECT_EQ(file.bytes,
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("成交時間,資產類別,商品,種類,方向,數量,單價/進場,出場價,槓桿,"
                                 "計價幣別,手續費,稅,已實現損益,值(TWD),值(USD),停利TP,停損SL,"
                                 "策略,錯誤標籤,評分,狀態,來源,筆記,平倉時間")
                      .toUtf8());
}

TEST(TradeExport, ByteOrderMarkCrLfBetweenRowsAndNoneAtTheEnd)
{
    const QList<Trade> trades = {Row("1").account(1), Row("2").account(2), Row("3").account(1)};
    const TradeExportText file = tradeExportCsv(trades, u"1");
    EXPECT_EQ(file.trades, 2);
    ASSERT_TRUE(file.bytes.startsWith("\xEF\xBB\xBF"));
    // A header and two rows need two separators. The equal count of line feeds below shows that
    // none stands without its CR.
    EXPECT_EQ(file.bytes.count("\r\n"), 2);
    EXPECT_FALSE(file.bytes.endsWith('\n'));
    EXPECT_EQ(file.bytes.count('\n'), 2) << "no bare line feeds";
    const QList<QStringList> rows = readBack(file.bytes);
    // Guards the row lookups that follow, which need both data rows to exist.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(column(rows[1], "已實現損益"), QStringLiteral("1")) << "the given order is kept";
    EXPECT_EQ(column(rows[2], "已實現損益"), QStringLiteral("3"));
}

TEST(TradeExport, ColumnsOfAClosedRoundTrip)
{
    Trade trade = Row("1234.5")
                      .opened(test::day(15, 9, 30))
                      .closed(test::day(15, 13))
                      .entry("100", "2")
                      .exit("110")
                      .leverage("3")
                      .costs("20", "6")
                      .stop("95")
                      .targets("[\"120\",\"130.5\"]")
                      .strategies("[\"突破\",\"順勢\",\"回檔\"]")
                      .mistakes("[\"追高\"]")
                      .rating(4)
                      .rates("1", "0.03125");
    // Comma, quotes and a line break in one note: it must still come back as a single cell.
    trade.note = QStringLiteral("notes, with \"quotes\"\r\nand lines");
    const QList<QStringList> rows = readBack(tradeExportCsv(QList<Trade>{trade}, u"all").bytes);
    ASSERT_EQ(rows.size(), 2);
    // Listed in column order, so moving an export column means moving it here. The result keeps
    // its own digits, while the converted values get two decimals: 1234.5 * 0.03125 = 38.578125,
    // written as 38.58. Lists lose their JSON form and are joined by spaces.
    const QStringList want = {QStringLiteral("2024-03-15T09:30:00.000"),
                              QStringLiteral("台股"),
                              QStringLiteral("2330"),
                              QStringLiteral("trade"),
                              QStringLiteral("long"),
                              QStringLiteral("2"),
                              QStringLiteral("100"),
                              QStringLiteral("110"),
                              QStringLiteral("3"),
                              QStringLiteral("TWD"),
                              QStringLiteral("20"),
                              QStringLiteral("6"),
                              QStringLiteral("1234.5"),
                              QStringLiteral("1234.50"),
                              QStringLiteral("38.58"),
                              QStringLiteral("120 130.5"),
                              QStringLiteral("95"),
                              QStringLiteral("突破 順勢 回檔"),
                              QStringLiteral("追高"),
                              QStringLiteral("4"),
                              QStringLiteral("closed"),
                              QStringLiteral("manual"),
                              *trade.note,
                              QStringLiteral("2024-03-15T13:00:00.000")};
    EXPECT_EQ(rows[1], want);
    EXPECT_EQ(rows[1].size(), kColumns);
}

TEST(TradeExport, OpenBuyIsMoneyPaidInBothCurrencies)
{
    // The value of an open buy is what was paid, fee included: 100 * 10 + 20 = 1020, written as
    // negative. In TWD that is 1020 * 32 = 32640.
    Trade buy = Row("0").open().asset("stock_us").entry("100", "10").costs("20", "0").rates("32", "1");
    buy.direction.reset();
    const QStringList row = tradeExportRow(buy);
    EXPECT_EQ(column(row, "值(TWD)"), QStringLiteral("-32640.00"));
    EXPECT_EQ(column(row, "值(USD)"), QStringLiteral("-1020.00"));
    EXPECT_EQ(column(row, "方向"), QStringLiteral("buy")) << "the side when there is no direction";
    // An open position leaves its result, exit price and rating cells empty; a 0 here would read
    // as a real value.
    EXPECT_EQ(column(row, "已實現損益"), QString());
    EXPECT_EQ(column(row, "出場價"), QString());
    EXPECT_EQ(column(row, "評分"), QString());
    EXPECT_EQ(column(row, "狀態"), QStringLiteral("open"));
}

TEST(TradeExport, ValuesRoundHalfAwayFromZeroAndNeverReadMinusZero)
{
    struct Case {
        const char* pnl;
        const char* toTwd;
        const char* toUsd;
        const char* twd;
        const char* usd;
    };
    // Halves move away from zero, so -0.005 becomes -0.01. What rounds to nothing loses its sign:
    // -1 * 0.0049 = -0.0049 is written as "0.00".
    const Case cases[] = {
        {"0.125", "1", "0.03125", "0.13", "0.00"},   // 0.00390625 USD
        {"-0.125", "1", "0.03125", "-0.13", "0.00"}, // never "-0.00"
        {"-0.005", "1", "1", "-0.01", "-0.01"},
        {"2.675", "1", "1", "2.68", "2.68"}, // exact decimal, not the binary 2.67499…
        {"-1", "0.004", "0.0049", "0.00", "0.00"},
        {"100", "31.505", "1", "3150.50", "100.00"},
    };
    for (const Case& c : cases) {
        const QStringList row = tradeExportRow(Row(c.pnl).rates(c.toTwd, c.toUsd));
        EXPECT_EQ(column(row, "值(TWD)"), QString::fromLatin1(c.twd)) << c.pnl << " at " << c.toTwd;
        EXPECT_EQ(column(row, "值(USD)"), QString::fromLatin1(c.usd)) << c.pnl << " at " << c.toUsd;
    }
}

TEST(TradeExport, FreeTextColumnsAreGuardedNumberColumnsNot)
{
    // The labels are joined before they are guarded, so a cell with two mistakes gets one
    // apostrophe at its very start, not one for each label.
    Trade trade =
        Row("-12.5").symbol("=cmd|' /C calc'!A0").strategies("[\"+突破\"]").mistakes("[\"@追高\",\"凹單\"]");
    trade.note = QStringLiteral("-\t下次\r不要");
    // A negative number also starts with a minus sign, but an apostrophe would turn it into text,
    // so number columns are left alone.
    trade.stopLoss = QStringLiteral("-5");
    const QList<QStringList> rows = readBack(tradeExportCsv(QList<Trade>{trade}, u"all").bytes);
    ASSERT_EQ(rows.size(), 2);
    const QStringList& row = rows[1];
    EXPECT_EQ(column(row, "商品"), QStringLiteral("'=cmd|' /C calc'!A0"));
    EXPECT_EQ(column(row, "策略"), QStringLiteral("'+突破"));
    EXPECT_EQ(column(row, "錯誤標籤"), QStringLiteral("'@追高 凹單"));
    EXPECT_EQ(column(row, "筆記"), QStringLiteral("'-\t下次\r不要")) << "guarded, then quoted for its CR";
    EXPECT_EQ(column(row, "已實現損益"), QStringLiteral("-12.5"));
    EXPECT_EQ(column(row, "值(TWD)"), QStringLiteral("-12.50"));
    EXPECT_EQ(column(row, "停損SL"), QStringLiteral("-5"));
}

TEST(TradeExport, CellsReadBackAsWritten)
{
    // Every awkward note comes back from our own reader as one cell of one row.
    const QStringList notes = {QStringLiteral("a,b"),
                               QStringLiteral("say \"hi\""),
                               QStringLiteral("x\ny"),
                               QStringLiteral("x\ry"),
                               QStringLiteral("x\r\ny"),
                               QStringLiteral("tab\tonly"),
                               QString()};
    QList<Trade> trades;
    for (const QString& note : notes) {
        Trade trade = Row("1");
        // An empty entry is stored as no note at all; it must read back as an empty cell without
        // shifting the columns.
        trade.note = note.isEmpty() ? OptText() : OptText(note);
        trades.append(trade);
    }
    const QByteArray bytes = tradeExportCsv(trades, u"all").bytes;
    // The commas on both sides show that the cell is unquoted. This works because the note is not
    // the last column.
    EXPECT_TRUE(bytes.contains(",tab\tonly,")) << "a tab alone is not quoted";
    const QList<QStringList> rows = readBack(bytes);
    ASSERT_EQ(rows.size(), notes.size() + 1);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // Row 0 is the header, so note i is in row i + 1. The full cell count shows that no comma
        // or line break inside a note has split its row.
        EXPECT_EQ(rows[i + 1].size(), kColumns);
        EXPECT_EQ(column(rows[i + 1], "筆記"), notes[i]);
    }
}

TEST(TradeExport, DamagedAmountsLeaveTheValueCellsEmpty)
{
    // Text that is not a number is exported as it stands, but nothing can be converted from it, so
    // both value cells stay empty instead of showing 0.
    const QStringList row = tradeExportRow(Row("lots"));
    EXPECT_EQ(column(row, "已實現損益"), QStringLiteral("lots"));
    EXPECT_EQ(column(row, "值(TWD)"), QString());
    EXPECT_EQ(column(row, "值(USD)"), QString());
}

TEST(TradeExport, AssetLabelsAndFileName)
{
    EXPECT_EQ(column(tradeExportRow(Row("1").asset("tw_futures")), "資產類別"), QStringLiteral("台指期"));
    // "stocks" is not a class name like stock_us or stock_tw, and it ends up with the label for
    // crypto.
    EXPECT_EQ(column(tradeExportRow(Row("1").asset("stocks")), "資產類別"), QStringLiteral("加密貨幣"));
    // Built from local date and time with zero-padded parts, so 9:30:12 becomes 093012 and names
    // sort by time.
    EXPECT_EQ(tradeExportFileName(QDateTime(QDate(2024, 3, 15), QTime(9, 30, 12), Qt::LocalTime)),
              QStringLiteral("trades_20240315_093012.csv"));
}

} // namespace
} // namespace pennaro

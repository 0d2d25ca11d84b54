// ".xls" files that are web pages: a Taiwanese broker's table in Big5, pages in UTF-8 with the
// markup real exports carry, and the reader chosen by what a file holds rather than its name.
#include "domain/csv/html_table_reader.h"
#include "domain/csv/import_source.h"
#include "domain/csv/spreadsheet_source.h"

#include "support/qt_print.h"
#include "support/xlsx_builder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pennaro;

namespace {

QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(PENNARO_FIXTURES_DIR "/xls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(HtmlTableReader, ABig5BrokerTable)
{
    if (!big5DecodingAvailable())
        GTEST_SKIP() << "this build has no Big5 decoder";
    const QByteArray bytes = fixture("tw_broker_big5.xls");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(declaredCharset(bytes), "big5");
    const SheetGrid grid = readHtmlTable(bytes);
    EXPECT_TRUE(grid.error.isEmpty());
    EXPECT_EQ(grid.encoding, TextEncoding::big5);
    // A cell over several columns or rows keeps its text in its first place; cells left open end at
    // the next one.
    const QList<QStringList> expected{
        cells({"成交明細表 帳號：9A95-0012345"}),
        cells({"成交日期", "股票代號", "股票名稱", "買賣別", "成交股數", "成交價", "手續費", "交易稅"}),
        cells({"113/05/02", "2330", "台積電", "現買", "1,000", "780.00", "1,111", "0"}),
        cells({"113/05/03", "2330", "台積電", "現賣", "1,000", "792.00", "1,128", "2,376"}),
        cells({"113/05/06", "2317", "鴻海", "沖買", "2,000", "152.50", "434", "0"}),
        cells({"", "2317", "鴻海", "沖賣", "2,000", "153.00", "436", "459"}),
        cells({"合計", "", "", "", "", "", "3,109", "2,835"}),
    };
    EXPECT_EQ(grid.rows, expected);

    // The import reads it by its content, as it reads a CSV.
    EXPECT_EQ(spreadsheetKind(bytes), SpreadsheetKind::htmlTable);
    const ImportSource source = importSourceFromBytes(bytes);
    EXPECT_EQ(source.encoding, TextEncoding::big5);
    EXPECT_EQ(source.grid, expected);
}

TEST(HtmlTableReader, AUtf8PageWithTheMarkupOfRealExports)
{
    const QByteArray page =
        "\xEF\xBB\xBF<!DOCTYPE html>\n<HTML><HEAD><META charset='utf-8'><TITLE>交易</TITLE>"
        "<script>document.write('<td>x</td>');</script><style>td{color:red}</style></HEAD>\n"
        "<BODY><p>查詢結果</p><!-- <tr><td>hidden</td></tr> -->\n"
        "<TABLE class=\"grid\"><THEAD><TR><TH>Date</TH><TH title=\"a>b\">Side</TH>"
        "<TH>Symbol</TH><TH>Qty</TH></TR></THEAD>\n<TBODY>"
        "<tr><td> 2024-03-04\n  10:15:22 </td><td><b>Buy</b></td><td>AT&amp;T</td>"
        "<td><font color=red>-1,000</font></td></tr>\n"
        // A quote outside a value opens nothing; "&" without a reference is text.
        "<tr><td nowrap o'clock>AT & T's</td><td>R&D&copy;</td></tr>\n"
        "<tr><td>2024/03/05<br>09:00</td><td>Sell&nbsp;Short</td><td>&#x4E2D;&#25991; "
        "&lt;ETF&gt;</td><td>&#36;5</td></tr>"
        // A table inside a cell: its rows come after the row that holds it.
        "<tr><td>note</td><td><table><tr><td>inner</td></tr></table>outer</td></tr>"
        "<tr><td></td><td>&nbsp;</td></tr></TBODY></TABLE>\n"
        // A second table follows the first, as a spreadsheet program lays it out.
        "<table><tr><td colspan=3>Total</td><td>5</td></tr></table></BODY></HTML>";
    EXPECT_EQ(declaredCharset(page), "utf-8");
    const SheetGrid grid = readHtmlTable(page);
    EXPECT_TRUE(grid.error.isEmpty());
    const QList<QStringList> expected{
        cells({"Date", "Side", "Symbol", "Qty"}),
        cells({"2024-03-04 10:15:22", "Buy", "AT&T", "-1,000"}),
        cells({"AT & T's", "R&D©"}),
        cells({"2024/03/05 09:00", "Sell Short", "中文 <ETF>", "$5"}),
        cells({"note", "outer"}),
        cells({"inner"}),
        cells({"Total", "", "", "5"}),
    };
    EXPECT_EQ(grid.rows, expected);
    EXPECT_EQ(importSourceFromBytes(page).grid, expected);
}

TEST(HtmlTableReader, APageWithoutATableSaysSo)
{
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><p>查無資料</p></body></html>";
    const QString message = QStringLiteral("這個網頁格式的檔案（.xls）裡沒有表格，無法匯入");
    EXPECT_EQ(readHtmlTable(page).error, message);
    const ImportSource source = importSourceFromBytes(page);
    EXPECT_EQ(source.error, message);
    EXPECT_TRUE(source.grid.isEmpty());
    // A table without a cell of text is an empty file instead.
    const ImportSource blank = importSourceFromBytes("<table><tr><td> </td></tr></table>");
    EXPECT_TRUE(blank.error.isEmpty());
    EXPECT_TRUE(blank.empty);
}

TEST(HtmlTableReader, SpansAreBounded)
{
    // Spans past what a spreadsheet allows are cut to it rather than made into millions of cells.
    const SheetGrid grid =
        readHtmlTable("<table><tr><td colspan=99999999 rowspan=99999999>a</td><td>b</td></tr>"
                      "<tr><td>c</td></tr></table>");
    ASSERT_EQ(grid.rows.size(), 2);
    EXPECT_EQ(grid.rows[0].size(), 1001);
    EXPECT_EQ(grid.rows[0].last(), QStringLiteral("b"));
    EXPECT_EQ(grid.rows[1].size(), 1001);
    EXPECT_EQ(grid.rows[1].last(), QStringLiteral("c"));
}

TEST(SpreadsheetSource, TheReaderFollowsTheContentNotTheName)
{
    EXPECT_EQ(spreadsheetKind(test::xlsxOfRows({cells({"a"})})), SpreadsheetKind::xlsx);
    EXPECT_EQ(spreadsheetKind(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(100, '\0')),
              SpreadsheetKind::oldExcel);
    EXPECT_EQ(spreadsheetKind("  \r\n<table><tr><td>1</td></tr></table>"), SpreadsheetKind::htmlTable);
    EXPECT_EQ(spreadsheetKind("Date,Side\n2024-01-01,Buy\n"), SpreadsheetKind::none);
    // Text that starts with "<" but is no page stays a CSV.
    EXPECT_EQ(spreadsheetKind("<Symbol>,<Qty>\nAAPL,1\n"), SpreadsheetKind::none);
    EXPECT_EQ(importSourceFromBytes("<Symbol>,<Qty>\nAAPL,1\n").grid.value(0),
              (QStringList{QStringLiteral("<Symbol>"), QStringLiteral("<Qty>")}));
}

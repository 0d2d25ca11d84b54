// .xlsx workbooks into the import's grid: every kind of cell, the sheet that holds the trades, the
// same rows whether a part is read in pieces or in one go, and every kind of damaged or hostile file
// refused with a message and without rows.
#include "domain/csv/import_source.h"
#include "domain/csv/import_table.h"
#include "domain/csv/xlsx_reader.h"
#include "domain/csv/xlsx_sheet.h"
#include "domain/csv/zip_archive.h"

#include "support/qt_print.h"
#include "support/xlsx_builder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pennaro;
using pennaro::test::XlsxSpec;

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray stylesPart()
{
    // Styles by index: 0 general, 1 date (14), 2 date and time (22), 3 time (21), 4 custom date-time,
    // 5 custom "0.00", 6 the Taiwan era date. The cell style formats before them are not cell formats.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + kMain +
           "\"><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\\ hh:mm:ss.000\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/><numFmt numFmtId=\"166\" formatCode=\"[$-404]e/m/d\"/>"
           "</numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs count=\"7\">"
           "<xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"22\"/>"
           "<xf numFmtId=\"21\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
           "</cellXfs></styleSheet>";
}

XlsxSpec oneSheet(const QByteArray& sheetData, const QString& name = QStringLiteral("Sheet1"))
{
    XlsxSpec spec;
    spec.sheets.append({name, sheetData, {}, {}});
    return spec;
}

QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Rows of `count` trades in shared strings, inline strings and numbers, for reading in pieces.
QByteArray manyRows(int count, const QByteArray& prefix = QByteArray())
{
    QByteArray data;
    for (int r = 1; r <= count; ++r) {
        const QByteArray n = QByteArray::number(r);
        data += "<" + prefix + "row r=\"" + n + "\"><" + prefix + "c r=\"A" + n + "\" t=\"s\"><" + prefix +
                "v>" + QByteArray::number(r % 3) + "</" + prefix + "v></" + prefix + "c><" + prefix +
                "c r=\"B" + n + "\" t=\"inlineStr\"><" + prefix + "is><" + prefix + "t>ORD" + n + "&amp;x</" +
                prefix + "t></" + prefix + "is></" + prefix + "c><" + prefix + "c r=\"D" + n + "\"><" +
                prefix + "v>" + QByteArray::number(r * 1.25, 'g', 10) + "</" + prefix + "v></" + prefix +
                "c></" + prefix + "row>";
    }
    return data;
}

const QByteArray kThreeStrings = "<si><t>買進</t></si><si><t>賣出</t></si><si><t>沖買</t></si>";

} // namespace

TEST(XlsxReader, CellsOfEveryKind)
{
    XlsxSpec spec = oneSheet(
        // Header: shared strings (one in rich text runs, one with a phonetic guide) and an inline
        // string; column D left out.
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>買賣</t></is></c>"
        "<c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"E1\" t=\"s\"><v>2</v></c></row>"
        // A date, rich inline text, a number with an exponent, a boolean, a formula's text, an error,
        // a number in a number format.
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45355</v></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>買</t></r><r><t>進</t></r></is></c>"
        "<c r=\"C2\"><v>1.5E-3</v></c><c r=\"D2\" t=\"b\"><v>1</v></c>"
        "<c r=\"E2\" t=\"str\"><f>A1&amp;B1</f><v>ab</v></c><c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"G2\" s=\"5\"><v>12.5</v></c></row>"
        // Dates and times by built-in and custom formats, an escaped line break; row 3 is missing.
        "<row r=\"4\"><c r=\"A4\" s=\"2\"><v>45355.4375</v></c><c r=\"B4\" s=\"3\"><v>0.4375</v></c>"
        "<c r=\"C4\" s=\"4\"><v>45355.43750578704</v></c><c r=\"D4\" s=\"6\"><v>45355</v></c>"
        "<c r=\"E4\" t=\"s\"><v>3</v></c><c r=\"F4\" s=\"99\"><v>45355</v></c></row>"
        // Only empty cells: no row.
        "<row r=\"5\"><c r=\"A5\" s=\"1\"/><c r=\"B5\" t=\"inlineStr\"><is><t></t></is></c></row>"
        // Cells without references follow each other; references out of order keep their places.
        "<row r=\"6\"><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> a </t></is></c><c><v>7</v></c></row>"
        "<row r=\"7\"><c r=\"C7\"><v>1</v></c><c r=\"A7\"><v>2</v></c></row>");
    spec.sharedStrings =
        "<si><t>成交日期</t></si><si><r><rPr><b/></rPr><t>台積</t></r><r><t>電</t></r></si>"
        "<si><t>株</t><rPh sb=\"0\" eb=\"1\"><t>かぶ</t></rPh></si><si><t>line_x000D_break</t></si>";
    spec.styles = stylesPart();
    const QByteArray bytes = test::buildXlsx(spec);

    const SheetGrid grid = readXlsx(bytes);
    EXPECT_TRUE(grid.error.isEmpty()) << grid.error.toStdString();
    EXPECT_EQ(grid.sheetName, QStringLiteral("Sheet1"));
    const QList<QStringList> expected{
        cells({"成交日期", "買賣", "台積電", "", "株"}),
        cells({"2024-03-04", "買進", "0.0015", "TRUE", "ab", "#DIV/0!", "12.5"}),
        cells({"2024-03-04 10:30:00",
               "10:30:00",
               "2024-03-04 10:30:00.500",
               "2024-03-04",
               "line\rbreak",
               "45355"}),
        cells({" a ", "7"}),
        cells({"2", "", "1"}),
    };
    EXPECT_EQ(grid.rows, expected);

    // The import sees a workbook as it sees a CSV: the first row as trimmed headers, the rest as rows.
    const ImportSource source = importSourceFromBytes(bytes);
    EXPECT_FALSE(source.empty);
    EXPECT_FALSE(source.notText);
    EXPECT_TRUE(source.error.isEmpty());
    EXPECT_EQ(source.grid, expected);
}

TEST(XlsxReader, ABrokerWorkbookFromAnotherWriter)
{
    // A notice sheet first and the statement second, its part named by an absolute target; times in
    // a custom date format, amounts in "#,##0".
    QFile file(QStringLiteral(PENNARO_FIXTURES_DIR "/xlsx/tw_broker_pnl.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SheetGrid grid = readXlsx(file.readAll());
    EXPECT_TRUE(grid.error.isEmpty());
    EXPECT_EQ(grid.sheetName, QStringLiteral("已實現損益"));
    ASSERT_EQ(grid.rows.size(), 5);
    EXPECT_EQ(grid.rows[0].join(u'|'),
              QStringLiteral("成交日期|股票代號|股票名稱|買賣別|成交股數|買入均價|賣出均價|手續費|"
                             "交易稅|已實現損益|委託書號"));
    EXPECT_EQ(grid.rows[1].join(u'|'),
              QStringLiteral("2024-03-04 09:12:00|2330|台積電|買進|1000|690|712|1998|2136|17866|B1203"));
    EXPECT_EQ(grid.rows[4].join(u'|'),
              QStringLiteral("2024-03-08 13:24:00|2603|長榮|買進|3000|168|173.5|1457|1561|13482|B1206"));
}

TEST(XlsxReader, DatesInThe1904System)
{
    XlsxSpec spec =
        oneSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43893</v></c><c r=\"B1\" s=\"2\"><v>43893.75</v>"
                 "</c></row>");
    spec.styles = stylesPart();
    spec.date1904 = true;
    EXPECT_EQ(readXlsx(test::buildXlsx(spec)).rows,
              QList<QStringList>{cells({"2024-03-04", "2024-03-04 18:00:00"})});
}

TEST(XlsxReader, TakesTheSheetThatHoldsTheTrades)
{
    auto rowsOf = [](int rows, int columns) {
        QByteArray data;
        for (int r = 1; r <= rows; ++r) {
            data += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < columns; ++c)
                data += "<c r=\"" + test::cellRef(c, r).toLatin1() + "\"><v>" +
                        QByteArray::number(r * 10 + c) + "</v></c>";
            data += "</row>";
        }
        return data;
    };
    auto chosen = [](const QList<pennaro::test::XlsxSheetSpec>& sheets) {
        XlsxSpec spec;
        spec.sheets = sheets;
        return readXlsx(test::buildXlsx(spec));
    };
    // The most cells wins, a summary counting a quarter and a list of trades four times; a hidden
    // sheet does not count while a visible one has text.
    EXPECT_EQ(chosen({{QStringLiteral("Sheet1"), rowsOf(2, 1), {}, {}},
                      {QStringLiteral("Sheet2"), rowsOf(3, 4), {}, {}},
                      {QStringLiteral("Sheet3"), {}, {}, {}}})
                  .sheetName,
              QStringLiteral("Sheet2"));
    EXPECT_EQ(chosen({{QStringLiteral("Summary"), rowsOf(5, 4), {}, {}},
                      {QStringLiteral("成交明細"), rowsOf(3, 3), {}, {}},
                      {QStringLiteral("Notes"), rowsOf(4, 4), {}, {}},
                      {QStringLiteral("raw"), rowsOf(50, 10), QStringLiteral("hidden"), {}}})
                  .sheetName,
              QStringLiteral("成交明細"));
    const SheetGrid hidden = chosen({{QStringLiteral("Cover"), {}, {}, {}},
                                     {QStringLiteral("Data"), rowsOf(2, 2), QStringLiteral("hidden"), {}}});
    EXPECT_EQ(hidden.sheetName, QStringLiteral("Data"));
    EXPECT_EQ(hidden.rows, (QList<QStringList>{cells({"10", "11"}), cells({"20", "21"})}));
    // A workbook of empty sheets is an empty file, not an error.
    const SheetGrid empty = chosen({{QStringLiteral("Sheet1"), {}, {}, {}}});
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_TRUE(importSourceFromBytes(test::buildXlsx(oneSheet({}))).empty);
}

TEST(XlsxReader, PiecesGiveTheRowsOfOneGo)
{
    XlsxSpec spec = oneSheet(manyRows(1500));
    spec.sharedStrings = kThreeStrings;
    // The same sheet with a namespace prefix, and with an item start tag in a comment, where a cut
    // lands in the comment and the part is read again in one go.
    XlsxSpec prefixed = spec;
    prefixed.sheets[0].worksheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:worksheet xmlns:x=\"" +
                                   kMain + "\"><x:sheetData>" + manyRows(1500, "x:") +
                                   "</x:sheetData></x:worksheet>";
    XlsxSpec commented = spec;
    QByteArray withComments = manyRows(1500);
    for (int i = 0; i < 40; ++i)
        withComments += "<!-- <row r=\"0\"><c><v>9</v></c></row> -->";
    withComments += manyRows(1500);
    commented.sheets[0].sheetData = withComments;

    const SheetGrid whole = readXlsx(test::buildXlsx(spec), {1 << 20, 1});
    ASSERT_EQ(whole.rows.size(), 1500);
    EXPECT_EQ(whole.rows[1], cells({"沖買", "ORD2&x", "", "2.5"}));
    EXPECT_EQ(whole.rows[1499], cells({"買進", "ORD1500&x", "", "1875"}));
    for (const XlsxSpec& variant : {spec, prefixed}) {
        const QByteArray bytes = test::buildXlsx(variant);
        for (const qsizetype pieceBytes : {200, 2000, 20000}) {
            const SheetGrid pieces = readXlsx(bytes, {pieceBytes, 4});
            EXPECT_TRUE(pieces.error.isEmpty()) << pieces.error.toStdString();
            EXPECT_EQ(pieces.rows, whole.rows) << pieceBytes;
        }
    }
    // Shared strings in pieces too: every row its own string, some in runs, some with a guide.
    XlsxSpec manyStrings;
    QByteArray sst;
    QByteArray data;
    for (int r = 0; r < 2000; ++r) {
        const QByteArray n = QByteArray::number(r);
        sst += r % 3 == 0   ? "<si><t>單" + n + "</t></si>"
               : r % 3 == 1 ? "<si><r><t>單</t></r><r><rPr><b/></rPr><t>" + n + "</t></r></si>"
                            : "<si><t>單" + n + "</t><rPh sb=\"0\" eb=\"1\"><t>たん</t></rPh></si>";
        data += "<row><c t=\"s\"><v>" + n + "</v></c></row>";
    }
    manyStrings.sheets.append({QStringLiteral("S"), data, {}, {}});
    manyStrings.sharedStrings = sst;
    const QByteArray stringsBytes = test::buildXlsx(manyStrings);
    const SheetGrid stringsWhole = readXlsx(stringsBytes, {1 << 20, 1});
    ASSERT_EQ(stringsWhole.rows.size(), 2000);
    EXPECT_EQ(stringsWhole.rows[1999], QStringList{QStringLiteral("單1999")});
    EXPECT_EQ(readXlsx(stringsBytes, {300, 4}).rows, stringsWhole.rows);

    // A cell longer than many pieces: the part is read in one go after all, to the same rows.
    XlsxSpec longCell = oneSheet(manyRows(100) + "<row><c t=\"inlineStr\"><is><t>" + QByteArray(20000, 'x') +
                                 "</t></is></c></row>" + manyRows(100));
    longCell.sharedStrings = kThreeStrings;
    const QByteArray longBytes = test::buildXlsx(longCell);
    const SheetGrid longWhole = readXlsx(longBytes, {1 << 20, 1});
    ASSERT_EQ(longWhole.rows.size(), 201);
    EXPECT_EQ(longWhole.rows[100], QStringList{QString(20000, u'x')});
    EXPECT_EQ(readXlsx(longBytes, {200, 4}).rows, longWhole.rows);

    EXPECT_EQ(readXlsx(test::buildXlsx(commented), {2000, 4}).rows.size(), 3000);
    EXPECT_EQ(readXlsx(test::buildXlsx(commented), {2000, 4}).rows,
              readXlsx(test::buildXlsx(commented), {1 << 20, 1}).rows);
}

TEST(XlsxReader, AnImportReadsAWorkbookToItsTable)
{
    XlsxSpec spec =
        oneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t> Time </t></is></c></row>" + manyRows(50));
    spec.sharedStrings = kThreeStrings;
    const QByteArray bytes = test::buildXlsx(spec);
    const ImportSource source = importSourceFromBytes(bytes);
    EXPECT_EQ(findTradeTable(source.grid).headers, QStringList{QStringLiteral("Time")});
    EXPECT_EQ(source.grid.size(), 51);
}

namespace {

struct Refusal {
    const char* what;
    QByteArray bytes;
    QString message;
};

const QString kDamaged = QStringLiteral("試算表檔案已損壞，無法讀取");
const QString kDoctype = QStringLiteral("試算表含有不支援的 XML 文件類型宣告（DTD），無法讀取");

// A document type that makes a few bytes into gigabytes if its entities were expanded.
QByteArray laughs(const QByteArray& root)
{
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&a" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

} // namespace

TEST(XlsxReader, DamagedAndHostileWorkbooksAreRefused)
{
    XlsxSpec good = oneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
    const QByteArray valid = test::buildXlsx(good);

    XlsxSpec noSheets = good;
    noSheets.workbook = "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMain + "\"><sheets/></workbook>";
    XlsxSpec doctypeSheet = good;
    doctypeSheet.sheets[0].worksheet = laughs("worksheet") + "<worksheet xmlns=\"" + kMain +
                                       "\"><sheetData><row><c t=\"inlineStr\"><is><t>&a9;</t></is></c></row>"
                                       "</sheetData></worksheet>";
    XlsxSpec doctypeWorkbook = good;
    doctypeWorkbook.workbook = laughs("workbook") + "<workbook xmlns=\"" + kMain + "\"><sheets/></workbook>";
    XlsxSpec undeclaredEntity = good;
    undeclaredEntity.sheets[0].sheetData = "<row><c t=\"inlineStr\"><is><t>&boom;</t></is></c></row>";
    XlsxSpec unclosed = good;
    unclosed.sheets[0].worksheet = "<worksheet xmlns=\"" + kMain + "\"><sheetData><row><c><v>1</v></c>";
    // Sheets whose headers claim more than the limit, or claim little and hold 201 MB of zeros, or
    // carry a checksum their data does not have.
    const QByteArray sheetXml =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain + "\"><sheetData/></worksheet>";
    auto workbookAround = [&](auto addSheet) {
        test::ZipWriter zip;
        zip.add(
            QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"" + kMain +
                "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        addSheet(zip);
        return zip.finish();
    };
    const QByteArray zeros = test::deflatedZeros(201LL * 1024 * 1024);
    const QByteArray claimsTooMuch = workbookAround([&](test::ZipWriter& zip) {
        zip.addRaw(QStringLiteral("xl/worksheets/sheet1.xml"), zeros, 201ULL * 1024 * 1024, 0);
    });
    const QByteArray claimsLittle = workbookAround([&](test::ZipWriter& zip) {
        zip.addRaw(QStringLiteral("xl/worksheets/sheet1.xml"), zeros, 1000, 0);
    });
    const QByteArray badChecksum = workbookAround([&](test::ZipWriter& zip) {
        zip.addRaw(QStringLiteral("xl/worksheets/sheet1.xml"),
                   test::rawDeflate(sheetXml),
                   quint64(sheetXml.size()),
                   test::crc32Of(sheetXml) ^ 1);
    });

    test::ZipWriter notAWorkbook;
    notAWorkbook.add(QStringLiteral("notes.txt"), "hello");

    const Refusal cases[] = {
        {"truncated", valid.first(valid.size() / 2), kDamaged},
        {"garbage after the signature", "PK\x03\x04" + QByteArray(300, '\x7f'), kDamaged},
        {"an archive of something else",
         notAWorkbook.finish(),
         QStringLiteral("這個壓縮檔不是 Excel 試算表（.xlsx），無法匯入")},
        {"no sheets", test::buildXlsx(noSheets), QStringLiteral("試算表中沒有工作表，無法匯入")},
        {"a sheet without its part", workbookAround([](test::ZipWriter&) {}), kDamaged},
        {"entities in a sheet", test::buildXlsx(doctypeSheet), kDoctype},
        {"entities in the workbook", test::buildXlsx(doctypeWorkbook), kDoctype},
        {"an undeclared entity", test::buildXlsx(undeclaredEntity), kDamaged},
        {"a sheet that stops", test::buildXlsx(unclosed), kDamaged},
        {"an entry claiming 201 MB",
         claimsTooMuch,
         QStringLiteral("試算表解壓縮後超過 200 MB，可能已損壞或不是券商的匯出檔，無法匯入")},
        {"201 MB behind a header claiming 1000 bytes", claimsLittle, kDamaged},
        {"a checksum that does not match", badChecksum, kDamaged},
    };
    for (const Refusal& c : cases) {
        for (const int threads : {1, 4}) {
            const SheetGrid grid = readXlsx(c.bytes, {256, threads});
            EXPECT_EQ(grid.error, c.message) << c.what;
            EXPECT_TRUE(grid.rows.isEmpty()) << c.what;
        }
        const ImportSource source = importSourceFromBytes(c.bytes);
        EXPECT_EQ(source.error, c.message) << c.what;
        EXPECT_TRUE(source.grid.isEmpty()) << c.what;
    }
}

TEST(XlsxReader, ASheetOfTooManyCellsIsRefused)
{
    // A cell in the last column makes each row 16,384 cells wide.
    QByteArray data;
    for (int r = 1; r <= 10; ++r)
        data += "<row><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c><c r=\"XFD" +
                QByteArray::number(r) + "\"><v>2</v></c></row>";
    const QByteArray bytes = test::buildXlsx(oneSheet(data));
    const xlsx::CellContext context;
    for (const int threads : {1, 4}) {
        ZipArchive zip(bytes);
        const xlsx::SheetRead read = xlsx::readWorksheet(
            zip, QStringLiteral("xl/worksheets/sheet1.xml"), context, 100000, {64, threads});
        EXPECT_EQ(read.error, xlsx::PartError::tooManyCells);
        ZipArchive again(bytes);
        const xlsx::SheetRead wide = xlsx::readWorksheet(
            again, QStringLiteral("xl/worksheets/sheet1.xml"), context, 200000, {64, threads});
        EXPECT_EQ(wide.error, xlsx::PartError::none);
        ASSERT_EQ(wide.content.rows.size(), 10);
        EXPECT_EQ(wide.content.rows[0].size(), 16384);
        EXPECT_EQ(wide.content.rows[0].last(), QStringLiteral("2"));
        EXPECT_EQ(wide.content.filledCells, 20);
    }
}

TEST(XlsxReader, OldAndOtherSpreadsheetsAreNamed)
{
    const QByteArray ole = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    EXPECT_EQ(importSourceFromBytes(ole).error,
              QStringLiteral("舊版 Excel 格式（.xls）無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入"));
    // A password-protected workbook is such a file too, with the encrypted package inside.
    const QByteArray encrypted = ole + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    EXPECT_EQ(importSourceFromBytes(encrypted).error,
              QStringLiteral("試算表有密碼保護，請在 Excel 移除密碼後再匯入"));
    const QByteArray xml2003 =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook "
        "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table><Row><Cell>"
        "<Data ss:Type=\"String\">x</Data></Cell></Row></Table></Worksheet></Workbook>";
    EXPECT_EQ(
        importSourceFromBytes(xml2003).error,
        QStringLiteral("Excel 2003 XML 試算表格式無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入"));
}

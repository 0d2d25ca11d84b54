// Spreadsheets through the command line: a Taiwanese broker's export as an .xlsx workbook and as the
// web page ".xls" previews and imports exactly as its CSV does, and a spreadsheet that cannot be read
// fails with the reason and stores nothing.
#include "cli/cli_run.h"
#include "domain/csv/csv_reader.h"
#include "domain/csv/text_decoding.h"
#include "support/temp_home.h"
#include "support/xlsx_builder.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using pennaro::test::cli;
using pennaro::test::CliRun;

// Takes the rows of one CSV fixture, writes them again as an .xlsx workbook and as an HTML page
// named .xls, and runs the command line over all three. The previews are compared key by key, the
// CSV and workbook imports trade by trade. A second test gives preview and import three files that
// cannot be read and checks the exit code, the error line and that no trade was stored. The trades
// are read straight from the journal file with SQLite, so an import is judged by what it left
// there and not only by what it printed.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(pennaro::test::freshDir()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray htmlOfRows(const QList<QStringList>& rows)
{
    // The charset named in the page has to match the toUtf8() of the cells below, or the Chinese
    // text would decode to something else than the CSV's.
    QByteArray page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                      "</head><body><table border=1>\n";
    for (const QStringList& row : rows) {
        page += "<tr>";
        for (const QString& cell : row)
            page += "<td>" + cell.toHtmlEscaped().toUtf8() + "</td>";
        page += "</tr>\n";
    }
    return page + "</table></body></html>\n";
}

// The stored trades; none when the journal was never made.
QStringList stored(const QString& db)
{
    // A read-only open does not create a missing file but throws, so the absence of a journal is
    // turned into an empty list first.
    if (!QFile::exists(db))
        return {};
    SQLite::Database file(db.toStdString(), SQLite::OPEN_READONLY);
    // Ordering by id makes the lists of two journals comparable row by row. With source_ref among
    // the columns, the reference kept for a trade must also be the same for both file formats.
    SQLite::Statement q(file,
                        "SELECT symbol, side, quantity, price, fee, tax, source_ref FROM trades ORDER BY id");
    QStringList lines;
    while (q.executeStep()) {
        QStringList cells;
        for (int i = 0; i < q.getColumnCount(); ++i)
            cells << QString::fromStdString(q.getColumn(i).getString());
        lines << cells.join(u'|');
    }
    return lines;
}

// Preview and import get the same choices for each format, so a difference in the results can come
// only from how the file was read.
const QStringList kOptions{QStringLiteral("--single"),
                           QStringLiteral("--asset"),
                           QStringLiteral("stock_tw"),
                           QStringLiteral("--quote"),
                           QStringLiteral("TWD")};

} // namespace

TEST(CliSpreadsheet, AWorkbookAndAWebPageReadAsTheirCsv)
{
    const QString csv = QStringLiteral(PENNARO_FIXTURES_DIR "/csv/tw_broker_big5.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QStringList> grid = pennaro::readCsv(pennaro::decodeText(file.readAll()).text).rows;
    // One header row and two trades, which is where the 2 imported trades expected further down
    // come from.
    ASSERT_EQ(grid.size(), 3);
    const QString xlsx = writeFile(QStringLiteral("對帳單.xlsx"), pennaro::test::xlsxOfRows(grid));
    const QString xls = writeFile(QStringLiteral("對帳單.xls"), htmlOfRows(grid));

    const CliRun fromCsv = cli(QStringList{QStringLiteral("preview"), csv} + kOptions);
    ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err.toStdString();
    for (const QString& path : {xlsx, xls}) {
        SCOPED_TRACE(path.toStdString());
        const CliRun p = cli(QStringList{QStringLiteral("preview"), path} + kOptions);
        ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
        for (const char* key : {"header", "rows", "mapping", "notices", "verdicts"})
            EXPECT_EQ(p.json.value(QLatin1String(key)), fromCsv.json.value(QLatin1String(key))) << key;
    }

    const QString dir = pennaro::test::freshDir();
    const QString csvJournal = QDir(dir).filePath(QStringLiteral("csv.sqlite"));
    const QString xlsxJournal = QDir(dir).filePath(QStringLiteral("xlsx.sqlite"));
    const CliRun fromCsvImport =
        cli(QStringList{QStringLiteral("--db"), csvJournal, QStringLiteral("import"), csv} + kOptions);
    const CliRun fromXlsxImport =
        cli(QStringList{QStringLiteral("--db"), xlsxJournal, QStringLiteral("import"), xlsx} + kOptions);
    ASSERT_EQ(fromCsvImport.exitCode, 0) << fromCsvImport.err.toStdString();
    ASSERT_EQ(fromXlsxImport.exitCode, 0) << fromXlsxImport.err.toStdString();
    EXPECT_EQ(fromXlsxImport.json.value(QStringLiteral("imported")).toInt(), 2);
    EXPECT_EQ(stored(xlsxJournal), stored(csvJournal));
    // Two empty journals would also compare equal, so the size is checked as well.
    EXPECT_EQ(stored(xlsxJournal).size(), 2);
}

TEST(CliSpreadsheet, UnreadableSpreadsheetsFailWithTheReason)
{
    // An .xlsx is a ZIP archive with its end record, 22 bytes when there is no archive comment, at
    // the very end. Cutting 30 bytes off this workbook for the second case therefore removes that
    // record.
    const QByteArray valid = pennaro::test::xlsxOfRows({{QStringLiteral("Date"), QStringLiteral("Qty")}});
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"舊.xls",
         QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(1000, '\0'),
         QStringLiteral("舊版 Excel 格式（.xls）無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入")},
        {"broken.xlsx", valid.first(valid.size() - 30), QStringLiteral("試算表檔案已損壞，無法讀取")},
        {"empty.xls",
         "<html><body>查無資料</body></html>",
         QStringLiteral("這個網頁格式的檔案（.xls）裡沒有表格，無法匯入")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromUtf8(c.name), c.bytes);
        const CliRun p = cli({QStringLiteral("preview"), path});
        EXPECT_EQ(p.exitCode, 1);
        // The whole of stderr is compared, so a second line or a missing newline fails too.
        EXPECT_EQ(p.err, "pennaro-cli: " + c.message.toUtf8() + '\n');
        const QString journal = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("j.sqlite"));
        const CliRun i = cli({QStringLiteral("--db"), journal, QStringLiteral("import"), path});
        EXPECT_EQ(i.exitCode, 1);
        EXPECT_EQ(i.err, "pennaro-cli: " + c.message.toUtf8() + '\n');
        EXPECT_TRUE(stored(journal).isEmpty());
    }
}

// `pennaro-cli preview` on the real-looking exports of the import tests: what the reader made of each
// file, the guessed mapping and the import screen's line for every data row, with nothing written.
#include "domain/csv/text_decoding.h"
#include "support/cli_process.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

using pennaro::test::runCli;

// PENNARO_FIXTURES_DIR must be a string literal, as it is joined to "/csv/" at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(PENNARO_FIXTURES_DIR "/csv/") + QLatin1String(name);
}

// The outcome of one preview run. If stdout held no JSON object, json is empty and the accessors
// return empty lists and strings instead of failing, so the tests look at exitCode before they
// read further.
struct Preview {
    int exitCode = -1;
    QJsonObject json;
    QByteArray err;
    // A missing key gives an empty list, and an entry that is not a string becomes an empty one,
    // so the list keeps the array's length.
    QStringList texts(const char* key) const
    {
        QStringList out;
        for (const QJsonValue& value : json.value(QLatin1String(key)).toArray())
            out << value.toString();
        return out;
    }
    // Gives the header that the named field reads, or an empty string when the mapping has no such
    // field.
    QString mapped(const char* field) const
    {
        return json.value(QStringLiteral("mapping")).toObject().value(QLatin1String(field)).toString();
    }
    // Each row is itself an array of cells, so a cell is reached by row and then column, both
    // counted from 0.
    QJsonArray rows() const { return json.value(QStringLiteral("rows")).toArray(); }
};

// The command word goes in front of the arguments, so options that belong before it, such as --db,
// need runCli directly. The returned values follow the order of the struct's members.
Preview preview(const QStringList& arguments)
{
    const pennaro::test::CliResult r = runCli(QStringList{QStringLiteral("preview")} + arguments);
    return {r.exitCode, QJsonDocument::fromJson(r.out).object(), r.err};
}

// Each call asks for a new folder, so equal names do not collide. The file is closed when the
// function returns, which puts the bytes on disk before the program reads them. If opening fails
// the path is still returned, and the run's exit code then shows the failure.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(pennaro::test::freshDir()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A MetaTrader positions report names its open and close columns alike: "Time" and "Price" twice.
TEST(CliPreview, MetaTraderReportWithTwoTimeAndTwoPriceColumns)
{
    const Preview p = preview({fixture("mt5_report_positions.csv"),
                               QStringLiteral("--asset"),
                               QStringLiteral("forex"),
                               QStringLiteral("--quote"),
                               QStringLiteral("USD")});
    ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
    EXPECT_EQ(p.json.value(QStringLiteral("encoding")).toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(p.json.value(QStringLiteral("separator")).toString(), QStringLiteral(","));
    EXPECT_EQ(p.texts("header").join(u'|'),
              QStringLiteral("Time|Position|Symbol|Type|Volume|Price|S / L|"
                             "T / P|Time|Price|Commission|Swap|Profit"));
    // Every data row as read: cells as text, an empty volume left empty.
    ASSERT_EQ(p.rows().size(), 3);
    // Index 4 is Volume, the fifth header. The trailing zero shows that the cell is passed on as
    // text and not as a number.
    EXPECT_EQ(p.rows()[0].toArray()[4].toString(), QStringLiteral("0.10"));
    EXPECT_EQ(p.rows()[2].toArray()[4].toString(), QString());
    EXPECT_EQ(p.rows()[1].toArray()[12].toString(), QStringLiteral("-70.00"));
    // The mapping says which of the equal headers each field reads.
    EXPECT_EQ(p.mapped("entry"), QStringLiteral("Price（第 6 欄）"));
    // These column numbers count from 1, unlike the array indexes above: Price is the sixth and
    // the tenth name in the header.
    EXPECT_EQ(p.mapped("exit"), QStringLiteral("Price（第 10 欄）"));
    EXPECT_EQ(p.mapped("datetime"), QStringLiteral("Time（第 1 欄）"));
    EXPECT_EQ(p.mapped("closeTime"), QStringLiteral("Time（第 9 欄）"));
    // Symbol and Profit each occur once in the header, so their names come without a column
    // number.
    EXPECT_EQ(p.mapped("symbol"), QStringLiteral("Symbol"));
    EXPECT_EQ(p.mapped("realizedPnl"), QStringLiteral("Profit"));
    EXPECT_TRUE(p.texts("notices").contains(
        QStringLiteral("偵測到兩個同名的「Price」欄，已把前者當進場價、後者當出場價（MT4／MT5 報表格式）")));
    // The second row's Profit cell is -70.00 but its line says -74.1, because the result shown
    // takes in the commission and swap. The third row is refused for its empty volume and still
    // keeps its place in the list.
    EXPECT_EQ(p.texts("verdicts"),
              (QStringList{QStringLiteral("✓ 2024/03/11 09:15  XAUUSD  做多 0.10 · 損益 84.3"),
                           QStringLiteral("✓ 2024/03/12 15:30  GBPUSD  做空 0.50 · 損益 -74.1"),
                           QStringLiteral("✕ 數量無法解析")}));
    EXPECT_EQ(p.json.value(QStringLiteral("summary")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("共 3 列：2 列可匯入、0 列略過、1 列無法解析"));
}

// A Taiwanese broker's Big5 file, the same text in UTF-16 from a spreadsheet program, and a copy
// separated by semicolons all read alike.
TEST(CliPreview, TheSameExportInBig5Utf16AndWithSemicolons)
{
    // All three forms of the file get the same options, so a difference in the results can come
    // only from the encoding or the separator.
    const QStringList options{QStringLiteral("--single"),
                              QStringLiteral("--asset"),
                              QStringLiteral("stock_tw"),
                              QStringLiteral("--quote"),
                              QStringLiteral("TWD")};
    // This run is the reference: its values are checked one by one, and the other two runs are
    // compared with it.
    const Preview big5 = preview(QStringList{fixture("tw_broker_big5.csv")} + options);
    ASSERT_EQ(big5.exitCode, 0) << big5.err.toStdString();
    EXPECT_EQ(big5.json.value(QStringLiteral("encoding")).toString(), QStringLiteral("big5"));
    EXPECT_EQ(
        big5.texts("header").join(u'|'),
        QStringLiteral("成交日期|股票代號|股票名稱|買賣別|成交股數|成交價|成交價金|手續費|交易稅|委託書號"));
    EXPECT_EQ(big5.rows()[0].toArray()[2].toString(), QStringLiteral("台積電"));
    EXPECT_EQ(big5.rows()[0].toArray()[6].toString(), QStringLiteral("580,000")); // a quoted cell
    EXPECT_EQ(big5.mapped("side"), QStringLiteral("買賣別"));
    EXPECT_EQ(big5.mapped("orderId"), QStringLiteral("委託書號"));
    EXPECT_EQ(big5.mapped("tax"), QStringLiteral("交易稅"));
    EXPECT_EQ(big5.texts("verdicts"),
              (QStringList{QStringLiteral("✓ 2024/01/05 00:00  2330  買進 1000 @ 580"),
                           QStringLiteral("✓ 2024/01/08 00:00  2330  賣出 1000 @ 590")}));

    // The text comes from the project's own decoder, called here in the test itself, and is the
    // source for both files made below.
    const QString text = pennaro::decodeText(readFile(fixture("tw_broker_big5.csv"))).text;
    // FF FE is the byte order mark of little-endian UTF-16. It is added by hand because
    // QStringEncoder writes none unless asked to.
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    // The file name is Chinese too, so the path has to survive the command line as well as the
    // contents.
    const Preview wide = preview(QStringList{writeFile(QStringLiteral("券商.csv"), utf16)} + options);
    ASSERT_EQ(wide.exitCode, 0) << wide.err.toStdString();
    EXPECT_EQ(wide.json.value(QStringLiteral("encoding")).toString(), QStringLiteral("utf-16"));
    // The encoding is left out because it has to differ; these keys must match in full.
    for (const char* key : {"header", "rows", "mapping", "notices", "verdicts"})
        EXPECT_EQ(wide.json.value(QLatin1String(key)), big5.json.value(QLatin1String(key))) << key;

    QString semicolons = text;
    // The quoted amounts lose their thousands commas first. The last step turns every comma into a
    // semicolon and would otherwise make "580,000" into "580;000".
    semicolons.replace(QStringLiteral("\"580,000\""), QStringLiteral("580000"))
        .replace(QStringLiteral("\"590,000\""), QStringLiteral("590000"))
        .replace(u',', u';');
    const Preview semi =
        preview(QStringList{writeFile(QStringLiteral("semi.csv"), semicolons.toUtf8())} + options);
    ASSERT_EQ(semi.exitCode, 0) << semi.err.toStdString();
    EXPECT_EQ(semi.json.value(QStringLiteral("encoding")).toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(semi.json.value(QStringLiteral("separator")).toString(), QStringLiteral(";"));
    // Only the verdicts are compared, since the amount cells now read 580000 where the Big5 file
    // has 580,000.
    EXPECT_EQ(semi.json.value(QStringLiteral("verdicts")), big5.json.value(QStringLiteral("verdicts")));
}

// A time of March 2024 in UTC as the preview shows it: in the machine's zone, which the child shares.
QString utcShown(int day, int hour, int minute)
{
    // On a machine eight hours ahead of UTC, utcShown(5, 9, 31) gives "2024/03/05 17:31". Fixed
    // local times in the table would hold in one zone only.
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// Every export gets one verdict per data row, in the mode asked for.
TEST(CliPreview, EveryExportHasAVerdictForEachRow)
{
    // Each case is a fixture, its options and the exact line expected for each row. The crypto
    // history appears twice because the mode decides the verdict: its rows pass as single trades
    // and fail as round trips. The closed positions fail the other way, as single trades without a
    // readable price.
    const struct {
        const char* file;
        QStringList options;
        QStringList verdicts;
    } cases[] = {
        // Its header says the times are UTC: they are shown in the machine's zone.
        {"crypto_trade_history.csv",
         {QStringLiteral("--single")},
         {QStringLiteral("✓ ") + utcShown(5, 9, 31) + QStringLiteral("  BTCUSDT  買進 0.015BTC @ 67000.10"),
          QStringLiteral("✓ ") + utcShown(5, 12, 1) + QStringLiteral("  BTCUSDT  賣出 0.015BTC @ 68000"),
          QStringLiteral("✓ ") + utcShown(6, 8, 0) + QStringLiteral("  ETHUSDT  買進 0.5ETH @ 3800.5")}},
        // The same fills as round trips have neither both prices nor a result.
        {"crypto_trade_history.csv",
         {QStringLiteral("--mode"), QStringLiteral("roundtrip")},
         QStringList(3, QStringLiteral("✕ 需有已實現損益，或進場+出場價"))},
        {"us_broker_trades.csv",
         {QStringLiteral("--mode"), QStringLiteral("roundtrip")},
         {QStringLiteral("✓ 2024/03/05 10:15  AAPL  做多 100 · 損益 0"),
          QStringLiteral("✓ 2024/03/08 15:45  AAPL  做多 -100 · 損益 257.98"),
          QStringLiteral("✓ 2024/03/11 09:31  TSLA  做空 -20 · 損益 0")}},
        {"crypto_closed_pnl.csv",
         {QStringLiteral("--single")},
         QStringList(2, QStringLiteral("✕ 單價無法解析"))},
    };
    for (const auto& c : cases) {
        // Adds the fixture's name to a failure message from this pass of the loop.
        SCOPED_TRACE(c.file);
        const Preview p = preview(QStringList{fixture(c.file)} + c.options);
        ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
        // Refused rows count as well: a row that cannot be imported still has its cells shown and
        // its verdict given.
        EXPECT_EQ(p.rows().size(), c.verdicts.size());
        EXPECT_EQ(p.texts("verdicts"), c.verdicts);
    }
}

TEST(CliPreview, WritesNothingAndFailsLikeTheOtherCommands)
{
    // The folder is new, so a file found at this path afterwards could only have been made by the
    // run.
    const QString journal = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("never.sqlite"));
    const pennaro::test::CliResult ok =
        runCli({QStringLiteral("--db"), journal, QStringLiteral("preview"), fixture("mt5_positions.csv")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.err.isEmpty());
    EXPECT_FALSE(QFile::exists(journal)) << "no journal is opened or made";

    const Preview missing = preview({fixture("no_such_file.csv")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.count('\n'), 1);
    // A failed run leaves no JSON object on stdout; the single line on stderr is the whole answer.
    EXPECT_TRUE(missing.json.isEmpty());
    // The fixture can be read, as the first run showed, so the code 2 below comes from the
    // arguments: no file, two files, the --account option that import takes but preview does not,
    // and an unknown asset class.
    const QString file = fixture("mt5_positions.csv");
    for (const QStringList& args : {QStringList{},
                                    QStringList{file, file},
                                    QStringList{file, QStringLiteral("--account"), QStringLiteral("1")},
                                    QStringList{file, QStringLiteral("--asset"), QStringLiteral("bonds")}}) {
        const Preview r = preview(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace

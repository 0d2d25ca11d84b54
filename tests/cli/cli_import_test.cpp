// Real-looking broker and exchange exports go in through the command line, which runs the same
// import as the screen.
#include "cli/cli_run.h"
#include "support/temp_home.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using pennaro::test::cli;
using pennaro::test::CliRun;

QString fixture(const char* name)
{
    return QStringLiteral(PENNARO_FIXTURES_DIR "/csv/") + QLatin1String(name);
}

// One line per trade: the columns that matter, joined by "|", in id order.
QStringList stored(const QString& db, const char* columns)
{
    SQLite::Database file(db.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(file, std::string("SELECT ") + columns + " FROM trades ORDER BY id");
    QStringList lines;
    while (q.executeStep()) {
        QStringList cells;
        for (int i = 0; i < q.getColumnCount(); ++i)
            cells << (q.getColumn(i).isNull() ? QStringLiteral("NULL")
                                              : QString::fromStdString(q.getColumn(i).getString()));
        lines << cells.join(u'|');
    }
    return lines;
}

class CliImport : public ::testing::Test
{
protected:
    void SetUp() override { db = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("j.sqlite")); }
    CliRun import(const QStringList& more)
    {
        return cli(QStringList{QStringLiteral("--db"), db, QStringLiteral("import")} + more);
    }
    QString db;
};

TEST_F(CliImport, TaiwaneseBrokerInBig5)
{
    const CliRun r = import({fixture("tw_broker_big5.csv"),
                             QStringLiteral("--single"),
                             QStringLiteral("--asset"),
                             QStringLiteral("stock_tw"),
                             QStringLiteral("--quote"),
                             QStringLiteral("twd")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 2);
    EXPECT_EQ(r.json.value(QStringLiteral("mapping")).toObject().value(QStringLiteral("symbol")).toString(),
              QStringLiteral("股票代號"));
    EXPECT_EQ(r.json.value(QStringLiteral("mode")).toString(), QStringLiteral("single"));
    // The file's fee and tax columns replace the calculated ones, each in its own column.
    EXPECT_EQ(stored(db,
                     "asset_class, symbol, side, quantity, price, gross_amount, fee, tax, quote_currency, "
                     "fx_to_twd, fx_to_usd, source, source_ref, account_id"),
              (QStringList{
                  QStringLiteral("stock_tw|2330|buy|1000|580|580000|826|0|TWD|1|0.03125|csv|A0001|1"),
                  QStringLiteral("stock_tw|2330|sell|1000|590|590000|840|1770|TWD|1|0.03125|csv|A0002|1")}));
    const CliRun again = import({fixture("tw_broker_big5.csv"),
                                 QStringLiteral("--single"),
                                 QStringLiteral("--asset"),
                                 QStringLiteral("stock_tw"),
                                 QStringLiteral("--quote"),
                                 QStringLiteral("TWD")});
    EXPECT_EQ(again.json.value(QStringLiteral("imported")).toInt(), 0);
    EXPECT_EQ(again.json.value(QStringLiteral("duplicates")).toInt(), 2);
}

TEST_F(CliImport, MetaTraderPositionsReport)
{
    const CliRun r = import({fixture("mt5_positions.csv"),
                             QStringLiteral("--asset"),
                             QStringLiteral("forex"),
                             QStringLiteral("--quote"),
                             QStringLiteral("USD")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 3);
    EXPECT_EQ(r.json.value(QStringLiteral("unparsable")).toInt(), 0);
    // The platform's profit is before its commission and swap: the stored result takes them in, and the
    // fee holds them. Gold is a precious metal; the open and the close time each have their column.
    EXPECT_EQ(stored(db,
                     "asset_class, symbol, direction, quantity, price, exit_price, realized_pnl, fee, tax, "
                     "fx_to_twd, strftime('%Y-%m-%d %H:%M:%S', opened_at, 'unixepoch', 'localtime'), "
                     "strftime('%Y-%m-%d %H:%M:%S', closed_at, 'unixepoch', 'localtime'), source_ref"),
              (QStringList{QStringLiteral("metal|XAUUSD|long|0.1|2145.3|2151.8|64.3|0.7|0|32|2024-03-05 "
                                          "09:31:12|2024-03-05 14:22:01|50123456"),
                           QStringLiteral("forex|EURUSD|short|1|1.0852|1.0839|121.8|8.2|0|32|2024-03-06 "
                                          "10:02:44|2024-03-07 08:15:30|50123789"),
                           QStringLiteral("metal|XAUUSD|short|0.2|2158.1|2162.4|-87.4|1.4|0|32|2024-03-07 "
                                          "16:45:00|2024-03-07 18:02:10|50124001")}));
}

TEST_F(CliImport, CryptoExchangeTradeHistoryAsSingleFills)
{
    const CliRun r = import({fixture("crypto_trade_history.csv"), QStringLiteral("--single")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 3);
    EXPECT_EQ(stored(db, "symbol, side, quantity, price, gross_amount, quote_currency"),
              (QStringList{QStringLiteral("BTCUSDT|buy|0.015|67000.1|1005.0015|USDT"),
                           QStringLiteral("BTCUSDT|sell|0.015|68000|1020|USDT"),
                           QStringLiteral("ETHUSDT|buy|0.5|3800.5|1900.25|USDT")}));
    // Without a mode the file's side and price make fills, which join the journal as trades of their
    // own beside the single rows stored before. BTC: bought 0.015 less its fee of 0.000015 BTC, sold
    // 0.015: the long of 0.014985 is closed and the sale's last 0.000015 opens a short; ETH is held.
    const CliRun fills = import({fixture("crypto_trade_history.csv")});
    EXPECT_EQ(fills.json.value(QStringLiteral("mode")).toString(), QStringLiteral("fills"));
    EXPECT_EQ(fills.json.value(QStringLiteral("imported")).toInt(), 3);
    const QJsonObject made = fills.json.value(QStringLiteral("fills")).toObject();
    EXPECT_EQ(made.value(QStringLiteral("trades")).toInt(), 3);
    EXPECT_EQ(made.value(QStringLiteral("closed")).toInt(), 1);
    EXPECT_EQ(made.value(QStringLiteral("open")).toInt(), 2);
    EXPECT_EQ(import({fixture("crypto_trade_history.csv")}).json.value(QStringLiteral("duplicates")).toInt(),
              3);
    // As round trips the same rows have neither prices nor a result: each is counted, none stored.
    const CliRun roundTrips =
        import({fixture("crypto_trade_history.csv"), QStringLiteral("--mode"), QStringLiteral("roundtrip")});
    EXPECT_EQ(roundTrips.json.value(QStringLiteral("unparsable")).toInt(), 3);
}

TEST_F(CliImport, ClosedPositionsWithAClosingDirection)
{
    const CliRun r = import({fixture("crypto_closed_pnl.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 2);
    // A closing sell was a long position; the result is the file's. The opening and closing fee
    // columns are not fee headers the guess knows, so the fee comes from the contract rate:
    // (67000 + 67500) × 0.01 × 0.00055.
    EXPECT_EQ(stored(db, "symbol, direction, price, exit_price, realized_pnl, fee, source_ref"),
              (QStringList{QStringLiteral("BTCUSDT|long|67000|67500|4.93|0.73975|f1a2b3"),
                           QStringLiteral("ETHUSDT|short|3800|3750|24.9|2.07625|f1a2b4")}));
}

TEST_F(CliImport, UsBrokerStatementWithCommaDates)
{
    const CliRun r = import({fixture("us_broker_trades.csv"),
                             QStringLiteral("--mode"),
                             QStringLiteral("roundtrip"),
                             QStringLiteral("--asset"),
                             QStringLiteral("stock_us"),
                             QStringLiteral("--quote"),
                             QStringLiteral("USD")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 3);
    EXPECT_EQ(stored(db,
                     "symbol, realized_pnl, fee, strftime('%Y-%m-%d %H:%M:%S', opened_at, 'unixepoch', "
                     "'localtime')"),
              (QStringList{QStringLiteral("AAPL|0|1|2024-03-05 10:15:22"),
                           QStringLiteral("AAPL|257.98|1.02|2024-03-08 15:45:01"),
                           QStringLiteral("TSLA|0|1|2024-03-11 09:31:00")}));
}

TEST_F(CliImport, BadArgumentsAndFiles)
{
    EXPECT_EQ(import({}).exitCode, 2);
    EXPECT_EQ(
        import({fixture("mt5_positions.csv"), QStringLiteral("--asset"), QStringLiteral("bonds")}).exitCode,
        2);
    EXPECT_EQ(
        import({fixture("mt5_positions.csv"), QStringLiteral("--account"), QStringLiteral("x")}).exitCode, 2);
    // An account that is not there is an error, not another account's import.
    const CliRun noAccount =
        import({fixture("mt5_positions.csv"), QStringLiteral("--account"), QStringLiteral("9")});
    EXPECT_EQ(noAccount.exitCode, 1);
    EXPECT_TRUE(noAccount.err.contains("no account with id 9")) << noAccount.err.toStdString();
    EXPECT_EQ(import({fixture("mt5_positions.csv"), QStringLiteral("--mode"), QStringLiteral("x")}).exitCode,
              2);
    const CliRun missing = import({fixture("no_such_file.csv")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.count('\n'), 1);

    // An archive given by mistake goes to the workbook reader, which cannot read it; a picture is no
    // text at all. Nothing is stored from either.
    const QString archive = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("export.zip"));
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(QByteArray::fromHex("504b0304140000000800") + QByteArray(64, '\0'));
    zip.close();
    const CliRun damaged = import({archive});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.err, QStringLiteral("pennaro-cli: 試算表檔案已損壞，無法讀取\n").toUtf8());
    const QString picture = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("chart.png"));
    QFile png(picture);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000001e0") + QByteArray(64, '\0'));
    png.close();
    const CliRun binary = import({picture});
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_TRUE(binary.err.contains("not a CSV text file")) << binary.err.toStdString();
}

} // namespace

namespace {

// An import killed part-way (Ctrl-C, a crash, the power) stores nothing: the run is one transaction,
// and the next open of the journal rolls back what the killed run had written. Killed at several
// moments after its first write; each time the journal holds exactly what it held before.
std::string quickCheck(const QString& db)
{
    SQLite::Database file(db.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet("PRAGMA quick_check").getString();
}

// Killed part-way through a file of round trips and through a file of fills, where the fills, the
// trades built from them and their execution rows are written together.
TEST_F(CliImport, AKilledImportStoresNothing)
{
    ASSERT_EQ(
        import({fixture("mt5_positions.csv"), QStringLiteral("--asset"), QStringLiteral("forex")}).exitCode,
        0);
    const QString roundTrips = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("long.csv"));
    {
        QFile file(roundTrips);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "Order ID,Time,Symbol,Side,Qty,Entry Price,Exit Price,Closed P&L,Fee\n";
        for (int i = 0; i < 60000; ++i)
            text += "K" + QByteArray::number(i) + ",2023-05-0" + QByteArray::number(1 + i % 9) +
                    " 10:00:00,BTCUSDT,Buy,0." + QByteArray::number(1 + i % 9) + ",1000,1001,0.5,0.1\n";
        file.write(text);
    }
    const QString fills = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("fills.csv"));
    {
        QFile file(fills);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "Time,Symbol,Side,Price,Quantity,Fee\n";
        for (int i = 0; i < 60000; ++i)
            text += "2023-05-0" + QByteArray::number(1 + i / 7000) +
                    " 10:" + QByteArray::number(10 + i / 1000 % 50) + ":00,C" + QByteArray::number(i % 300) +
                    "USDT," + (i / 300 % 2 ? "Sell" : "Buy") + ",10" + QByteArray::number(i % 7) + ",1,0.1\n";
        file.write(text);
    }
    const QString journal = db + QStringLiteral("-journal");
    const QString kept = db + QStringLiteral(".before");
    for (const QString& csv : {roundTrips, fills}) {
        const QStringList before = stored(db, "id, symbol, row_hash");
        // A run that ends before its kill lands has stored the file whole: what it stored must be what
        // the run let finish stores below, and the journal is put back for the next kill.
        QFile::remove(kept);
        ASSERT_TRUE(QFile::copy(db, kept));
        std::vector<QStringList> committed;
        int killedMidway = 0;
        for (const int delayMs : {0, 40, 300}) {
            pennaro::test::SpawnedProgram program(
                QStringLiteral(PENNARO_CLI_PATH),
                {QStringLiteral("--db"), db, QStringLiteral("import"), csv});
            ASSERT_TRUE(program.started());
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(journal) && waited.elapsed() < 60000)
                QThread::usleep(200);
            QThread::msleep(delayMs);
            program.kill();
            const bool ended = program.waitForEnd();
            // The next open takes back whatever the killed run had written into the file.
            EXPECT_EQ(cli({QStringLiteral("--db"), db, QStringLiteral("info")}).exitCode, 0);
            const QStringList after = stored(db, "id, symbol, row_hash");
            EXPECT_EQ(quickCheck(db), "ok") << delayMs;
            if (after != before && after.size() > before.size()) { // the run had committed
                committed.push_back(after);
                ASSERT_TRUE(QFile::remove(db));
                ASSERT_TRUE(QFile::copy(kept, db));
                continue;
            }
            EXPECT_EQ(after, before) << delayMs;
            if (!ended)
                ++killedMidway;
        }
        EXPECT_GT(killedMidway, 0) << csv.toStdString();
        // Once let run, the same file is stored whole.
        const CliRun run = import({csv});
        ASSERT_EQ(run.exitCode, 0) << csv.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.json.value(QStringLiteral("imported")).toInt(), 60000);
        const QStringList whole = stored(db, "id, symbol, row_hash");
        for (const QStringList& early : committed)
            EXPECT_EQ(early, whole);
        EXPECT_EQ(quickCheck(db), "ok");
    }
}

// A Taiwan broker's fills through the command line: the trades they make and the sale of shares the
// file never bought.
TEST_F(CliImport, TaiwanFillsBecomeTrades)
{
    const QString csv = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("tw_fills.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("成交日期,成交時間,股票代號,買賣別,成交股數,成交價,手續費,交易稅,委託書號\n"
                                  "2024/03/04,09:05:00,2330,現買,1000,600,855,0,A1\n"
                                  "2024/03/04,13:00:00,2330,沖賣,1000,610,869,915,A2\n"
                                  "2024/03/06,09:00:00,2317,現賣,500,150,106,225,A3\n")
                       .toUtf8());
    }
    const CliRun r = import({csv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QStringLiteral("mode")).toString(), QStringLiteral("fills"));
    EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), 3);
    const QJsonObject made = r.json.value(QStringLiteral("fills")).toObject();
    EXPECT_EQ(made.value(QStringLiteral("trades")).toInt(), 1);
    EXPECT_EQ(made.value(QStringLiteral("singles")).toInt(), 1);
    EXPECT_EQ(made.value(QStringLiteral("unmatchedSales")).toInt(), 1);
    EXPECT_TRUE(
        r.json.value(QStringLiteral("notices"))
            .toArray()
            .contains(QStringLiteral("1 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出")));
    // 10000 less the broker's 855 + 869 and 915.
    EXPECT_EQ(stored(db, "symbol, direction, realized_pnl"),
              (QStringList{QStringLiteral("2317|NULL|NULL"), QStringLiteral("2330|long|7361")}));
}

} // namespace

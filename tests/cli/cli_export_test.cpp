// `pennaro-cli export` writes the analytics screen's CSV file; an export of closed round trips goes
// back in through `pennaro-cli import` with the guessed mapping.
#include "cli/cli_run.h"
#include "support/temp_home.h"

#include "data/app_database.h"
#include "domain/csv/csv_reader.h"
#include "domain/csv/trade_export.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace pennaro;

using pennaro::test::cli;
using pennaro::test::CliRun;

Decimal dec(const char* text) { return Decimal::parse(std::string_view(text)).value(); }

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Taiwan stock round trips with the fees and taxes the builder works out, as the entry screen
// stores them, in account 1; account 2 holds nothing.
class CliExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::freshDir();
        path = QDir(folder).filePath(QStringLiteral("j.sqlite"));
        AppDatabase db(path);
        db.insertAccount(AccountsCompanion::insert(QStringLiteral("空帳戶"))).result();
        const TaxCalculator fees;
        const auto add = [&](const char* symbol,
                             int day,
                             const char* entry,
                             const char* exit,
                             Direction direction,
                             QStringList strategies,
                             const char* note) {
            RoundTripArgs args;
            args.assetClass = AssetClass::stockTw;
            args.symbol = QString::fromUtf8(symbol);
            args.quoteCurrency = QStringLiteral("TWD");
            args.fxToTwd = dec("1");
            args.fxToUsd = dec("0.03125");
            args.direction = direction;
            args.entryPrice = dec(entry);
            args.exitPrice = dec(exit);
            args.quantity = dec("1000");
            args.openedAt = QDateTime(QDate(2024, 3, day), QTime(9, 30), Qt::LocalTime);
            args.closedAt = QDateTime(QDate(2024, 3, day), QTime(13, 15), Qt::LocalTime);
            args.strategyTags = strategies;
            if (note)
                args.note = QString::fromUtf8(note);
            db.insertTrade(buildIntradayTradeCompanion(args, fees)).result();
        };
        add("2330", 4, "580", "592.5", Direction::long_, {QStringLiteral("突破")}, "gap, then \"run\"");
        add("2317", 5, "151", "148.5", Direction::short_, {}, nullptr);
        add("2454",
            6,
            "1010",
            "985",
            Direction::long_,
            {QStringLiteral("回檔"), QStringLiteral("均線")},
            "=1+1");
        trades = db.getTrades().result();
    }

    CliRun run(const QStringList& arguments)
    {
        return cli(QStringList{QStringLiteral("--db"), path} + arguments);
    }

    QString folder;
    QString path;
    QList<Trade> trades;
};

TEST_F(CliExport, WritesBesideTheJournalWithoutOut)
{
    const CliRun r = run({QStringLiteral("export")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json.value(QLatin1String("trades")).toInt(), 3);
    const QString written = r.json.value(QLatin1String("path")).toString();
    EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(folder).filePath(QStringLiteral("exports")));
    EXPECT_TRUE(QFileInfo(written).fileName().contains(
        QRegularExpression(QStringLiteral("^trades_\\d{8}_\\d{6}\\.csv$"))));
    EXPECT_EQ(contents(written), tradeExportCsv(trades, u"all").bytes) << "the screen's rows, byte for byte";
}

TEST_F(CliExport, AccountAndOutChooseTradesAndFile)
{
    const QString out = QDir(folder).filePath(QStringLiteral("mine/one.csv"));
    const CliRun empty = run({QStringLiteral("export"),
                              QStringLiteral("--account"),
                              QStringLiteral("2"),
                              QStringLiteral("--out"),
                              out});
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.json.value(QLatin1String("trades")).toInt(), 0);
    EXPECT_EQ(empty.json.value(QLatin1String("path")).toString(), out);
    EXPECT_EQ(readCsv(QString::fromUtf8(contents(out))).rows, QList<QStringList>{tradeExportHeader()});

    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--account"), QStringLiteral("7")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--account"), QStringLiteral("x")}).exitCode, 2);
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--out")}).exitCode, 2);
    const QString blocked = QDir(folder).filePath(QStringLiteral("j.sqlite/out.csv")); // under a file
    const CliRun failed = run({QStringLiteral("export"), QStringLiteral("--out"), blocked});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.err.isEmpty());
}

// What the guess makes of our own export. It maps 成交時間, 商品, 方向, 數量, 出場價, 手續費 and
// 已實現損益; it finds no entry price in "單價/進場" and does not add 稅 to the fee, and the import has
// no field for the close time, the tags, the stop, the targets or the note. So a round trip comes back
// with the same time of entry, symbol, direction, quantity, exit, fee and realised result, and so the
// same value in both currencies, but with an entry price and gross amount of 0, no tax, no close time
// (it counts on its day of entry), no tags, stop, targets or note, and the source "csv".
TEST_F(CliExport, ClosedRoundTripsComeBackThroughTheGuessedMapping)
{
    const QString out = QDir(folder).filePath(QStringLiteral("round.csv"));
    ASSERT_EQ(run({QStringLiteral("export"), QStringLiteral("--out"), out}).exitCode, 0);
    const QString fresh = QDir(test::freshDir()).filePath(QStringLiteral("fresh.sqlite"));
    const CliRun imported = cli({QStringLiteral("--db"),
                                 fresh,
                                 QStringLiteral("import"),
                                 out,
                                 QStringLiteral("--asset"),
                                 QStringLiteral("stock_tw"),
                                 QStringLiteral("--quote"),
                                 QStringLiteral("TWD")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.json.value(QLatin1String("imported")).toInt(), 3);
    EXPECT_EQ(imported.json.value(QLatin1String("unparsable")).toInt(), 0);
    const QJsonObject mapping = imported.json.value(QLatin1String("mapping")).toObject();
    const QJsonObject expected{{QStringLiteral("datetime"), QStringLiteral("成交時間")},
                               {QStringLiteral("symbol"), QStringLiteral("商品")},
                               {QStringLiteral("direction"), QStringLiteral("方向")},
                               {QStringLiteral("quantity"), QStringLiteral("數量")},
                               {QStringLiteral("exit"), QStringLiteral("出場價")},
                               {QStringLiteral("fee"), QStringLiteral("手續費")},
                               {QStringLiteral("realizedPnl"), QStringLiteral("已實現損益")}};
    EXPECT_EQ(mapping, expected);

    // The columns that survive the trip, row for row in the file's order.
    const QStringList kept = {QStringLiteral("成交時間"),
                              QStringLiteral("資產類別"),
                              QStringLiteral("商品"),
                              QStringLiteral("方向"),
                              QStringLiteral("數量"),
                              QStringLiteral("出場價"),
                              QStringLiteral("計價幣別"),
                              QStringLiteral("手續費"),
                              QStringLiteral("已實現損益"),
                              QStringLiteral("值(TWD)"),
                              QStringLiteral("值(USD)"),
                              QStringLiteral("狀態")};
    const auto keptCells = [&](const QList<Trade>& list) {
        QList<QStringList> rows;
        for (const Trade& trade : list) {
            const QStringList row = tradeExportRow(trade);
            QStringList cells;
            for (const QString& header : kept)
                cells << row[tradeExportHeader().indexOf(header)];
            rows << cells;
        }
        return rows;
    };
    const QList<Trade> back = AppDatabase(fresh).getTrades().result();
    EXPECT_EQ(keptCells(back), keptCells(trades));
    for (const Trade& trade : back) {
        EXPECT_EQ(trade.price, QStringLiteral("0")) << "no entry price found";
        EXPECT_FALSE(trade.closedAt.has_value());
        EXPECT_FALSE(trade.note.has_value());
    }
}

} // namespace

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

// A file that cannot be opened reads as empty, so a missing export shows up as a failed comparison
// with the expected content.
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
    // The database object is local, so it is gone before a test runs a command on the same file.
    void SetUp() override
    {
        folder = test::freshDir();
        path = QDir(folder).filePath(QStringLiteral("j.sqlite"));
        AppDatabase db(path);
        // The new journal already has account 1, so this one gets id 2, which the account test
        // passes to --account.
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
            // Opened and closed on the same day, as the intraday builder is given it; the
            // different days keep the three trades apart.
            args.openedAt = QDateTime(QDate(2024, 3, day), QTime(9, 30), Qt::LocalTime);
            args.closedAt = QDateTime(QDate(2024, 3, day), QTime(13, 15), Qt::LocalTime);
            args.strategyTags = strategies;
            // A null note leaves the field as RoundTripArgs initialises it, which covers a trade
            // without one.
            if (note)
                args.note = QString::fromUtf8(note);
            db.insertTrade(buildIntradayTradeCompanion(args, fees)).result();
        };
        // The note holds a comma and quotes, which a CSV cell can carry only when it is quoted and
        // its inner quotes are doubled. Before costs the trade gains (592.5 - 580) * 1000 = 12500.
        add("2330", 4, "580", "592.5", Direction::long_, {QStringLiteral("突破")}, "gap, then \"run\"");
        // A short gains when the price falls: (151 - 148.5) * 1000 = 2500 before costs. With no
        // tags and no note, it also covers those fields being empty.
        add("2317", 5, "151", "148.5", Direction::short_, {}, nullptr);
        // A losing long, (985 - 1010) * 1000 = -25000 before costs, with two tags that must share
        // one column. A spreadsheet would take its note for a formula; the import has to give the
        // same text back.
        add("2454",
            6,
            "1010",
            "985",
            Direction::long_,
            {QStringLiteral("回檔"), QStringLiteral("均線")},
            "=1+1");
        // Read back from the database instead of kept from the builder, so the expected rows are
        // made from what was stored.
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
    // Only the shape of the name is checked, since the digits depend on when the test runs.
    EXPECT_TRUE(QFileInfo(written).fileName().contains(
        QRegularExpression(QStringLiteral("^trades_\\d{8}_\\d{6}\\.csv$"))));
    // Byte equality also fixes the order of the rows, which has to be that of getTrades.
    EXPECT_EQ(contents(written), tradeExportCsv(trades, u"all").bytes) << "the screen's rows, byte for byte";
}

TEST_F(CliExport, AccountAndOutChooseTradesAndFile)
{
    // The folder "mine" does not exist yet, so the export has to create it.
    const QString out = QDir(folder).filePath(QStringLiteral("mine/one.csv"));
    const CliRun empty = run({QStringLiteral("export"),
                              QStringLiteral("--account"),
                              QStringLiteral("2"),
                              QStringLiteral("--out"),
                              out});
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    // An account without trades is no error: the command succeeds and writes a file with just the
    // header row.
    EXPECT_EQ(empty.json.value(QLatin1String("trades")).toInt(), 0);
    EXPECT_EQ(empty.json.value(QLatin1String("path")).toString(), out);
    EXPECT_EQ(readCsv(QString::fromUtf8(contents(out))).rows, QList<QStringList>{tradeExportHeader()});

    // Exit code 1 is for a well-formed request that cannot be met, here an account that does not
    // exist. Code 2 is for a command line that cannot be read: an id that is no number, or --out
    // without its value.
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--account"), QStringLiteral("7")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--account"), QStringLiteral("x")}).exitCode, 2);
    EXPECT_EQ(run({QStringLiteral("export"), QStringLiteral("--out")}).exitCode, 2);
    // The journal is a regular file, so no directory can be made at its path and writing fails
    // whatever the user's permissions.
    const QString blocked = QDir(folder).filePath(QStringLiteral("j.sqlite/out.csv")); // under a file
    const CliRun failed = run({QStringLiteral("export"), QStringLiteral("--out"), blocked});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.err.isEmpty());
}

// Our own export comes back whole: every column of every trade, its times, costs, tags, stop, targets
// and note, into another journal; into the journal it came from, every row is a duplicate.
TEST_F(CliExport, TheExportImportsBackWithEveryField)
{
    const QString out = QDir(folder).filePath(QStringLiteral("round.csv"));
    ASSERT_EQ(run({QStringLiteral("export"), QStringLiteral("--out"), out}).exitCode, 0);
    // Nothing exists at this path, so the import also has to create the journal.
    const QString fresh = QDir(test::freshDir()).filePath(QStringLiteral("fresh.sqlite"));
    const CliRun imported = cli({QStringLiteral("--db"), fresh, QStringLiteral("import"), out});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.json.value(QLatin1String("imported")).toInt(), 3);
    EXPECT_EQ(imported.json.value(QLatin1String("unparsable")).toInt(), 0);
    // Trades are compared as export rows, so exactly the exported columns count, and in the same
    // order of trades. A column added to the export is then covered here without a change to the
    // test.
    const auto exported = [](const QList<Trade>& list) {
        QList<QStringList> rows;
        for (const Trade& trade : list)
            rows << tradeExportRow(trade);
        return rows;
    };
    EXPECT_EQ(exported(AppDatabase(fresh).getTrades().result()), exported(trades));

    const CliRun again = run({QStringLiteral("import"), out});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Importing nothing but duplicates still succeeds with exit code 0; the counts alone tell that
    // no trade was added.
    EXPECT_EQ(again.json.value(QLatin1String("imported")).toInt(), 0);
    EXPECT_EQ(again.json.value(QLatin1String("duplicates")).toInt(), 3);
}

} // namespace

/*
 * Checks that a list of trades is written as a CSV file in an exports folder below a given
 * documents folder. Each test takes a fresh directory, derives the target path from it with
 * tradeExportPath and hands that path to writeTradeExport. What lands on disk is compared with the
 * bytes tradeExportCsv makes from the same trades, so the CSV layout itself is not tested here.
 */
#include "data/trade_export_file.h"

#include "domain/csv/trade_export.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

using namespace pennaro;

namespace {

Trade trade(const char* pnl)
{
    Trade t;
    t.assetClass = QStringLiteral("stock_tw");
    t.symbol = QStringLiteral("2330");
    t.kind = QStringLiteral("trade");
    t.quantity = QStringLiteral("1");
    t.price = QStringLiteral("100");
    t.quoteCurrency = QStringLiteral("TWD");
    t.grossAmount = QStringLiteral("100");
    t.fee = QStringLiteral("0");
    t.tax = QStringLiteral("0");
    t.openedAt = QDateTime(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime);
    t.fxToTwd = QStringLiteral("1");
    t.fxToUsd = QStringLiteral("0.03125");
    t.source = QStringLiteral("manual");
    t.status = QStringLiteral("closed");
    t.realizedPnl = QString::fromLatin1(pnl);
    return t;
}

// A file that cannot be opened gives an empty array, so a write that left nothing behind shows up
// as a mismatch as long as the expected bytes are not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TradeExportFile, WritesIntoExportsCreatingTheFolders)
{
    const QString documents = QDir(test::freshDir()).filePath(QStringLiteral("docs/nested"));
    const QDateTime now(QDate(2024, 3, 15), QTime(9, 30, 12), Qt::LocalTime);
    const QString path = tradeExportPath(documents, now);
    EXPECT_EQ(path, documents + QStringLiteral("/exports/trades_20240315_093012.csv"));

    const QList<Trade> trades = {trade("5"), trade("-3")};
    const TradeExportFile written = writeTradeExport(trades, u"all", path);
    EXPECT_EQ(written.path, path);
    EXPECT_EQ(written.trades, 2);
    EXPECT_EQ(contents(path), tradeExportCsv(trades, u"all").bytes);
    EXPECT_EQ(QDir(tradeExportDir(documents)).entryList(QDir::Files), QStringList{path.section(u'/', -1)})
        << "no temporary file is left beside it";

    // A second export within the same second replaces the first.
    EXPECT_EQ(writeTradeExport(QList<Trade>{trade("1")}, u"all", path).trades, 1);
    EXPECT_EQ(contents(path), tradeExportCsv(QList<Trade>{trade("1")}, u"all").bytes);
}

TEST(TradeExportFile, AFolderThatCannotBeMadeFailsWithoutAFile)
{
    const QString documents = test::freshDir();
    // While a plain file holds the folder's name the folder cannot be created, so the write has to
    // throw instead of returning a result.
    QFile blocker(tradeExportDir(documents)); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = tradeExportPath(documents, QDateTime::currentDateTime());
    EXPECT_THROW(writeTradeExport(QList<Trade>{trade("5")}, u"all", path), std::runtime_error);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

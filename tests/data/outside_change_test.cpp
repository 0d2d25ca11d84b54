// Changes that another program commits to the journal while it is open: the window notices them while
// idle and reads again only what changed, as far as it can tell.
#include "data/app_database.h"
#include "data/db_test_util.h"
#include "support/cli_process.h"

#include <SQLiteCpp/Database.h>

#include <QDate>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pennaro;
using namespace pennaro::test;

namespace {

// A broker export with one round trip a day for `days` days, starting on `first`; each order number
// begins with `tag`, so that files with other tags hold other trades.
QString writeExport(const QString& folder, const QString& tag, QDate first, int days)
{
    const QString path = QDir(folder).filePath(tag + QStringLiteral(".csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("成交日期,股票代號,股票名稱,買賣別,成交股數,成交價,成交價金,手續費,交易稅,委託書號\n");
    for (int d = 0; d < days; ++d) {
        const QByteArray day = first.addDays(d).toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
        const QByteArray ref = (tag + QString::number(d)).toUtf8();
        file.write(day + ",2330,台積電,買進,1000,580,\"580,000\",826,0," + ref + "B\n");
        file.write(day + ",2330,台積電,賣出,1000,590,\"590,000\",840,1770," + ref + "S\n");
    }
    return path;
}

struct OutsideChanges : ::testing::Test {
    QString folder = freshDir();
    QString path = QDir(folder).filePath(QStringLiteral("pennaro.sqlite"));
    AppDatabase db{path};
    QObject context;
    TradeSnapshotPtr latest;

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            db.insertTrade(sampleTrade(QStringLiteral("S%1").arg(i))).waitForFinished();
        db.watchTradeSnapshot(&context, [this](const TradeSnapshotPtr& s) { latest = s; });
        ASSERT_TRUE(waitUntil([this] { return latest && latest->size() == 3; }));
    }
    const Trade* row(const TradeSnapshotPtr& snapshot, std::int64_t id) const
    {
        for (const Trade& trade : snapshot->rows())
            if (trade.id == id)
                return &trade;
        return nullptr;
    }
};

TEST_F(OutsideChanges, AnImportByTheCommandLineIsReadAsItsNewRowsOnly)
{
    const TradeSnapshotPtr before = latest;
    const CliResult run = runCli({QStringLiteral("--db"),
                                  path,
                                  QStringLiteral("import"),
                                  QStringLiteral("--single"),
                                  QStringLiteral("--asset"),
                                  QStringLiteral("stock_tw"),
                                  QStringLiteral("--quote"),
                                  QStringLiteral("twd"),
                                  writeExport(folder, QStringLiteral("A"), QDate(2024, 3, 4), 2)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(waitUntil([this] { return latest->size() == 7; }));
    // The rows the window had are the same records: only the two new ones were read.
    for (const Trade& trade : before->rows())
        EXPECT_EQ(row(latest, trade.id), &trade) << trade.id;

    // A second import the same way; the window's own import in between is counted as its own.
    db.run([](SQLite::Database& c) { ops::countAppend(c); }).waitForFinished();
    const TradeSnapshotPtr middle = latest;
    ASSERT_EQ(runCli({QStringLiteral("--db"),
                      path,
                      QStringLiteral("import"),
                      QStringLiteral("--single"),
                      QStringLiteral("--asset"),
                      QStringLiteral("stock_tw"),
                      QStringLiteral("--quote"),
                      QStringLiteral("twd"),
                      writeExport(folder, QStringLiteral("B"), QDate(2024, 3, 6), 1)})
                  .exitCode,
              0);
    ASSERT_TRUE(waitUntil([this] { return latest->size() == 9; }));
    for (const Trade& trade : middle->rows())
        EXPECT_EQ(row(latest, trade.id), &trade) << trade.id;
}

TEST_F(OutsideChanges, AnyOtherChangeIsReadWhole)
{
    // Another program's edit, delete and insert, with the import count untouched: the window cannot
    // tell which rows changed and reads them all.
    {
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE trades SET note = 'changed outside' WHERE id = 1");
    }
    ASSERT_TRUE(waitUntil([this] {
        const Trade* first = row(latest, 1);
        return first && first->note && *first->note == QStringLiteral("changed outside");
    }));
    {
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("DELETE FROM trades WHERE id = 2");
    }
    ASSERT_TRUE(waitUntil([this] { return latest->size() == 2 && !row(latest, 2); }));

    // An import by another program that also changed a row it had: the rows no longer add up, and the
    // window reads them all.
    {
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("DELETE FROM trades WHERE id = 3");
        ops::countAppend(other);
        other.exec("INSERT INTO trades (asset_class, symbol, quantity, price, quote_currency, gross_amount, "
                   "fee_currency, opened_at, fx_to_twd, fx_to_usd, row_hash) SELECT asset_class, 'NEW', "
                   "quantity, price, quote_currency, gross_amount, fee_currency, opened_at, fx_to_twd, "
                   "fx_to_usd, row_hash FROM trades WHERE id = 1");
    }
    ASSERT_TRUE(waitUntil([this] { return latest->size() == 2 && !row(latest, 3); }));
    EXPECT_TRUE(
        std::any_of(latest->begin(), latest->end(), [](const Trade& t) { return t.symbol == u"NEW"; }));
}

TEST_F(OutsideChanges, EveryWatchHearsOfThem)
{
    int accounts = 0;
    db.watchAccounts(&context, [&accounts](const QList<Account>& list) { accounts = int(list.size()); });
    ASSERT_TRUE(waitUntil([&accounts] { return accounts == 1; }));
    {
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("INSERT INTO accounts (name) VALUES ('外部帳戶')");
    }
    EXPECT_TRUE(waitUntil([&accounts] { return accounts == 2; }));
}

} // namespace

// Broker and exchange files written the way each platform writes them (our own numbers): the trade
// table each file holds, the rows that are no trades counted apart by reason, the mode and asset class
// the file calls for, and, for the files of closed positions, the trades and results stored.
#include "cli/cli_run.h"
#include "support/temp_home.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace {

using pennaro::test::cli;
using pennaro::test::CliRun;

QString broker(const char* name)
{
    return QStringLiteral(PENNARO_FIXTURES_DIR "/brokers/") + QLatin1String(name);
}

std::map<QString, int> skippedByReason(const QJsonObject& counts)
{
    std::map<QString, int> out;
    const QJsonObject byReason = counts.value(QStringLiteral("skippedByReason")).toObject();
    for (auto it = byReason.begin(); it != byReason.end(); ++it)
        out[it.key()] = it.value().toInt();
    return out;
}

TEST(BrokerCorpus, EachFileGivesItsTradeTableAndItsSkippedRows)
{
    const QString total = QStringLiteral("小計或合計列");
    const struct {
        const char* file;
        const char* title; // of the table the import reads
        const char* mode;  // guessed from the columns
        const char* asset; // guessed for the whole file
        int rows;          // data rows of that table
        int trades;        // rows that are trades (read now, or by the value rules)
        std::map<QString, int> skipped;
        std::map<QString, QString> mapped; // a few fields and the header each reads
    } cases[] = {
        {"tw_app_statement.csv",
         "以下資料僅供參考，實際成交以對帳單為準",
         "fills",
         "stock_tw",
         5,
         4,
         {{total, 1}},
         {{"symbol", "股名"}, {"tax", "交易稅"}, {"fee", "手續費"}}},
        {"tw_futures_trades.csv",
         "",
         "fills",
         "tw_futures",
         5,
         2,
         {{total, 2}, {"選擇權", 1}},
         {{"side", "交易"}, {"quantity", "口數"}, {"tax", "期交稅"}}},
        {"tw_order_report.csv",
         "",
         "fills",
         "stock_tw",
         3,
         1,
         {{"未成交的委託", 2}},
         {{"datetime", "交易日期"},
          {"quantity", "成交"},
          {"price", "成交均價"},
          {"side", "交易類別"},
          {"lotKind", "盤別"}}},
        {"ib_activity_statement.csv",
         "Trades",
         "fills",
         "stock_us",
         6,
         3,
         {{total, 2}, {"選擇權", 1}},
         {{"assetClass", "Asset Category"}, {"currency", "Currency"}, {"fee", "Comm/Fee"}}},
        {"ib_flex_query.csv",
         "TRNT",
         "fills",
         "stock_us",
         3,
         2,
         {{"分批明細", 1}},
         {{"executionId", "TradeID"}, {"datetime", "DateTime"}, {"side", "Buy/Sell"}}},
        {"schwab_transactions.csv",
         "",
         "fills",
         "stock_us",
         5,
         2,
         {{total, 1}, {"股息或利息", 1}, {"出入金或轉帳", 1}},
         {{"side", "Action"}, {"fee", "Fees & Comm"}}},
        {"fidelity_history.csv",
         "Brokerage",
         "fills",
         "stock_us",
         6,
         2,
         {{"股息或利息", 1}, {"出入金或轉帳", 1}, {"說明文字", 2}},
         {{"datetime", "Run Date"}, {"side", "Action"}, {"fee", "Commission ($)"}}},
        {"bybit_trade_history.csv",
         "",
         "fills",
         "crypto",
         2,
         2,
         {},
         {{"executionId", "Transaction ID"},
          {"orderId", "Order No"},
          {"datetime", "Transaction Time(UTC+0)"},
          {"fee", "Fees Paid"}}},
        {"robinhood_activity.csv",
         "",
         "fills",
         "stock_us",
         5,
         2,
         {{"股息或利息", 1}, {"出入金或轉帳", 1}, {"說明文字", 1}},
         {{"datetime", "Activity Date"}, {"side", "Trans Code"}, {"symbol", "Instrument"}}},
        {"thinkorswim_statement.csv",
         "Account Trade History",
         "fills",
         "stock_us",
         3,
         2,
         {{"選擇權", 1}},
         {{"datetime", "Exec Time"}, {"quantity", "Qty"}}},
        // The second fill of the first order leaves its symbol and side blank: they are the order's.
        {"futu_orders.csv",
         "",
         "fills",
         "stock_us",
         3,
         2,
         {{"未成交的委託", 1}},
         {{"symbol", "代码"},
          {"quantity", "成交数量"},
          {"price", "成交价格"},
          {"datetime", "成交时间"},
          {"fee", "合计费用"}}},
        {"binance_futures_trades.csv",
         "",
         "fills",
         "crypto",
         2,
         2,
         {},
         {{"executionId", "Trade ID"}, {"orderId", "Order ID"}, {"datetime", "Time"}}},
        {"bybit_closed_pnl.csv",
         "",
         "roundtrip",
         "crypto",
         2,
         2,
         {},
         {{"symbol", "Contracts"}, {"realizedPnl", "Closed P&L"}}},
        {"okx_position_history.csv",
         "",
         "roundtrip",
         "crypto",
         1,
         1,
         {},
         {{"closeTime", "Closed"}, {"quantity", "Closed amount"}, {"exit", "Avg. close price"}}},
        {"mt5_history_report.csv",
         "Positions",
         "roundtrip",
         "forex",
         2,
         2,
         {},
         {{"closeTime", "Time（第 9 欄）"}, {"exit", "Price（第 10 欄）"}}},
        {"mt4_closed_transactions.csv",
         "",
         "roundtrip",
         "forex",
         2,
         2,
         {},
         {{"tax", "Taxes"}, {"closeTime", "Close Time"}, {"symbol", "Item"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun r = cli({QStringLiteral("preview"), broker(c.file)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json.value(QStringLiteral("title")).toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(r.json.value(QStringLiteral("mode")).toString(), QString::fromUtf8(c.mode));
        EXPECT_EQ(r.json.value(QStringLiteral("asset")).toString(), QString::fromUtf8(c.asset));
        const QJsonObject summary = r.json.value(QStringLiteral("summary")).toObject();
        EXPECT_EQ(summary.value(QStringLiteral("rows")).toInt(), c.rows);
        EXPECT_EQ(summary.value(QStringLiteral("importable")).toInt(), c.trades);
        EXPECT_EQ(summary.value(QStringLiteral("unparsable")).toInt(), 0);
        EXPECT_EQ(skippedByReason(summary), c.skipped);
        const QJsonObject mapping = r.json.value(QStringLiteral("mapping")).toObject();
        for (const auto& [field, header] : c.mapped)
            EXPECT_EQ(mapping.value(field).toString(), header) << field.toStdString();
    }
}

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

// Files of closed positions give their trades and results from this reading alone: a result before
// costs takes the commission, taxes and swap in; a net one is kept as it is, its funding in the fee;
// without a cost column the fee settings give the fee.
TEST(BrokerCorpus, ClosedPositionFilesGiveTheirTradesAndResults)
{
    const struct {
        const char* file;
        QStringList trades; // asset, symbol, direction, quantity, entry, exit, result, fee, tax
    } cases[] = {
        {"mt5_history_report.csv",
         {QStringLiteral("forex|EURUSD|long|0.1|1.085|1.087|19.3|0.7|0"),
          QStringLiteral("metal|XAUUSD|short|0.05|2580.1|2575.1|24.55|0.45|0")}},
        {"mt4_closed_transactions.csv",
         {QStringLiteral("forex|gbpusd|long|0.5|1.265|1.269|196.1|3.9|0"),
          QStringLiteral("metal|xauusd|short|0.2|2120|2115|98.6|1.4|0")}},
        {"okx_position_history.csv", {QStringLiteral("crypto|BTC-USDT-SWAP|long|0.1|62000|62500|50|6.5|0")}},
        {"bybit_closed_pnl.csv",
         {QStringLiteral("crypto|ETHUSDT|long|0.5|3000|3060|29.88|1.6665|0"),
          QStringLiteral("crypto|ETHUSDT|short|0.2|3100|3050|9.93|0.6765|0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString db = QDir(pennaro::test::freshDir()).filePath(QStringLiteral("j.sqlite"));
        const CliRun r = cli({QStringLiteral("--db"), db, QStringLiteral("import"), broker(c.file)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json.value(QStringLiteral("imported")).toInt(), c.trades.size());
        EXPECT_EQ(
            stored(db, "asset_class, symbol, direction, quantity, price, exit_price, realized_pnl, fee, tax"),
            c.trades);
    }
}

} // namespace

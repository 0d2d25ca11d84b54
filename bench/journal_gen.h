#pragma once

// Journals for the benchmarks, written straight into a new journal file: five years of a busy day
// trader (Taiwan stocks and ETFs, index futures, US stocks, crypto; accounts in TWD, USD and USDT;
// tags, ratings, stops and targets, notes and screenshots; most rows imported, some typed in), in
// the order a trader adds them. The default shape has `open` trades still open or pending at the
// end and tags and notes on some rows; JournalShape::diligent() is the trader who writes a note,
// a strategy and mistakes on most rows and leaves about a twentieth open and a twentieth pending.

#include "data/app_database.h"
#include "data/operations.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

namespace pennaro::bench {

struct JournalShape {
    int trades = 100000;
    int open = 40; // the newest rows that are still open (a tenth of them pending orders)
    // Per mille of all rows, anywhere in the journal: open positions, pending orders, and rows with
    // a note, a strategy tag, mistake tags. Negative: the default shape (see above).
    int openPerMille = -1;
    int pendingPerMille = -1;
    int notePerMille = -1;
    int strategyPerMille = -1;
    int mistakePerMille = -1;

    // In field order: no fixed open tail, 5% open, 5% pending, 70% with a note, 80% with a
    // strategy, 60% with mistakes.
    static JournalShape diligent(int trades) { return {trades, 0, 50, 50, 700, 800, 600}; }
};

// The journal of a benchmark's "realistic" runs: the default shape, or the diligent trader's when
// PENNARO_BENCH_DILIGENT is set (the journal of the million-trade figures).
inline bool diligentBench() { return qEnvironmentVariableIsSet("PENNARO_BENCH_DILIGENT"); }
inline JournalShape realisticShape(int trades)
{
    return diligentBench() ? JournalShape::diligent(trades) : JournalShape{trades, 40};
}
inline const char* realisticName() { return diligentBench() ? "diligent" : "realistic"; }

inline void writeJournal(const QString& path, JournalShape shape)
{
    AppDatabase db(path);
    db.run([shape](SQLite::Database& c) {
          // Account 1 (TWD) comes with every journal.
          const std::pair<const char*, const char*> accounts[] = {
              {"證券戶", "TWD"}, {"美股複委託", "USD"}, {"幣安", "USDT"}};
          for (const auto& [name, currency] : accounts) {
              AccountsCompanion account = AccountsCompanion::insert(QString::fromUtf8(name));
              account.currency = QString::fromLatin1(currency);
              ops::insertAccount(c, account);
          }
          const auto perMille = [&shape](int value, int fallback) { return value >= 0 ? value : fallback; };
          const int notes1000 = perMille(shape.notePerMille, 100);
          const int strategies1000 = perMille(shape.strategyPerMille, 500);
          const int mistakes1000 = perMille(shape.mistakePerMille, 200);
          std::mt19937 random(20240305);
          const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
          const char* twStocks[] = {"2330", "2317", "2454", "2303",  "2882",   "2412", "3008",
                                    "2603", "2609", "1301", "2002",  "2891",   "3711", "2308",
                                    "6505", "0050", "0056", "00878", "006208", "2881"};
          const char* usStocks[] = {
              "AAPL", "MSFT", "NVDA", "TSLA", "AMZN", "META", "GOOGL", "AMD", "SPY", "QQQ"};
          const char* futures[] = {"TX", "MTX", "TMF"};
          const char* coins[] = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "BNBUSDT", "XRPUSDT"};
          const char* strategies[] = {
              "[\"突破\"]", "[\"回踩\"]", "[\"順勢\"]", "[\"逆勢\",\"區間\"]", "[\"搶反彈\"]"};
          const char* mistakes[] = {"[\"追單\"]", "[\"凹單\"]", "[\"不守停損\",\"重倉\"]", "[\"提前出場\"]"};
          const char* notes[] = {"開盤急拉追進，量縮出場",
                                 "照計畫停利",
                                 "消息面出場，下次等收盤確認",
                                 "停損太緊被洗",
                                 "早盤量能不足，等第二根K棒確認再進場，結果錯過了最好的位置，下次要更有耐心",
                                 "FOMC 前減碼",
                                 "跟著計畫走，沒有情緒交易",
                                 "止損後又追回去，連續兩筆虧損"};

          SQLite::Statement insert(
              c,
              "INSERT INTO trades (asset_class, symbol, kind, side, trade_flag, quantity, price, quote_currency, "
              "gross_amount, fee, fee_currency, tax, opened_at, fx_to_twd, fx_to_usd, source, source_ref, row_hash, "
              "direction, exit_price, leverage, realized_pnl, take_profit, stop_loss, rating, image_path, "
              "strategy_tag, mistake_tags, status, extras, note, created_at, account_id, closed_at) VALUES "
              "(?1, ?2, 'trade', ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?7, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
              "?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32)");
          const auto text = [&insert](int index, const QString& value) {
              insert.bind(index, value.toStdString());
          };
          const auto optional = [&insert](int index, bool present, const QString& value) {
              if (present)
                  insert.bind(index, value.toStdString());
              else
                  insert.bind(index);
          };

          SQLite::Transaction transaction(c);
          const std::int64_t end = QDateTime::currentSecsSinceEpoch() - 3600;
          const std::int64_t span = 5LL * 365 * 86400;
          std::int64_t importedAt = end - span;
          for (int i = 0; i < shape.trades; ++i) {
              const std::int64_t opened = end - span + span * i / shape.trades + pick(600);
              const int kind = pick(10); // 0-5 TW stocks, 6 futures, 7-8 US stocks, 9 crypto
              QString asset, symbol, currency, toTwd, toUsd, quantity, multiplier = QStringLiteral("1");
              double price = 0;
              const double usdRate = 29.5 + double((opened / 86400) % 400) / 100; // moves day by day
              if (kind <= 5) {
                  asset = QStringLiteral("stock_tw");
                  symbol = QString::fromLatin1(twStocks[pick(20)]);
                  currency = QStringLiteral("TWD");
                  quantity = QString::number((1 + pick(5)) * 1000);
                  price = 20 + pick(9000) / 10.0;
                  toTwd = QStringLiteral("1");
                  toUsd = QString::number(1 / usdRate, 'f', 7);
              } else if (kind == 6) {
                  asset = QStringLiteral("tw_futures");
                  const int contract = pick(3);
                  symbol = QString::fromLatin1(futures[contract]);
                  currency = QStringLiteral("TWD");
                  quantity = QString::number(1 + pick(3));
                  multiplier = QString::number(contract == 0 ? 200 : contract == 1 ? 50 : 10);
                  price = 15000 + pick(8000);
                  toTwd = QStringLiteral("1");
                  toUsd = QString::number(1 / usdRate, 'f', 7);
              } else if (kind <= 8) {
                  asset = QStringLiteral("stock_us");
                  symbol = QString::fromLatin1(usStocks[pick(10)]);
                  currency = QStringLiteral("USD");
                  quantity = QString::number(1 + pick(200));
                  price = 50 + pick(45000) / 100.0;
                  toTwd = QString::number(usdRate, 'f', 2);
                  toUsd = QStringLiteral("1");
              } else {
                  asset = QStringLiteral("crypto");
                  symbol = QString::fromLatin1(coins[pick(5)]);
                  currency = QStringLiteral("USDT");
                  quantity = QStringLiteral("0.") + QString::number(1 + pick(999));
                  price = 100 + pick(6000000) / 100.0;
                  toTwd = QString::number(usdRate, 'f', 2);
                  toUsd = QStringLiteral("1");
              }
              bool open = i >= shape.trades - shape.open;
              bool pending = open && i % 10 == 0;
              if (shape.openPerMille >= 0) {
                  const int draw = pick(1000);
                  pending = draw < shape.pendingPerMille;
                  open = pending || draw < shape.pendingPerMille + shape.openPerMille;
              }
              const bool isLong = pick(3) != 0;
              const double move = (pick(2001) - 1000) / 10000.0;
              const double exit = price * (1 + (isLong ? move : -move));
              const double units = quantity.toDouble() * multiplier.toDouble();
              const double pnl = (isLong ? exit - price : price - exit) * units - price * units * 0.001;
              const bool imported = pick(10) < 7;
              if (imported && pick(200) == 0)
                  importedAt = opened + 3600; // a new import run
              const bool swing = pick(5) == 0;

              text(1, asset);
              text(2, symbol);
              text(3, isLong ? QStringLiteral("buy") : QStringLiteral("sell"));
              text(4, swing ? QStringLiteral("normal") : QStringLiteral("day_trade"));
              text(5, quantity);
              text(6, QString::number(price, 'f', 2));
              text(7, currency);
              text(8, QString::number(price * units, 'f', 2));
              text(9, QString::number(std::max(20.0, price * units * 0.001425), 'f', 0));
              text(10,
                   asset == QStringLiteral("stock_tw") ? QString::number(exit * units * 0.0015, 'f', 0)
                                                       : QStringLiteral("0"));
              insert.bind(11, static_cast<int64_t>(opened));
              text(12, toTwd);
              text(13, toUsd);
              text(14, imported ? QStringLiteral("csv") : QStringLiteral("manual"));
              optional(15, imported, QStringLiteral("ORD-%1").arg(i));
              text(16,
                   QString::fromLatin1(
                       QByteArray::number(std::uint64_t(random()) * 2654435761u + std::uint64_t(i), 16)
                           .rightJustified(64, 'a')));
              text(17, isLong ? QStringLiteral("long") : QStringLiteral("short"));
              optional(18, !open, QString::number(exit, 'f', 2));
              optional(19, kind >= 6 && pick(3) == 0, QString::number(1 + pick(20)));
              optional(20, !open, QString::number(pnl, 'f', 2));
              optional(21, pick(10) < 3, QStringLiteral("[\"%1\"]").arg(price * 1.05, 0, 'f', 1));
              optional(22, pick(10) < 4, QString::number(price * 0.97, 'f', 1));
              if (pick(2) == 0)
                  insert.bind(23, 1 + pick(5));
              else
                  insert.bind(23);
              optional(
                  24, pick(50) == 0, QStringLiteral("[\"C:/Users/trader/Documents/images/%1.png\"]").arg(i));
              optional(25, pick(1000) < strategies1000, QString::fromUtf8(strategies[pick(5)]));
              optional(26, pick(1000) < mistakes1000, QString::fromUtf8(mistakes[pick(4)]));
              text(27,
                   pending ? QStringLiteral("pending")
                   : open  ? QStringLiteral("open")
                           : QStringLiteral("closed"));
              optional(28,
                       asset == QStringLiteral("stock_tw") && symbol.startsWith(QStringLiteral("00")),
                       QStringLiteral("{\"twEtf\":true}"));
              optional(29, pick(1000) < notes1000, QString::fromUtf8(notes[pick(8)]));
              insert.bind(30, static_cast<int64_t>(imported ? importedAt : opened + 60 + pick(3600)));
              // TWD rows in accounts 1 and 2, USD in 3, USDT in 4.
              insert.bind(31, kind <= 6 ? 1 + pick(2) : kind <= 8 ? 3 : 4);
              if (swing && !open)
                  insert.bind(32, static_cast<int64_t>(opened + 86400 * (1 + pick(10))));
              else
                  insert.bind(32);
              insert.exec();
              insert.reset();
          }
          transaction.commit();
      }).waitForFinished();
}

// A round-trip CSV export of `rows` crypto trades in 9 columns (order id, time, symbol, side,
// quantity, entry, exit, closed P&L, fee), as an exchange writes it.
inline void writeRoundTripCsv(const QString& path, int rows)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray text = "Order ID,Time,Symbol,Side,Qty,Entry Price,Exit Price,Closed P&L,Fee\n";
    const char* symbols[] = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "DOGEUSDT"};
    for (int i = 0; i < rows; ++i) {
        const int day = i / 200;
        const double entry = 1000 + (i % 997) * 0.5;
        const double exit = entry + ((i % 7) - 3) * 1.25;
        text += "ORD" + QByteArray::number(i) + ",2023-" +
                QByteArray::number(1 + day % 12).rightJustified(2, '0') + "-" +
                QByteArray::number(1 + day % 28).rightJustified(2, '0') + " " +
                QByteArray::number(i % 24).rightJustified(2, '0') + ":" +
                QByteArray::number(i % 60).rightJustified(2, '0') + ":00," + symbols[i % 5] + "," +
                (i % 3 ? "Buy" : "Sell") + ",0." + QByteArray::number(1 + i % 9) + "," +
                QByteArray::number(entry, 'f', 2) + "," + QByteArray::number(exit, 'f', 2) + "," +
                QByteArray::number((exit - entry) * 0.5, 'f', 4) + ",0." + QByteArray::number(100 + i % 50) +
                "\n";
    }
    file.write(text);
}

// A crypto exchange's fills export (time, symbol, side, price, quantity, fee, order id) of `trades`
// round trips over five years up to an hour ago, one after another, each a buy and a sale (a third of
// them short, the sale first) over 500 pairs; the last `open` trades have their opening fill only. Read
// in the fills mode it makes exactly `trades` trades. Returns the fills written.
inline int writeFillsCsv(const QString& path, int trades, int open = 40)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    std::mt19937 random(20240306);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const qint64 end = QDateTime::currentSecsSinceEpoch() - 3600;
    const qint64 span = 5LL * 365 * 86400;
    const qint64 step = std::max<qint64>(2, span / std::max(1, trades));
    int written = 0;
    QByteArray text = "Time,Symbol,Side,Price,Quantity,Fee,Order ID\n";
    text.reserve(1 << 22);
    const auto add = [&](qint64 second, int pair, bool buy, int cents, const QByteArray& quantity) {
        text += QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss").toLatin1();
        text += ",P" + QByteArray::number(pair) + "USDT," + (buy ? "Buy," : "Sell,") +
                QByteArray::number(cents / 100) + '.' +
                QByteArray::number(cents % 100).rightJustified(2, '0') + ',' + quantity + ",0." +
                QByteArray::number(1 + pick(9)) + ",O" + QByteArray::number(written) + '\n';
        ++written;
        if (text.size() > (1 << 22) - 256) {
            file.write(text);
            text.clear();
        }
    };
    for (int i = 0; i < trades; ++i) {
        const qint64 opened = end - span + span * i / trades;
        const int pair = pick(500);
        const bool isLong = pick(3) != 0;
        const int entry = 10000 + pick(6000000);
        const int exit = std::max(1, int(entry + qint64(pick(2001) - 1000) * entry / 20000));
        const QByteArray quantity = QByteArray::number(1 + pick(50)) + '.' + QByteArray::number(pick(1000));
        add(opened, pair, isLong, entry, quantity);
        if (i < trades - open)
            add(opened + 1 + pick(int(std::max<qint64>(1, step / 2))), pair, !isLong, exit, quantity);
    }
    file.write(text);
    return written;
}

} // namespace pennaro::bench

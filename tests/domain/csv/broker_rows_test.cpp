// Whole exports, written the way each platform writes them (with numbers of our own), read through the
// import's source reader, the guessed mapping (with the columns the guess does not find named by hand)
// and the row rules together.

#include "domain/csv/import_rows.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// Holds one sample export and the text its rows should read as. The cases use designated
// initialisers, which must follow the order of declaration here, so moving a member means
// reordering the cases that set it.
struct BrokerFile {
    // Printed with a failure, so it is what tells one broken case from another inside the shared
    // loop.
    const char* name;
    // UTF-8 text, turned into bytes by the QByteArray constructor that stops at the first NUL, so
    // a sample cannot contain a zero byte.
    const char* csv;
    // Fields the guess does not find, by header text; an empty header unmaps the field.
    std::vector<std::pair<const char*, const char*>> fields = {};
    // Picks the import mode and also the form summary() prints: direction with a result or two
    // prices when set, side with one price when not.
    bool roundTrip = false;
    // Replaces the asset class in the settings after the guess has run. The Taiwan stock cases
    // rely on the default and do not set it.
    AssetClass asset = AssetClass::stockTw;
    // A case that names a zone expects its times converted to UTC and marked Z. In
    // America/New_York 10:15:22 on 4 March becomes 15:15:22Z (five hours), while 15:45:00 on 5
    // July becomes 19:45:00Z (four), so winter and summer offsets are both covered.
    const char* zone = "";
    // One line per data row, in file order. A row that is refused still takes its line, with the
    // reason in place of the values.
    std::vector<const char*> expected = {};
};

// Formats a time so that the two kinds of result stay apart: a converted instant ends in Z, while
// a clock time whose zone is not known has no suffix. A case therefore fails when a zone is
// applied by mistake or lost, even if the digits agree.
QString timeText(const QDateTime& t)
{
    QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Milliseconds are added just when there are some, so expected lines from exports with whole
    // seconds stay short. The zzz format pads to three digits: 09:04:46.900 prints as ".900", not
    // ".9".
    if (t.time().msec() != 0)
        text += t.toString(QStringLiteral(".zzz"));
    // The suffix depends on the time spec alone, so a QDateTime that carries some other zone or
    // offset would print like a local one.
    return t.timeSpec() == Qt::UTC ? text + u'Z' : text;
}

// One line per row: "2024-03-04T10:15:22 2330 buy open day 1000 @ 601", "… long 2 pnl 35.6", or "✕ reason".
QString summary(const RowValues& v, bool roundTrip)
{
    // Leaves before any other value is read. The optional price, entry and exit are dereferenced
    // further down without a check, which relies on a row without an error having them.
    if (v.error)
        return QStringLiteral("✕ ") + *v.error;
    QStringList parts{timeText(v.date), v.symbol};
    // Futures rows show the month in one form whatever the file wrote: 202403 is expected as
    // 2024-03 and 2024/04 as 2024-04.
    if (!v.contractMonth.isEmpty())
        parts << v.contractMonth;
    // A round trip returns from inside this block, so side, open or close and the day-trade mark
    // do not appear in its line.
    if (roundTrip) {
        parts << (v.direction == Direction::long_ ? QStringLiteral("long") : QStringLiteral("short"))
              << v.quantity.toString();
        // A result stated by the file wins over the prices. The MetaTrader row has both 1.10512
        // and 1.10698 but prints "pnl 18.6". With no stated result, both prices must be present,
        // since the other branch dereferences them.
        if (v.realizedPnl)
            parts << QStringLiteral("pnl") << v.realizedPnl->toString();
        else
            parts << v.entry->toString() + QStringLiteral("→") + v.exit->toString();
        return parts.join(u' ');
    }
    parts << (v.side == Side::buy ? QStringLiteral("buy") : QStringLiteral("sell"));
    // A row whose effect is neither open nor close prints neither word. "Buy" from Schwab gives
    // plain "buy", while "Sell Short" gives "sell open", so an effect wrongly read into a plain
    // buy shows up as an extra word.
    if (v.effect == PositionEffect::open)
        parts << QStringLiteral("open");
    if (v.effect == PositionEffect::close)
        parts << QStringLiteral("close");
    // Day-trade codes such as 沖賣 and 現沖賣出 are expected to set this mark without claiming an open
    // or a close.
    if (v.dayTrade)
        parts << QStringLiteral("day");
    // Quantities appear after unit handling and without trailing zeros: 0.1800000000SOL prints as
    // 0.18, 3 board lots as 3000, and the odd lot 500股 stays 500.
    parts << v.quantity.toString() << QStringLiteral("@") << v.price->toString();
    return parts.join(u' ');
}

// Takes one sample from raw bytes to printed rows in the order guess, overrides, fit, read. The
// settings come from the caller, so a test can preset values before the call and go on using the
// finished mapping after it.
QStringList readFile(const BrokerFile& file, ImportSettings& s)
{
    // Headers and rows are taken from this one table, so a column number found in the headers also
    // addresses the cells of its rows.
    const ImportTable source = findTradeTable(importSourceFromBytes(QByteArray(file.csv)).grid);
    const ImportGuess guess = guessImport(source);
    applyFileGuess(s, guess, source);
    // Set after the file guess, so the case has the last word on the mode, and before
    // applyMapping, which receives settings that already carry it.
    s.mode = file.roundTrip ? ImportMode::roundTrip : ImportMode::single;
    applyMapping(s, guess);
    s.assetClass = file.asset;
    // Takes the place of any zone the guess set. A zone written in the file still counts:
    // "Date(UTC)" yields Z times in a case that names no zone, and (美東) in a cell turns 10:24:45
    // into 15:24:45Z.
    s.fileZone = QByteArray(file.zone);
    for (const auto& [field, header] : file.fields) {
        // The guessed column goes first, whatever follows, so a field named without a header ends
        // up unmapped. The case with separate date and time columns uses this to give up the
        // single datetime column.
        s.mapping.remove(QString::fromLatin1(field));
        // An exact match on the headers as they were read, giving the first one found or -1.
        // Naming 成交 therefore cannot land on 成交均價, and the tabbed header cells match their plain
        // names just when the reader has stripped the tabs.
        const qsizetype column = source.headers.indexOf(QString::fromUtf8(header));
        if (*header != 0) {
            // ASSERT_* macros need a function that returns void, so a missing header is reported
            // here and the loop carries on, storing -1 for the field.
            EXPECT_GE(column, 0) << file.name << ": no column " << header;
            s.mapping.insert(QString::fromLatin1(field), int(column));
        }
    }
    // Runs once the mapping is final and sees the whole table, whereas readRow gets a single row.
    // Whatever depends on other rows has to be in the settings by now: 03/04/2024 in the European
    // sample is 3 April, and the 15/03/2024 above it rules out month-first order.
    fitToFile(s, source.headers, source.rows);
    QStringList lines;
    for (const QStringList& row : source.rows)
        lines << summary(readRow(row, s), file.roundTrip);
    return lines;
}

// The cases pin readings that are easy to break. A negative quantity gives a sell when there is no
// side column, and loses its sign either way: -100 becomes "sell close 100". For closed positions
// the direction is the opening one, so "Close Long" and a plain closing "Sell" both give long.
// Product names and codes meet in one symbol: MXF and 小型臺指 are both MTX. Schwab dates have no part
// above 12, yet 03/04/2024 must be 4 March for US stocks. Of the two MetaTrader Time columns, the
// first dates the row.
const BrokerFile files[] = {
    {.name = "Taiwan broker app: names only, no time, cash and day-trade codes",
     .csv = "\xEF\xBB\xBF股名,日期,成交股數,淨收付金額,買賣別,成交價,成本,手續費,交易稅,委託書號\n"
            "台積電,2024/03/04,\"1,000\",\"-601,856\",現買,601,\"601,856\",856,0,B1234\n"
            "台積電,2024/03/04,\"1,000\",\"603,232\",沖賣,605,0,862,906,B1240\n"
            "鴻海,2024/03/05,\"2,000\",\"-300,428\",沖買,150,\"300,428\",428,0,B1301\n",
     .fields = {{"symbol", "股名"}},
     .expected = {"2024-03-04T00:00:00 台積電 buy 1000 @ 601",
                  "2024-03-04T00:00:00 台積電 sell day 1000 @ 605",
                  "2024-03-05T00:00:00 鴻海 buy day 2000 @ 150"}},
    {.name = "Taiwan statement: ROC dates, listed and OTC codes, code-name products",
     .csv = "交易日期,CD,股票名稱,股數,單價,手續費,交易稅,證所稅,淨收付金額,委託書號\n"
            "113/05/02,集買,2884 國票金,\"3,000\",17.35,74,0,0,\"52,124(付)\",Q001\n"
            "113/05/02,OT賣,8069 元太,500,262.5,187,393,0,\"130,670(收)\",Q002\n"
            "1130506,集賣,2884 國票金,\"3,000\",17.9,76,161,0,\"53,463(收)\",Q003\n",
     .fields = {{"side", "CD"}, {"symbol", "股票名稱"}},
     .expected = {"2024-05-02T00:00:00 2884 buy 3000 @ 17.35",
                  "2024-05-02T00:00:00 8069 sell 500 @ 262.5",
                  "2024-05-06T00:00:00 2884 sell 3000 @ 17.9"}},
    {.name = "Taiwan investment detail: margin, short sale and day trade in one class column",
     .csv = "成交日期,交易類別,股票名稱,幣別,成交股數,成交單價,成交價金,手續費,交易稅,淨收額,淨付額\n"
            "2024/03/04,融資買進,長榮,TWD,\"2,000\",180.5,\"361,000\",514,0,0,\"145,514\"\n"
            "2024/03/04,融券賣出,陽明,TWD,\"1,000\",62.3,\"62,300\",88,186,\"62,026\",0\n"
            "2024/03/05,現沖賣出,長榮,TWD,\"2,000\",182,\"364,000\",518,546,\"362,936\",0\n",
     .fields = {{"side", "交易類別"}, {"symbol", "股票名稱"}, {"price", "成交單價"}},
     .expected = {"2024-03-04T00:00:00 長榮 buy open 2000 @ 180.5",
                  "2024-03-04T00:00:00 陽明 sell open 1000 @ 62.3",
                  "2024-03-05T00:00:00 長榮 sell day 2000 @ 182"}},
    {.name = "Taiwan statement with 買賣 beside the trade class",
     .csv = "成交日期,股票代號,名稱,交易種類,買賣,交易類別,成交數量,單價,價金,手續費,交易稅,應收付款\n"
            "2024/03/06,2603,長榮,普通,賣,融券,1000,185,\"185,000\",263,555,\"184,182\"\n"
            "2024/03/07,2603,長榮,普通,買,融券,1000,179,\"179,000\",255,0,\"-179,255\"\n"
            "2024/03/07,2330,台積電,普通,買,融資,1000,610,\"610,000\",869,0,\"-244,869\"\n",
     .fields = {{"openClose", "交易類別"}},
     .expected = {"2024-03-06T00:00:00 2603 sell open 1000 @ 185",
                  "2024-03-07T00:00:00 2603 buy close 1000 @ 179",
                  "2024-03-07T00:00:00 2330 buy open 1000 @ 610"}},
    {.name = "Taiwan order report: tabbed header cells, name(code), board lots in 張, odd lots in 股",
     .csv =
         "委託時間,\t委託書號,\t盤別,\t交易類別,\t委託種類,\t股票名稱,\t原委託,\t價格,\t取消,\t成交,\t成交均價,"
         "\t來源別,\t交易日期,\t狀態\n"
         "2026/10/06 09:04:46.900,K0001,整股,現股買進,ROD,國票金(2884),3,17.5,0,3,17.45,網路,2026/10/06,完全成交\n"
         "2026/10/06 10:12:03.120,K0002,盤中零股,現股賣出,ROD,國巨*(2327),500股,610,0,500股,609,網路,"
         "2026/10/06,完全成交\n",
     .fields = {{"datetime", "委託時間"},
                {"side", "交易類別"},
                {"symbol", "股票名稱"},
                {"quantity", "成交"},
                {"price", "成交均價"},
                {"lotKind", "盤別"}},
     .expected = {"2026-10-06T09:04:46.900 2884 buy 3000 @ 17.45",
                  "2026-10-06T10:12:03.120 2327 sell 500 @ 609"}},
    {.name = "Taiwan futures trade records: ROC dates, product codes and names, 新/平 codes",
     .csv = "成交日期,委託書號,交易所,商品代號,交割月份,履約價格,權別,交易,口數,成交價格,期交稅,手續費,"
            "權利金/平倉損益\n"
            "113/03/04,F001,TAIFEX,MXF,202403,,,新買,2,19850,16,50,\n"
            "113/03/04,F002,TAIFEX,小型臺指,202403,,,平賣,2,19910,16,50,6000\n"
            "113/03/05,F003,TAIFEX,TXF,2024/04,,,新賣,1,19920,80,50,\n",
     .fields = {{"side", "交易"}, {"contractMonth", "交割月份"}},
     .asset = AssetClass::twFutures,
     .expected = {"2024-03-04T00:00:00 MTX 2024-03 buy open 2 @ 19850",
                  "2024-03-04T00:00:00 MTX 2024-03 sell close 2 @ 19910",
                  "2024-03-05T00:00:00 TX 2024-04 sell open 1 @ 19920"}},
    {.name = "Interactive Brokers statement rows: signed quantities, no side column, O/C codes",
     .csv = "Symbol,Date/Time,Quantity,T. Price,Proceeds,Comm/Fee,Realized P/L,Code\n"
            "XYZ,\"2024-01-02, 10:00:00\",100,10,-1000,-1,0,O\n"
            "XYZ,\"2024-01-03, 15:30:00\",-100,10.5,1050,-1,48,C;P\n",
     .asset = AssetClass::stockUs,
     .expected = {"2024-01-02T10:00:00 XYZ buy open 100 @ 10",
                  "2024-01-03T15:30:00 XYZ sell close 100 @ 10.5"}},
    {.name = "Interactive Brokers flex query: yyyyMMdd;HHmmss in New York",
     .csv =
         "\"ClientAccountID\",\"Symbol\",\"DateTime\",\"Buy/Sell\",\"Quantity\",\"TradePrice\",\"IBCommission\","
         "\"Open/CloseIndicator\",\"TradeID\"\n"
         "\"U123\",\"AAPL\",\"20240304;101522\",\"BUY\",\"50\",\"171.25\",\"-1\",\"O\",\"9001\"\n"
         "\"U123\",\"AAPL\",\"20240705;154500\",\"SELL\",\"-50\",\"173.8\",\"-1\",\"C\",\"9002\"\n",
     .asset = AssetClass::stockUs,
     .zone = "America/New_York",
     .expected = {"2024-03-04T15:15:22Z AAPL buy open 50 @ 171.25",
                  "2024-07-05T19:45:00Z AAPL sell close 50 @ 173.8"}},
    {.name = "Schwab: month-first dates without a time, as of, dollar signs, short sale and cover",
     .csv =
         "\"Date\",\"Action\",\"Symbol\",\"Description\",\"Quantity\",\"Price\",\"Fees & Comm\",\"Amount\"\n"
         "\"03/04/2024\",\"Buy\",\"NVDA\",\"NVIDIA CORP\",\"10\",\"$852.37\",\"\",\"-$8,523.70\"\n"
         "\"03/06/2024 as of 03/05/2024\",\"Sell Short\",\"TSLA\",\"TESLA INC\",\"5\",\"$181.20\",\"$0.03\","
         "\"$905.97\"\n"
         "\"03/08/2024\",\"Buy to Cover\",\"TSLA\",\"TESLA INC\",\"5\",\"$175.00\",\"\",\"-$875.00\"\n",
     .asset = AssetClass::stockUs,
     .expected = {"2024-03-04T00:00:00 NVDA buy 10 @ 852.37",
                  "2024-03-05T00:00:00 TSLA sell open 5 @ 181.2",
                  "2024-03-08T00:00:00 TSLA buy close 5 @ 175"}},
    {.name = "Fidelity: YOU BOUGHT / YOU SOLD, sells with negative quantities",
     .csv = "Run Date,Action,Symbol,Description,Type,Price ($),Quantity,Commission ($),Fees ($),Amount ($)\n"
            "03/11/2024,YOU BOUGHT APPLE INC (AAPL) (Cash),AAPL,APPLE INC,Cash,172.75,15,,,-2591.25\n"
            "03/13/2024,YOU SOLD APPLE INC (AAPL) (Cash),AAPL,APPLE INC,Cash,170.1,-15,,0.02,2551.48\n",
     .fields = {{"datetime", "Run Date"}},
     .asset = AssetClass::stockUs,
     .expected = {"2024-03-11T00:00:00 AAPL buy 15 @ 172.75", "2024-03-13T00:00:00 AAPL sell 15 @ 170.1"}},
    {.name = "Robinhood: M/D/YYYY, accounting amounts, trans codes",
     .csv =
         "\"Activity Date\",\"Process Date\",\"Settle Date\",\"Instrument\",\"Description\",\"Trans Code\","
         "\"Quantity\",\"Price\",\"Amount\"\n"
         "\"3/4/2024\",\"3/4/2024\",\"3/6/2024\",\"AMD\",\"Advanced Micro\nDevices\",\"Buy\",\"20\",\"$205.10\","
         "\"($4,102.00)\"\n"
         "\"3/14/2024\",\"3/14/2024\",\"3/18/2024\",\"AMD\",\"Advanced Micro Devices\",\"STC\",\"20\",\"$181.55\","
         "\"$3,631.00\"\n",
     .fields = {{"datetime", "Activity Date"}, {"side", "Trans Code"}},
     .asset = AssetClass::stockUs,
     .expected = {"2024-03-04T00:00:00 AMD buy 20 @ 205.1",
                  "2024-03-14T00:00:00 AMD sell close 20 @ 181.55"}},
    {.name = "thinkorswim trade history: M/D/YY with a 24-hour time, signed quantities, Pos Effect",
     .csv = ",Exec Time,Spread,Side,Qty,Pos Effect,Symbol,Exp,Strike,Type,Price,Net Price,Order Type\n"
            ",7/14/26 04:18:04,STOCK,BUY,+88,TO OPEN,QQQ,,,STOCK,481.02,481.02,LMT\n"
            ",7/15/26 10:02:55,STOCK,SELL,-88,TO CLOSE,QQQ,,,STOCK,484.5,484.5,MKT\n",
     .fields = {{"datetime", "Exec Time"}, {"openClose", "Pos Effect"}},
     .asset = AssetClass::stockUs,
     .expected = {"2026-07-14T04:18:04 QQQ buy open 88 @ 481.02",
                  "2026-07-15T10:02:55 QQQ sell close 88 @ 484.5"}},
    {.name = "Futu (Simplified Chinese): zones in the cell, filled@average, 沽空",
     .csv =
         "方向,代码,名称,订单价格,订单数量,交易状态,已成交@均价,下单时间,成交数量,成交价格,成交时间,合计费用\n"
         "买入,NVDA,英伟达,130.00,10,全部成交,10@129.85,2025/11/26 10:24:41 (美东),10,129.85,"
         "2025/11/26 10:24:45 (美东),1.99\n"
         "卖出,NVDA,英伟达,140.00,10,全部成交,10@140.00,2025/12/01 09:40:00 (美东),10,140,"
         "2025/12/01 09:40:02 (美东),2.05\n"
         "沽空,00700,腾讯控股,380.00,100,全部成交,100@380.00,2025/11/27 10:00:00 (香港),100,380,"
         "2025/11/27 10:00:01 (香港),30.5\n",
     .fields = {{"datetime", "成交时间"},
                {"symbol", "代码"},
                {"quantity", "已成交@均价"},
                {"price", "已成交@均价"}},
     .asset = AssetClass::stockUs,
     .expected = {"2025-11-26T15:24:45Z NVDA buy 10 @ 129.85",
                  "2025-12-01T14:40:02Z NVDA sell 10 @ 140",
                  "2025-11-27T02:00:01Z 00700 sell open 100 @ 380"}},
    {.name = "Binance spot: UTC in the header, amounts with their coin stuck on",
     .csv = "Date(UTC),Pair,Side,Price,Executed,Amount,Fee\n"
            "2024-03-04 08:15:02,SOLUSDT,BUY,130.55,0.1800000000SOL,23.499USDT,0.00018SOL\n"
            "2024-03-05 21:40:10,SOLUSDT,SELL,139.10,0.1800000000SOL,25.038USDT,0.025038USDT\n",
     .asset = AssetClass::crypto,
     .expected = {"2024-03-04T08:15:02Z SOLUSDT buy 0.18 @ 130.55",
                  "2024-03-05T21:40:10Z SOLUSDT sell 0.18 @ 139.1"}},
    {.name = "Binance futures: yy-MM-dd times, fees with their unit after a space",
     .csv =
         "Uid,Time,Symbol,Side,Price,Quantity,Amount,Fee,Realized Profit,Buyer,Maker,Trade ID,Order ID\n"
         "123,26-01-19 11:52:00,BTCUSDT,BUY,94210.5,0.004,376.842 USDT,0.15073680 USDT,0,true,false,5001,7001\n",
     .asset = AssetClass::crypto,
     .expected = {"2026-01-19T11:52:00 BTCUSDT buy 0.004 @ 94210.5"}},
    {.name = "Bybit closed P&L: the closing direction, UTC+0 in the header",
     .csv =
         "Contracts,Closing Direction,Qty,Entry Price,Exit Price,Closed P&L,Exit Type,Trade Time(UTC+0),Order No,"
         "Create Time,Symbol Type\n"
         "BTCUSDT,Close Long,0.010,61020.5,61980.0,9.1123,Trade,2024-03-04 10:15:22,O-1,2024-03-04 09:00:00,"
         "Perpetual\n"
         "ETHUSDT,Close Short,0.5,3510.2,3450.0,29.8877,Trade,2024-03-05 02:01:00,O-2,2024-03-05 01:00:00,"
         "Perpetual\n"
         "ETHUSDT,Sell,0.2,3500,3550,9.9,Trade,2024-03-06 11:00:00,O-3,2024-03-06 10:00:00,Perpetual\n",
     .fields = {{"symbol", "Contracts"}},
     .roundTrip = true,
     .asset = AssetClass::crypto,
     .expected = {"2024-03-04T10:15:22Z BTCUSDT long 0.01 pnl 9.1123",
                  "2024-03-05T02:01:00Z ETHUSDT short 0.5 pnl 29.8877",
                  "2024-03-06T11:00:00Z ETHUSDT long 0.2 pnl 9.9"}},
    {.name = "Bybit spot orders: the time before the date",
     .csv = "Symbol,Side,Filled Price,Filled Qty,Order Time\n"
            "BTCUSDT,Buy,90512.3,0.0015,14:35:10 2024-11-16\n",
     .fields = {{"datetime", "Order Time"}},
     .asset = AssetClass::crypto,
     .expected = {"2024-11-16T14:35:10 BTCUSDT buy 0.0015 @ 90512.3"}},
    {.name = "OKX position history: long and short",
     .csv = "Instrument,Direction,Opened,Closed,Avg. entry price,Avg. close price,Closed amount,PnL,Fee\n"
            "BTC-USDT-SWAP,long,2024-03-04 10:00:00,2024-03-04 12:00:00,62000,62356,2,35.6,-1.2\n"
            "ETH-USDT-SWAP,short,2024-03-05 10:00:00,2024-03-05 11:30:00,3500,3480,10,20,-0.8\n",
     .fields = {{"datetime", "Opened"}, {"quantity", "Closed amount"}},
     .roundTrip = true,
     .asset = AssetClass::crypto,
     .zone = "UTC",
     .expected = {"2024-03-04T10:00:00Z BTC-USDT-SWAP long 2 pnl 35.6",
                  "2024-03-05T10:00:00Z ETH-USDT-SWAP short 10 pnl 20"}},
    {.name = "MetaTrader 5 positions: dotted dates on the server's clock, lots",
     .csv =
         "Time,Position,Symbol,Type,Volume,Price,S / L,T / P,Time,Price,Commission,Swap,Profit\n"
         "2026.09.15 10:23:45,50001,EURUSD,buy,0.10,1.10512,,,2026.09.15 16:40:02,1.10698,-0.70,0,18.60\n"
         "2026.01.12 09:00:00,50002,XAUUSD,sell,0.05 Lots,2651.20,,,2026.01.12 11:00:00,2645.00,-0.35,-1.2,"
         "31.00\n",
     .roundTrip = true,
     .asset = AssetClass::forex,
     .zone = "Europe/Athens",
     .expected = {"2026-09-15T07:23:45Z EURUSD long 0.1 pnl 18.6",
                  "2026-01-12T07:00:00Z XAUUSD short 0.05 pnl 31"}},
    {.name = "A European platform: semicolons, decimal commas, day-first dates",
     .csv = "Date;Symbol;Side;Quantity;Price;Fee\n"
            "15/03/2024 10:00:00;EURUSD;Buy;0,10;1,09000;0,70\n"
            "03/04/2024 11:30:00;EURUSD;Sell;0,10;1,09500;0,70\n",
     .asset = AssetClass::forex,
     .expected = {"2024-03-15T10:00:00 EURUSD buy 0.1 @ 1.09",
                  "2024-04-03T11:30:00 EURUSD sell 0.1 @ 1.095"}},
    {.name = "Separate date and time columns, full-width digits, a side that is no word",
     .csv = "成交日期,成交時間,商品代號,買賣別,成交股數,成交價\n"
            "2024/03/04,09:01:02,2330,買進,1000,601\n"
            "２０２４/０３/０５,下午 01:25:00,2317,賣出,2000,150.5\n"
            "2024/03/06,09:30:00,2317,X,1000,151\n"
            "2024/13/45,09:30:00,2317,賣出,1000,151\n",
     .fields = {{"datetime", ""}, {"date", "成交日期"}, {"time", "成交時間"}},
     .expected = {"2024-03-04T09:01:02 2330 buy 1000 @ 601",
                  "2024-03-05T13:25:00 2317 sell 2000 @ 150.5",
                  "✕ 買賣方向無法判讀：X",
                  "✕ 時間無法解析：2024/13/45 09:30:00"}},
};

TEST(BrokerRows, EachPlatformsExportReadsRight)
{
    for (const BrokerFile& file : files) {
        // New settings for each file, because readFile writes into them and a mapping or zone left
        // from one platform would change how the next one reads.
        ImportSettings settings;
        const QStringList lines = readFile(file, settings);
        QStringList expected;
        for (const char* line : file.expected)
            expected << QString::fromUtf8(line);
        // Comparing the joined text also catches missing, extra and reordered rows, not just wrong
        // values. As this is an EXPECT, a failing platform does not stop the ones after it.
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << file.name;
    }
}

// The futures product name becomes the instrument code, so the round trip finds its point value.
TEST(BrokerRows, FuturesNamesFindTheirPointValue)
{
    // The sample has two prices and no profit column, and names its products in words, so the
    // amounts checked below depend on the name being turned into a code first.
    const BrokerFile file{.name = "futures round trips",
                          .csv = "平倉日期,商品名稱,買賣別,口數,進場價,出場價\n"
                                 "113/03/04,小型臺指,買進,2,19850,19910\n"
                                 "113/03/04,微台,賣出,1,19900,19880\n",
                          .fields = {{"datetime", "平倉日期"}},
                          .roundTrip = true,
                          .asset = AssetClass::twFutures};
    ImportSettings s;
    s.quoteCurrency = QStringLiteral("TWD");
    // Keyed by code and not by the product name in the file. The amount for 小型臺指 can come out with
    // a factor of 50 just when the name has become MTX; likewise 微台 has to become TMF to pick up
    // 10.
    s.pointValues.insert(QStringLiteral("MTX"), Decimal::fromInt(50));
    s.pointValues.insert(QStringLiteral("TMF"), Decimal::fromInt(10));
    const QStringList lines = readFile(file, s);
    // Must be an ASSERT, as rows 0 and 1 are indexed below.
    ASSERT_EQ(lines.size(), 2);
    // readFile returns text alone, so the same bytes are read again to get the raw cells. They fit
    // the mapping left in the settings because the table is the same.
    const ImportTable source = findTradeTable(importSourceFromBytes(QByteArray(file.csv)).grid);
    // Uses the settings as readFile left them, with mapping, mode and asset class in place;
    // building before that call would have no mapping to work from.
    const auto small = build(source.rows[0], s, fallbackFx(QStringLiteral("TWD")));
    const auto micro = build(source.rows[1], s, fallbackFx(QStringLiteral("TWD")));
    // Both results are dereferenced below, so the test has to stop here if either row could not be
    // built.
    ASSERT_TRUE(small && micro);
    EXPECT_EQ(small->symbol.value(), QStringLiteral("MTX"));
    // The gross amount is taken at the entry price. Using the exit of 19910 would give 1991000
    // instead.
    EXPECT_EQ(small->grossAmount.value(), QStringLiteral("1985000")); // 2 × 19850 × 50
    EXPECT_EQ(micro->grossAmount.value(), QStringLiteral("199000"));  // 1 × 19900 × 10
    EXPECT_EQ(micro->direction.value(), OptText(QStringLiteral("short")));
}

} // namespace

/*
 * Holds the constant word lists behind the CSV header guess and hands them out as read-only spans.
 * A lookup by field key scans one of four tables (strong, fallback, denied, exact-only) for that
 * key's row and returns its words in the order written, while the lists that belong to no single
 * field are returned whole. Words are stored in lower case and Traditional characters, so a header
 * has to be brought to that form before it is compared; traditionalForm does the character part,
 * one character at a time. Nothing here changes at run time, and the functions can be called in
 * any order.
 */
#include "domain/csv/csv_vocabulary.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pennaro {

namespace {

using Words = std::span<const QStringView>;

// The word lists are laid out by hand, a line of words at a time.
// clang-format off
// Execution ids come before order numbers: one order covers its partial fills.
constexpr QStringView kStrongOrderId[] = {u"成交序號", u"成交編號", u"trade id", u"tradeid", u"execution id",
    u"exec id", u"deal id", u"fill id", u"transaction id", u"txid", u"tx id", u"委託書號", u"委託序號",
    u"訂單編號", u"訂單號", u"單號", u"order no", u"order id", u"orderid", u"order number",
    u"order reference", u"position id", u"ticket", u"reference", u"position", u"deal"};
// Each of these words contains a fee word: "fee coin" holds "fee", 手續費幣別 holds 手續費. A fee currency
// header therefore hits the fee list too, and telling the two apart needs more than the strong
// words.
constexpr QStringView kStrongFeeCurrency[] = {u"手續費幣別", u"fee coin", u"fee unit", u"fee currency",
    u"fee ccy", u"commission currency", u"ib commission currency"};
// Sums such as 合計費用 and "total fees" stand ahead of single charges, and longer phrases ahead of
// the words inside them: 交易手續費 comes before 手續費, and the bare "fee" is last.
constexpr QStringView kStrongFee[] = {u"合計費用", u"總費用", u"total fees", u"交易手續費", u"手續費用", u"手續費",
    u"fees & comm", u"fees and comm", u"comm/fee", u"commission", u"ibcommission", u"comm in", u"fee paid",
    u"fees paid", u"reg fee", u"佣金", u"fees", u"fee"};
constexpr QStringView kStrongTax[] = {u"證券交易稅", u"證交稅", u"交易稅", u"期交稅", u"證所稅", u"印花稅", u"扣繳稅額",
    u"稅額", u"稅款", u"withholding tax", u"transaction tax", u"stamp duty", u"taxes", u"tax", u"稅"};
constexpr QStringView kStrongEntry[] = {u"進場價", u"開倉價", u"建倉均價", u"買入均價", u"買進均價", u"單價/進場",
    u"買價", u"買進價", u"買入價", u"entry price", u"avg entry", u"average entry", u"avg. entry", u"open price",
    u"open rate", u"entry"};
constexpr QStringView kStrongExit[] = {u"出場價", u"平倉價", u"平倉均價", u"賣出均價", u"賣價", u"賣出價",
    u"exit price", u"avg exit", u"average exit", u"avg. close price", u"avg close price",
    u"average close price", u"close price", u"close rate", u"exit"};
// Net results precede gross ones, and the bare "profit", 損益 and "p/l" come at the end because they
// don't say whether costs are included. That question is left to pnlBeforeCosts in
// CsvMappingResult.
constexpr QStringView kStrongRealizedPnl[] = {u"已實現損益", u"已實現盈虧", u"實際損益金額", u"實際損益", u"平倉損益",
    u"平倉盈虧", u"損益金額", u"淨損益", u"closed p&l", u"closed pnl", u"realized p/l", u"realised p/l",
    u"realized pnl", u"realizedpnl", u"fifopnlrealized", u"realized profit", u"gain/loss ($)", u"gain/loss",
    u"net p&l", u"net pnl", u"net profit", u"gross p&l", u"gross pnl", u"gross p/l", u"realized", u"realised",
    u"profit", u"盈虧", u"損益", u"pnl", u"p&l", u"p/l"};
constexpr QStringView kStrongTotal[] = {u"成交金額", u"成交價金", u"價金", u"應收付金額", u"淨收付金額", u"淨收付",
    u"filled value", u"trade money", u"trademoney", u"turnover", u"proceeds", u"net cash", u"net amount",
    u"total"};
// Code words such as 股票代號 stand ahead of 股票名稱 and the bare name words, so in list order an export
// with both columns offers the code before the display name.
constexpr QStringView kStrongSymbol[] = {u"商品代號", u"證券代號", u"股票代號", u"商品代碼", u"股票代碼", u"證券代碼",
    u"交易對", u"商品名稱", u"instrument symbol", u"spot pairs", u"trading pair", u"商品", u"股票", u"標的",
    u"代號", u"代碼", u"symbol", u"instrument", u"contracts", u"contract", u"market", u"pair", u"ticker",
    u"item", u"股票名稱", u"證券名稱", u"股名", u"名稱", u"name"};
// "closing direction" must stay ahead of "direction", which it contains: it names the opposite
// sense, the case CsvMappingResult marks with sideIsClosing. 交易 is last since it also begins 交易時間,
// 交易稅 and 交易對.
constexpr QStringView kStrongSide[] = {u"買賣別", u"交易別", u"買賣方向", u"買賣", u"closing direction",
    u"long / short", u"long/short", u"buy/sell", u"buysell", u"b/s", u"方向", u"direction", u"side",
    u"action", u"trans code", u"交易"};
// 成交 is last because it is also the start of 成交價, 成交日期 and 成交金額, which belong to other fields;
// kExactQuantity lists it as well.
constexpr QStringView kStrongQuantity[] = {u"成交股數", u"成交數量", u"成交口數", u"成交張數", u"filled quantity",
    u"filled qty", u"fill qty", u"closed amount", u"closed qty", u"closed quantity", u"quantity", u"qty",
    u"數量", u"股數", u"口數", u"張數", u"units / contracts", u"executed", u"volume", u"size", u"成交"};
// A fill's own price before its order's average: fill rows below an order carry only their own.
constexpr QStringView kStrongPrice[] = {u"成交價格", u"平均成交價", u"成交均價", u"成交單價", u"成交價", u"平均價格",
    u"avg. filled price", u"avg filled price", u"average price", u"avg. price", u"avg price", u"filled price",
    u"fill price", u"t. price", u"trade price", u"tradeprice", u"單價", u"價格", u"order price", u"price"};
constexpr QStringView kStrongCloseTime[] = {u"平倉時間", u"出場時間", u"賣出日期", u"close time", u"closing time",
    u"exit time", u"time closed", u"closed time", u"close date", u"closed date", u"closed"};
// The "(utc" entries leave the bracket open on purpose: "trade time(utc" is contained in "trade
// time(utc+8)" as well as in "trade time(utc)". Trade times come before opening times, and the
// bare "time" and "date" come last.
constexpr QStringView kStrongDatetime[] = {u"timestamp (utc)", u"trade time(utc", u"date(utc", u"成交時間",
    u"成交日期", u"交易時間", u"交易日期", u"成交日", u"date/time", u"datetime", u"trade time", u"trade date",
    u"tradedate", u"timestamp", u"filled time", u"fill time", u"exec time", u"execution time",
    u"transaction time", u"transaction date", u"activity date", u"run date", u"open time", u"opening time",
    u"entry time", u"開倉時間", u"進場時間", u"買進日期", u"opened", u"日期", u"時間", u"time", u"date"};
constexpr QStringView kStrongOpenClose[] = {u"開平倉", u"倉別", u"新平倉", u"開平", u"open/closeindicator",
    u"open/close indicator", u"open/close", u"openclose", u"pos effect", u"position effect", u"code"};
constexpr QStringView kStrongContractMonth[] = {u"交割月份", u"契約月份", u"到期月份", u"contract month",
    u"expiry month", u"delivery month"};
// The same word is denied for the side field, whose list has other words ending in 別.
constexpr QStringView kStrongLotKind[] = {u"盤別"};

// The same two words are listed for quantity below, since "amount" may head a sum of money or a
// traded size. The tables can't settle which it is; whoever uses them has to choose.
constexpr QStringView kFallbackTotal[] = {u"amount", u"金額"};
constexpr QStringView kFallbackSide[] = {u"type", u"類型"};
constexpr QStringView kFallbackQuantity[] = {u"amount", u"金額"};
// "rate" is also part of "fee rate", "fx rate", "open rate" and "close rate", which is why
// kDeniedPrice names all four.
constexpr QStringView kFallbackPrice[] = {u"rate"};

constexpr QStringView kDeniedOrderId[] = {u"order time", u"order type", u"order price", u"order amount",
    u"order status", u"委託時間", u"委託價"};
// Covers the currency columns that contain "fee" or "commission", and rates, which are not
// amounts. "funding fee" is denied although it contains "fee": funding is a signed amount and has
// its own words in kSwapHeaders.
constexpr QStringView kDeniedFee[] = {u"fee unit", u"fee coin", u"fee currency", u"fee ccy", u"fee rate",
    u"feerate", u"手續費率", u"commission currency", u"tax center", u"tax lot", u"funding fee"};
constexpr QStringView kDeniedTax[] = {u"tax center", u"tax lot", u"taxable", u"tax basis", u"稅前", u"稅後",
    u"含稅", u"tax rate", u"稅率"};
constexpr QStringView kDeniedEntry[] = {u"fx rate", u"open/close", u"openclose", u"opening balance",
    u"open interest", u"open orders", u"open positions"};
constexpr QStringView kDeniedExit[] = {u"exit type", u"closing direction", u"closed p&l", u"closed pnl",
    u"c. price", u"closing price", u"收盤價", u"change in price"};
// "unrealized" contains "realized" and "unrealised" contains "realised", so without these entries
// an open position's floating result would hit the strong words for a realised one. "mtm p/l" does
// the same through "p/l".
constexpr QStringView kDeniedRealizedPnl[] = {u"mtm p/l", u"mtm pnl", u"mtmpnl", u"realized equity",
    u"unrealized", u"unrealised", u"未實現", u"浮動損益", u"profit currency", u"profit factor", u"gross profit"};
// "total fee" also covers "total fees", which contains it; otherwise the strong word "total" would
// claim a fee column. "closed amount" is a quantity word that contains the fallback "amount".
constexpr QStringView kDeniedTotal[] = {u"amount unit", u"order amount", u"total fee", u"net cash balance",
    u"total quantity", u"closed amount"};
// Many of these hold a short symbol word: "market value" has "market", "contract size" has
// "contract", "account name" has "name". "units / contracts" contains "contracts" but is a strong
// quantity word.
constexpr QStringView kDeniedSymbol[] = {u"asset category", u"asset class", u"asset type", u"資產類別",
    u"trade type", u"order type", u"exit type", u"record type", u"units / contracts", u"trading unit",
    u"market value", u"underlying symbol", u"contract size", u"contract unit", u"商品類別", u"symbol type",
    u"account name"};
// "transaction" is here because it contains "action", a strong side word. The entries ending in
// "type" keep the fallback word "type" from taking a column of order or asset types.
constexpr QStringView kDeniedSide[] = {u"transaction", u"order type", u"trade type", u"exit type",
    u"record type", u"asset type", u"類別", u"盤別"};
constexpr QStringView kDeniedQuantity[] = {u"change in quantity", u"order quantity", u"order amount",
    u"trading volume", u"交易量", u"成交值", u"買入股數", u"賣出股數", u"差股", u"quantity unit", u"volume unit",
    u"contract size", u"filled value"};
// Opening, closing, entry and exit prices contain "price" but belong to the entry and exit fields.
// The spellings without a space, such as "openprice", serve headers written as one word.
constexpr QStringView kDeniedPrice[] = {u"price unit", u"c. price", u"close price", u"closeprice",
    u"open price", u"openprice", u"open rate", u"close rate", u"entry price", u"exit price",
    u"original trade price", u"change in price", u"fee rate", u"fx rate", u"stop price", u"委託價", u"限價",
    u"買均價", u"賣均價", u"highest price", u"lowest price", u"進場後最高", u"進場後最低", u"market price"};
// All five contain the strong word "closed" yet name a result or a quantity, not a time.
constexpr QStringView kDeniedCloseTime[] = {u"closed p&l", u"closed pnl", u"closed amount", u"closed qty",
    u"closed quantity"};
// Settlement, order entry and reporting times must not pass for the time of the trade. "update" is
// needed because its last four letters are "date", and "timezone" because it begins with "time".
constexpr QStringView kDeniedDatetime[] = {u"settled date", u"settle date", u"settledate", u"settlement date",
    u"process date", u"create time", u"created", u"建立時間", u"order time", u"委託時間", u"下單", u"placed",
    u"submit", u"update", u"更新", u"record date", u"report date", u"due date", u"time zone", u"timezone",
    u"closed p&l"};

// Apart from "pl", each word in the exact lists repeats one from its field's strong or fallback
// list. They are short words that turn up inside unrelated headers, as "tax" does in "tax lot" and
// "date" in "update".
constexpr QStringView kExactFee[] = {u"fee", u"fees", u"手續費"};
constexpr QStringView kExactTax[] = {u"tax", u"taxes", u"交易稅", u"稅"};
// "pl" is the compact form of both "p/l" and "p&l", which lose their punctuation in compactHeader.
constexpr QStringView kExactRealizedPnl[] = {u"pnl", u"p&l", u"p/l", u"pl", u"損益", u"盈虧", u"profit"};
constexpr QStringView kExactTotal[] = {u"total", u"金額"};
constexpr QStringView kExactSymbol[] = {u"market", u"pair", u"contract", u"contracts", u"商品", u"代號", u"代碼",
    u"股票", u"標的", u"item", u"名稱", u"name", u"股名"};
constexpr QStringView kExactSide[] = {u"type", u"action", u"direction", u"方向", u"買賣", u"交易"};
constexpr QStringView kExactQuantity[] = {u"size", u"volume", u"數量", u"股數", u"口數", u"張數", u"成交"};
constexpr QStringView kExactPrice[] = {u"price", u"價格", u"單價", u"t. price"};
constexpr QStringView kExactCloseTime[] = {u"closed"};
constexpr QStringView kExactDatetime[] = {u"time", u"date", u"時間", u"日期", u"opened", u"成交日"};
constexpr QStringView kExactOrderId[] = {u"position", u"deal"};
// "code" is also part of "trans code", a side word, and of "currency code", a currency header.
constexpr QStringView kExactOpenClose[] = {u"code", u"開平"};
constexpr QStringView kExactLotKind[] = {u"盤別"};

// Some entries lie inside useful headers: "unit" in "units / contracts", "currency" in "fee
// currency", "expiry" in "expiry month". Matching this list by mere containment would throw those
// columns away.
constexpr QStringView kIgnoredHeaders[] = {u"unit", u"ccy", u"currency", u"幣別", u"status", u"狀態",
    u"comment", u"備註", u"note", u"description", u"摘要", u"說明", u"isin", u"cusip", u"figi", u"conid",
    u"security id", u"account id", u"client account", u"user id", u"account alias", u"listing exchange",
    u"level of detail", u"datadiscriminator", u"bot id", u"trader id", u"is api order", u"multiplier",
    u"leverage", u"槓桿", u"wallet balance", u"balance change", u"position balance", u"position change",
    u"cash flow", u"net cash balance", u"wash sale", u"s / l", u"t / p", u"stop loss", u"take profit",
    u"停損", u"停利", u"strike", u"expiry", u"put/call", u"到期日", u"履約價", u"profit factor", u"gross profit",
    u"maximal drawdown", u"報酬率"};

// 平台使用費 and 平臺使用費 are both listed because kTraditional has no pair for 台, so neither spelling
// turns into the other.
constexpr QStringView kExtraFeeHeaders[] = {u"手續費", u"commission", u"comm in", u"reg fee", u"sec fee", u"fees",
    u"fee", u"佣金", u"平台使用費", u"平臺使用費", u"platform fee", u"交易費", u"交收費", u"規費"};
// These name a sum of charges. Adding further fee columns to such a column would count its parts
// twice.
constexpr QStringView kTotalFeeHeaders[] = {u"合計費用", u"總費用", u"total fees", u"total fee"};
// Kept apart from the fee words because swap and funding can be gains as well as costs: their sign
// has to survive, whereas extra fees are added as absolute values.
constexpr QStringView kSwapHeaders[] = {u"swap", u"funding", u"rollover", u"financing", u"隔夜利息", u"資金費",
    u"過夜費", u"庫存費"};

// Cell contents, not headers. None of them is in kSideWords, so a "direction" column filled with
// them can't be read as buy or sell.
constexpr QStringView kInOutValues[] = {u"in", u"out", u"in/out"};
// Cell contents that a "type" column may hold in place of a side. "swap" here is a kind of
// product, unlike the cost column of that name in kSwapHeaders.
constexpr QStringView kMarketTypeValues[] = {u"spot", u"margin", u"futures", u"swap", u"perpetual", u"現股",
    u"融資", u"融券", u"普通", u"零股", u"當沖"};
// Meant for whole cells: "b" and "s" occur inside countless other words. pickSideByValue accepts a
// column with one to four distinct words of this kind, so "Buy" and "Sell" alone are enough.
constexpr QStringView kSideWords[] = {u"buy", u"sell", u"b", u"s", u"long", u"short", u"bid", u"ask", u"買",
    u"賣", u"買進", u"賣出", u"買入", u"多", u"空"};
// Single words prove nothing, since "symbol", "type" and "transaction id" also appear in the trade
// lists; it is their combination that marks a ledger.
constexpr QStringView kCashFlowSignature[] = {u"date(utc)", u"type", u"amount", u"asset", u"symbol",
    u"transaction id"};
// Several of these are denied for symbol too, so that a column of asset classes is not taken for
// the instrument.
constexpr QStringView kAssetClassHeaders[] = {u"asset category", u"asset class", u"assetclass", u"asset type",
    u"資產類別", u"商品類別", u"security type", u"sectype", u"instrument type", u"product type"};
// "currency", "ccy" and 幣別 are in kIgnoredHeaders as well: they fill no trade field, but the
// column can still be found through this list.
constexpr QStringView kCurrencyHeaders[] = {u"currency", u"currencyprimary", u"ccy", u"幣別", u"幣種",
    u"計價幣別", u"交易幣別", u"quote currency", u"currency code", u"trade currency"};
// Further words that tell a header row from data. Some, such as "maker", "buyer" and "uid", are in
// no field's list, so a hit here says nothing about which field a column holds.
constexpr QStringView kOtherHeaderWords[] = {u"code", u"type", u"amount", u"金額", u"account", u"帳號",
    u"exchange", u"交易所", u"order type", u"委託種類", u"委託價", u"交易類別", u"盤別", u"交割月份", u"權別",
    u"basis", u"mtm p/l", u"c. price", u"balance", u"exp", u"spread", u"pos effect", u"net price",
    u"交易狀態", u"淨收額", u"淨付額", u"應收金額", u"應付金額", u"成本", u"利息", u"報酬率", u"uid", u"maker",
    u"buyer", u"exit type", u"create time", u"filled type", u"order time", u"委託時間", u"原委託", u"取消",
    u"來源別", u"process date", u"settle date", u"settlement date", u"run date"};
// clang-format on

struct FieldWords {
    // Both members are views that own nothing; the arrays they point to are constants of static
    // storage, so a row can be copied freely.
    QStringView field;
    Words words;
};

// A word array takes effect only through its row here. Each field has one row, so row order
// doesn't affect a lookup, unlike the order of words inside an array.
constexpr FieldWords kStrong[] = {{CsvField::orderId, kStrongOrderId},
                                  {CsvField::feeCurrency, kStrongFeeCurrency},
                                  {CsvField::fee, kStrongFee},
                                  {CsvField::tax, kStrongTax},
                                  {CsvField::entry, kStrongEntry},
                                  {CsvField::exit, kStrongExit},
                                  {CsvField::realizedPnl, kStrongRealizedPnl},
                                  {CsvField::total, kStrongTotal},
                                  {CsvField::symbol, kStrongSymbol},
                                  {CsvField::side, kStrongSide},
                                  {CsvField::quantity, kStrongQuantity},
                                  {CsvField::price, kStrongPrice},
                                  {CsvField::closeTime, kStrongCloseTime},
                                  {CsvField::datetime, kStrongDatetime},
                                  {CsvField::openClose, kStrongOpenClose},
                                  {CsvField::contractMonth, kStrongContractMonth},
                                  {CsvField::lotKind, kStrongLotKind}};
constexpr FieldWords kFallback[] = {{CsvField::total, kFallbackTotal},
                                    {CsvField::side, kFallbackSide},
                                    {CsvField::quantity, kFallbackQuantity},
                                    {CsvField::price, kFallbackPrice}};
// feeCurrency, openClose, contractMonth and lotKind have no row, so nothing is denied for them.
constexpr FieldWords kDenied[] = {{CsvField::orderId, kDeniedOrderId},
                                  {CsvField::fee, kDeniedFee},
                                  {CsvField::tax, kDeniedTax},
                                  {CsvField::entry, kDeniedEntry},
                                  {CsvField::exit, kDeniedExit},
                                  {CsvField::realizedPnl, kDeniedRealizedPnl},
                                  {CsvField::total, kDeniedTotal},
                                  {CsvField::symbol, kDeniedSymbol},
                                  {CsvField::side, kDeniedSide},
                                  {CsvField::quantity, kDeniedQuantity},
                                  {CsvField::price, kDeniedPrice},
                                  {CsvField::closeTime, kDeniedCloseTime},
                                  {CsvField::datetime, kDeniedDatetime}};
// feeCurrency, entry, exit and contractMonth have no row; for them the lookup gives an empty list.
constexpr FieldWords kExactOnly[] = {{CsvField::orderId, kExactOrderId},
                                     {CsvField::fee, kExactFee},
                                     {CsvField::tax, kExactTax},
                                     {CsvField::realizedPnl, kExactRealizedPnl},
                                     {CsvField::total, kExactTotal},
                                     {CsvField::symbol, kExactSymbol},
                                     {CsvField::side, kExactSide},
                                     {CsvField::quantity, kExactQuantity},
                                     {CsvField::price, kExactPrice},
                                     {CsvField::closeTime, kExactCloseTime},
                                     {CsvField::datetime, kExactDatetime},
                                     {CsvField::openClose, kExactOpenClose},
                                     {CsvField::lotKind, kExactLotKind}};

// Walks the table from the top and returns the first row whose key equals `field`, case included.
// With at most seventeen rows a linear scan is enough.
Words rowOf(std::span<const FieldWords> table, QStringView field)
{
    for (const FieldWords& row : table) {
        if (row.field == field)
            return row.words;
    }
    // An empty span, so a loop over it does nothing. The caller can't tell an unknown key from a
    // field without words in this table.
    return {};
}

// Simplified characters of broker headers and their Traditional forms.
constexpr std::pair<char16_t, char16_t> kTraditional[] = {
    {u'产', u'產'}, {u'亏', u'虧'}, {u'价', u'價'}, {u'仓', u'倉'}, {u'买', u'買'}, {u'卖', u'賣'},
    {u'历', u'歷'}, {u'单', u'單'}, {u'参', u'參'}, {u'号', u'號'}, {u'务', u'務'}, {u'币', u'幣'},
    {u'开', u'開'}, {u'态', u'態'}, {u'总', u'總'}, {u'户', u'戶'}, {u'换', u'換'}, {u'数', u'數'},
    {u'时', u'時'}, {u'权', u'權'}, {u'条', u'條'}, {u'汇', u'匯'}, {u'净', u'淨'}, {u'现', u'現'},
    {u'种', u'種'}, {u'称', u'稱'}, {u'税', u'稅'}, {u'类', u'類'}, {u'细', u'細'}, {u'约', u'約'},
    {u'结', u'結'}, {u'续', u'續'}, {u'账', u'賬'}, {u'货', u'貨'}, {u'资', u'資'}, {u'转', u'轉'},
    {u'间', u'間'}, {u'详', u'詳'}, {u'说', u'說'}, {u'证', u'證'}, {u'计', u'計'}, {u'订', u'訂'},
    {u'费', u'費'}, {u'损', u'損'}, {u'码', u'碼'}, {u'额', u'額'}, {u'编', u'編'}, {u'实', u'實'},
    {u'张', u'張'}, {u'状', u'狀'}, {u'场', u'場'}, {u'备', u'備'}, {u'笔', u'筆'}, {u'别', u'別'}};

} // namespace

// Maps one UTF-16 unit through kTraditional and returns it unchanged when it has no pair; called
// for each character, it turns 买卖 into 買賣. No Traditional form is itself a key, so a second pass
// changes nothing.
QChar traditionalForm(QChar c)
{
    const char16_t u = c.unicode();
    // Spares ASCII and other non-ideographs the scan. Surrogates lie above 0x9FFF, so both halves
    // of a pair come back intact. A new pair whose key is outside this range would never be
    // reached.
    if (u < 0x4E00 || u > 0x9FFF)
        return c;
    for (const auto& [simplified, traditional] : kTraditional)
        if (simplified == u)
            return QChar(traditional);
    return c;
}

namespace CsvKeywords {
// The spans refer to constants in this file and stay valid for the whole run, so callers may keep
// them.
std::span<const QStringView> strong(QStringView field) { return rowOf(kStrong, field); }
std::span<const QStringView> fallback(QStringView field) { return rowOf(kFallback, field); }
std::span<const QStringView> denied(QStringView field) { return rowOf(kDenied, field); }
std::span<const QStringView> exactOnly(QStringView field) { return rowOf(kExactOnly, field); }
std::span<const QStringView> ignoredHeaders() { return kIgnoredHeaders; }
std::span<const QStringView> extraFeeHeaders() { return kExtraFeeHeaders; }
std::span<const QStringView> totalFeeHeaders() { return kTotalFeeHeaders; }
std::span<const QStringView> swapHeaders() { return kSwapHeaders; }
std::span<const QStringView> inOutValues() { return kInOutValues; }
std::span<const QStringView> marketTypeValues() { return kMarketTypeValues; }
std::span<const QStringView> sideWords() { return kSideWords; }
std::span<const QStringView> cashFlowSignature() { return kCashFlowSignature; }
std::span<const QStringView> assetClassHeaders() { return kAssetClassHeaders; }
std::span<const QStringView> currencyHeaders() { return kCurrencyHeaders; }
std::span<const QStringView> otherHeaderWords() { return kOtherHeaderWords; }
} // namespace CsvKeywords

} // namespace pennaro

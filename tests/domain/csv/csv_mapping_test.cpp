/*
 * Checks how CSV columns are matched to trade fields from their headers and a few sample rows,
 * from the text helpers up to the complete guess. The worked examples are written in standard
 * library types, converted to Qt types for the call and converted back, so results are compared
 * whole. Further tests pin the layers the guess rests on: the two simplified header forms, the
 * keyword match between them, and the search for a column that holds buy and sell words. A last
 * test guards the keyword tables themselves. The tests share no state and can run in any order.
 */
#include "domain/csv/csv_mapping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pennaro {
namespace {

using Mapping = std::map<std::string, int>;
using Texts = std::vector<std::string>;

// Reads the strings as UTF-8, which the Chinese headers in the cases need.
QStringList qlist(const Texts& texts)
{
    QStringList out;
    for (const std::string& text : texts)
        out.append(QString::fromStdString(text));
    return out;
}

// Rows keep their own lengths; nothing is padded to the header count, so a case can pass ragged
// rows as they are.
QList<QStringList> qrows(const std::vector<Texts>& rows)
{
    QList<QStringList> out;
    for (const Texts& row : rows)
        out.append(qlist(row));
    return out;
}

// Copies into a std::map, which gtest can print entry by entry and which compares keys and columns
// together.
Mapping toStd(const QMap<QString, int>& map)
{
    Mapping out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out[it.key().toStdString()] = it.value();
    return out;
}

// Overload for the notices; the argument type decides which of the two conversions runs.
Texts toStd(const QStringList& list)
{
    Texts out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

// The cases fill this by position, so a new member belongs at the end with a default. To reach a
// later flag a case has to spell out the ones before it: the cash-flow case writes {} for the
// extra fees and false for the closing flag before its own true.
struct GuessCase {
    const char* name;
    Texts headers;
    std::vector<Texts> rows;
    // Field name to zero-based column. The order of the entries in a case does not matter, and two
    // fields may share a column, as side and direction do.
    Mapping mapping;
    // Compared word for word and in order, so rewording a message or raising it at another step
    // breaks the cases that list it.
    Texts notices;
    // Fee columns to add on top of the mapped fee. With Commission, Reg Fee and Fee Rate in
    // columns 0 to 2, the fee is 0, the extra list is {1}, and the rate is left out.
    std::vector<int> extraFees = {};
    // Set when the side column states the closing direction. It is expected to survive even when
    // that column is dropped for another one because of its values.
    bool sideIsClosing = false;
    // A warning flag and not a refusal: the ledger case still expects a filled mapping beside it.
    bool cashFlow = false;
};

TEST(GuessCsvMapping, WorkedExamples)
{
    // Several cases sit on a boundary. Six distinct codes still pass as sides and seven cancel the
    // column, whose notice quotes just the first three values. One market word such as " Spot "
    // cancels the side even among buys and sells, and is quoted trimmed and in lower case.
    // "Amount" becomes the quantity beside a "Total" column, but alone it is taken as the total,
    // which then leaves the mapping while its notice stays. In the MT4/MT5 case Swap is named in
    // the profit notice and yet is not listed as an extra fee column.
    const GuessCase cases[] = {
        {"Taiwanese broker with two fee columns",
         {"成交時間", "商品代號", "買賣別", "成交股數", "成交價", "手續費", "交易稅", "委託書號"},
         {},
         {{"datetime", 0},
          {"symbol", 1},
          {"side", 2},
          {"direction", 2},
          {"quantity", 3},
          {"price", 4},
          {"fee", 5},
          {"tax", 6},
          {"orderId", 7}},
         {}},
        {"fee currency never becomes the fee", {"Fee Currency", "Fee"}, {}, {{"fee", 1}}, {}},
        {"fee coin is taken by the fee-currency field", {"Fee Coin", "Fee"}, {}, {{"fee", 1}}, {}},
        {"MT4/MT5 report",
         {"Open Time",
          "Type",
          "Size",
          "Symbol",
          "Price",
          "S / L",
          "T / P",
          "Close Time",
          "Price",
          "Commission",
          "Swap",
          "Profit"},
         {},
         {{"side", 1},
          {"direction", 1},
          {"quantity", 2},
          {"symbol", 3},
          {"entry", 4},
          {"datetime", 0},
          {"closeTime", 7},
          {"exit", 8},
          {"fee", 9},
          {"realizedPnl", 11}},
         {"「Type」的意義不明確，已推測為side，請確認",
          "偵測到兩個同名的「Price」欄，已把前者當進場價、後者當出場價（MT4／MT5 報表格式）",
          "「Profit」是扣除費用前的損益，匯入時會加上：Commission + Swap"}},
        {"a time column goes with the date column beside it",
         {"成交日期", "成交時間", "商品代號", "盤別", "交割月份"},
         {},
         {{"datetime", 1}, {"date", 0}, {"symbol", 2}, {"lotKind", 3}, {"contractMonth", 4}},
         {}},
        {"a close time alone is the row's time",
         {"Symbol", "Close Time"},
         {},
         {{"symbol", 0}, {"datetime", 1}},
         {"「Close Time」的意義不明確，已推測為datetime，請確認"}},
        {"in/out side column replaced by a column of side words",
         {"Date", "Symbol", "Side", "Qty", "Price", "X"},
         {{"2024-01-05", "BTC", "in", "1", "100", "buy"}, {"2024-01-06", "BTC", "out", "1", "110", "SELL"}},
         {{"datetime", 0}, {"symbol", 1}, {"side", 5}, {"direction", 5}, {"quantity", 3}, {"price", 4}},
         {"「Side」的內容不像買賣別（in/out），已取消對應", "已改用「X」作為買賣別"}},
        {"market-type values cancel the side even among side words",
         {"Date", "Symbol", "Side"},
         {{"d", "s", "buy"}, {"d", "s", " Spot "}, {"d", "s", "sell"}, {"d", "s", "margin"}, {"d", "s", ""}},
         {{"datetime", 0}, {"symbol", 1}},
         {"「Side」的內容不像買賣別（buy/spot/sell），已取消對應"}},
        {"seven distinct codes are not sides",
         {"Action"},
         {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}},
         {},
         {"「Action」的內容不像買賣別（1/2/3），已取消對應"}},
        {"six distinct codes still count as sides",
         {"Action"},
         {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"6"}},
         {{"side", 0}, {"direction", 0}},
         {}},
        {"without sample rows the side values are not checked",
         {"Side"},
         {},
         {{"side", 0}, {"direction", 0}},
         {}},
        {"closing direction sets the flag, without sample rows too",
         {"Time", "Symbol", "Closing Direction", "Qty"},
         {},
         {{"datetime", 0}, {"symbol", 1}, {"side", 2}, {"direction", 2}, {"quantity", 3}},
         {"偵測到「平倉方向」欄，已自動反轉為開倉方向"},
         {},
         true},
        {"closing flag stays when the column is replaced",
         {"Closing Direction", "Dir"},
         {{"in", "long"}, {"out", "short"}},
         {{"side", 1}, {"direction", 1}},
         {"偵測到「平倉方向」欄，已自動反轉為開倉方向",
          "「Closing Direction」的內容不像買賣別（in/out），已取消對應",
          "已改用「Dir」作為買賣別"},
         {},
         true},
        {"cash-flow ledger still gets a mapping",
         {"Date(UTC)", "Type", "Amount", "Asset", "Symbol", "Transaction ID"},
         {},
         {{"orderId", 5}, {"symbol", 4}, {"side", 1}, {"direction", 1}, {"datetime", 0}},
         {"「Amount」的意義不明確，已推測為total，請確認",
          "「Type」的意義不明確，已推測為side，請確認",
          "這份檔案看起來是「資金流水」而非逐筆成交紀錄，請改匯出交易紀錄（Trade History）"},
         {},
         false,
         true},
        {"UTC time column preferred over local time",
         {"Time", "Time (UTC)"},
         {},
         {{"datetime", 1}},
         {"已改用「Time (UTC)」作為成交時間（UTC 優先於當地時間）"}},
        {"a UTC time column is kept", {"Timestamp (UTC)", "Time (UTC)"}, {}, {{"datetime", 0}}, {}},
        {"percent and empty headers are never mapped", {"Fee %", "", "  "}, {}, {}, {}},
        {"percent header is not an extra fee", {"Fee %", "Fee"}, {}, {{"fee", 1}}, {}},
        {"a lone amount is the total and then dropped",
         {"Date", "Symbol", "Amount"},
         {},
         {{"datetime", 0}, {"symbol", 1}},
         {"「Amount」的意義不明確，已推測為total，請確認"}},
        {"an amount beside a strong total is the quantity",
         {"Total", "Amount"},
         {},
         {{"quantity", 1}},
         {"「Amount」的意義不明確，已推測為quantity，請確認"}},
        {"preferred keyword in a late column beats a weaker one early",
         {"Volume", "Date", "Quantity"},
         {},
         {{"datetime", 1}, {"quantity", 2}},
         {}},
        {"denied headers stay unmapped",
         {"Order ID", "Order Time", "Order Price", "Unrealized PnL", "Realized PnL"},
         {},
         {{"orderId", 0}, {"price", 2}, {"realizedPnl", 4}},
         {}},
        {"entry and exit prices keep the plain price",
         {"Entry Price", "Exit Price", "Price"},
         {},
         {{"entry", 0}, {"exit", 1}, {"price", 2}},
         {}},
        {"extra fees skip denied fee columns",
         {"Commission", "Reg Fee", "Fee Rate", "Taxes"},
         {},
         {{"fee", 0}, {"tax", 3}},
         {"偵測到多個費用欄，匯入時會相加：Commission + Reg Fee"},
         {1}},
        {"ignored headers are set aside", {"Stop Loss", "Symbol Currency", "Note"}, {}, {}, {}},
        {"nothing recognised", {"foo", "bar"}, {{"1", "2"}}, {}, {}},
        {"no headers at all", {}, {{"x"}}, {}, {}},
    };
    for (const GuessCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvMappingResult result = guessCsvMapping(qlist(c.headers), qrows(c.rows));
        // Whole-map equality, so a field that is mapped without being listed fails the case just
        // as a missing one does.
        EXPECT_EQ(toStd(result.mapping), c.mapping);
        EXPECT_EQ(toStd(result.notices), c.notices);
        EXPECT_EQ(std::vector<int>(result.extraFeeColumns.begin(), result.extraFeeColumns.end()),
                  c.extraFees);
        EXPECT_EQ(result.sideIsClosing, c.sideIsClosing);
        EXPECT_EQ(result.looksLikeCashFlow, c.cashFlow);
    }
}

// Checks properties that must hold whatever the input, not one exact mapping, so new keywords
// should not disturb it.
TEST(GuessCsvMapping, ResultInvariantsHoldForMessyInput)
{
    // Mixes a byte order mark, two side columns that differ by case and that mark, a bare percent
    // sign, an empty header and one of more than 100,000 characters.
    const QStringList headers{"\uFEFFSide",
                              "side",
                              "Total",
                              "Fee Currency",
                              "Fee",
                              "Direction",
                              "%",
                              "",
                              QString(100000, u'x') + "price"};
    // Against nine headers these rows have no cells, one cell, twelve cells, and a null, a blank
    // and a very long cell. Reading a cell by header position without checking the row's length
    // would go out of range here.
    const QList<QStringList> rows{{},
                                  {"buy"},
                                  {"sell", "s", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                                  {QString(), QString(" "), QString(5000, u'b')}};
    const CsvMappingResult result = guessCsvMapping(headers, rows);
    // Fee currency and total take part in the guess, where they claim columns that might be
    // mistaken for the fee or the quantity, but must not be left in the result.
    EXPECT_FALSE(result.mapping.contains("feeCurrency"));
    EXPECT_FALSE(result.mapping.contains("total"));
    // The two fields appear together or not at all, and on the same column, so single trades and
    // round trips read the same cell.
    EXPECT_EQ(result.mapping.contains("side"), result.mapping.contains("direction"));
    EXPECT_EQ(result.columnOf(u"side"), result.columnOf(u"direction"));
    // Iterating a QMap yields its values, which are the column numbers here. They must lie within
    // the headers; a short row can still lack the cell.
    for (const int col : result.mapping) {
        EXPECT_GE(col, 0);
        EXPECT_LT(col, headers.size());
    }
}

TEST(HeaderForms, NormalAndCompact)
{
    // The normal form drops the byte order mark, trims, joins runs of spaces, tabs and no-break
    // spaces into one space and lowers the case, but keeps punctuation. The compact form also
    // loses spaces and punctuation, so "Gain/Loss ($)" becomes "gainloss". Full-width Ｐ＆Ｌ is
    // lowered but not folded to ASCII, and its compact form is empty.
    const struct {
        const char16_t* text;
        const char16_t* norm;
        const char16_t* compact;
    } cases[] = {
        {u"\uFEFF  Trade\u00A0\t Time  ", u"trade time", u"tradetime"},
        {u"Gain/Loss ($)", u"gain/loss ($)", u"gainloss"},
        {u"成交 價(元)", u"成交 價(元)", u"成交價元"},
        {u"Ｐ＆Ｌ", u"ｐ＆ｌ", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(normHeader(text), QString::fromUtf16(c.norm));
        EXPECT_EQ(compactHeader(text), QString::fromUtf16(c.compact));
    }
}

TEST(HeaderForms, KeywordHit)
{
    // The match looks for the keyword inside the header and not the reverse, so "Symbol" does not
    // hit "instrument symbol". "P/L" misses "pnl" because its compact form is "pl". 手續費率 does hit
    // 手續費: a rate column passes this check, so keeping it out is up to the denied keywords.
    const struct {
        const char16_t* header;
        const char16_t* keyword;
        bool hit;
    } cases[] = {
        {u"Trade Time (UTC)", u"trade time", true}, // contained normal form
        {u"Avg.Entry", u"avg entry", true},         // equal compact forms
        {u"P/L", u"pnl", false},
        {u"P L", u"p/l", true},                      // equal compact forms
        {u"Realized_PnL_USD", u"realizedpnl", true}, // long compact keyword contained
        {u"q.t.y", u"qty", true},
        {u"q.t.y.x", u"qty", false}, // a short compact keyword is not searched inside
        {u"\uFEFFFee\u00A0 Paid", u"fee paid", true},
        {u"手續費率", u"手續費", true},
        {u"Symbol", u"instrument symbol", false},
    };
    for (const auto& c : cases) {
        const QString header = QString::fromUtf16(c.header);
        SCOPED_TRACE(header.toStdString());
        EXPECT_EQ(detail::hit(header, QString::fromUtf16(c.keyword)), c.hit);
    }
}

TEST(PickSideByValue, FindsOnlyPlainSideColumns)
{
    // Column 1 holds plain buy and sell words but is passed over, since its header names an order
    // type. Column 3 has five different words and is skipped too, while column 4 mixes cases and
    // short forms and still qualifies.
    const QStringList headers{"In/Out", "Order Type", "Taken", "Many", "Good"};
    const QList<QStringList> rows{{"in", "buy", "buy", "b", "Buy"},
                                  {"out", "sell", "sell", "s", "S"},
                                  {"in", "sell", "sell", "long", "sell"},
                                  {"in", "sell", "sell", "short", "SELL"},
                                  {"in", "sell", "sell", "bid", "b"}};
    // The third argument lists columns already in use and the last one a column to leave out, with
    // -1 for none. Excluding column 4 as well leaves no candidate.
    EXPECT_EQ(detail::pickSideByValue(headers, rows, {2}, -1), 4);
    EXPECT_EQ(detail::pickSideByValue(headers, rows, {2}, 4), std::nullopt);
    // With nothing in use, columns 2 and 4 both qualify and the leftmost wins.
    EXPECT_EQ(detail::pickSideByValue(headers, rows, {}, -1), 2);
    // Without sample rows there is no evidence for any column, so none is picked. In the next
    // check a single "hold" is enough to disqualify a column.
    EXPECT_EQ(detail::pickSideByValue(headers, {}, {}, -1), std::nullopt);
    EXPECT_EQ(detail::pickSideByValue({"Mixed"}, {{"buy"}, {"hold"}}, {}, -1), std::nullopt);
}

// Headers are normalised before they are searched, so a keyword stored with a capital letter or a
// double space could not be found inside one.
TEST(CsvKeywords, TablesAreStoredInNormalForm)
{
    std::vector<std::span<const QStringView>> tables{CsvKeywords::ignoredHeaders(),
                                                     CsvKeywords::extraFeeHeaders(),
                                                     CsvKeywords::inOutValues(),
                                                     CsvKeywords::marketTypeValues(),
                                                     CsvKeywords::sideWords(),
                                                     CsvKeywords::cashFlowSignature()};
    // The per-field tables join the shared ones for the check below. A field added to the
    // processing order must have at least one strong keyword, while its other tables may be empty.
    for (const QStringView field : CsvField::processingOrder) {
        tables.push_back(CsvKeywords::strong(field));
        tables.push_back(CsvKeywords::fallback(field));
        tables.push_back(CsvKeywords::denied(field));
        tables.push_back(CsvKeywords::exactOnly(field));
        EXPECT_FALSE(CsvKeywords::strong(field).empty()) << field.toString().toStdString();
    }
    for (const auto& table : tables) {
        for (const QStringView keyword : table)
            EXPECT_EQ(normHeader(keyword), keyword) << keyword.toString().toStdString();
    }
    // Pins the size, so adding or removing an ignored header means changing this number too.
    EXPECT_EQ(CsvKeywords::ignoredHeaders().size(), 52u);
    EXPECT_TRUE(CsvKeywords::denied(CsvField::feeCurrency).empty());
    // Order within a strong table carries preference, as when "Quantity" beats an earlier "Volume"
    // column, so the first entry is part of the behaviour.
    EXPECT_EQ(CsvKeywords::strong(CsvField::datetime).front(), u"timestamp (utc)");
}

} // namespace
} // namespace pennaro

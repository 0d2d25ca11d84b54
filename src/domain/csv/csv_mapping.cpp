#include "domain/csv/csv_mapping.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pennaro {

namespace {

using Words = std::span<const QStringView>;

// ---- Vocabulary ------------------------------------------------------------------------------------

// The word lists are laid out by hand, a line of words at a time.
// clang-format off
constexpr QStringView kStrongOrderId[] = {u"委託書號", u"委託序號", u"訂單編號", u"訂單號", u"成交序號", u"單號", u"order no",
    u"order id", u"orderid", u"order number", u"order reference", u"position id", u"deal id",
    u"execution id", u"exec id", u"trade id", u"tradeid", u"transaction id", u"txid", u"tx id", u"ticket",
    u"reference"};
constexpr QStringView kStrongFeeCurrency[] = {u"手續費幣別", u"fee coin", u"fee unit", u"fee currency",
    u"fee ccy", u"commission currency", u"ib commission currency"};
constexpr QStringView kStrongFee[] = {u"交易手續費", u"手續費用", u"手續費", u"證券交易稅", u"證交稅", u"交易稅", u"扣繳稅額", u"稅額",
    u"fees & comm", u"fees and comm", u"comm/fee", u"commission", u"ibcommission", u"fee paid", u"reg fee",
    u"withholding tax", u"taxes", u"fees", u"fee", u"tax"};
constexpr QStringView kStrongEntry[] = {u"進場價", u"開倉價", u"建倉均價", u"買入均價", u"entry price", u"avg entry",
    u"average entry", u"open rate", u"entry"};
constexpr QStringView kStrongExit[] = {u"出場價", u"平倉價", u"賣出均價", u"exit price", u"avg exit", u"average exit",
    u"close rate", u"exit"};
constexpr QStringView kStrongRealizedPnl[] = {u"已實現損益", u"實際損益金額", u"實際損益", u"平倉損益", u"損益金額", u"closed p&l",
    u"closed pnl", u"realized p/l", u"realised p/l", u"realized pnl", u"realizedpnl", u"fifopnlrealized",
    u"realized profit", u"gain/loss ($)", u"gain/loss", u"net p&l", u"net pnl", u"realized", u"realised",
    u"profit", u"損益", u"pnl", u"p&l", u"p/l"};
constexpr QStringView kStrongTotal[] = {u"成交金額", u"成交價金", u"價金", u"應收付金額", u"filled value", u"trade money",
    u"trademoney", u"turnover", u"proceeds", u"net cash", u"total"};
constexpr QStringView kStrongSymbol[] = {u"商品代號", u"證券代號", u"股票代號", u"交易對", u"商品名稱", u"instrument symbol",
    u"spot pairs", u"trading pair", u"商品", u"股票", u"標的", u"代號", u"symbol", u"instrument", u"contracts",
    u"contract", u"market", u"pair", u"ticker", u"item"};
constexpr QStringView kStrongSide[] = {u"買賣別", u"交易別", u"買賣方向", u"買賣", u"closing direction",
    u"long / short", u"long/short", u"buy/sell", u"buysell", u"b/s", u"方向", u"direction", u"side",
    u"action"};
constexpr QStringView kStrongQuantity[] = {u"成交股數", u"成交數量", u"成交口數", u"成交張數", u"filled quantity",
    u"filled qty", u"quantity", u"qty", u"數量", u"股數", u"口數", u"張數", u"units / contracts", u"executed",
    u"volume", u"size"};
constexpr QStringView kStrongPrice[] = {u"平均成交價", u"成交均價", u"成交價", u"平均價格", u"avg. filled price",
    u"avg filled price", u"average price", u"filled price", u"t. price", u"trade price", u"tradeprice",
    u"單價", u"價格", u"order price", u"price"};
constexpr QStringView kStrongDatetime[] = {u"timestamp (utc)", u"trade time(utc", u"date(utc", u"成交時間",
    u"成交日期", u"交易時間", u"交易日期", u"trade time", u"trade date", u"tradedate", u"timestamp", u"date/time",
    u"datetime", u"filled time", u"transaction date", u"日期", u"時間", u"time", u"date"};
constexpr QStringView kStrongOpenClose[] = {u"開平倉", u"倉別", u"新平倉", u"開平", u"open/closeindicator",
    u"open/close indicator", u"open/close", u"openclose", u"pos effect", u"position effect", u"code"};

constexpr QStringView kFallbackTotal[] = {u"amount", u"金額"};
constexpr QStringView kFallbackSide[] = {u"type", u"類型"};
constexpr QStringView kFallbackQuantity[] = {u"amount", u"金額"};
constexpr QStringView kFallbackPrice[] = {u"rate"};
constexpr QStringView kFallbackDatetime[] = {u"closed date", u"close time"};

constexpr QStringView kDeniedOrderId[] = {u"order time", u"order type", u"order price", u"order amount",
    u"order status", u"委託時間", u"委託價"};
constexpr QStringView kDeniedFee[] = {u"fee unit", u"fee coin", u"fee currency", u"fee ccy", u"fee rate",
    u"feerate", u"手續費率", u"commission currency", u"tax center", u"tax lot"};
constexpr QStringView kDeniedEntry[] = {u"fx rate", u"open/close", u"openclose", u"opening balance",
    u"open interest", u"open orders", u"open positions"};
constexpr QStringView kDeniedExit[] = {u"exit type", u"closing direction", u"closed p&l", u"closed pnl",
    u"c. price", u"closing price", u"收盤價", u"change in price"};
constexpr QStringView kDeniedRealizedPnl[] = {u"mtm p/l", u"mtm pnl", u"mtmpnl", u"realized equity",
    u"unrealized", u"unrealised", u"未實現", u"浮動損益", u"profit currency", u"profit factor", u"gross profit"};
constexpr QStringView kDeniedTotal[] = {u"amount unit", u"order amount", u"total fee", u"net cash balance",
    u"total quantity"};
constexpr QStringView kDeniedSymbol[] = {u"asset category", u"asset class", u"asset type", u"資產類別",
    u"trade type", u"order type", u"exit type", u"record type", u"units / contracts", u"trading unit",
    u"market value", u"underlying symbol", u"contract size", u"contract unit", u"商品類別"};
constexpr QStringView kDeniedSide[] = {u"transaction", u"order type", u"trade type", u"exit type",
    u"record type", u"asset type", u"類別", u"盤別"};
constexpr QStringView kDeniedQuantity[] = {u"change in quantity", u"order quantity", u"order amount",
    u"trading volume", u"交易量", u"成交值", u"買入股數", u"賣出股數", u"差股", u"quantity unit", u"volume unit",
    u"contract size", u"filled value"};
constexpr QStringView kDeniedPrice[] = {u"price unit", u"c. price", u"close price", u"closeprice",
    u"open price", u"openprice", u"open rate", u"close rate", u"entry price", u"exit price",
    u"original trade price", u"change in price", u"fee rate", u"fx rate", u"stop price", u"委託價", u"限價",
    u"買均價", u"賣均價", u"highest price", u"lowest price", u"進場後最高", u"進場後最低", u"market price"};
constexpr QStringView kDeniedDatetime[] = {u"settled date", u"settle date", u"settledate", u"create time",
    u"created", u"建立時間", u"order time", u"委託時間", u"update", u"更新", u"record date", u"report date",
    u"due date", u"time zone", u"timezone", u"closed p&l"};

constexpr QStringView kExactFee[] = {u"fee", u"fees", u"手續費", u"tax", u"taxes", u"交易稅"};
constexpr QStringView kExactRealizedPnl[] = {u"pnl", u"p&l", u"p/l", u"pl", u"損益", u"profit"};
constexpr QStringView kExactTotal[] = {u"total", u"金額"};
constexpr QStringView kExactSymbol[] = {u"market", u"pair", u"contract", u"contracts", u"商品", u"代號", u"股票",
    u"標的", u"item"};
constexpr QStringView kExactSide[] = {u"type", u"action", u"direction", u"方向", u"買賣"};
constexpr QStringView kExactQuantity[] = {u"size", u"volume", u"數量", u"股數", u"口數", u"張數"};
constexpr QStringView kExactPrice[] = {u"price", u"價格", u"單價", u"t. price"};
constexpr QStringView kExactDatetime[] = {u"time", u"date", u"時間", u"日期"};
constexpr QStringView kExactOpenClose[] = {u"code", u"開平"};

constexpr QStringView kIgnoredHeaders[] = {u"unit", u"ccy", u"currency", u"幣別", u"status", u"狀態",
    u"comment", u"備註", u"note", u"description", u"摘要", u"說明", u"isin", u"cusip", u"figi", u"conid",
    u"security id", u"account id", u"client account", u"user id", u"account alias", u"listing exchange",
    u"level of detail", u"datadiscriminator", u"bot id", u"trader id", u"is api order", u"multiplier",
    u"leverage", u"槓桿", u"wallet balance", u"balance change", u"position balance", u"position change",
    u"cash flow", u"net cash balance", u"wash sale", u"s / l", u"t / p", u"stop loss", u"take profit",
    u"停損", u"停利", u"strike", u"expiry", u"put/call", u"到期日", u"履約價", u"profit factor", u"gross profit",
    u"maximal drawdown", u"報酬率"};

constexpr QStringView kExtraFeeHeaders[] = {u"手續費", u"交易稅", u"證交稅", u"commission", u"reg fee", u"taxes",
    u"fees", u"fee"};

constexpr QStringView kInOutValues[] = {u"in", u"out", u"in/out"};
constexpr QStringView kMarketTypeValues[] = {u"spot", u"margin", u"futures", u"swap", u"perpetual", u"現股",
    u"融資", u"融券", u"普通", u"零股", u"當沖"};
constexpr QStringView kSideWords[] = {u"buy", u"sell", u"b", u"s", u"long", u"short", u"bid", u"ask", u"買",
    u"賣", u"買進", u"賣出", u"買入", u"多", u"空"};
constexpr QStringView kCashFlowSignature[] = {u"date(utc)", u"type", u"amount", u"asset", u"symbol",
    u"transaction id"};
// clang-format on

struct FieldWords {
    QStringView field;
    Words words;
};

constexpr FieldWords kStrong[] = {{CsvField::orderId, kStrongOrderId},
                                  {CsvField::feeCurrency, kStrongFeeCurrency},
                                  {CsvField::fee, kStrongFee},
                                  {CsvField::entry, kStrongEntry},
                                  {CsvField::exit, kStrongExit},
                                  {CsvField::realizedPnl, kStrongRealizedPnl},
                                  {CsvField::total, kStrongTotal},
                                  {CsvField::symbol, kStrongSymbol},
                                  {CsvField::side, kStrongSide},
                                  {CsvField::quantity, kStrongQuantity},
                                  {CsvField::price, kStrongPrice},
                                  {CsvField::datetime, kStrongDatetime},
                                  {CsvField::openClose, kStrongOpenClose}};
constexpr FieldWords kFallback[] = {{CsvField::total, kFallbackTotal},
                                    {CsvField::side, kFallbackSide},
                                    {CsvField::quantity, kFallbackQuantity},
                                    {CsvField::price, kFallbackPrice},
                                    {CsvField::datetime, kFallbackDatetime}};
constexpr FieldWords kDenied[] = {{CsvField::orderId, kDeniedOrderId},
                                  {CsvField::fee, kDeniedFee},
                                  {CsvField::entry, kDeniedEntry},
                                  {CsvField::exit, kDeniedExit},
                                  {CsvField::realizedPnl, kDeniedRealizedPnl},
                                  {CsvField::total, kDeniedTotal},
                                  {CsvField::symbol, kDeniedSymbol},
                                  {CsvField::side, kDeniedSide},
                                  {CsvField::quantity, kDeniedQuantity},
                                  {CsvField::price, kDeniedPrice},
                                  {CsvField::datetime, kDeniedDatetime}};
constexpr FieldWords kExactOnly[] = {{CsvField::fee, kExactFee},
                                     {CsvField::realizedPnl, kExactRealizedPnl},
                                     {CsvField::total, kExactTotal},
                                     {CsvField::symbol, kExactSymbol},
                                     {CsvField::side, kExactSide},
                                     {CsvField::quantity, kExactQuantity},
                                     {CsvField::price, kExactPrice},
                                     {CsvField::datetime, kExactDatetime},
                                     {CsvField::openClose, kExactOpenClose}};

Words rowOf(std::span<const FieldWords> table, QStringView field)
{
    for (const FieldWords& row : table) {
        if (row.field == field)
            return row.words;
    }
    return {};
}

// ---- Header forms ----------------------------------------------------------------------------------

// A text with both normal forms computed once, since every column is compared with many keywords.
struct Forms {
    QString norm;
    QString compact;
};

QString compactOfNorm(const QString& norm)
{
    QString out;
    out.reserve(norm.size());
    for (const QChar c : norm) {
        const char16_t u = c.unicode();
        const bool keep =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= 0x4E00 && u <= 0x9FFF);
        if (keep)
            out.append(c);
    }
    return out;
}

Forms formsOf(QStringView text)
{
    QString norm = normHeader(text);
    QString compact = compactOfNorm(norm);
    return {std::move(norm), std::move(compact)};
}

bool hitForms(const Forms& header, const Forms& keyword)
{
    if (header.norm.contains(keyword.norm))
        return true;
    if (header.compact == keyword.compact)
        return true;
    return keyword.compact.size() >= 4 && header.compact.contains(keyword.compact);
}

bool hitsAny(const Forms& header, Words keywords)
{
    return std::any_of(keywords.begin(), keywords.end(), [&](QStringView keyword) {
        return hitForms(header, formsOf(keyword));
    });
}

bool contains(Words set, QStringView value) { return std::find(set.begin(), set.end(), value) != set.end(); }

// The distinct non-blank values of one column over the sample rows, trimmed, lower case, first seen
// first.
QStringList distinctValues(const QList<QStringList>& rows, int column)
{
    QStringList values;
    QSet<QString> seen;
    for (const QStringList& row : rows) {
        if (column < 0 || column >= row.size())
            continue;
        QString value = row.at(column).trimmed().toLower();
        if (value.isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        values.append(std::move(value));
    }
    return values;
}

// ---- The guess -------------------------------------------------------------------------------------

class Guesser
{
public:
    Guesser(const QStringList& headers, const QList<QStringList>& rows) : m_headers(headers), m_rows(rows)
    {
        m_forms.reserve(headers.size());
        for (const QString& header : headers)
            m_forms.push_back(formsOf(header));
        // Column searches ask the denied test for every keyword, so it is answered once per column.
        for (const FieldWords& row : kDenied) {
            std::vector<bool> flags;
            flags.reserve(m_forms.size());
            for (const Forms& header : m_forms)
                flags.push_back(hitsAny(header, row.words));
            m_denied.push_back({row.field, std::move(flags)});
        }
    }

    CsvMappingResult run()
    {
        setAsideColumns();
        strongPass();
        fallbackPass();
        preferUtcTime();
        checkSide();
        resolveDuplicatePrice();
        collectExtraFees();
        checkCashFlow();
        if (const auto side = column(CsvField::side)) {
            m_result.mapping.insert(CsvField::direction.toString(), *side);
        }
        m_result.mapping.remove(CsvField::total.toString());
        return std::move(m_result);
    }

private:
    int columnCount() const { return static_cast<int>(m_forms.size()); }

    std::optional<int> column(QStringView field) const { return m_result.columnOf(field); }

    void map(QStringView field, int col) { m_result.mapping.insert(field.toString(), col); }

    bool denied(QStringView field, int col) const
    {
        for (const auto& [deniedField, flags] : m_denied) {
            if (deniedField == field)
                return flags[static_cast<size_t>(col)];
        }
        return false;
    }

    static bool isExactOnly(QStringView field, const Forms& keyword)
    {
        const Words exact = rowOf(kExactOnly, field);
        return std::any_of(
            exact.begin(), exact.end(), [&](QStringView entry) { return normHeader(entry) == keyword.norm; });
    }

    // Keywords form the outer loop, so a preferred keyword in a late column beats a weaker one early.
    std::optional<int> findFor(QStringView field, Words keywords) const
    {
        for (const QStringView keywordText : keywords) {
            const Forms keyword = formsOf(keywordText);
            const bool exactOnly = isExactOnly(field, keyword);
            for (int col = 0; col < columnCount(); ++col) {
                if (m_taken.contains(col) || denied(field, col))
                    continue;
                const Forms& header = m_forms[static_cast<size_t>(col)];
                const bool match = exactOnly
                                       ? header.norm == keyword.norm || header.compact == keyword.compact
                                       : hitForms(header, keyword);
                if (match)
                    return col;
            }
        }
        return std::nullopt;
    }

    void setAsideColumns()
    {
        for (int col = 0; col < columnCount(); ++col) {
            const QString trimmed = m_headers.at(col).trimmed();
            if (trimmed.isEmpty() || trimmed.contains(u'%') ||
                hitsAny(m_forms[static_cast<size_t>(col)], kIgnoredHeaders)) {
                m_taken.insert(col);
            }
        }
    }

    void strongPass()
    {
        for (const QStringView field : CsvField::processingOrder) {
            const auto col = findFor(field, rowOf(kStrong, field));
            if (!col)
                continue;
            m_taken.insert(*col);
            // A fee-currency column is only taken, so that it can never become the fee.
            if (field != CsvField::feeCurrency)
                map(field, *col);
        }
    }

    void fallbackPass()
    {
        for (const QStringView field : CsvField::processingOrder) {
            const Words keywords = rowOf(kFallback, field);
            if (keywords.empty() || column(field))
                continue;
            const auto col = findFor(field, keywords);
            if (!col)
                continue;
            m_taken.insert(*col);
            map(field, *col);
            notice(QStringLiteral("「") + m_headers.at(*col) + QStringLiteral("」的意義不明確，已推測為") +
                   field.toString() + QStringLiteral("，請確認"));
        }
    }

    void preferUtcTime()
    {
        const auto current = column(CsvField::datetime);
        if (!current || m_forms[static_cast<size_t>(*current)].norm.contains(u"utc"))
            return;
        for (int col = 0; col < columnCount(); ++col) {
            if (col == *current)
                continue;
            const Forms& header = m_forms[static_cast<size_t>(col)];
            if (!header.norm.contains(u"utc") || denied(CsvField::datetime, col))
                continue;
            if (!hitsAny(header, kStrongDatetime))
                continue;
            map(CsvField::datetime, col);
            m_taken.insert(col);
            notice(QStringLiteral("已改用「") + m_headers.at(col) +
                   QStringLiteral("」作為成交時間（UTC 優先於當地時間）"));
            return;
        }
    }

    void checkSide()
    {
        const auto sideCol = column(CsvField::side);
        if (!sideCol)
            return;
        const QString& header = m_headers.at(*sideCol);
        if (m_forms[static_cast<size_t>(*sideCol)].norm.contains(u"closing direction")) {
            m_result.sideIsClosing = true;
            notice(QStringLiteral("偵測到「平倉方向」欄，已自動反轉為開倉方向"));
        }
        if (m_rows.isEmpty())
            return;
        const QStringList values = distinctValues(m_rows, *sideCol);
        if (values.isEmpty() || !valuesAreNotSides(values))
            return;

        m_result.mapping.remove(CsvField::side.toString());
        notice(QStringLiteral("「") + header + QStringLiteral("」的內容不像買賣別（") +
               values.mid(0, 3).join(u'/') + QStringLiteral("），已取消對應"));
        if (const auto other = detail::pickSideByValue(m_headers, m_rows, m_taken, *sideCol)) {
            map(CsvField::side, *other);
            m_taken.insert(*other);
            notice(QStringLiteral("已改用「") + m_headers.at(*other) + QStringLiteral("」作為買賣別"));
        }
    }

    static bool valuesAreNotSides(const QStringList& values)
    {
        const bool allInOut = std::all_of(
            values.begin(), values.end(), [](const QString& v) { return contains(kInOutValues, v); });
        const bool anyMarketType = std::any_of(
            values.begin(), values.end(), [](const QString& v) { return contains(kMarketTypeValues, v); });
        const bool noSideWord = std::none_of(values.begin(), values.end(), [](const QString& v) {
            return std::any_of(std::begin(kSideWords), std::end(kSideWords), [&](QStringView word) {
                return v.contains(word);
            });
        });
        return allInOut || anyMarketType || (noSideWord && values.size() > 6);
    }

    // MT4/MT5 reports name both the open and the close price "Price".
    void resolveDuplicatePrice()
    {
        const auto priceCol = column(CsvField::price);
        if (!priceCol || (column(CsvField::entry) && column(CsvField::exit)))
            return;
        const bool hadExit = column(CsvField::exit).has_value();
        const QString& priceNorm = m_forms[static_cast<size_t>(*priceCol)].norm;
        for (int col = *priceCol + 1; col < columnCount(); ++col) {
            if (m_taken.contains(col) || m_forms[static_cast<size_t>(col)].norm != priceNorm)
                continue;
            map(CsvField::entry, *priceCol);
            map(CsvField::exit, col);
            m_result.mapping.remove(CsvField::price.toString());
            m_taken.insert(col);
            break;
        }
        if (!hadExit && column(CsvField::exit)) {
            const int entryCol = *column(CsvField::entry);
            notice(QStringLiteral("偵測到兩個同名的「") + m_headers.at(entryCol) +
                   QStringLiteral("」欄，已把前者當進場價、後者當出場價（MT4／MT5 報表格式）"));
        }
    }

    void collectExtraFees()
    {
        const auto feeCol = column(CsvField::fee);
        if (!feeCol)
            return;
        QStringList names{m_headers.at(*feeCol)};
        for (int col = 0; col < columnCount(); ++col) {
            if (col == *feeCol || m_taken.contains(col) || denied(CsvField::fee, col))
                continue;
            if (!hitsAny(m_forms[static_cast<size_t>(col)], kExtraFeeHeaders))
                continue;
            m_result.extraFeeColumns.append(col);
            m_taken.insert(col);
            names.append(m_headers.at(col));
        }
        if (!m_result.extraFeeColumns.isEmpty()) {
            notice(QStringLiteral("偵測到多個費用欄，匯入時會相加：") + names.join(QStringLiteral(" + ")));
        }
    }

    void checkCashFlow()
    {
        const bool signature =
            std::all_of(std::begin(kCashFlowSignature), std::end(kCashFlowSignature), [&](QStringView name) {
                return std::any_of(
                    m_forms.begin(), m_forms.end(), [&](const Forms& f) { return f.norm == name; });
            });
        if (!signature)
            return;
        m_result.looksLikeCashFlow = true;
        notice(QStringLiteral(
            "這份檔案看起來是「資金流水」而非逐筆成交紀錄，請改匯出交易紀錄（Trade History）"));
    }

    void notice(const QString& text) { m_result.notices.append(text); }

    const QStringList& m_headers;
    const QList<QStringList>& m_rows;
    std::vector<Forms> m_forms;
    std::vector<std::pair<QStringView, std::vector<bool>>> m_denied;
    QSet<int> m_taken;
    CsvMappingResult m_result;
};

} // namespace

std::optional<int> CsvMappingResult::columnOf(QStringView field) const
{
    const auto it = mapping.constFind(field.toString());
    if (it == mapping.cend())
        return std::nullopt;
    return *it;
}

QString normHeader(QStringView text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() == 0xFEFF)
            continue;
        cleaned.append(c.unicode() == 0x00A0 ? QChar(u' ') : c);
    }
    const QString lower = cleaned.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool inSpace = false;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

QString compactHeader(QStringView text) { return compactOfNorm(normHeader(text)); }

CsvMappingResult guessCsvMapping(const QStringList& headers, const QList<QStringList>& sampleRows)
{
    return Guesser(headers, sampleRows).run();
}

namespace CsvKeywords {
std::span<const QStringView> strong(QStringView field) { return rowOf(kStrong, field); }
std::span<const QStringView> fallback(QStringView field) { return rowOf(kFallback, field); }
std::span<const QStringView> denied(QStringView field) { return rowOf(kDenied, field); }
std::span<const QStringView> exactOnly(QStringView field) { return rowOf(kExactOnly, field); }
std::span<const QStringView> ignoredHeaders() { return kIgnoredHeaders; }
std::span<const QStringView> extraFeeHeaders() { return kExtraFeeHeaders; }
std::span<const QStringView> inOutValues() { return kInOutValues; }
std::span<const QStringView> marketTypeValues() { return kMarketTypeValues; }
std::span<const QStringView> sideWords() { return kSideWords; }
std::span<const QStringView> cashFlowSignature() { return kCashFlowSignature; }
} // namespace CsvKeywords

namespace detail {

bool hit(QStringView header, QStringView keyword) { return hitForms(formsOf(header), formsOf(keyword)); }

std::optional<int> pickSideByValue(const QStringList& headers, const QList<QStringList>& sampleRows,
                                   const QSet<int>& taken, int excluded)
{
    if (sampleRows.isEmpty())
        return std::nullopt;
    for (int col = 0; col < headers.size(); ++col) {
        if (col == excluded || taken.contains(col))
            continue;
        if (hitsAny(formsOf(headers.at(col)), kDeniedSide))
            continue;
        const QStringList values = distinctValues(sampleRows, col);
        if (values.isEmpty() || values.size() > 4)
            continue;
        const bool allSides = std::all_of(
            values.begin(), values.end(), [](const QString& v) { return contains(kSideWords, v); });
        if (allSides)
            return col;
    }
    return std::nullopt;
}

} // namespace detail

} // namespace pennaro

/*
 * Checks how a symbol cell is reduced to a bare code and, for Taiwan index futures, to a product
 * code with a contract month. The asset class decides whether short codes are read as futures, and
 * the trade date settles which decade a single year digit belongs to. contractMonthOf handles
 * months that stand in a column of their own.
 */
#include "domain/csv/symbol_rules.h"

#include <gtest/gtest.h>

using namespace pennaro;
using namespace pennaro::importing;

namespace {

// The default date matters: the one-digit years in the tables resolve to 2026 and 2027 because of
// it.
QString read(const char* text, AssetClass asset, QDate tradeDate = QDate(2026, 9, 15))
{
    const SymbolReading r = readSymbol(QString::fromUtf8(text), asset, tradeDate);
    // Joins both parts so that one string checks them together; with no month the symbol stands
    // alone.
    return r.contractMonth.isEmpty() ? r.symbol : r.symbol + u' ' + r.contractMonth;
}

TEST(SymbolRules, CodesNamesAndPrefixes)
{
    // A code is taken out from beside a name, out of brackets or from behind an exchange prefix.
    // Brackets alone prove nothing: "Bitcoin (cash)" stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"2330", "2330"},
        {"00631L", "00631L"},
        {"2351 順德", "2351"},
        {"00631L 元大台灣50正2", "00631L"},
        {"順德 2351", "2351"},
        {"國票金(2884)", "2884"},
        {"國巨*(2327)", "2327"},
        {"台積電（2330）", "2330"},
        {"Apple Inc (AAPL)", "AAPL"},
        {"台積電", "台積電"},
        {"NASDAQ:AAPL", "AAPL"},
        {"TWSE:2330", "2330"},
        {"BTCUSDT", "BTCUSDT"},
        {"EUR.USD", "EUR.USD"},
        {"EURUSD.cash", "EURUSD.cash"},
        {"AAPL 19JAN24 190 C", "AAPL 19JAN24 190 C"},
        {" ETH ", "ETH"},
        {"Bitcoin (cash)", "Bitcoin (cash)"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(read(text, AssetClass::stockTw), QString::fromUtf8(expected)) << text;
}

TEST(SymbolRules, TaiwanIndexFutures)
{
    // In names, two month digits come before one year digit: 106 is month 10 of 2026, and 017 is
    // month 01 of 2027. In codes a letter gives the month, so C6 is March 2026 and L6 is December.
    const std::pair<const char*, const char*> cases[] = {
        {"臺股期貨", "TX"},
        {"台指期", "TX"},
        {"大台", "TX"},
        {"TXF", "TX"},
        {"TX", "TX"},
        {"小型臺指", "MTX"},
        {"小型台指期貨", "MTX"},
        {"小台", "MTX"},
        {"MXF", "MTX"},
        {"MTX", "MTX"},
        {"微型臺指", "TMF"},
        {"微台", "TMF"},
        {"TMF", "TMF"},
        // the month in the name or the code
        {"小型台指106", "MTX 2026-10"},
        {"台股指數106", "TX 2026-10"},
        {"小型台指 017", "MTX 2027-01"},
        {"TXFC6", "TX 2026-03"},
        {"MXFL6", "MTX 2026-12"},
        {"TMFA7", "TMF 2027-01"},
        {"TXF202403", "TX 2024-03"},
        // not futures
        {"台指選擇權", "台指選擇權"},
        {"TXO", "TXO"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(read(text, AssetClass::twFutures), QString::fromUtf8(expected)) << text;
    // A year digit is read from the year before the trade's on: December 2029's "A0" is January 2030.
    EXPECT_EQ(read("TXFA0", AssetClass::twFutures, QDate(2029, 12, 20)), QStringLiteral("TX 2030-01"));
    // Counting starts at 2023, the year before the trade, so the digit 3 means 2023 and not 2033.
    EXPECT_EQ(read("TXFL3", AssetClass::twFutures, QDate(2024, 1, 2)), QStringLiteral("TX 2023-12"));
}

TEST(SymbolRules, FuturesCodesOnlyForFutures)
{
    // TMF and MXF are listed funds elsewhere; the Chinese names mean one thing only.
    EXPECT_EQ(read("TMF", AssetClass::stockUs), QStringLiteral("TMF"));
    // The same code gives MTX in the futures table above; only the asset class differs.
    EXPECT_EQ(read("MXF", AssetClass::stockUs), QStringLiteral("MXF"));
    EXPECT_EQ(read("小台", AssetClass::stockTw), QStringLiteral("MTX"));
}

TEST(SymbolRules, ContractMonthColumns)
{
    // Years of the Taiwan calendar are moved by 1911, so 113 becomes 2024. A week suffix is kept,
    // and text that is no valid month, such as month 13, comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2024/03", "2024-03"},
        {"2024-3", "2024-03"},
        {"202403", "2024-03"},
        {"113/03", "2024-03"},
        {"11303", "2024-03"},
        {"03/2024", "2024-03"},
        {"202403W2", "2024-03W2"},
        {"", ""},
        {"next month", "next month"},
        {"2024/13", "2024/13"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(contractMonthOf(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

} // namespace

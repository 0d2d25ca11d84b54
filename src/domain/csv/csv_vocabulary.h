#pragma once

// The words the column guess and the table finder know headers by, in one place. Every list is in
// the header normal form (lower case, single spaces) and in order of preference.

#include <QString>
#include <QStringView>

#include <span>

namespace pennaro {

// Field keys in the order in which the guesser hands out columns; an earlier field wins a contested
// column. "direction" is not searched: it mirrors "side" in the result; "assetClass" and "currency"
// are found apart, by their whole header.
namespace CsvField {
inline constexpr QStringView orderId = u"orderId";
inline constexpr QStringView feeCurrency = u"feeCurrency";
inline constexpr QStringView fee = u"fee";
inline constexpr QStringView tax = u"tax";
inline constexpr QStringView entry = u"entry";
inline constexpr QStringView exit = u"exit";
inline constexpr QStringView realizedPnl = u"realizedPnl";
inline constexpr QStringView total = u"total";
inline constexpr QStringView symbol = u"symbol";
inline constexpr QStringView side = u"side";
inline constexpr QStringView quantity = u"quantity";
inline constexpr QStringView price = u"price";
inline constexpr QStringView closeTime = u"closeTime";
inline constexpr QStringView datetime = u"datetime";
inline constexpr QStringView direction = u"direction";
// Whether a fill opens or closes a position: searched last, from the columns nothing else took.
inline constexpr QStringView openClose = u"openClose";
// A futures contract's month, and a Taiwan order's board (整股 counts 張): searched after the rest.
inline constexpr QStringView contractMonth = u"contractMonth";
inline constexpr QStringView lotKind = u"lotKind";
// A date column and a time column that together stand for the trade time.
inline constexpr QStringView date = u"date";
inline constexpr QStringView time = u"time";
inline constexpr QStringView assetClass = u"assetClass";
inline constexpr QStringView currency = u"currency";

inline constexpr QStringView processingOrder[] = {orderId,
                                                  feeCurrency,
                                                  fee,
                                                  tax,
                                                  entry,
                                                  exit,
                                                  realizedPnl,
                                                  total,
                                                  symbol,
                                                  side,
                                                  quantity,
                                                  price,
                                                  closeTime,
                                                  datetime,
                                                  openClose,
                                                  contractMonth,
                                                  lotKind};
} // namespace CsvField

// A field without a row gives an empty list.
namespace CsvKeywords {
std::span<const QStringView> strong(QStringView field);
std::span<const QStringView> fallback(QStringView field);
std::span<const QStringView> denied(QStringView field);
std::span<const QStringView> exactOnly(QStringView field);
std::span<const QStringView> ignoredHeaders();
std::span<const QStringView> extraFeeHeaders();
// A fee column of this kind is already the sum of the others: no further fee column adds to it.
std::span<const QStringView> totalFeeHeaders();
std::span<const QStringView> swapHeaders();
std::span<const QStringView> inOutValues();
std::span<const QStringView> marketTypeValues();
std::span<const QStringView> sideWords();
std::span<const QStringView> cashFlowSignature();
// Whole headers (compact forms compared) of an asset-category and of a currency column.
std::span<const QStringView> assetClassHeaders();
std::span<const QStringView> currencyHeaders();
// Words a header row holds besides the field keywords, for finding it among notice lines.
std::span<const QStringView> otherHeaderWords();
} // namespace CsvKeywords

// Simplified Chinese characters of export headers in their Traditional form, so that one vocabulary
// reads both ("成交数量" as "成交數量"); every other character stays.
QChar traditionalForm(QChar c);

} // namespace pennaro

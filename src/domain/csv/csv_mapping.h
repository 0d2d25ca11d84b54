#pragma once

// Proposes which column of a foreign CSV export holds which trade field, from the header texts and a
// few data rows, and explains every uncertain guess in a short Traditional Chinese notice. Pure
// computation: it reads nothing, stores nothing and never throws.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace pennaro {

// Field keys in the order in which the guesser hands out columns; an earlier field wins a contested
// column. "direction" is not searched: it mirrors "side" in the result.
namespace CsvField {
inline constexpr QStringView orderId = u"orderId";
inline constexpr QStringView feeCurrency = u"feeCurrency";
inline constexpr QStringView fee = u"fee";
inline constexpr QStringView entry = u"entry";
inline constexpr QStringView exit = u"exit";
inline constexpr QStringView realizedPnl = u"realizedPnl";
inline constexpr QStringView total = u"total";
inline constexpr QStringView symbol = u"symbol";
inline constexpr QStringView side = u"side";
inline constexpr QStringView quantity = u"quantity";
inline constexpr QStringView price = u"price";
inline constexpr QStringView datetime = u"datetime";
inline constexpr QStringView direction = u"direction";
// Whether a fill opens or closes a position: searched last, from the columns nothing else took.
inline constexpr QStringView openClose = u"openClose";

inline constexpr QStringView processingOrder[] = {orderId,
                                                  feeCurrency,
                                                  fee,
                                                  entry,
                                                  exit,
                                                  realizedPnl,
                                                  total,
                                                  symbol,
                                                  side,
                                                  quantity,
                                                  price,
                                                  datetime,
                                                  openClose};
} // namespace CsvField

struct CsvMappingResult {
    // Field key to zero-based column; never holds "feeCurrency" or "total", and holds "direction"
    // exactly when it holds "side", with the same column.
    QMap<QString, int> mapping;
    // Further fee and tax columns, ascending, whose absolute values the importer adds to the fee.
    QList<int> extraFeeColumns;
    // The "side" column names the closing direction, so the importer must invert it.
    bool sideIsClosing = false;
    // Messages for the user, in the order the guess produced them.
    QStringList notices;
    // The headers are those of a cash-flow ledger, not of a trade history.
    bool looksLikeCashFlow = false;

    std::optional<int> columnOf(QStringView field) const;
    bool operator==(const CsvMappingResult&) const = default;
};

// Never throws. `headers` are the trimmed header cells (empty ones allowed); `sampleRows` are the
// first data rows, each possibly shorter or longer than the header row.
CsvMappingResult guessCsvMapping(const QStringList& headers, const QList<QStringList>& sampleRows);

// Without byte-order marks, no-break spaces as spaces, trimmed, lower case, inner white space runs
// collapsed to one space.
QString normHeader(QStringView text);
// normHeader with everything dropped except ASCII digits, ASCII lower-case letters and CJK ideographs.
QString compactHeader(QStringView text);

// The guesser's vocabulary, lower case, each list in order of preference. A field without a row
// gives an empty list.
namespace CsvKeywords {
std::span<const QStringView> strong(QStringView field);
std::span<const QStringView> fallback(QStringView field);
std::span<const QStringView> denied(QStringView field);
std::span<const QStringView> exactOnly(QStringView field);
std::span<const QStringView> ignoredHeaders();
std::span<const QStringView> extraFeeHeaders();
std::span<const QStringView> inOutValues();
std::span<const QStringView> marketTypeValues();
std::span<const QStringView> sideWords();
std::span<const QStringView> cashFlowSignature();
} // namespace CsvKeywords

namespace detail {
// A header hits a keyword when its normal form contains the keyword's, when their compact forms are
// equal, or when the keyword's compact form has at least four characters and the header's contains it.
bool hit(QStringView header, QStringView keyword);

// The first column other than `excluded`, not taken and not denied for "side", whose sample values are
// one to four distinct side words; none without sample rows.
std::optional<int> pickSideByValue(const QStringList& headers, const QList<QStringList>& sampleRows,
                                   const QSet<int>& taken, int excluded);
} // namespace detail

} // namespace pennaro

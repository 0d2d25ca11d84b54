#pragma once

// The classifications of a trade row, their stored code texts and the Chinese labels the screens
// show. Every decoder compares exact, case-sensitive text and never trims, so a stored value means
// the same thing everywhere it is read.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pennaro {

// The code text of a nullable column, empty when the column is NULL, for the decoders below.
inline QStringView storedCode(const std::optional<QString>& column)
{
    return column ? QStringView(*column) : QStringView();
}

enum class AssetClass { stockTw, twFutures, stockUs, crypto, forex, metal };

enum class Side { buy, sell };

// `long` and `short` are C++ keywords, hence the trailing underscores.
enum class Direction { long_, short_ };

enum class TradeKind { trade, dividend, interest, funding };

enum class TradeStatus { pending, open, closed };

enum class TradeFlag { normal, dayTrade };

// Grades one generated insight; never stored.
enum class InsightLevel { good, info, warn };

namespace AssetClassX {
inline constexpr std::array<AssetClass, 6> values{AssetClass::stockTw,
                                                  AssetClass::twFutures,
                                                  AssetClass::stockUs,
                                                  AssetClass::crypto,
                                                  AssetClass::forex,
                                                  AssetClass::metal};
QString code(AssetClass value);
QString label(AssetClass value);
// An unrecognised or empty code reads as crypto.
AssetClass fromCode(QStringView code);
// The value whose code is exactly `code`, or nothing; for callers that must tell unknown codes apart.
std::optional<AssetClass> tryFromCode(QStringView code);
} // namespace AssetClassX

namespace SideX {
inline constexpr std::array<Side, 2> values{Side::buy, Side::sell};
QString code(Side value);
QString label(Side value);
QString shortLabel(Side value);
// Only the exact code "buy" is a buy; anything else, a missing side included, counts as a sale.
bool isBuy(QStringView code);
Side fromCode(QStringView code);
} // namespace SideX

namespace DirectionX {
inline constexpr std::array<Direction, 2> values{Direction::long_, Direction::short_};
QString code(Direction value);
QString label(Direction value);
// Short only for the exact code "short"; anything else, a missing direction included, is long.
Direction fromCode(QStringView code);
} // namespace DirectionX

namespace TradeKindX {
inline constexpr std::array<TradeKind, 4> values{
    TradeKind::trade, TradeKind::dividend, TradeKind::interest, TradeKind::funding};
QString code(TradeKind value);
QString label(TradeKind value);
// A code outside the four only comes from a file this program did not write; it reads as a trade
// so that such a row still shows and counts instead of stopping the reader.
TradeKind fromCode(QStringView code);
} // namespace TradeKindX

namespace TradeStatusX {
inline constexpr std::array<TradeStatus, 3> values{
    TradeStatus::pending, TradeStatus::open, TradeStatus::closed};
QString code(TradeStatus value);
QString label(TradeStatus value);
// "pending" and "open" exactly; any other text is closed.
TradeStatus fromCode(QStringView code);
} // namespace TradeStatusX

namespace TradeFlagX {
inline constexpr std::array<TradeFlag, 2> values{TradeFlag::normal, TradeFlag::dayTrade};
QString code(TradeFlag value);
// Only the exact code "day_trade" is a day trade.
TradeFlag fromCode(QStringView code);
bool isDayTrade(QStringView code);
} // namespace TradeFlagX

namespace InsightLevelX {
inline constexpr std::array<InsightLevel, 3> values{
    InsightLevel::good, InsightLevel::info, InsightLevel::warn};
} // namespace InsightLevelX

// Codes of `trades`.`source`, which has no enumeration of its own.
namespace TradeSourceX {
inline constexpr char manual[] = "manual";
inline constexpr char csv[] = "csv";
inline constexpr char api[] = "api"; // recognised when read, never written
// "自動同步" for "api", "匯入" for "csv", "手動" for anything else.
QString label(QStringView code);
} // namespace TradeSourceX

// Codes of `executions`.`side`.
namespace ExecutionSideX {
inline constexpr char entry[] = "entry";
inline constexpr char exit[] = "exit";
} // namespace ExecutionSideX

} // namespace pennaro

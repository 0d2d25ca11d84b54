#pragma once

// Fixed values shared by the home screen's source files.

#include <QString>

namespace pennaro::home {

inline const QString allAccounts = QStringLiteral("all"); // the account filter of every account
inline const QString manageAccounts = QStringLiteral("__manage__");
inline const QString twd = QStringLiteral("TWD");
inline const QString usd = QStringLiteral("USD");

inline constexpr int sideMargin = 16; // left and right margin of the body
// Room below the last card of the day panel, so the floating "新增交易" button (52 high, 16 from the
// window's bottom edge, which is 12 below the panel) never covers that card's amount.
inline constexpr int floatingButtonRoom = 72;
// Content widths above this put the day panel beside the calendar, narrower ones below it.
inline constexpr int wideLayoutFrom = 880;

} // namespace pennaro::home

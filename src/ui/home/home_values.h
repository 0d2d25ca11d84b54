#pragma once

// Fixed values shared by the home screen's source files.

#include <QString>

namespace pennaro::home {

inline const QString allAccounts = QStringLiteral("all");     // the account filter of every account
inline const QString manageAccounts = QStringLiteral("__manage__");
inline const QString twd = QStringLiteral("TWD");
inline const QString usd = QStringLiteral("USD");

inline constexpr int sideMargin = 16;      // left and right margin of the body
// Content widths above this put the day panel beside the calendar, narrower ones below it.
inline constexpr int wideLayoutFrom = 880;

}  // namespace pennaro::home

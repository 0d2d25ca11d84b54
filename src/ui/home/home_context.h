#pragma once

// What the home screen hands to its parts (day panel, open positions, banners, dialogs): the shared
// services and the current view state. A plain value, rebuilt by the home screen on every change.

#include "domain/money/decimal.h"
#include "domain/trading/tax_calculator.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pennaro {

class AppDatabase;
class FxService;

struct HomeContext {
    AppDatabase* db = nullptr;
    FxService* fx = nullptr;
    QString displayCurrency = QStringLiteral("TWD"); // "TWD" or "USD"
    QString selectedAccount = QStringLiteral("all"); // "all" or one account id in decimal
    std::optional<QList<std::int64_t>> accountIds;   // none for "all"
    QDate visibleMonth;                              // first day of the shown month
    std::optional<QDate> selectedDay;                // none: the whole month
    std::optional<Decimal> capital;                  // in the display currency
    double dailyLossLimit = 0;                       // USD; 0 is off
    int lossStreakLimit = 3;                         // 0 or less is off
    TaxCalculator taxCalc;
    QString cardTimeFormat = QStringLiteral("MM/dd HH:mm");
};

} // namespace pennaro

#pragma once

// The capital the insights screen and the risk calculator work with, in their display currency.

#include "domain/analytics/analytics_inputs.h"
#include "domain/money/decimal.h"
#include "domain/trading/records.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class QObject;

namespace pennaro {

class AppDatabase;

// Loads analysisCapital for an account filter and hands it over in `currency` (at the fixed rate
// where it is kept in the other one); 0 when there is none. done runs on context's thread, only
// while context exists; a failed read leaves it uncalled.
void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done);

// Loads analysisCapital for an account filter in its own currency (a stablecoin's as "USD"), for a
// screen that works in the account's money rather than the display currency. Same terms as above.
void loadOwnCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                    std::function<void(const CapitalAmount&)> done);

} // namespace pennaro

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

// The capital of an account filter in its own currency: the selected accounts' initial capital,
// stated in the first selected account's currency, each amount kept on the other side of TWD and USD
// converted at the fixed 32 TWD per USD before it is added (the home screen's rule, with the rate
// the analysis screens use); when that is not above zero, the stored capital setting.
// One call to replace when this rule moves into the domain for every screen.
CapitalAmount screenCapital(const QList<Account>& accounts, QStringView accountFilter,
                            const std::optional<CapitalSetting>& stored);

// Loads screenCapital for an account filter and hands it over in `currency` (at the fixed rate
// where it is kept in the other one); 0 when there is none. done runs on context's thread, only
// while context exists; a failed read leaves it uncalled.
void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done);

} // namespace pennaro

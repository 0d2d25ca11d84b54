#pragma once

// The capital the analysis screens and the risk calculator work with, and the line under the
// analysis screens' titles that says whose capital it is.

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

// The accounts and the analysisCapital of an account filter, in the capital's own currency.
struct AccountScope {
    QList<Account> accounts;
    CapitalAmount capital;
};
// Reads both and hands them over on context's thread while context exists. A failed read counts
// as no accounts, or as no stored capital setting, so that done always runs.
void loadAccountScope(AppDatabase& db, QObject* context, const QString& accountFilter,
                      std::function<void(const AccountScope&)> done);

// "主帳戶 · 本金 NT$500,000.00": the filter's account name ("全部帳戶" for "all" or an account no
// longer there), then the capital in use in `currency`, or "未設本金" without one above zero.
QString accountScopeText(const QList<Account>& accounts, QStringView accountFilter,
                         const std::optional<Decimal>& capital, const QString& currency);

} // namespace pennaro

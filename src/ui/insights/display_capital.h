#pragma once

// The capital the insights screen and the risk calculator work with, in their display currency.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace pennaro {

class AppDatabase;

// The initial capital of the selected accounts (all for none) in `currency`, each account's amount
// converted from its own currency before the amounts are added, as the home screen adds them; the
// analysis screens have no fetched rate and convert at the fixed 32 TWD per USD. Blank or unreadable
// amounts count as nothing.
Decimal accountsCapitalIn(const QList<Account>& accounts, const std::optional<QList<std::int64_t>>& ids,
                          const QString& currency);

// Loads the capital in `currency` for an account filter: the selected accounts' capital when their
// summed initial capital is above 0, otherwise the stored capital setting (converted at the fixed
// rate too); 0 when there is none. done runs on context's thread, only while context exists; a failed
// read leaves it uncalled.
void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done);

} // namespace pennaro

#include "ui/insights/display_capital.h"

#include "data/app_database.h"
#include "domain/analytics/analytics_inputs.h"

#include <QObject>

namespace pennaro {

Decimal accountsCapitalIn(const QList<Account>& accounts, const std::optional<QList<std::int64_t>>& ids,
                          const QString& currency)
{
    Decimal sum;
    for (const Account& account : accounts) {
        if (ids && !ids->contains(account.id))
            continue;
        const std::optional<Decimal> amount = Decimal::parse(QStringView(account.initialCapital).trimmed());
        if (const std::optional<Decimal> converted = capitalInCurrency(amount, account.currency, currency))
            sum += *converted;
    }
    return sum;
}

void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done)
{
    const std::optional<QList<std::int64_t>> ids = accountIdsOf(accountFilter);
    db.capitalOf(ids)
        .then(context,
              [&db, context, ids, currency, done](const Decimal& total) {
                  if (total.sign() > 0) {
                      db.getAccounts()
                          .then(context,
                                [ids, currency, done](const QList<Account>& accounts) {
                                    done(accountsCapitalIn(accounts, ids, currency));
                                })
                          .onFailed(context, [] {});
                      return;
                  }
                  db.getCapital()
                      .then(context,
                            [currency, done](const std::optional<ops::Capital>& stored) {
                                const CapitalAmount capital = capitalFromSetting(
                                    stored ? std::optional(CapitalSetting{stored->amount, stored->currency})
                                           : std::nullopt);
                                done(capitalInCurrency(capital.amount, capital.currency, currency)
                                         .value_or(Decimal()));
                            })
                      .onFailed(context, [] {});
              })
        .onFailed(context, [] {});
}

} // namespace pennaro

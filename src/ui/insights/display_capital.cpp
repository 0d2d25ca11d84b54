#include "ui/insights/display_capital.h"

#include "data/app_database.h"

#include <QObject>

namespace pennaro {

void loadOwnCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                    std::function<void(const CapitalAmount&)> done)
{
    const auto handOver = [accountFilter, done](const QList<Account>& accounts,
                                                const std::optional<ops::Capital>& stored) {
        std::optional<CapitalSetting> setting;
        if (stored)
            setting = CapitalSetting{stored->amount, stored->currency};
        done(analysisCapital(accounts, accountFilter, setting));
    };
    db.getAccounts()
        .then(context,
              [&db, context, handOver](const QList<Account>& accounts) {
                  db.getCapital()
                      .then(context, [accounts, handOver](const std::optional<ops::Capital>& stored) {
                          handOver(accounts, stored);
                      })
                      .onFailed(context, [] {});
              })
        .onFailed(context, [] {});
}

void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done)
{
    loadOwnCapital(db, context, accountFilter, [currency, done](const CapitalAmount& capital) {
        done(capitalInCurrency(capital.amount, capital.currency, currency).value_or(Decimal()));
    });
}

} // namespace pennaro

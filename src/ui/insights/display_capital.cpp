#include "ui/insights/display_capital.h"

#include "data/app_database.h"

#include <QObject>

namespace pennaro {

void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done)
{
    const auto handOver = [accountFilter, currency, done](const QList<Account>& accounts,
                                                          const std::optional<ops::Capital>& stored) {
        std::optional<CapitalSetting> setting;
        if (stored)
            setting = CapitalSetting{stored->amount, stored->currency};
        const CapitalAmount capital = analysisCapital(accounts, accountFilter, setting);
        done(capitalInCurrency(capital.amount, capital.currency, currency).value_or(Decimal()));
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

} // namespace pennaro

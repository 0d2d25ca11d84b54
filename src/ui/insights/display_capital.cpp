#include "ui/insights/display_capital.h"

#include "data/app_database.h"
#include "domain/money/format.h"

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

void loadAccountScope(AppDatabase& db, QObject* context, const QString& accountFilter,
                      std::function<void(const AccountScope&)> done)
{
    const auto handOver = [accountFilter, done](const QList<Account>& accounts,
                                                const std::optional<ops::Capital>& stored) {
        std::optional<CapitalSetting> setting;
        if (stored)
            setting = CapitalSetting{stored->amount, stored->currency};
        done(AccountScope{accounts, analysisCapital(accounts, accountFilter, setting)});
    };
    db.getAccounts()
        .then(context,
              [&db, context, handOver](const QList<Account>& accounts) {
                  db.getCapital()
                      .then(context, [accounts, handOver](const std::optional<ops::Capital>& stored) {
                          handOver(accounts, stored);
                      })
                      .onFailed(context, [accounts, handOver] { handOver(accounts, std::nullopt); });
              })
        .onFailed(context, [done] {
            done(AccountScope{{}, CapitalAmount{std::nullopt, QStringLiteral("TWD")}});
        });
}

QString accountScopeText(const QList<Account>& accounts, QStringView accountFilter,
                         const std::optional<Decimal>& capital, const QString& currency)
{
    QString name = QStringLiteral("全部帳戶");
    for (const Account& account : accounts) {
        if (QString::number(account.id) == accountFilter)
            name = account.name;
    }
    const QString money = capital && capital->sign() > 0
                              ? QStringLiteral("本金 ") + format::money(*capital, currency)
                              : QStringLiteral("未設本金");
    return name + QStringLiteral(" · ") + money;
}

} // namespace pennaro

#include "ui/insights/display_capital.h"

#include "data/app_database.h"

#include <QObject>

#include <algorithm>

namespace pennaro {

CapitalAmount screenCapital(const QList<Account>& accounts, QStringView accountFilter,
                            const std::optional<CapitalSetting>& stored)
{
    const std::optional<QList<std::int64_t>> ids = accountIdsOf(accountFilter);
    const auto selected = [&ids](const Account& account) { return !ids || ids->contains(account.id); };
    const auto first = std::find_if(accounts.begin(), accounts.end(), selected);
    const QString currency = first != accounts.end() ? first->currency : QStringLiteral("TWD");
    const bool inUsd = currency == u"USD";
    const Decimal twdPerUsd = Decimal::fromInt(32);
    Decimal sum;
    for (const Account& account : accounts) {
        const std::optional<Decimal> amount = Decimal::parse(QStringView(account.initialCapital).trimmed());
        if (!selected(account) || !amount)
            continue;
        if ((account.currency == u"USD") == inUsd)
            sum += *amount;
        else  // a quotient by 32 always ends; the places only bound one that never occurs
            sum += inUsd ? amount->divide(twdPerUsd, 10) : *amount * twdPerUsd;
    }
    if (sum.sign() > 0)
        return CapitalAmount{sum, currency};
    return capitalFromSetting(stored);
}

void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done)
{
    const auto handOver = [accountFilter, currency, done](const QList<Account>& accounts,
                                                          const std::optional<ops::Capital>& stored) {
        std::optional<CapitalSetting> setting;
        if (stored)
            setting = CapitalSetting{stored->amount, stored->currency};
        const CapitalAmount capital = screenCapital(accounts, accountFilter, setting);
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

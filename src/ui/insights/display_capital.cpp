/*
 * Loads the accounts and the stored capital setting and turns them into the capital figures and
 * the title line of the analysis screens. The three loaders all go through readAccountsAndCapital
 * and differ in what a failed read does: loadOwnCapital, and loadDisplayCapital on top of it, stay
 * silent, while loadAccountScope falls back to empty values. Results arrive through the done
 * callback, not as a return value.
 */
#include "ui/insights/display_capital.h"

#include "data/app_database.h"
#include "domain/money/format.h"

#include <QObject>

namespace pennaro {

namespace {

// Reads the accounts, then the stored capital setting, and hands both to `read` on context's thread.
// A failed read of the setting counts as none when `settingMayFail`, else nothing is handed over; a
// failed read of the accounts calls `accountsFailed`.
using AccountsAndCapital = std::function<void(const QList<Account>&, const std::optional<CapitalSetting>&)>;

void readAccountsAndCapital(AppDatabase& db, QObject* context, bool settingMayFail, AccountsAndCapital read,
                            std::function<void()> accountsFailed)
{
    // db is captured by reference, so it must still exist when the accounts arrive.
    db.getAccounts()
        .then(context,
              [&db, context, settingMayFail, read](const QList<Account>& accounts) {
                  // This second chain isn't returned to the outer one, so a failed capital read
                  // doesn't reach accountsFailed and needs its own onFailed.
                  db.getCapital()
                      .then(context,
                            [accounts, read](const std::optional<ops::Capital>& stored) {
                                std::optional<CapitalSetting> setting;
                                if (stored)
                                    setting = CapitalSetting{stored->amount, stored->currency};
                                read(accounts, setting);
                            })
                      .onFailed(context, [accounts, read, settingMayFail] {
                          if (settingMayFail)
                              read(accounts, std::nullopt);
                      });
              })
        .onFailed(context, [accountsFailed] { accountsFailed(); });
}

} // namespace

void loadOwnCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                    std::function<void(const CapitalAmount&)> done)
{
    readAccountsAndCapital(
        db,
        context,
        false,
        [accountFilter, done](const QList<Account>& accounts, const std::optional<CapitalSetting>& setting) {
            done(analysisCapital(accounts, accountFilter, setting));
        },
        [] {});
}

void loadDisplayCapital(AppDatabase& db, QObject* context, const QString& accountFilter,
                        const QString& currency, std::function<void(const Decimal&)> done)
{
    loadOwnCapital(db, context, accountFilter, [currency, done](const CapitalAmount& capital) {
        // An empty conversion result is handed over as 0, so done can't tell a missing capital
        // from a capital of zero.
        done(capitalInCurrency(capital.amount, capital.currency, currency).value_or(Decimal()));
    });
}

void loadAccountScope(AppDatabase& db, QObject* context, const QString& accountFilter,
                      std::function<void(const AccountScope&)> done)
{
    readAccountsAndCapital(
        db,
        context,
        true,
        [accountFilter, done](const QList<Account>& accounts, const std::optional<CapitalSetting>& setting) {
            done(AccountScope{accounts, analysisCapital(accounts, accountFilter, setting)});
        },
        [done] {
            // A failed accounts read still calls done, with an empty list, no amount, and TWD to
            // fill the currency.
            done(AccountScope{{}, CapitalAmount{std::nullopt, QStringLiteral("TWD")}});
        });
}

QString accountScopeText(const QList<Account>& accounts, QStringView accountFilter,
                         const std::optional<Decimal>& capital, const QString& currency)
{
    QString name = QStringLiteral("全部帳戶");
    for (const Account& account : accounts) {
        // Ids are compared as text: filter "3" picks the account with id 3, while "all" matches no
        // number and keeps the default name.
        if (QString::number(account.id) == accountFilter)
            name = account.name;
    }
    // Zero and negative amounts read the same as no capital.
    const QString money = capital && capital->sign() > 0
                              ? QStringLiteral("本金 ") + format::money(*capital, currency)
                              : QStringLiteral("未設本金");
    return name + QStringLiteral(" · ") + money;
}

} // namespace pennaro

/*
 * Gives the home screen a set of factories, one for each screen it can open, so that it needs no
 * knowledge of how those pages are built. A factory runs when its screen is opened and returns a
 * new page with no parent set, which the caller has to take over. Most pass on the database, and
 * several add the currency and account read from the home context.
 */
#include "app/destinations.h"

#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/accounts/accounts_page.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/analytics/analytics_page.h"
#include "ui/home/home_page.h"
#include "ui/import/import_page.h"
#include "ui/insights/insights_page.h"
#include "ui/risk/risk_page.h"
#include "ui/search/search_page.h"
#include "ui/settings/settings_page.h"

namespace pennaro {

// home, db and fx are captured by reference and must outlive the factories; dailyBackup is shared.
void wireHomeDestinations(HomePage& home, AppDatabase& db, FxService& fx,
                          std::shared_ptr<const backup::DailyBackupStatus> dailyBackup)
{
    // Each factory reads the home screen's currency and account when its screen opens, so the screen
    // gets the ones chosen at that moment.
    const auto preferredAccount = [&home]() -> std::optional<std::int64_t> {
        // No list and an empty list both mean no preference; otherwise the first id wins.
        const auto ids = home.context().accountIds;
        if (!ids || ids->isEmpty())
            return std::nullopt;
        return ids->first();
    };
    HomePage::Destinations destinations;
    destinations.addTrade = [&db, &fx, preferredAccount] {
        return new AddTradePage(db, fx, std::nullopt, preferredAccount());
    };
    // An edit passes the trade and no preferred account.
    destinations.editTrade = [&db, &fx](const Trade& trade) {
        return new AddTradePage(db, fx, trade, std::nullopt);
    };
    destinations.importCsv = [&db, &fx, preferredAccount] {
        return new ImportPage(db, fx, preferredAccount());
    };
    destinations.search = [&home, &db, &fx] {
        const HomeContext context = home.context();
        return new SearchPage(db, fx, context.displayCurrency, context.selectedAccount);
    };
    destinations.analytics = [&home, &db] {
        const HomeContext context = home.context();
        return new AnalyticsPage(db, context.displayCurrency, context.selectedAccount);
    };
    destinations.insights = [&home, &db] {
        const HomeContext context = home.context();
        return new InsightsPage(db, context.displayCurrency, context.selectedAccount);
    };
    destinations.risk = [&home, &db] {
        const HomeContext context = home.context();
        return new RiskPage(db, context.displayCurrency, context.selectedAccount);
    };
    destinations.accounts = [&db] { return new AccountsPage(db); };
    // Copies the accounts factory, so that one must already be assigned here.
    destinations.settings = [&db, accounts = destinations.accounts, dailyBackup] {
        auto* page = new SettingsPage(db);
        page->setAccountsPage(accounts);
        page->setDailyBackupStatus(dailyBackup);
        return page;
    };
    home.setDestinations(std::move(destinations));
}

} // namespace pennaro

#include "app/destinations.h"

#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/accounts/accounts_page.h"
#include "ui/home/home_page.h"
#include "ui/search/search_page.h"

namespace pennaro {

void wireHomeDestinations(HomePage& home, AppDatabase& db, FxService& fx)
{
    HomePage::Destinations destinations = home.destinations();
    // Read when the screen opens, so it gets the currency and account chosen at that moment.
    destinations.search = [&home, &db, &fx] {
        const HomeContext context = home.context();
        return new SearchPage(db, fx, context.displayCurrency, context.selectedAccount);
    };
    destinations.accounts = [&db] { return new AccountsPage(db); };
    home.setDestinations(std::move(destinations));
}

} // namespace pennaro

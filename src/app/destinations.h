#pragma once

#include <memory>

namespace pennaro {

namespace backup {
class DailyBackupStatus;
}
class AppDatabase;
class FxService;
class HomePage;

// Names every screen the home page opens: the shell is the one place that knows every screen.
// `dailyBackup`: how this run's daily backup went, for the settings screen.
void wireHomeDestinations(HomePage& home, AppDatabase& db, FxService& fx,
                          std::shared_ptr<const backup::DailyBackupStatus> dailyBackup = {});

} // namespace pennaro

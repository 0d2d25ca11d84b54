#include "app/startup.h"

#include "data/app_database.h"

namespace pennaro {

void applyPendingRestore(const QString &documents) {
    // Restores are scheduled by the settings screen, which does not exist yet: nothing to apply.
    Q_UNUSED(documents);
}

void startAutoBackup(AppDatabase &db, const QString &documents) {
    // The daily backup arrives with backup and restore; starting it here keeps its place in start-up.
    Q_UNUSED(db);
    Q_UNUSED(documents);
}

}  // namespace pennaro

#pragma once

#include "data/documents.h"

#include <QString>

namespace pennaro {

class AppDatabase;

// Puts a restore scheduled in the previous run in place before anything opens the database.
void applyPendingRestore(const QString &documents);

// Starts the daily backup without waiting for it; never fails.
void startAutoBackup(AppDatabase &db, const QString &documents);

}  // namespace pennaro

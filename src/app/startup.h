#pragma once

#include "data/documents.h"

#include <QString>

namespace pennaro {

class AppDatabase;

// Puts a restore scheduled in the previous run in place before anything opens the database.
void applyPendingRestore(const QString& documents);

// Queues the day's backup on the database worker, to run once the first screen's reads are answered;
// does not wait for it and never fails.
void startAutoBackup(AppDatabase& db, const QString& documents);

} // namespace pennaro

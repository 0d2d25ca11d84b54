#pragma once

#include <QString>

namespace pennaro {

class AppDatabase;

// The user's documents folder, where the journal, its backups and its images live.
QString documentsDir();

// Puts a restore scheduled in the previous run in place before anything opens the database.
void applyPendingRestore(const QString &documents);

// Starts the daily backup without waiting for it; never fails.
void startAutoBackup(AppDatabase &db, const QString &documents);

}  // namespace pennaro

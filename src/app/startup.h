#pragma once

#include "data/backup.h"
#include "data/documents.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace pennaro {

class AppDatabase;
namespace backup {
class DailyBackupStatus;
}

// Puts a restore scheduled in the previous run in place before anything opens the database, keeping
// the journal as it is now in a safety copy first.
backup::AppliedRestore applyPendingRestore(const QString& documents);

// What the window says once it is up after a start that applied a restore; none when it applied none.
std::optional<QString> restoreNotice(const backup::AppliedRestore& restore);
// Shows that notice in a dialog over parent, waiting until the trader closes it.
void showRestoreNotice(QWidget* parent, const QString& text);

// Queues the day's backup on the database worker, to run once the first screen's reads are answered;
// does not wait for it and never fails. How it went goes to `status`, for the settings screen.
void startAutoBackup(AppDatabase& db, const QString& documents,
                     std::shared_ptr<backup::DailyBackupStatus> status = {});

} // namespace pennaro

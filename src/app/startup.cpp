#include "app/startup.h"

#include "data/app_database.h"
#include "data/backup.h"

#include <QDate>
#include <QDir>

namespace pennaro {

namespace {

backup::JournalFiles journalIn(const QString& documents)
{
    return backup::JournalFiles::of(QDir(documents).filePath(QStringLiteral("pennaro.sqlite")));
}

} // namespace

void applyPendingRestore(const QString& documents) { backup::applyPendingRestore(journalIn(documents)); }

void startAutoBackup(AppDatabase& db, const QString& documents)
{
    backup::startAutoBackup(db, journalIn(documents).backups, QDate::currentDate());
}

} // namespace pennaro

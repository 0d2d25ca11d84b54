#pragma once

// The daily automatic backup: one copy a day in the journal's backups folder and, when the trader
// chose one, a second copy in a folder of their own (another disk, a USB drive, a synced folder),
// seven kept in each. Every new copy is checked before older ones are given up: a copy that fails
// the check is deleted and the older ones stay.

#include <SQLiteCpp/Database.h>

#include <QDate>
#include <QDir>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace pennaro {

class AppDatabase;

namespace backup {

// backups/auto_yyyy-MM-dd.sqlite of the day.
QString autoBackupName(QDate day);
inline constexpr int autoBackupsKept = 7;

// How the day's backup went in one folder.
struct FolderReport {
    QString folder;
    bool ok = false;
    QString problem;               // why not, when not ok
    std::optional<QDate> lastGood; // the newest sound copy of the folder after the run
    bool operator==(const FolderReport&) const = default;
};

struct DailyBackupReport {
    FolderReport main;
    std::optional<FolderReport> second; // none when no second folder is chosen
};

// The last daily backup of this run, for the settings screen; written on the copying thread.
class DailyBackupStatus
{
public:
    void set(DailyBackupReport report);
    std::optional<DailyBackupReport> report() const;

private:
    mutable std::mutex m_mutex;
    std::optional<DailyBackupReport> m_report;
};

// True when the file is a sound copy of a journal: SQLite's quick check finds nothing wrong and the
// journal's own tables are all there. Reads through a read-only connection.
bool isSoundCopy(const QString& file);
// The day of the newest auto_ copy of the folder that is sound; none when there is none.
std::optional<QDate> newestGoodCopy(const QString& folder);
// True when a file can be made in the folder now (an unplugged drive, a read-only folder: false).
bool folderWritable(const QString& folder);

// The day's copy in the folder when there is none yet (checked, and deleted again when it fails the
// check), then the retention. The backups folder is made when missing; the second folder must exist,
// or the copy would land on whatever disk holds its parent. Throws on the first failure.
void autoBackup(const QString& journal, const QString& backupsFolder, QDate today);
void autoBackup(SQLite::Database& db, const QString& backupsFolder, QDate today);
void autoBackupInto(const QString& journal, const QString& folder, QDate today, bool makeFolder);
// Both folders, each on its own: a failure in one never stops the other. Never throws.
DailyBackupReport dailyBackup(const QString& journal, const QString& backupsFolder,
                              const std::optional<QString>& secondFolder, QDate today);
// Deletes the auto_ files of the folder beyond the seven that sort last by path (newest first).
void pruneAutoBackups(const QString& backupsFolder);
// The second backup folder the journal's settings name, read through a connection of its own; none
// when none is chosen.
std::optional<QString> secondBackupFolder(const QString& journal);
// Queues the day's backup behind whatever the screens are reading, to start once the database worker
// has had nothing else to do for a moment; the copies themselves run on the copying thread, so the
// screens' statements never wait for them. Never fails; how it went goes to `status` when given.
void startAutoBackup(AppDatabase& db, const QString& backupsFolder, QDate today,
                     std::shared_ptr<DailyBackupStatus> status = {});

// Removes the temporary files and their journals that a copy cut short left under the prefix.
void removeLeftovers(const QDir& folder, const QString& prefix);

} // namespace backup
} // namespace pennaro

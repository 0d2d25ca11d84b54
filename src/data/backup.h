#pragma once

// Copies of the journal: the daily automatic backup (daily_backup.h), the check of a file chosen
// for a restore, scheduling a restore (safety copy and pending file), and the swap that puts a
// scheduled restore in place at the next start, before anything opens the journal.

#include "data/daily_backup.h"
#include "data/durable_file.h"

#include <SQLiteCpp/Database.h>

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QString>

#include <array>
#include <optional>

namespace pennaro {

class AppDatabase;

namespace backup {

// The journal and the files that travel with it, all in the journal's folder: for pennaro.sqlite,
// pennaro_restore_pending.sqlite and the folder backups beside it.
struct JournalFiles {
    QString journal;
    QString pending;
    QString backups;

    static JournalFiles of(const QString& journalPath);
    // pennaro.sqlite in the user's documents folder.
    static JournalFiles inDocuments();
};

// The files SQLite keeps beside a journal while it works on it; each belongs to that journal only.
inline constexpr std::array<const char*, 3> sideSuffixes{"-journal", "-wal", "-shm"};
// The name a side file is set aside under while a restore replaces its journal.
QString asideName(const QString& journal, const char* suffix);

// What a chosen file may fail on, in the order they are checked.
namespace message {
inline const QString incomplete = QStringLiteral("備份檔不完整或為空檔");
inline const QString notSqlite = QStringLiteral("這不是有效的 SQLite 備份檔");
inline const QString cannotRead = QStringLiteral("無法讀取這個檔案："); // followed by the reason
inline const QString notJournal = QStringLiteral("這個 SQLite 檔不是交易紀錄的備份（找不到交易資料表）");
inline const QString damaged = QStringLiteral("備份檔已損壞，無法還原");
inline const QString foreignObjects = QStringLiteral("備份檔含有交易紀錄以外的資料庫物件，無法還原");
// When the chosen file could not be copied to the pending file; followed by the reason.
inline const QString cannotStage = QStringLiteral("無法讀取備份檔：");
} // namespace message

// None when the file may be restored, otherwise the message to show. Reads the file through a
// read-only connection: neither the file nor anything beside it changes.
std::optional<QString> validateBackup(const QString& file);

// backups/before_restore_yyyyMMdd_HHmmss.sqlite, with "_2", "_3", … when that name is taken. The
// name is reserved by creating the file empty.
QString reserveSafetyCopy(const QString& backupsFolder, const QDateTime& now);

struct ScheduledRestore {
    QString pending;
    std::optional<QString> safetyCopy; // none when there was no journal to copy, or the copy failed
};

// Takes the safety copy of the live journal (through the database, or the file as it is when the
// database cannot be read), then copies the chosen file to the pending file, replacing an earlier
// one. The future fails, with the reason as its text, only when the pending file could not be made.
QFuture<ScheduledRestore> scheduleRestore(AppDatabase& db, const QString& chosen, const JournalFiles& files,
                                          const QDateTime& now);

enum class SwapOutcome { nothingPending, applied, rolledBack };

// Puts a scheduled restore in place; must run before anything opens the journal. The journal's side
// files are set aside, then the pending file is renamed over the journal in one step, which also
// uses it up. A failure before that puts everything back and keeps the pending file for the next
// start; nothing after it undoes the restore.
SwapOutcome applyPendingRestore(const JournalFiles& files, const durable::StepHook& hook = {});

struct AppliedRestore {
    SwapOutcome outcome = SwapOutcome::nothingPending;
    std::optional<qint64> trades;      // the restored journal's trades, once applied
    std::optional<QString> safetyCopy; // the journal as it was just before the swap, when there was one
};

// The start's way in: a safety copy of the journal as it is now, then applyPendingRestore. The trader
// may have gone on working between scheduling the restore and this start; what they did is in that
// copy. When there is a journal and no copy of it can be made, nothing is swapped and the restore stays
// pending (rolledBack), so that nothing is lost for want of disk space.
AppliedRestore applyScheduledRestore(const JournalFiles& files, const QDateTime& now);

} // namespace backup
} // namespace pennaro

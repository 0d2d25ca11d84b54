/*
 * Makes one dated copy of the journal per folder and day, checks it, and prunes older ones.
 * startAutoBackup queues the work; when it runs, it reads the second folder from the journal's
 * settings, and dailyBackup sends each folder through backupFolder to autoBackupInto, which
 * copies, checks and prunes in that order. Errors travel up to backupFolder, which turns them into
 * a report, so a failure in one folder does not stop the other. The finished report crosses
 * threads through DailyBackupStatus. Age is judged by the file's name, not its timestamp.
 */
#include "data/daily_backup.h"

#include "data/app_database.h"
#include "data/connection.h"
#include "data/operations.h"
#include "data/schema.h"
#include "data/storage_errors.h"
#include "domain/trading/settings_keys.h"

#include <SQLiteCpp/Statement.h>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace pennaro::backup {

namespace {

// Naming, listing, clean-up and pruning all depend on this prefix: with another one, copies
// already on disk would no longer be found or pruned.
const QString autoPrefix = QStringLiteral("auto_");

// The day's backup waits until the screens have had their reads answered and the worker has been idle
// this long, so that it never sits between the first screen's queries.
constexpr std::chrono::milliseconds autoBackupQuiet{1500};

// The auto_ files of a folder, newest first.
QStringList autoFiles(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(autoPrefix))
            paths.append(dir.filePath(name));
    // All paths share one folder and the dates are zero-padded, so descending text order is newest
    // first: auto_2024-03-10 comes before auto_2024-03-09.
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
}

// The day a file's name gives, auto_yyyy-MM-dd.sqlite; none for other auto_ files.
std::optional<QDate> dayOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QString suffix = QStringLiteral(".sqlite");
    if (!name.endsWith(suffix))
        return std::nullopt;
    // For auto_2024-03-09.sqlite (22 characters) this takes 22 - 5 - 7 = 10 characters from
    // position 5, the date itself. Anything else there gives an invalid date.
    const QDate day =
        QDate::fromString(name.mid(autoPrefix.size(), name.size() - autoPrefix.size() - suffix.size()),
                          QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QString reasonOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// `ok` turns true only after autoBackupInto returns, so a throw at any step leaves it false with
// the reason in `problem`.
FolderReport backupFolder(const QString& journal, const QString& folder, QDate today, bool makeFolder)
{
    FolderReport report{folder, false, {}, {}};
    try {
        autoBackupInto(journal, folder, today, makeFolder);
        report.ok = true;
    } catch (...) {
        report.problem = reasonOf(std::current_exception());
    }
    // Looked up after a failure too, so the report can still name an older copy that is sound. An
    // error here leaves `lastGood` empty and does not change `ok`.
    try {
        report.lastGood = newestGoodCopy(folder);
    } catch (...) {
    }
    return report;
}

} // namespace

void DailyBackupStatus::set(DailyBackupReport report)
{
    std::lock_guard lock(m_mutex);
    m_report = std::move(report);
}

std::optional<DailyBackupReport> DailyBackupStatus::report() const
{
    // The report is copied out under the lock, so the caller's copy is unaffected by a later
    // set().
    std::lock_guard lock(m_mutex);
    return m_report;
}

QString autoBackupName(QDate day)
{
    return autoPrefix + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".sqlite");
}

void removeLeftovers(const QDir& folder, const QString& prefix)
{
    // QDir matches name filters without regard to case by default, so startsWith narrows the list
    // to the exact prefix. The trailing * also takes in side files such as x.partial-journal.
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*.partial*")}, QDir::Files))
        if (name.startsWith(prefix))
            QFile::remove(folder.filePath(name));
}

bool isSoundCopy(const QString& file)
{
    try {
        SQLite::Database db(file.toUtf8().toStdString(), SQLite::OPEN_READONLY);
        hardenConnection(db);
        SQLite::Statement check(db, "PRAGMA quick_check");
        // A sound file gives exactly one row, "ok"; problems come as other text or further rows.
        const bool whole =
            check.executeStep() && check.getColumn(0).getString() == "ok" && !check.executeStep();
        // An empty database passes quick_check as well, so the tables must be there too.
        return whole && schema::hasOwnTables(db);
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QDate> newestGoodCopy(const QString& folder)
{
    for (const QString& path : autoFiles(folder)) {
        const std::optional<QDate> day = dayOf(path);
        // The date is tested first, which spares undated files the full read; a damaged newest
        // copy makes the search go on to the next older one.
        if (day && isSoundCopy(path))
            return day;
    }
    return std::nullopt;
}

bool folderWritable(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString probe =
        QDir(folder).filePath(QStringLiteral(".pennaro_probe_") + QUuid::createUuid().toString(QUuid::Id128));
    // NewOnly with a fresh UUID means no existing file can be overwritten by the probe.
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Without the flush the byte could still sit in QFile's buffer, and a write the system refuses
    // would go unnoticed.
    const bool written = file.write("x", 1) == 1 && file.flush();
    file.close();
    QFile::remove(probe);
    return written;
}

void autoBackup(SQLite::Database& db, const QString& backupsFolder, QDate today)
{
    // Only the file path is taken from `db`; the copy does not run on this connection.
    autoBackup(QString::fromStdString(db.getFilename()), backupsFolder, today);
}

void autoBackup(const QString& journal, const QString& backupsFolder, QDate today)
{
    autoBackupInto(journal, backupsFolder, today, true);
}

void autoBackupInto(const QString& journal, const QString& folder, QDate today, bool makeFolder)
{
    // mkpath also succeeds when the folder is already there; without makeFolder nothing is created
    // and a missing folder throws.
    if (makeFolder ? !QDir().mkpath(folder) : !QFileInfo(folder).isDir())
        throw std::runtime_error("cannot use the folder " + QDir::toNativeSeparators(folder).toStdString());
    const QDir dir(folder);
    removeLeftovers(dir, autoPrefix);
    const QString target = dir.filePath(autoBackupName(today));
    if (!QFileInfo::exists(target)) {
        ops::copyJournal(journal, target);
        // A copy that does not read back whole would take the place of a good one at the retention.
        if (!isSoundCopy(target)) {
            QFile::remove(target);
            throw std::runtime_error("the copy " + QDir::toNativeSeparators(target).toStdString() +
                                     " failed its check");
        }
    }
    // Reached only when today's file already existed or the new one passed its check: the throws
    // above skip it, so a failed copy costs no older one.
    pruneAutoBackups(folder);
}

DailyBackupReport dailyBackup(const QString& journal, const QString& backupsFolder,
                              const std::optional<QString>& secondFolder, QDate today)
{
    DailyBackupReport report;
    report.main = backupFolder(journal, backupsFolder, today, true);
    if (secondFolder)
        report.second = backupFolder(journal, *secondFolder, today, false);
    return report;
}

void pruneAutoBackups(const QString& backupsFolder)
{
    const QStringList paths = autoFiles(backupsFolder);
    // The list is newest first, so with nine files indexes 7 and 8 are deleted; with seven or
    // fewer the loop does not run.
    for (qsizetype i = autoBackupsKept; i < paths.size(); ++i)
        QFile::remove(paths[i]);
}

std::optional<QString> secondBackupFolder(const QString& journal)
{
    SQLite::Database db(journal.toUtf8().toStdString(), SQLite::OPEN_READONLY);
    // Set before the first query, so that a lock held by another connection is waited for instead
    // of failing the read at once.
    db.setBusyTimeout(journalBusyTimeoutMs);
    hardenConnection(db);
    if (!schema::hasTable(db, "app_settings"))
        return std::nullopt;
    SQLite::Statement q(db, "SELECT value FROM app_settings WHERE key = ?");
    q.bind(1, keys::backupSecondFolder);
    // No row, a null value and, below, a blank one all mean that no second folder is chosen.
    if (!q.executeStep() || q.getColumn(0).isNull())
        return std::nullopt;
    const QString folder = QString::fromStdString(q.getColumn(0).getString()).trimmed();
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(QDir::fromNativeSeparators(folder));
}

void startAutoBackup(AppDatabase& db, const QString& backupsFolder, QDate today,
                     std::shared_ptr<DailyBackupStatus> status)
{
    // The job runs later, so it captures its values by copy, and the shared pointer keeps `status`
    // alive until then. `today` is fixed here: a job that starts after midnight still writes the
    // earlier day's file.
    db.copyWhenQuiet(
        [backupsFolder, today, status](const QString& journal) {
            // A missed daily backup must never stop the program; the next start tries again.
            try {
                std::optional<QString> second;
                // A setting that cannot be read leaves `second` empty, and the main folder still
                // gets its copy.
                try {
                    second = secondBackupFolder(journal);
                } catch (...) {
                }
                DailyBackupReport report = dailyBackup(journal, backupsFolder, second, today);
                if (status)
                    status->set(std::move(report));
            } catch (...) {
            }
        },
        autoBackupQuiet);
}

} // namespace pennaro::backup

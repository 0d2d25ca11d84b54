#include "data/backup.h"

#include "data/app_database.h"
#include "data/connection.h"
#include "data/documents.h"
#include "data/schema.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace pennaro::backup {

namespace {

bool exists(const QString& path) { return QFileInfo::exists(path); }

// A read that failed on the file's own pages rather than on what the file holds.
bool isDamage(const SQLite::Exception& error)
{
    return error.getErrorCode() == SQLITE_CORRUPT || error.getErrorCode() == SQLITE_NOTADB;
}

void step(const durable::StepHook& hook, durable::Step s)
{
    if (hook)
        hook(s);
}

} // namespace

JournalFiles JournalFiles::of(const QString& journalPath)
{
    const QFileInfo info(journalPath);
    const QDir folder = info.absoluteDir();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return {info.absoluteFilePath(),
            folder.filePath(info.completeBaseName() + QStringLiteral("_restore_pending") + suffix),
            folder.filePath(QStringLiteral("backups"))};
}

JournalFiles JournalFiles::inDocuments()
{
    return of(QDir(documentsDir()).filePath(QStringLiteral("pennaro.sqlite")));
}

QString asideName(const QString& journal, const char* suffix)
{
    return journal + QLatin1String(suffix) + QStringLiteral(".pre_restore");
}

std::optional<QString> validateBackup(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists() || info.size() < 512)
        return message::incomplete;
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return message::cannotRead + in.errorString();
        const QByteArray header = in.read(16);
        if (in.error() != QFileDevice::NoError)
            return message::cannotRead + in.errorString();
        if (!header.startsWith("SQLite format 3"))
            return message::notSqlite;
    }
    try {
        // Read-only: SQLite creates no journal or side file and changes nothing in the file.
        SQLite::Database db(file.toUtf8().toStdString(), SQLite::OPEN_READONLY);
        hardenConnection(db);
        try {
            db.execAndGet("SELECT COUNT(*) AS c FROM trades");
        } catch (const SQLite::Exception& error) {
            return isDamage(error) ? message::damaged : message::notJournal;
        }
        // A trigger or view carried in would run inside the program once the file is its journal.
        if (!schema::holdsOnlyOwnObjects(db))
            return message::foreignObjects;
        SQLite::Statement check(db, "PRAGMA quick_check");
        const bool whole =
            check.executeStep() && check.getColumn(0).getString() == "ok" && !check.executeStep();
        if (!whole)
            return message::damaged;
    } catch (const SQLite::Exception& error) {
        return isDamage(error) ? message::damaged : message::notJournal;
    }
    return std::nullopt;
}

QString reserveSafetyCopy(const QString& backupsFolder, const QDateTime& now)
{
    if (!QDir().mkpath(backupsFolder))
        throw std::runtime_error("cannot create the folder " + backupsFolder.toStdString());
    const QString prefix = QStringLiteral("before_restore_");
    const QDir folder(backupsFolder);
    removeLeftovers(folder, prefix);
    // A name reserved by a restore that was cut short before its copy was written.
    for (const QFileInfo& file : folder.entryInfoList({prefix + QStringLiteral("*.sqlite")}, QDir::Files))
        if (file.size() == 0 && file.fileName().startsWith(prefix))
            QFile::remove(file.filePath());
    const QString base = folder.filePath(prefix + now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    for (int n = 1; n < 1000; ++n) {
        const QString path =
            base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".sqlite");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!exists(path))
            throw std::runtime_error("cannot create " + path.toStdString());
    }
    throw std::runtime_error("no free name for a safety copy in " + backupsFolder.toStdString());
}

QFuture<ScheduledRestore> scheduleRestore(AppDatabase& db, const QString& chosen, const JournalFiles& files,
                                          const QDateTime& now)
{
    const auto stage = [chosen, files](std::optional<QString> safetyCopy) {
        durable::copyFile(chosen, files.pending);
        return ScheduledRestore{files.pending, std::move(safetyCopy)};
    };
    // Without a journal there is nothing to keep, and asking the database would create one.
    if (!exists(files.journal))
        return QtConcurrent::run([stage] { return stage(std::nullopt); });
    QString safety;
    try {
        safety = reserveSafetyCopy(files.backups, now);
    } catch (...) {
        return QtConcurrent::run([stage] { return stage(std::nullopt); });
    }
    return db.backupTo(safety).then(QtFuture::Launch::Async, [stage, safety, files](QFuture<void> copied) {
        std::optional<QString> kept = safety;
        try {
            copied.waitForFinished();
        } catch (...) {
            // The database could not be read (a damaged or locked journal, say). The journal is still
            // kept, as the file it is: the restore would otherwise delete its only copy.
            try {
                durable::copyFile(files.journal, safety);
            } catch (...) {
                QFile::remove(safety);
                kept.reset();
            }
        }
        return stage(kept);
    });
}

SwapOutcome applyPendingRestore(const JournalFiles& files, const durable::StepHook& hook)
{
    const QString& journal = files.journal;
    if (!exists(files.pending)) {
        // Side files set aside by a swap that replaced its journal but stopped before tidying up: they
        // belong to the journal that was replaced.
        for (const char* suffix : sideSuffixes)
            QFile::remove(asideName(journal, suffix));
        return SwapOutcome::nothingPending;
    }

    // While the pending file exists the journal has not been replaced, so side files set aside by a
    // swap that was cut short belong to it: they go back first, and the roll-back below can rely on
    // every set-aside file being the journal's own.
    for (const char* suffix : sideSuffixes) {
        const QString aside = asideName(journal, suffix);
        if (!exists(aside))
            continue;
        if (exists(journal + QLatin1String(suffix)))
            QFile::remove(aside);
        else
            QFile::rename(aside, journal + QLatin1String(suffix));
    }

    std::vector<const char*> moved;
    try {
        for (const char* suffix : sideSuffixes) {
            const QString side = journal + QLatin1String(suffix);
            if (!exists(side))
                continue;
            step(hook, durable::Step::moveAside);
            durable::replaceFile(side, asideName(journal, suffix));
            moved.push_back(suffix);
        }
        if (!moved.empty()) {
            // The side files must be gone on the disk before the new journal appears beside them.
            step(hook, durable::Step::syncAside);
            durable::syncFolder(QFileInfo(journal).absolutePath());
        }
        step(hook, durable::Step::replace);
        durable::replaceFile(files.pending, journal);
    } catch (...) {
        for (auto suffix = moved.rbegin(); suffix != moved.rend(); ++suffix) {
            const QString side = journal + QLatin1String(*suffix);
            if (!exists(side))
                QFile::rename(asideName(journal, *suffix), side);
        }
        return SwapOutcome::rolledBack;
    }

    // The restored journal is in place and the pending file is used up: nothing below may undo that.
    try {
        step(hook, durable::Step::syncFolder);
        durable::syncFolder(QFileInfo(journal).absolutePath());
    } catch (...) {
    }
    for (const char* suffix : sideSuffixes) {
        try {
            step(hook, durable::Step::removeAside);
            QFile::remove(asideName(journal, suffix));
        } catch (...) {
        }
    }
    return SwapOutcome::applied;
}

namespace {

std::optional<qint64> tradesIn(const QString& file)
{
    try {
        SQLite::Database db(file.toUtf8().toStdString(), SQLite::OPEN_READONLY);
        hardenConnection(db);
        return db.execAndGet("SELECT COUNT(*) FROM trades").getInt64();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A copy of the journal through SQLite, or of the file as it is when SQLite cannot read it; none when
// neither could be written.
std::optional<QString> keepJournal(const JournalFiles& files, const QDateTime& now)
{
    QString safety;
    try {
        safety = reserveSafetyCopy(files.backups, now);
    } catch (...) {
        return std::nullopt;
    }
    try {
        ops::copyJournal(files.journal, safety);
        return safety;
    } catch (...) {
    }
    try {
        durable::copyFile(files.journal, safety);
        return safety;
    } catch (...) {
        QFile::remove(safety);
        return std::nullopt;
    }
}

} // namespace

AppliedRestore applyScheduledRestore(const JournalFiles& files, const QDateTime& now)
{
    AppliedRestore result;
    if (exists(files.pending) && exists(files.journal)) {
        result.safetyCopy = keepJournal(files, now);
        if (!result.safetyCopy) {
            result.outcome = SwapOutcome::rolledBack;
            return result;
        }
    }
    const std::optional<qint64> trades = exists(files.pending) ? tradesIn(files.pending) : std::nullopt;
    result.outcome = applyPendingRestore(files);
    if (result.outcome == SwapOutcome::applied)
        result.trades = trades;
    return result;
}

} // namespace pennaro::backup

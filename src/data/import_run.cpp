#include "data/import_run.h"

#include "data/operations.h"
#include "data/sql.h"

#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <memory>

namespace pennaro {

namespace {

// Rows are written in transactions of this many, each row inside its own savepoint, so one failing
// row is rolled back alone and the counts are those of storing the rows one by one.
constexpr int rowsPerTransaction = 2000;

struct Run {
    QList<QStringList> rows;
    ImportSettings settings;
    FxPair fx;
    std::int64_t accountId = 0;  // none chosen yet
    ImportCounts counts;
    std::exception_ptr failure;
};

void importRow(SQLite::Database &db, Run &run, const QStringList &row) {
    std::optional<TradesCompanion> companion;
    try {
        companion = importing::build(row, run.settings, run.fx);
    } catch (...) {
        companion.reset();
    }
    if (!companion) {
        ++run.counts.unparsable;
        return;
    }
    companion->accountId = run.accountId;
    db.exec("SAVEPOINT import_row");
    try {
        const OptText &ref = companion->sourceRef.present() ? companion->sourceRef.value() : OptText();
        if ((ref && !ref->isEmpty() && ops::existsBySourceRef(db, *ref)) ||
            ops::existsByRowHash(db, companion->rowHash.value())) {
            ++run.counts.duplicates;
        } else {
            ops::insertTrade(db, *companion);
            ++run.counts.imported;
        }
        db.exec("RELEASE import_row");
    } catch (...) {
        if (sqlite3_get_autocommit(db.getHandle()) != 0)
            throw;  // SQLite gave up the whole transaction: earlier rows are gone, so the counts would lie
        db.exec("ROLLBACK TO import_row");
        db.exec("RELEASE import_row");
        ++run.counts.unparsable;
    }
}

}  // namespace

QFuture<ImportCounts> runImport(AppDatabase &db, QList<QStringList> rows, ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount, QObject *progressContext,
                                std::function<void(int done, int total)> onProgress) {
    auto run = std::make_shared<Run>();
    run->rows = std::move(rows);
    run->settings = std::move(settings);
    run->fx = std::move(fx);
    const int total = int(run->rows.size());

    // Every step is a job on the database worker, queued now and run in order, with other screens'
    // statements free to run between them.
    db.run([run, preferredAccount](SQLite::Database &c) {
        try {
            const QList<Account> accounts = ops::getAccounts(c);
            if (accounts.isEmpty()) throw NoAccountError();
            run->accountId = accounts.first().id;
            if (preferredAccount)
                for (const Account &a : accounts)
                    if (a.id == *preferredAccount) run->accountId = a.id;
        } catch (...) {
            run->failure = std::current_exception();
        }
    });
    for (int start = 0; start < total; start += rowsPerTransaction) {
        const int end = std::min(total, start + rowsPerTransaction);
        QFuture<void> chunk = db.run([run, start, end](SQLite::Database &c) {
            if (run->failure) return;
            try {
                SQLite::Transaction transaction(c);
                for (int i = start; i < end; ++i) importRow(c, *run, run->rows[i]);
                transaction.commit();
            } catch (...) {
                run->failure = std::current_exception();
            }
        });
        if (progressContext && onProgress)
            chunk.then(progressContext, [onProgress, end, total] { onProgress(end, total); });
    }
    return db.run([run](SQLite::Database &) {
        if (run->failure) std::rethrow_exception(run->failure);
        return run->counts;
    });
}

}  // namespace pennaro

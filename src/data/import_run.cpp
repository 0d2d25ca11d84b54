#include "data/import_run.h"

#include "data/operations.h"
#include "data/sql.h"

#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

namespace pennaro {

namespace {

// Rows are written in transactions of this many. A failing insert is undone by SQLite on its own
// (a statement is atomic) while the transaction goes on, so the counts and the stored rows are those
// of storing the rows one by one.
constexpr int rowsPerTransaction = 10000;

struct Run {
    QList<QStringList> rows;
    ImportSettings settings;
    FxPair fx;
    std::int64_t accountId = 0;  // none chosen yet
    ImportCounts counts;
    std::exception_ptr failure;
};

// The statements of one transaction's worth of rows, prepared once: preparing them for every row
// would cost more than running them.
class RowWriter {
public:
    explicit RowWriter(SQLite::Database &db)
        : m_db(db), m_byRef(db, "SELECT 1 FROM trades WHERE source_ref = ? LIMIT 1"),
          m_byHash(db, "SELECT 1 FROM trades WHERE row_hash = ? LIMIT 1") {}

    void write(Run &run, const QStringList &row) {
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
        try {
            const OptText &ref = companion->sourceRef.present() ? companion->sourceRef.value() : OptText();
            if ((ref && !ref->isEmpty() && exists(m_byRef, *ref)) || exists(m_byHash, companion->rowHash.value())) {
                ++run.counts.duplicates;
            } else {
                insert(*companion);
                ++run.counts.imported;
            }
        } catch (...) {
            if (sqlite3_get_autocommit(m_db.getHandle()) != 0)
                throw;  // SQLite gave up the whole transaction: earlier rows are gone, so the counts would lie
            ++run.counts.unparsable;
        }
    }

private:
    static bool exists(SQLite::Statement &query, const QString &value) {
        query.tryReset();
        sql::bind(query, 1, value);
        return query.executeStep();
    }

    // The same insert as a single trade's; rows built alike share one prepared statement.
    void insert(const TradesCompanion &companion) {
        const SqlColumns columns = companion.toColumns();
        std::string names;
        for (const auto &column : columns) (names += column.first) += ',';
        auto &statement = m_inserts[names];
        if (!statement) statement = std::make_unique<SQLite::Statement>(m_db, sql::insertText("trades", columns));
        statement->tryReset();  // a failed previous row leaves its error here; it is not this row's
        sql::BoundTexts texts;
        int index = 1;
        for (const auto &column : columns) sql::bindNoCopy(*statement, index++, column.second, texts);
        statement->exec();
    }

    SQLite::Database &m_db;
    SQLite::Statement m_byRef, m_byHash;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> m_inserts;
};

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
                RowWriter writer(c);
                for (int i = start; i < end; ++i) writer.write(*run, run->rows[i]);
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

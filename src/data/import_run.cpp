#include "data/import_run.h"

#include "data/fill_store.h"
#include "domain/trading/large_pages.h"
#include "data/import_batches.h"
#include "data/import_writer.h"
#include "data/operations.h"
#include "data/parallel_map.h"
#include "domain/csv/import_setup.h"

#include <SQLiteCpp/Transaction.h>

#include <QPromise>
#include <QScopeGuard>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace pennaro {

namespace {

using namespace importrun;

// The whole run is one transaction, so that a cancelled, failed or killed run leaves the journal as
// it was. A failing insert is undone by SQLite on its own (a statement is atomic) while the transaction
// goes on, so the counts and the stored rows are those of storing the rows one by one.
// Batches built ahead of the one being written.
constexpr int batchesAhead = 8;
constexpr int importCacheKiB = 64 * 1024;

// Where a run's batches come from, on the database thread: each is started building when it is taken.
class BatchSource
{
public:
    virtual ~BatchSource() = default;
    // The next batch, building; none at the end. Without `wait`, none also when the rows of the next
    // one are not there yet.
    virtual std::optional<Building> next(bool wait) = 0;
};

// The batches of rows all read before the run.
class ListSource final : public BatchSource
{
public:
    explicit ListSource(std::shared_ptr<const RunInput> input) : m_input(std::move(input)) {}
    std::optional<Building> next(bool) override
    {
        const int total = int(m_input->rows.size());
        if (m_next >= total)
            return std::nullopt;
        const int start = m_next;
        m_next = std::min(total, start + rowsPerBatch);
        return Building(m_input, start, m_next);
    }

private:
    std::shared_ptr<const RunInput> m_input;
    int m_next = 0;
};

// The run on the database thread, in one transaction: the account chosen, then every batch written in
// order, the next few building meanwhile. `written(batch)` follows each batch.
// A run of at least this many rows, and of at least half as many as the journal holds, writes without
// the plain indexes (DroppedIndexes).
constexpr int bulkRows = 20000;

ImportCounts writeRun(SQLite::Database& c, BatchSource& source, int expectedRows,
                      std::optional<std::int64_t> preferredAccount, const ImportCancel* cancel,
                      const std::function<void(int batch)>& written)
{
    // The duplicate look-ups and the index inserts land on pages all over the indexes; with the
    // default cache of 2 MB a long run spends its time writing pages out and reading them back. A
    // larger cache for the run's length keeps them in memory.
    const CacheSetting cache(c, importCacheKiB);
    const QList<Account> accounts = ops::getAccounts(c);
    if (accounts.isEmpty())
        throw NoAccountError();
    Run run;
    run.accountId = accounts.first().id;
    if (preferredAccount)
        for (const Account& a : accounts)
            if (a.id == *preferredAccount)
                run.accountId = a.id;

    std::deque<Building> ahead;
    SQLite::Transaction transaction(c, SQLite::TransactionBehavior::IMMEDIATE);
    std::unique_ptr<StoredKeys> keys;
    std::optional<DroppedIndexes> dropped;
    const std::int64_t storedRows = c.execAndGet("SELECT COUNT(*) FROM trades").getInt64();
    if (expectedRows >= bulkRows && std::int64_t(expectedRows) * 2 >= storedRows) {
        // Room for every key from the start: a table that grows places every key it holds again.
        keys = std::make_unique<StoredKeys>(std::size_t(storedRows + expectedRows));
        keys->read(c.getHandle());
        dropped.emplace(c.getHandle());
    }
    DroppedIndexes* const droppedIndexes = dropped ? &*dropped : nullptr;
    for (int batch = 0;; ++batch) {
        while (int(ahead.size()) < batchesAhead) {
            std::optional<Building> next = source.next(ahead.empty());
            if (!next)
                break;
            ahead.push_back(std::move(*next));
        }
        if (ahead.empty())
            break; // waited for the next batch, and there is none
        if (cancel && cancel->cancelled())
            throw ImportCancelled(); // the transaction rolls back
        const BuiltBatch built = ahead.front().take();
        ahead.pop_front();
        RowWriter writer(c, built, keys.get(), droppedIndexes);
        for (const BuiltBatch::Row& row : built.rows)
            writer.write(run, row);
        if (written)
            written(batch);
    }
    // A cancel that came while the last batch was written still stores nothing.
    if (cancel && cancel->cancelled())
        throw ImportCancelled();
    std::thread freeing;
    const auto joined = qScopeGuard([&freeing] {
        if (freeing.joinable())
            freeing.join();
    });
    if (dropped) {
        // Giving back the keys' memory (over a hundred megabytes at a million rows) takes a while:
        // another thread does it while the indexes are made.
        freeing = std::thread([gone = std::move(keys)] {});
        dropped->makeAgain();
    }
    // Counted with the rows, so that a window on the journal reads only the new rows.
    if (run.counts.imported > 0)
        ops::countAppend(c);
    transaction.commit();
    return run.counts;
}

// Rows of a file of fills read on this many threads, a part at a time.
constexpr int fillRowsPerPart = 20000;

std::int64_t runAccount(SQLite::Database& c, std::optional<std::int64_t> preferredAccount)
{
    const QList<Account> accounts = ops::getAccounts(c);
    if (accounts.isEmpty())
        throw NoAccountError();
    std::int64_t account = accounts.first().id;
    if (preferredAccount)
        for (const Account& a : accounts)
            if (a.id == *preferredAccount)
                account = a.id;
    return account;
}

// A run of fills, in one transaction: every row read to its fill (on several threads), the new fills
// stored and every position they touch built again. `step(done)` reports how far it came, in rows.
ImportCounts writeFillsRun(SQLite::Database& c, RunInput& input, std::optional<std::int64_t> preferredAccount,
                           const ImportCancel* cancel, const std::function<void(int done)>& step)
{
    const CacheSetting cache(c, importCacheKiB);
    const std::int64_t account = runAccount(c, preferredAccount);
    SQLite::Transaction transaction(c, SQLite::TransactionBehavior::IMMEDIATE);
    const auto stopIfCancelled = [cancel] {
        if (cancel && cancel->cancelled())
            throw ImportCancelled(); // the transaction rolls back
    };

    // The rows are handed to parts of their own and let go once read (below): a file's cells, held by
    // nobody else, take more room than its fills.
    const int total = int(input.rows.size());
    std::vector<int> starts;
    std::vector<QList<QStringList>> partRows;
    for (int start = 0; start < total; start += fillRowsPerPart) {
        const int end = std::min(total, start + fillRowsPerPart);
        QList<QStringList> rows;
        rows.reserve(end - start);
        for (int i = start; i < end; ++i)
            rows.append(std::move(input.rows[i]));
        starts.push_back(start);
        partRows.push_back(std::move(rows));
    }
    input.rows = {};
    // Each part reads its own rows and the marks of its own rows into a table of its own.
    // `letGo`: the part frees its rows once read, on its own thread.
    const auto reader = [&](bool letGo) {
        return [&, letGo](std::size_t part) {
            const QList<QStringList> rows = letGo ? std::move(partRows[part]) : partRows[part];
            const int first = starts[part];
            QHash<int, SkipReason> marks;
            for (auto it = input.marks.cbegin(); it != input.marks.cend(); ++it)
                if (it.key() >= first && it.key() < first + int(rows.size()))
                    marks.insert(it.key() - first, it.value());
            return importing::fillsOfRows(rows, input.settings, input.rates, marks, account);
        };
    };
    // In two waves, so that a file's cells and all of its fills are never held at once: the first
    // wave's cells are let go as they are read and handed back to the system while the second is read;
    // the second wave keeps its cells (freeing them then would wait on the allocator the handing back
    // holds) and lets them go on a thread of its own, while the run goes on.
    std::vector<std::size_t> firstWave(starts.size() / 2), secondWave(starts.size() - starts.size() / 2);
    std::iota(firstWave.begin(), firstWave.end(), std::size_t(0));
    std::iota(secondWave.begin(), secondWave.end(), firstWave.size());
    std::vector<importing::TableFills> read = parallelMap<importing::TableFills>(firstWave, reader(true));
    std::future<void> returned = std::async(std::launch::async, returnFreeMemory);
    std::vector<importing::TableFills> rest = parallelMap<importing::TableFills>(secondWave, reader(false));
    read.insert(read.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    rest = {};
    returned.get();
    returned = std::async(std::launch::async, [rows = std::move(partRows)]() mutable {
        rows = {};
        returnFreeMemory();
    });
    stopIfCancelled();
    ImportCounts counts;
    FillCounts fills;
    std::vector<Fill> all;
    all.reserve(std::size_t(total));
    for (std::size_t p = 0; p < read.size(); ++p) {
        importing::TableFills& part = read[p];
        counts.unparsable += part.unparsable;
        for (int r = 1; r < skipReasonCount; ++r)
            counts.skipped.add(SkipReason(r), part.skipped.of(SkipReason(r)));
        fills.otherCoinFees += part.otherCoinFees;
        if (fills.otherFeeAsset.isEmpty())
            fills.otherFeeAsset = part.otherFeeAsset;
        // Moved, and each part let go at once: a million fills are held once, not twice.
        all.insert(all.end(),
                   std::make_move_iterator(part.fills.begin()),
                   std::make_move_iterator(part.fills.end()));
        part = {};
    }
    // Keys and ranks count identical fills and equal times over the whole file; each part keyed its
    // own fills by their fields already. On two threads: ranking writes only the ranks, numbering only
    // the keys, and neither reads what the other writes.
    std::future<void> ranked = std::async(std::launch::async, [&all] { rankEqualTimes(all); });
    numberOccurrences(all);
    ranked.get();
    if (step)
        step(total / 2);

    // Reading the rows is the first half of the way, storing them the second.
    const auto storing = [&step, total](double written) {
        if (step)
            step(total / 2 + int(written * (total - total / 2)));
    };
    const fill_store::AddResult stored =
        fill_store::addFills(c, std::move(all), input.settings.taxCalc, stopIfCancelled, storing);
    stopIfCancelled();
    // What the store let go is handed back while the run commits.
    std::future<void> returnedAfter = std::async(std::launch::async, returnFreeMemory);
    counts.imported = stored.added;
    counts.duplicates = stored.duplicates;
    counts.unparsable += int(stored.otherCurrency.size());
    fills.otherCurrency = int(stored.otherCurrency.size());
    fills.trades = stored.trades;
    fills.closed = stored.closed;
    fills.open = stored.open;
    fills.singles = stored.singles;
    fills.unmatchedSales = stored.unmatchedSales;
    counts.fills = fills;
    // Counted with the rows, so that a window on the journal reads only the new rows.
    if (stored.added > 0)
        ops::countAppend(c);
    transaction.commit();
    if (step)
        step(total);
    return counts;
}

} // namespace

QFuture<ImportCounts> runImport(AppDatabase& db, QList<QStringList> rows, ImportSettings settings,
                                ImportRates rates, std::optional<std::int64_t> preferredAccount,
                                QObject* progressContext, std::function<void(int done, int total)> onProgress,
                                std::shared_ptr<const ImportCancel> cancel, QHash<int, SkipReason> marks)
{
    RunInput value{std::move(rows), std::move(marks), std::move(settings), std::move(rates)};
    const int total = int(value.rows.size());
    const int batches = (total + rowsPerBatch - 1) / rowsPerBatch;

    // One promise per batch, finished on the database thread once the batch is written; the caller's
    // continuations run on the context's thread and are dropped with the context. A run that ends
    // early leaves the rest unfinished, and their continuations never run.
    auto progress = std::make_shared<std::vector<QPromise<void>>>();
    if (progressContext && onProgress) {
        progress->resize(std::size_t(batches));
        for (int batch = 0; batch < batches; ++batch) {
            QPromise<void>& promise = (*progress)[std::size_t(batch)];
            promise.start();
            const int done = std::min(total, (batch + 1) * rowsPerBatch);
            promise.future().then(progressContext, [onProgress, done, total] { onProgress(done, total); });
        }
    }

    if (value.settings.mode == ImportMode::fills && value.settings.journalColumns.isEmpty()) {
        // The run holds its input alone and lets the rows go as it reads them.
        auto own = std::make_shared<RunInput>(std::move(value));
        return db.run([own, total, preferredAccount, progress, cancel](SQLite::Database& c) {
            // Progress in rows: every batch that ends at or before `done` is finished.
            std::size_t finished = 0;
            const auto advance = [&progress, &finished, total](int done) {
                while (finished < progress->size() &&
                       std::min(total, int(finished + 1) * rowsPerBatch) <= done)
                    (*progress)[finished++].finish();
            };
            return writeFillsRun(c, *own, preferredAccount, cancel.get(), advance);
        });
    }
    auto input = std::make_shared<const RunInput>(std::move(value));
    return db.run([input, preferredAccount, progress, cancel](SQLite::Database& c) {
        ListSource source(input);
        const auto written = [&progress](int batch) {
            if (!progress->empty())
                (*progress)[std::size_t(batch)].finish();
        };
        return writeRun(c, source, int(input->rows.size()), preferredAccount, cancel.get(), written);
    });
}

QString importCountsText(const ImportCounts& counts)
{
    QString text = (counts.fills ? QStringLiteral("成功匯入：%1 筆成交\n重複略過：%2 筆\n")
                                 : QStringLiteral("成功匯入：%1 筆\n重複略過：%2 筆\n"))
                       .arg(counts.imported)
                       .arg(counts.duplicates);
    if (counts.skipped.total() > 0)
        text +=
            QStringLiteral("略過：%1 筆（%2）\n").arg(counts.skipped.total()).arg(counts.skipped.describe());
    text += QStringLiteral("無法解析：%1 筆").arg(counts.unparsable);
    if (const std::optional<FillCounts>& fills = counts.fills) {
        text += QStringLiteral("\n組成交易：%1 筆（%2 筆已平倉、%3 筆持倉中）")
                    .arg(fills->trades)
                    .arg(fills->closed)
                    .arg(fills->open);
        if (fills->singles > 0)
            text += QStringLiteral("\n單筆買賣：%1 筆").arg(fills->singles);
    }
    return text;
}

QStringList fillNotices(const FillCounts& counts)
{
    QStringList notices;
    if (counts.unmatchedSales > 0)
        notices << unmatchedSalesNotice(counts.unmatchedSales);
    if (counts.otherCoinFees > 0)
        notices << otherCoinFeeNotice(counts.otherFeeAsset, counts.otherCoinFees);
    if (counts.otherCurrency > 0)
        notices << otherCurrencyNotice(counts.otherCurrency);
    return notices;
}

} // namespace pennaro

#pragma once

// The import run: every data row checked, built, tested for duplicates and stored, in file order.
// Both the import screen and the command line run it, so their counts can never disagree.

#include "data/app_database.h"
#include "domain/csv/import_rows.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <QHash>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pennaro {

// What a run of fills made of the positions it touched.
struct FillCounts {
    int trades = 0; // round trips, closed or still open
    int closed = 0;
    int open = 0;
    int singles = 0;        // single buys and sells kept
    int unmatchedSales = 0; // of them, stock sales with no earlier buy
    int otherCoinFees = 0;  // fills whose fee was charged in a third coin, left out
    QString otherFeeAsset;  // that coin
    int otherCurrency = 0;  // fills refused: their position is priced in another currency
    bool operator==(const FillCounts&) const = default;
};

struct ImportCounts {
    int imported = 0; // rows stored: trades, or in a run of fills the fills
    int duplicates = 0;
    int unparsable = 0;
    SkipCounts skipped;              // rows that are no trades, by reason
    std::optional<FillCounts> fills; // a run of fills only
    bool operator==(const ImportCounts&) const = default;
};

// The journal has no account to import into.
class NoAccountError : public std::runtime_error
{
public:
    NoAccountError() : std::runtime_error("請先到「帳戶」建立一個帳戶再匯入") {}
};

inline const QString noAccountMessage = QStringLiteral("請先到「帳戶」建立一個帳戶再匯入");

// The run was stopped before its end; nothing of it was stored.
class ImportCancelled : public std::runtime_error
{
public:
    ImportCancelled() : std::runtime_error("the import was cancelled") {}
};

// Stops a run from any thread: the run gives up at its next batch of rows and stores nothing.
class ImportCancel
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

// Rows go to `preferredAccount` when it exists, else to the first account. The run belongs to the
// database, not to the caller: it goes on when the caller goes away. `onProgress(done, total)` is
// called on `progressContext`'s thread while that object lives. `marks` are the table's own skip
// reasons by row index.
// The run is one transaction: it stores every row it counts as imported, or, when it is cancelled,
// fails or the process ends before it is done, nothing at all. Other statements wait until it ends.
QFuture<ImportCounts> runImport(AppDatabase& db, QList<QStringList> rows, ImportSettings settings,
                                ImportRates rates, std::optional<std::int64_t> preferredAccount,
                                QObject* progressContext = nullptr,
                                std::function<void(int done, int total)> onProgress = {},
                                std::shared_ptr<const ImportCancel> cancel = {},
                                QHash<int, SkipReason> marks = {});

// The finishing text of a run: "成功匯入：N 筆\n重複略過：D 筆\n略過：S 筆（…）\n無法解析：U 筆", the
// skipped line only when rows were skipped; a run of fills says "N 筆成交" and adds the trades it
// made and the single buys and sells it kept.
QString importCountsText(const ImportCounts& counts);

// The notices a run of fills leaves: sales without an earlier buy, fees in a third coin.
QStringList fillNotices(const FillCounts& counts);

} // namespace pennaro

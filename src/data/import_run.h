#pragma once

// The import run: every data row checked, built, tested for duplicates and stored, in file order.
// Both the import screen and the command line run it, so their counts can never disagree.

#include "data/app_database.h"
#include "domain/csv/import_rows.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace pennaro {

struct ImportCounts {
    int imported = 0;
    int duplicates = 0;
    int unparsable = 0;
    bool operator==(const ImportCounts &) const = default;
};

// The journal has no account to import into.
class NoAccountError : public std::runtime_error {
public:
    NoAccountError() : std::runtime_error("請先到「帳戶」建立一個帳戶再匯入") {}
};

inline const QString noAccountMessage = QStringLiteral("請先到「帳戶」建立一個帳戶再匯入");

// Rows go to `preferredAccount` when it exists, else to the first account. The run belongs to the
// database, not to the caller: it goes on when the caller goes away. `onProgress(done, total)` is
// called on `progressContext`'s thread while that object lives.
QFuture<ImportCounts> runImport(AppDatabase &db, QList<QStringList> rows, ImportSettings settings, FxPair fx,
                                std::optional<std::int64_t> preferredAccount, QObject *progressContext = nullptr,
                                std::function<void(int done, int total)> onProgress = {});

}  // namespace pennaro

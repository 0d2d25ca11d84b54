#pragma once

// Writing the trade export (domain/csv/trade_export.h) to a file, shared by the analytics screen's
// export button and `pennaro-cli export`.

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

namespace pennaro {

struct TradeExportFile {
    QString path; // absolute
    int trades = 0;
};

// The folder exports go to: "exports" inside the documents folder.
QString tradeExportDir(const QString& documents);
// The file an export made at `now` goes to, inside tradeExportDir.
QString tradeExportPath(const QString& documents, const QDateTime& now);

// Writes every trade of the account filter, in the given order, to `path`, creating missing folders
// and replacing a file of that name. The text goes to a temporary file that is renamed into place
// only when complete, so a failed export never leaves a half-written file under the name. Throws
// std::runtime_error when the folder or the file cannot be written.
TradeExportFile writeTradeExport(TradeRange trades, QStringView accountFilter, const QString& path);

} // namespace pennaro

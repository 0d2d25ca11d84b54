#pragma once

// The program's own trade export read back: every field it holds returns to its column, so that a
// journal moves between machines as CSV. Rows keep their kind, status and source, so a file exported
// from a journal and imported into it again finds every row a duplicate.

#include "domain/csv/import_rows.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace pennaro::importing {

// The export's columns by header when the headers are those of the trade export; empty otherwise.
QHash<QString, int> journalExportColumns(const QStringList& headers);

// A row of the export: its trade (with `rates`, else only checked), or the reason it cannot be read.
RowOutcome journalExportRow(const QStringList& row, const ImportSettings& settings, const ImportRates* rates,
                            datetime::LocalClock* clock);

// The preview line of a readable row.
QString journalExportPreview(const QStringList& row, const ImportSettings& settings);

} // namespace pennaro::importing

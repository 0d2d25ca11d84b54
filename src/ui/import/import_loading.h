#pragma once

// What the import screen does away from its widgets: the picked file read to its guessed trade
// table, and the rates of the quote currencies the rows name.

#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace pennaro {

class FxService;

// A picked file, read, its trade table found and guessed; made on a background thread.
struct FileRead {
    bool failed = false; // the file could not be read
    ImportSource source; // without its grid, once the table is taken from it
    ImportTable table;
    ImportGuess guess;
};
FileRead readImportFile(const QString& path);

// The quote currencies of a run: the one chosen and, with a currency column, every row's own.
QStringList quoteCurrencies(const ImportTable& table, const ImportSettings& settings);

// Asks for the rates of each currency in turn, then calls `done` on `context`'s thread while it lives;
// a currency whose rates cannot be had takes the fixed ones, and so do the rest after it.
void fetchImportRates(FxService& fx, QStringList currencies, QObject* context,
                      std::function<void(const ImportRates&)> done);

} // namespace pennaro

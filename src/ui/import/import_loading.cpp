/*
 * Turns a picked file into a guessed trade table and collects the exchange rates its rows need.
 * Reading runs to its end on the calling thread and reports failure in its result. The rates come
 * asynchronously, one currency after another, and reach the caller through a callback.
 */
#include "ui/import/import_loading.h"

#include "domain/trading/large_pages.h"
#include "services/fx_service.h"

#include <QFile>
#include <QPointer>
#include <QSet>

#include <memory>

namespace pennaro {

FileRead readImportFile(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = readAllLarge(file);
    // Covers both a file that did not open and a read that broke off, so partial bytes are never
    // parsed.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        return {true, {}, {}, {}};
    FileRead read;
    read.source = importSourceFromBytes(bytes);
    if (read.source.notText || read.source.empty || !read.source.error.isEmpty())
        return read;
    read.table = findTradeTable(read.source.grid);
    // Only after the table is found: the guess needs the table alone, and the raw cells need not
    // be held twice.
    read.source.grid.clear();
    read.guess = guessImport(read.table);
    return read;
}

QStringList quoteCurrencies(const ImportTable& table, const ImportSettings& settings)
{
    // A set, so a currency named by many rows is asked for once. The order of the result is
    // unspecified.
    QSet<QString> wanted{settings.quoteCurrency.trimmed().toUpper()};
    if (settings.mapping.contains(QStringLiteral("currency")))
        for (const QStringList& row : table.rows)
            wanted.insert(importing::quoteCurrencyOf(row, settings));
    return wanted.values();
}

void fetchImportRates(FxService& fx, QStringList currencies, QObject* context,
                      std::function<void(const ImportRates&)> done)
{
    struct Chain {
        QStringList left;
        ImportRates rates;
        QPointer<QObject> context;
        std::function<void(const ImportRates&)> done;
    };
    auto chain = std::make_shared<Chain>(Chain{std::move(currencies), {}, context, std::move(done)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [&fx, chain, weak = std::weak_ptr<std::function<void()>>(step)] {
        if (chain->left.isEmpty()) {
            if (chain->context)
                chain->done(chain->rates);
            return;
        }
        const QString currency = chain->left.takeFirst();
        const auto again = weak.lock();
        // A failed request becomes an empty snapshot, so both kinds of failure end the chain in
        // the same branch.
        fx.ratesFor(currency)
            .onFailed(&fx, [] { return std::optional<FxSnapshot>(); })
            .then(&fx, [currency, chain, again](const std::optional<FxSnapshot>& snapshot) {
                // A service that cannot be reached is not asked again for every currency.
                if (snapshot)
                    chain->rates.known.insert(currency, FxPair{snapshot->toTwd, snapshot->toUsd});
                else
                    chain->left.clear();
                (*again)();
            });
    };
    (*step)();
}

} // namespace pennaro

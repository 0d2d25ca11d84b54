/*
 * Turns a trade file and the options after the command's name into either stored trades or a
 * preview, and prints the outcome as one JSON object on stdout. Both commands pass the options
 * through the same parser into a request, which is turned into a table of rows plus the settings
 * for reading them. Import then adds fee settings, point values and exchange rates, and hands the
 * rows over to be stored; preview only summarizes them and gives a verdict for each row. Failures
 * leave as exceptions: a usage error for a wrong option, a runtime error for an unreadable file or
 * an unknown account.
 */
#include "cli/import_commands.h"

#include "cli/cli.h"
#include "data/app_database.h"
#include "data/import_run.h"
#include "domain/csv/import_setup.h"
#include "domain/csv/import_source.h"
#include "domain/trading/large_pages.h"
#include "services/fx_service.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <cstdio>

namespace pennaro::cli {

namespace {

// Writes by length and flushes at once, so the whole document has left the stdio buffer when the
// command returns its exit code.
void printJson(const QJsonObject& object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// Waits for a future while the event loop runs, for the network replies behind it.
template <class T>
T await(QFuture<T> future)
{
    // QFuture::result() blocks without handling events, so a reply that is delivered through this
    // thread's event loop would never arrive. The loop is therefore run first, and result() is
    // called only on a finished future.
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        // Connected before setFuture, so that the finished signal cannot be emitted with nobody
        // listening.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        // Checked again because the future may have finished meanwhile. If it finishes after this
        // check, the watcher's signal still comes through the event queue, so the loop gets its
        // quit and does not hang.
        if (!future.isFinished())
            loop.exec();
    }
    return future.result();
}

// Advances i onto the value, so the caller's loop steps past it with its own increment. The next
// argument is taken whatever it looks like, even with a leading dash. When there is none, i still
// stands on the option, which is what the error names.
QString optionValue(const QStringList& args, qsizetype& i)
{
    if (i + 1 >= args.size())
        throw UsageError(args[i].toStdString() + " needs a value");
    return args[++i];
}

// The options of `import` and `preview`; what is not given comes from the file.
struct ImportRequest {
    QString file;
    // The optional fields keep "not given" apart from a given value, so that only options really
    // typed override the guess.
    std::optional<std::int64_t> account;
    std::optional<AssetClass> assetClass;
    std::optional<QString> quote;
    std::optional<ImportMode> mode;
    QByteArray fileZone; // the zone of times that name none; empty: local time
};

// Options may come in any order around the one file name. A repeated option overwrites the earlier
// one, and --single and --mode share a field, so "--single --mode fills" ends as fills. With
// takesAccount false, --account matches no branch of its own and is refused as an unexpected
// argument.
ImportRequest parseImportRequest(const QStringList& args, const char* command, bool takesAccount)
{
    ImportRequest request;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (takesAccount && arg == QLatin1String("--account")) {
            bool ok = false;
            // toLongLong gives 0 for text that is no number, so the flag has to decide, not the
            // value.
            request.account = optionValue(args, i).toLongLong(&ok);
            if (!ok)
                throw UsageError("--account takes an account id");
        } else if (arg == QLatin1String("--asset")) {
            request.assetClass = AssetClassX::tryFromCode(optionValue(args, i));
            if (!request.assetClass)
                throw UsageError("--asset takes one of stock_tw, tw_futures, stock_us, crypto, forex, metal");
        } else if (arg == QLatin1String("--quote")) {
            // Trimmed before the emptiness test, so a value of blanks only is refused too.
            request.quote = optionValue(args, i).trimmed().toUpper();
            if (request.quote->isEmpty())
                throw UsageError("--quote takes a currency code");
        } else if (arg == QLatin1String("--mode")) {
            request.mode = ImportModeX::fromCode(optionValue(args, i));
            if (!request.mode)
                throw UsageError("--mode takes roundtrip, fills or single");
        } else if (arg == QLatin1String("--single")) {
            request.mode = ImportMode::single;
        } else if (arg == QLatin1String("--zone")) {
            // The zone of the times that name none, as the screen's "檔案時區" sets it.
            request.fileZone = optionValue(args, i).trimmed().toLatin1();
            if (!QTimeZone::isTimeZoneIdAvailable(request.fileZone))
                throw UsageError(
                    "--zone takes a time-zone name such as UTC, Asia/Taipei or America/New_York");
        } else if (arg.startsWith(u'-') || !request.file.isEmpty()) {
            // Catches unknown options and a second file name alike. A file whose name starts with
            // a dash has to be given with a path, such as ./-trades.csv.
            throw UsageError("unexpected argument " + arg.toStdString());
        } else {
            request.file = arg;
        }
    }
    if (request.file.isEmpty())
        throw UsageError(std::string(command) + " needs a file");
    return request;
}

// The file read to its trade table, guessed, with the remembered mapping (when given) and then the
// command line's options over the guess.
struct Prepared {
    ImportSource source;
    ImportTable table;
    ImportGuess guess;
    ImportSettings settings;
    QStringList notices;
};

// Builds everything from the file again on each call and changes nothing outside its result, so it
// can be run twice. The settings are layered, each step overriding the one before: the guess from
// the file, the remembered mapping, then the options.
Prepared prepare(const ImportRequest& request, const std::optional<QString>& remembered)
{
    QFile input(request.file);
    // A failed open leaves the device closed, and a read that breaks off leaves it open with an
    // error set. The check below covers both, so a partly read file is not taken for a whole one.
    const QByteArray bytes = input.open(QIODevice::ReadOnly) ? readAllLarge(input) : QByteArray();
    if (!input.isOpen() || input.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + request.file.toStdString() + ": " +
                                 input.errorString().toStdString());
    Prepared p;
    p.source = importSourceFromBytes(bytes);
    if (!p.source.error.isEmpty())
        throw std::runtime_error(p.source.error.toStdString());
    if (p.source.notText)
        throw std::runtime_error(request.file.toStdString() + " is not a CSV text file or a spreadsheet");
    if (p.source.empty)
        throw std::runtime_error(noDataRowsMessage.toStdString());
    p.table = findTradeTable(p.source.grid);
    // The table's rows are the grid's own: held twice, a run could not let them go as it reads them.
    p.source.grid = {};
    p.guess = guessImport(p.table);
    applyFileGuess(p.settings, p.guess, p.table);
    p.notices = p.guess.notices;
    // The notice goes in front of the guess's own, and only when applyRemembered reports success.
    if (remembered && applyRemembered(p.settings, *remembered))
        p.notices.prepend(rememberedNotice);
    // An asset class brings its default quote currency with it, replacing a guessed or remembered
    // one. This must stay ahead of the --quote step, or an explicit currency given with --asset
    // would be lost.
    if (request.assetClass) {
        p.settings.assetClass = *request.assetClass;
        p.settings.quoteCurrency = defaultQuote(*request.assetClass);
    }
    if (request.quote)
        p.settings.quoteCurrency = *request.quote;
    // Nothing is done when the mode asked for is already set, so the mapping in place stays as it
    // is. On a change the mapping is applied again from the guess, after the new mode is set.
    if (request.mode && *request.mode != p.settings.mode) {
        p.settings.mode = *request.mode;
        applyMapping(p.settings, p.guess);
        if (*request.mode == ImportMode::fills)
            p.notices << fillsModeNotice;
    }
    // Set without a condition: when --zone is not given, the empty value puts the zone back to
    // local time.
    p.settings.fileZone = request.fileZone;
    // Comes last because it works on the final settings; an option applied after it would not have
    // been fitted to the headers and rows.
    importing::fitToFile(p.settings, p.table.headers, p.table.rows);
    return p;
}

// The mapping as text: each field with the column it reads, named so that equal headers stay apart.
QJsonObject mappingJson(const ImportSettings& settings, const QStringList& headers)
{
    QJsonObject mapping;
    // Labels come from the column's position and not from the header text alone, since two columns
    // may share a header.
    for (auto it = settings.mapping.cbegin(); it != settings.mapping.cend(); ++it)
        mapping.insert(it.key(), distinctColumnLabel(headers, it.value()));
    return mapping;
}

QJsonObject skippedJson(const SkipCounts& skipped)
{
    // The loop starts at 1, so reason 0 is not listed, and a reason with a count of zero is left
    // out. When no row was skipped the object is empty.
    QJsonObject byReason;
    for (int i = 1; i < skipReasonCount; ++i)
        if (const int n = skipped.of(SkipReason(i)))
            byReason.insert(skipReasonLabel(SkipReason(i)), n);
    return byReason;
}

// The part of the output that both commands share. It reads the headers but not the rows, so
// import may call it after the rows have been moved away.
void insertOptions(QJsonObject& out, const Prepared& p)
{
    out.insert(QStringLiteral("mode"), ImportModeX::code(p.settings.mode));
    out.insert(QStringLiteral("asset"), AssetClassX::code(p.settings.assetClass));
    out.insert(QStringLiteral("quote"), p.settings.quoteCurrency);
    out.insert(QStringLiteral("mapping"), mappingJson(p.settings, p.table.headers));
}

// Takes the list by value, so the caller's own notices stay unchanged.
QStringList withOptionNotice(QStringList notices, const ImportSummary& summary)
{
    if (const QString options = optionNotice(summary); !options.isEmpty())
        notices << options;
    return notices;
}

// Both byte orders of UTF-16 are reported under one name, and the utf8 case leaves the switch for
// the return at the end.
QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf16le:
    case TextEncoding::utf16be:
        return QStringLiteral("utf-16");
    case TextEncoding::big5:
        return QStringLiteral("big5");
    case TextEncoding::utf8:
        break;
    }
    return QStringLiteral("utf-8");
}

// The rates of every quote currency the rows name, fetched once each.
ImportRates ratesOf(const Prepared& p)
{
    // Starts with the currency of the settings, trimmed and upper-cased, so at least one is asked
    // for. The rows are scanned only when a currency column is mapped. For example, 500 rows
    // naming USD and TWD under a USD setting lead to two requests, not 500.
    QSet<QString> currencies{p.settings.quoteCurrency.trimmed().toUpper()};
    if (p.settings.mapping.contains(QStringLiteral("currency")))
        for (const QStringList& row : p.table.rows)
            currencies.insert(importing::quoteCurrencyOf(row, p.settings));
    FxService fx;
    ImportRates rates;
    for (const QString& currency : currencies) {
        // Requests run one after another. When one brings no snapshot, the rates already collected
        // are kept and the rest are not asked for.
        const auto snapshot = await(fx.ratesFor(currency));
        // A service that cannot be reached is not asked again for every currency: the fixed rates serve.
        if (!snapshot)
            break;
        rates.known.insert(currency, FxPair{snapshot->toTwd, snapshot->toUsd});
    }
    return rates;
}

} // namespace

int importCommand(AppDatabase& db, const QStringList& args)
{
    const ImportRequest request = parseImportRequest(args, "import", true);
    // The account is checked before the file is opened, so a wrong id fails early with nothing
    // read or stored.
    const QList<Account> accounts = db.getAccounts().result();
    if (request.account && std::none_of(accounts.begin(), accounts.end(), [&](const Account& a) {
            return a.id == *request.account;
        }))
        throw std::runtime_error("no account with id " + std::to_string(*request.account));
    // The mapping remembered for this header is looked up once the header is known.
    Prepared p = prepare(request, std::nullopt);
    // The key depends on the headers, which are known only after a first pass. The file is then
    // prepared a second time from the start, because the remembered mapping has to go under the
    // command line's options and not over them.
    if (const auto remembered = db.getSetting(rememberedKey(p.table.headers)).result())
        p = prepare(request, remembered);
    ImportSettings& settings = p.settings;
    // Set after the last prepare(), which builds fresh settings and would drop these values.
    settings.taxCalc = TaxCalculator::fromMap(db.getFeeSettings().result());
    for (const Instrument& instrument : db.getInstruments().result())
        if (const auto value = Decimal::parse(instrument.pointValue))
            settings.pointValues.insert(instrument.symbol.toUpper(), *value);
    // Must be worked out before runImport: it reads the rows, which the call below moves out of
    // the table.
    const ImportRates rates = ratesOf(p);
    const ImportCounts counts =
        runImport(
            db, std::move(p.table.rows), settings, rates, request.account, nullptr, {}, {}, p.table.marks)
            .result();
    QJsonObject out;
    out.insert(QStringLiteral("imported"), counts.imported);
    out.insert(QStringLiteral("duplicates"), counts.duplicates);
    out.insert(QStringLiteral("skipped"), counts.skipped.total());
    out.insert(QStringLiteral("skippedByReason"), skippedJson(counts.skipped));
    out.insert(QStringLiteral("unparsable"), counts.unparsable);
    QStringList notices = p.notices;
    // Present only when the import reports fill counts; otherwise the output has no "fills"
    // member.
    if (const std::optional<FillCounts>& fills = counts.fills) {
        // What the fills made of the positions they touched, as the screen's finishing dialog says it.
        QJsonObject made;
        made.insert(QStringLiteral("trades"), fills->trades);
        made.insert(QStringLiteral("closed"), fills->closed);
        made.insert(QStringLiteral("open"), fills->open);
        made.insert(QStringLiteral("singles"), fills->singles);
        made.insert(QStringLiteral("unmatchedSales"), fills->unmatchedSales);
        made.insert(QStringLiteral("otherCoinFees"), fills->otherCoinFees);
        out.insert(QStringLiteral("fills"), made);
        notices << fillNotices(*fills);
    }
    insertOptions(out, p);
    // Only the skip counts are filled in, to get the option notice through the same function that
    // preview uses.
    ImportSummary summary;
    summary.skipped = counts.skipped;
    out.insert(QStringLiteral("notices"), QJsonArray::fromStringList(withOptionNotice(notices, summary)));
    printJson(out);
    return exitOk;
}

// What `import` would do with the file, through the same reading, table, guess and row checks as the
// import screen, and the screen's preview line for every data row.
int previewCommand(const QStringList& args)
{
    // No database is at hand here, so no remembered mapping is applied, and the result can differ
    // from what import does with a header it remembers.
    const Prepared p = prepare(parseImportRequest(args, "preview", false), std::nullopt);
    const ImportSummary summary = summarizeRows(p.table, p.settings);
    QJsonArray rows;
    QJsonArray verdicts;
    // Rows and verdicts are filled in step, so entry i of one belongs to entry i of the other.
    for (int i = 0; i < p.table.rows.size(); ++i) {
        rows.append(QJsonArray::fromStringList(p.table.rows.at(i)));
        verdicts.append(previewLineOf(p.table, p.settings, summary, i));
    }
    QJsonObject counts;
    counts.insert(QStringLiteral("rows"), summary.rows);
    counts.insert(QStringLiteral("importable"), summary.importable);
    counts.insert(QStringLiteral("skipped"), summary.skipped.total());
    counts.insert(QStringLiteral("skippedByReason"), skippedJson(summary.skipped));
    counts.insert(QStringLiteral("unparsable"), summary.unparsable);
    counts.insert(QStringLiteral("text"), summaryLine(summary));
    QJsonObject out;
    out.insert(QStringLiteral("encoding"), encodingName(p.source.encoding));
    out.insert(QStringLiteral("separator"), QString(p.source.separator));
    out.insert(QStringLiteral("title"), p.table.title);
    out.insert(QStringLiteral("header"), QJsonArray::fromStringList(p.table.headers));
    out.insert(QStringLiteral("rows"), rows);
    insertOptions(out, p);
    // The fill notices follow those of the preparation, and the option notice, if there is one,
    // comes last.
    out.insert(QStringLiteral("notices"),
               QJsonArray::fromStringList(withOptionNotice(p.notices + fillsNotices(summary), summary)));
    out.insert(QStringLiteral("verdicts"), verdicts);
    out.insert(QStringLiteral("summary"), counts);
    printJson(out);
    return exitOk;
}

} // namespace pennaro::cli

/*
 * Runs one journal command for the terminal and turns its result into text or JSON on stdout and
 * an exit code. The arguments are split into global options, a command name and that command's own
 * arguments; the name is then looked up in a table of functions. A scheduled restore is put in
 * place before the database is constructed, unless the window has that journal open or the command
 * is itself a restore. The commands wait for the database worker's answers, and report trouble by
 * throwing, which the entry function turns into a message on stderr.
 */
#include "cli/cli.h"

#include "cli/import_commands.h"
#include "cli/report_json.h"
#include "cli/stats_json.h"
#include "data/app_database.h"
#include "data/documents.h"
#include "data/backup.h"
#include "data/daily_backup.h"
#include "data/trade_export_file.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/analytics/period_report.h"
#include "domain/trading/settings_keys.h"
#include "services/single_instance.h"

#include "pennaro_version.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <map>

namespace pennaro::cli {

namespace {

// Goes to stdout when help is asked for, and to stderr after the message of a UsageError.
const char usageText[] =
    "usage: pennaro-cli [--db PATH] COMMAND [OPTIONS]\n"
    "       pennaro-cli --version\n"
    "       pennaro-cli --help\n"
    "commands:\n"
    "  info    print the journal's path, schema version, row counts, backup folders and whether\n"
    "          the window has the journal open\n"
    "  import FILE [--account ID] [--asset CODE] [--quote CCY] [--mode roundtrip|fills|single]\n"
    "         [--zone IANA-NAME]\n"
    "          import a broker's CSV export with the guessed column mapping (--single: --mode single)\n"
    "  preview FILE [--asset CODE] [--quote CCY] [--mode roundtrip|fills|single] [--zone IANA-NAME]\n"
    "          what an import of FILE would do, without writing anything or opening a journal\n"
    "  stats [--currency TWD|USD] [--account all|ID] [--range all|month|3m|year]\n"
    "          print the figures of the analytics and insights screens\n"
    "  report [--currency TWD|USD] [--account all|ID] [--now yyyy-MM-ddTHH:mm:ss]\n"
    "          print this and last week's and month's reports (now in local time)\n"
    "  export [--account all|ID] [--out FILE]\n"
    "          write the trades as the analytics screen's CSV export\n"
    "  backup FILE\n"
    "          write a complete copy of the journal to FILE, replacing it\n"
    "  restore FILE\n"
    "          check FILE and schedule it to replace the journal at the next open\n";

// The command line once split: what stands before the command is read into the first fields, and
// what follows it stays unread in commandArgs for the command to check.
struct Options {
    QString dbPath; // empty: the default journal, looked up only by the commands that open one
    // Kept apart from dbPath because run later fills an empty dbPath with the default;
    // exportTrades still has to know whether the path was the user's choice.
    bool dbGiven = false;
    QString command;
    QStringList commandArgs;
};

// Reads options up to the first argument without a leading dash, which becomes the command. From
// "--db a.sqlite stats --range month" come dbPath "a.sqlite", command "stats" and commandArgs
// "--range month". A --db after the command is not read here, and of several before it the last
// one counts.
Options parseGlobal(const QStringList& arguments)
{
    Options options;
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--db")) {
            // An empty path is refused because run takes an empty dbPath to mean the default
            // journal, so a script with an unset variable would otherwise work on the wrong file.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                throw UsageError("--db needs a path");
            options.dbPath = arguments[++i];
            options.dbGiven = true;
            options.dbGiven = true;
        } else if (arg.startsWith(QLatin1String("--db="))) {
            // Skips the five characters of "--db=", so "--db=a.sqlite" leaves "a.sqlite".
            options.dbPath = arg.mid(5);
            if (options.dbPath.isEmpty())
                throw UsageError("--db needs a path");
            options.dbGiven = true;
        } else if (arg.startsWith(QLatin1String("-"))) {
            throw UsageError("unknown option " + arg.toStdString());
        } else {
            break;
        }
    }
    if (i >= arguments.size())
        throw UsageError("no command given");
    options.command = arguments[i];
    options.commandArgs = arguments.mid(i + 1);
    return options;
}

void printText(const QByteArray& text)
{
    // The byte array's own length decides how much is written, and the flush puts it out before
    // the caller goes on.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void printJson(const QJsonObject& object)
{
    printText(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// True when the window of this user has the journal at `path` open, as the window itself answers.
bool openInWindow(const QString& path)
{
    // No answer counts as not open, so run may then go on to apply a scheduled restore.
    const std::optional<QString> shown = windowJournal(instanceFolder());
    if (!shown)
        return false;
    return QFileInfo(*shown) == QFileInfo(path); // the same file, however either is written
}

// A backup folder with the day of its newest daily copy that passes the check.
QJsonObject backupFolderJson(const QString& folder, const char* role)
{
    QJsonObject out;
    out.insert(QStringLiteral("role"), QLatin1String(role));
    out.insert(QStringLiteral("path"), QDir::toNativeSeparators(folder));
    const std::optional<QDate> good = backup::newestGoodCopy(folder);
    // The key is written even when no copy passes the check, with null as its value, so a reader
    // of the JSON can count on it being there.
    out.insert(QStringLiteral("newestGoodCopy"),
               good ? QJsonValue(good->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue());
    return out;
}

int info(AppDatabase& db, const Options& options)
{
    if (!options.commandArgs.isEmpty())
        throw UsageError("info takes no options");
    struct Counts {
        int version;
        qint64 accounts, trades, instruments;
        std::optional<QString> secondFolder;
    };
    // Every query runs in one job on the connection handed to it, and only plain values come back,
    // so nothing tied to the connection is used outside the job.
    const Counts counts = db.run([](SQLite::Database& c) {
                                const std::optional<QString> second =
                                    ops::getSetting(c, QString::fromLatin1(keys::backupSecondFolder));
                                return Counts{c.execAndGet("PRAGMA user_version").getInt(),
                                              c.execAndGet("SELECT COUNT(*) FROM accounts").getInt64(),
                                              c.execAndGet("SELECT COUNT(*) FROM trades").getInt64(),
                                              c.execAndGet("SELECT COUNT(*) FROM instruments").getInt64(),
                                              second};
                            }).result();
    QJsonObject out;
    out.insert(QStringLiteral("path"), QFileInfo(options.dbPath).absoluteFilePath());
    out.insert(QStringLiteral("schemaVersion"), counts.version);
    out.insert(QStringLiteral("accounts"), counts.accounts);
    out.insert(QStringLiteral("trades"), counts.trades);
    out.insert(QStringLiteral("instruments"), counts.instruments);
    QJsonArray folders{backupFolderJson(backup::JournalFiles::of(options.dbPath).backups, "daily")};
    // A setting that is absent, empty or only spaces ends as an empty string here, and the list
    // then holds just the daily folder.
    const QString second = QDir::fromNativeSeparators(counts.secondFolder.value_or(QString()).trimmed());
    if (!second.isEmpty())
        folders.append(backupFolderJson(second, "second"));
    out.insert(QStringLiteral("backupFolders"), folders);
    out.insert(QStringLiteral("openInWindow"), openInWindow(options.dbPath));
    printJson(out);
    return exitOk;
}

// Moves i onto the value, so that the caller's own ++i goes on to the next option. With "--range
// month --currency USD" and i at 0 it returns "month" and leaves i at 1; the loop continues at 2.
// The value is taken as it stands, even if it begins with a dash, and checking it is left to the
// caller.
QString optionValue(const QStringList& args, qsizetype& i)
{
    if (i + 1 >= args.size())
        throw UsageError(args[i].toStdString() + " needs a value");
    return args[++i];
}

// The display currency and account filter options that the stats and report commands share; true
// when args[i] was one of them (and i then points at its value).
bool readViewOption(const QStringList& args, qsizetype& i, QString& currency, QString& account)
{
    const QString& arg = args[i];
    if (arg == QLatin1String("--currency")) {
        // Upper-cased before the check, so "usd" is accepted and passed on as "USD".
        currency = optionValue(args, i).toUpper();
        if (currency != u"TWD" && currency != u"USD")
            throw UsageError("--currency takes TWD or USD");
        return true;
    }
    if (arg == QLatin1String("--account")) {
        const QString value = optionValue(args, i);
        // ok starts true only for "all"; for anything else the conversion sets it. "007" becomes
        // "7", while "abc" leaves ok false and is refused below.
        bool ok = value == u"all";
        // Written back in plain decimal, the form the account filter compares ids in.
        account = ok ? value : QString::number(value.toLongLong(&ok));
        if (!ok)
            throw UsageError("--account takes all or an account id");
        return true;
    }
    return false;
}

// Expects the filter as readViewOption writes it, since ids are compared as text. "all" passes
// even in a journal without accounts. An unknown id is a runtime_error, not a UsageError, so run
// prints the message without the usage text and returns exitFailure.
void requireAccount(const QList<Account>& accounts, const QString& filter)
{
    if (filter != u"all" && std::none_of(accounts.begin(), accounts.end(), [&](const Account& a) {
            return QString::number(a.id) == filter;
        }))
        throw std::runtime_error("no account with id " + filter.toStdString());
}

// The capital as both analysis screens load it: the selected accounts' own, else the stored setting.
CapitalAmount loadCapital(AppDatabase& db, const QList<Account>& accounts, QStringView accountFilter)
{
    // Waits for the stored amount and copies it into the type analysisCapital takes; with nothing
    // stored, an empty setting is passed on.
    std::optional<CapitalSetting> setting;
    if (const std::optional<ops::Capital> stored = db.getCapital().result())
        setting = CapitalSetting{stored->amount, stored->currency};
    return analysisCapital(accounts, accountFilter, setting);
}

// The journal's trades; figures over a journal with unreadable rows would be wrong without saying so.
TradeSnapshotPtr soundTrades(AppDatabase& db)
{
    // One damaged row is enough to stop the command, and only the first row's message is reported.
    TradeSnapshotPtr trades = db.tradeSnapshot().result();
    if (!trades->damaged().isEmpty())
        throw std::runtime_error(trades->damaged().first().message.toStdString());
    return trades;
}

// All options are checked before the first read of the journal, and the account before any figure
// is computed, so a mistyped id ends in an error instead of output. An option given twice keeps
// its last value.
int stats(AppDatabase& db, const Options& options)
{
    AnalyticsChoices choices;
    const QStringList& args = options.commandArgs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (readViewOption(args, i, choices.currency, choices.account))
            continue;
        const QString& arg = args[i];
        if (arg == QLatin1String("--range")) {
            choices.range = optionValue(args, i);
            if (!QStringList{QStringLiteral("all"),
                             QStringLiteral("month"),
                             QStringLiteral("3m"),
                             QStringLiteral("year")}
                     .contains(choices.range))
                throw UsageError("--range takes all, month, 3m or year");
        } else {
            throw UsageError("unexpected argument " + arg.toStdString());
        }
    }

    const QList<Account> accounts = db.getAccounts().result();
    requireAccount(accounts, choices.account);
    const CapitalAmount capital = loadCapital(db, accounts, choices.account);
    const TradeSnapshotPtr trades = soundTrades(db);
    // The figures are computed for the current time; unlike report, this command has no option to
    // fix the moment.
    const AnalyticsSnapshot snapshot =
        computeAnalyticsSnapshot(trades->rows(), choices, capital, QDateTime::currentDateTime());
    printStatsJson(snapshot, choices, stdout);
    return exitOk;
}

int report(AppDatabase& db, const Options& options)
{
    QString currency = QStringLiteral("TWD");
    QString account = QStringLiteral("all");
    QDateTime now = QDateTime::currentDateTime();
    const QStringList& args = options.commandArgs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (readViewOption(args, i, currency, account))
            continue;
        if (args[i] == QLatin1String("--now")) {
            // The text must match the whole format: a date without a time, or a trailing zone such
            // as "Z", gives an invalid value and ends as a usage error.
            now = QDateTime::fromString(optionValue(args, i), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            if (!now.isValid())
                throw UsageError("--now takes a local time as yyyy-MM-ddTHH:mm:ss");
        } else {
            throw UsageError("unexpected argument " + args[i].toStdString());
        }
    }
    requireAccount(db.getAccounts().result(), account);
    const TradeSnapshotPtr trades = soundTrades(db);
    printText(reportJson(computePeriodReport(trades->rows(), account, currency, now)));
    return exitOk;
}

// The analytics screen's export: all trades of the account filter, open ones included.
int exportTrades(AppDatabase& db, const Options& options)
{
    QString account = QStringLiteral("all");
    QString currency = QStringLiteral("TWD"); // accepted by the shared option reader, unused here
    QString out;
    const QStringList& args = options.commandArgs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only --account is let through to the shared reader. Passing every argument to it, as
        // stats does, would quietly accept --currency, which now ends as an unexpected argument.
        if (arg == QLatin1String("--account")) {
            readViewOption(args, i, currency, account);
        } else if (arg == QLatin1String("--out")) {
            out = optionValue(args, i);
            if (out.isEmpty())
                throw UsageError("--out needs a file");
        } else {
            throw UsageError("unexpected argument " + arg.toStdString());
        }
    }
    requireAccount(db.getAccounts().result(), account);
    if (out.isEmpty()) {
        // A journal named with --db keeps its exports beside it, as the program keeps its own.
        const QString documents = options.dbGiven ? QFileInfo(options.dbPath).absolutePath() : documentsDir();
        out = tradeExportPath(documents, QDateTime::currentDateTime());
    }
    const TradeSnapshotPtr trades = soundTrades(db);
    // The path and the count printed are those writeTradeExport returns, not the ones asked for.
    const TradeExportFile written = writeTradeExport(trades->rows(), account, out);
    QJsonObject json;
    json.insert(QStringLiteral("path"), written.path);
    json.insert(QStringLiteral("trades"), written.trades);
    printJson(json);
    return exitOk;
}

// The leading dash is refused so that a mistyped option, as in "backup --force", does not become a
// file name. A file whose name does begin with a dash can be given as "./-name".
QString singleFile(const Options& options)
{
    if (options.commandArgs.size() != 1 || options.commandArgs[0].startsWith(u'-'))
        throw UsageError(options.command.toStdString() + " takes one file");
    return options.commandArgs[0];
}

int backupFile(AppDatabase& db, const Options& options)
{
    // Made absolute so that the path in the output means the same from any working directory.
    const QString file = QFileInfo(singleFile(options)).absoluteFilePath();
    // The wait has to come before the size is read, or the output could describe a copy still
    // being written.
    db.backupTo(file).waitForFinished();
    QJsonObject out;
    out.insert(QStringLiteral("path"), file);
    out.insert(QStringLiteral("bytes"), QFileInfo(file).size());
    printJson(out);
    return exitOk;
}

// As the settings screen schedules a restore: the journal is not opened for anything but the safety copy.
int restoreFile(AppDatabase& db, const Options& options)
{
    const QString file = QFileInfo(singleFile(options)).absoluteFilePath();
    // The file is checked before anything is scheduled, so one that fails is reported with its own
    // message and scheduleRestore is not reached.
    if (const std::optional<QString> problem = backup::validateBackup(file))
        throw std::runtime_error(problem->toStdString());
    const auto scheduling = backup::scheduleRestore(
        db, file, backup::JournalFiles::of(options.dbPath), QDateTime::currentDateTime());
    // Declared outside the try block because the output below needs the value; being optional, it
    // can stay empty until the result arrives.
    std::optional<backup::ScheduledRestore> scheduled;
    try {
        scheduled = scheduling.result();
    } catch (const std::exception& error) {
        // Only a failure while scheduling gets this prefix; the new runtime_error then reaches run
        // like any other failure.
        throw std::runtime_error(
            (backup::message::cannotStage + QString::fromUtf8(error.what())).toStdString());
    }
    QJsonObject out;
    out.insert(QStringLiteral("pending"), scheduled->pending);
    // Written as null when scheduling made no safety copy.
    out.insert(QStringLiteral("safetyCopy"),
               scheduled->safetyCopy ? QJsonValue(*scheduled->safetyCopy) : QJsonValue());
    printJson(out);
    return exitOk;
}

// Gives importCommand the signature the command table needs; of the options it passes on only the
// command's own arguments.
int importFile(AppDatabase& db, const Options& options) { return importCommand(db, options.commandArgs); }

using Command = int (*)(AppDatabase&, const Options&);

// Every entry is a command that gets an open database object. preview is left out because it works
// without a journal, and run handles it before looking here. A new command needs an entry here and
// a passage in usageText.
const std::map<QString, Command>& commands()
{
    static const std::map<QString, Command> table{{QStringLiteral("info"), &info},
                                                  {QStringLiteral("import"), &importFile},
                                                  {QStringLiteral("stats"), &stats},
                                                  {QStringLiteral("report"), &report},
                                                  {QStringLiteral("export"), &exportTrades},
                                                  {QStringLiteral("backup"), &backupFile},
                                                  {QStringLiteral("restore"), &restoreFile}};
    return table;
}

} // namespace

// Carries out one command line and returns the process's exit code. Errors derived from
// std::exception that arise while parsing or in a command are caught here, so a command can simply
// throw instead of returning a failure code.
int run(const QStringList& arguments)
{
    // Matches only when it is the sole argument; "--version info" goes on to parseGlobal and is
    // refused as an unknown option.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        printText("pennaro-cli " PENNARO_VERSION "\n");
        return exitOk;
    }
    // Asked for anywhere, also after a command or in place of --db's path, help is all that is done.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        printText(usageText);
        return exitOk;
    }
    try {
        Options options = parseGlobal(arguments);
        // Handled before the journal's path is worked out, so a preview neither applies a
        // scheduled restore nor constructs a database.
        if (options.command == u"preview")
            return previewCommand(options.commandArgs);
        // The name is looked up before any work on files, so a mistyped command leaves a scheduled
        // restore where it is.
        const auto command = commands().find(options.command);
        if (command == commands().end())
            throw UsageError("unknown command " + options.command.toStdString());
        if (options.dbPath.isEmpty())
            options.dbPath = AppDatabase::defaultPath();
        // Like the program at start: a restore scheduled earlier is put in place before the journal
        // opens. Scheduling a new one replaces it instead and copies the journal as it is.
        // Never while the window has the journal open: the swap would pull it from under the window,
        // whose next start applies it instead.
        const backup::JournalFiles files = backup::JournalFiles::of(options.dbPath);
        // Either sign is enough: a pending file, or a file of the journal set aside under one of
        // the suffixes.
        bool swapWork = QFileInfo::exists(files.pending);
        for (const char* suffix : backup::sideSuffixes)
            swapWork = swapWork || QFileInfo::exists(backup::asideName(files.journal, suffix));
        // The window is asked last, so it is not contacted at all when there is nothing to swap or
        // the command is restore.
        if (options.command != QLatin1String("restore") && swapWork && !openInWindow(options.dbPath))
            backup::applyScheduledRestore(files, QDateTime::currentDateTime());
        // Constructed only after the swap, so that this database object cannot hold the journal
        // while its files are replaced. It lives until the command has returned its exit code.
        AppDatabase db(options.dbPath);
        return command->second(db, options);
    } catch (const UsageError& e) {
        // Errors in a command's own arguments arrive here too, because each command parses them
        // inside this try. They get the usage text and their own exit code, so a script can tell a
        // wrong call from a failed one.
        std::fprintf(stderr, "pennaro-cli: %s\n%s", e.what(), usageText);
        return exitUsage;
    } catch (const std::exception& e) {
        // Failures of the work itself, such as an unknown account or a damaged row, print only
        // their message.
        std::fprintf(stderr, "pennaro-cli: %s\n", e.what());
        return exitFailure;
    }
}

} // namespace pennaro::cli

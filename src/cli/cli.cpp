#include "cli/cli.h"

#include "cli/stats_json.h"
#include "data/app_database.h"
#include "data/backup.h"
#include "data/import_run.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/csv/import_source.h"
#include "services/fx_service.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>

namespace pennaro::cli {

namespace {

const char usageText[] =
    "usage: pennaro-cli [--db PATH] COMMAND [OPTIONS]\n"
    "commands:\n"
    "  info    print the journal's path, schema version and row counts\n"
    "  import FILE [--account ID] [--asset CODE] [--quote CCY] [--single]\n"
    "          import a broker's CSV export with the guessed column mapping\n"
    "  stats [--currency TWD|USD] [--account all|ID] [--range all|month|3m|year]\n"
    "          print the figures of the analytics and insights screens\n"
    "  backup FILE\n"
    "          write a complete copy of the journal to FILE, replacing it\n"
    "  restore FILE\n"
    "          check FILE and schedule it to replace the journal at the next open\n";

struct Options {
    QString dbPath;
    QString command;
    QStringList commandArgs;
};

Options parseGlobal(const QStringList &arguments) {
    Options options;
    options.dbPath = AppDatabase::defaultPath();
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--db")) {
            if (i + 1 >= arguments.size()) throw UsageError("--db needs a path");
            options.dbPath = arguments[++i];
        } else if (arg.startsWith(QLatin1String("--db="))) {
            options.dbPath = arg.mid(5);
        } else if (arg.startsWith(QLatin1String("-"))) {
            throw UsageError("unknown option " + arg.toStdString());
        } else {
            break;
        }
    }
    if (i >= arguments.size()) throw UsageError("no command given");
    if (options.dbPath.isEmpty()) throw UsageError("--db needs a path");
    options.command = arguments[i];
    options.commandArgs = arguments.mid(i + 1);
    return options;
}

void printJson(const QJsonObject &object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

int info(AppDatabase &db, const Options &options) {
    if (!options.commandArgs.isEmpty()) throw UsageError("info takes no options");
    struct Counts {
        int version;
        qint64 accounts, trades, instruments;
    };
    const Counts counts = db.run([](SQLite::Database &c) {
                                return Counts{c.execAndGet("PRAGMA user_version").getInt(),
                                              c.execAndGet("SELECT COUNT(*) FROM accounts").getInt64(),
                                              c.execAndGet("SELECT COUNT(*) FROM trades").getInt64(),
                                              c.execAndGet("SELECT COUNT(*) FROM instruments").getInt64()};
                            }).result();
    QJsonObject out;
    out.insert(QStringLiteral("path"), QFileInfo(options.dbPath).absoluteFilePath());
    out.insert(QStringLiteral("schemaVersion"), counts.version);
    out.insert(QStringLiteral("accounts"), counts.accounts);
    out.insert(QStringLiteral("trades"), counts.trades);
    out.insert(QStringLiteral("instruments"), counts.instruments);
    printJson(out);
    return exitOk;
}

// Waits for a future while the event loop runs, for the network replies behind it.
template <class T>
T await(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    return future.result();
}

QString optionValue(const QStringList &args, qsizetype &i) {
    if (i + 1 >= args.size()) throw UsageError(args[i].toStdString() + " needs a value");
    return args[++i];
}

int importFile(AppDatabase &db, const Options &options) {
    QString file;
    std::optional<std::int64_t> account;
    ImportSettings settings;  // crypto quoted in USDT, round trips, unless told otherwise
    const QStringList &args = options.commandArgs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--account")) {
            bool ok = false;
            account = optionValue(args, i).toLongLong(&ok);
            if (!ok) throw UsageError("--account takes an account id");
        } else if (arg == QLatin1String("--asset")) {
            const auto asset = AssetClassX::tryFromCode(optionValue(args, i));
            if (!asset) throw UsageError("--asset takes one of stock_tw, tw_futures, stock_us, crypto, forex, metal");
            settings.assetClass = *asset;
        } else if (arg == QLatin1String("--quote")) {
            settings.quoteCurrency = optionValue(args, i).trimmed().toUpper();
            if (settings.quoteCurrency.isEmpty()) throw UsageError("--quote takes a currency code");
        } else if (arg == QLatin1String("--single")) {
            settings.roundTrip = false;
        } else if (arg.startsWith(u'-') || !file.isEmpty()) {
            throw UsageError("unexpected argument " + arg.toStdString());
        } else {
            file = arg;
        }
    }
    if (file.isEmpty()) throw UsageError("import needs a CSV file");

    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString() + ": " + input.errorString().toStdString());
    const ImportSource source = importSourceFromBytes(input.readAll());
    const CsvMappingResult guess = guessFor(source);
    applyGuess(settings, guess);

    settings.taxCalc = TaxCalculator::fromMap(db.getFeeSettings().result());
    for (const Instrument &instrument : db.getInstruments().result())
        if (const auto value = Decimal::parse(instrument.pointValue))
            settings.pointValues.insert(instrument.symbol.toUpper(), *value);
    FxService fx;
    const auto rates = await(fx.ratesFor(settings.quoteCurrency));
    const FxPair pair = rates ? FxPair{rates->toTwd, rates->toUsd} : importing::fallbackFx(settings.quoteCurrency);

    const ImportCounts counts = runImport(db, source.rows, settings, pair, account).result();
    QJsonObject mapping;
    for (auto it = settings.mapping.cbegin(); it != settings.mapping.cend(); ++it) {
        const QString header = it.value() < source.headers.size() ? source.headers[it.value()] : QString();
        mapping.insert(it.key(), header.isEmpty() ? QStringLiteral("欄") + QString::number(it.value()) : header);
    }
    QJsonObject out;
    out.insert(QStringLiteral("imported"), counts.imported);
    out.insert(QStringLiteral("duplicates"), counts.duplicates);
    out.insert(QStringLiteral("unparsable"), counts.unparsable);
    out.insert(QStringLiteral("mapping"), mapping);
    out.insert(QStringLiteral("notices"), QJsonArray::fromStringList(guess.notices));
    printJson(out);
    return exitOk;
}

// The capital as both analysis screens load it: the selected accounts' own, else the stored setting.
CapitalAmount loadCapital(AppDatabase &db, const QList<Account> &accounts, QStringView accountFilter) {
    const std::optional<QList<std::int64_t>> ids = accountIdsOf(accountFilter);
    if (auto fromAccounts = capitalFromAccounts(db.capitalOf(ids).result(), accounts, ids))
        return *std::move(fromAccounts);
    const std::optional<ops::Capital> stored = db.getCapital().result();
    return capitalFromSetting(stored ? std::optional(CapitalSetting{stored->amount, stored->currency})
                                     : std::nullopt);
}

int stats(AppDatabase &db, const Options &options) {
    AnalyticsChoices choices;
    const QStringList &args = options.commandArgs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--currency")) {
            choices.currency = optionValue(args, i).toUpper();
            if (choices.currency != u"TWD" && choices.currency != u"USD")
                throw UsageError("--currency takes TWD or USD");
        } else if (arg == QLatin1String("--account")) {
            const QString value = optionValue(args, i);
            bool ok = value == u"all";
            // Written back in plain decimal, the form the account filter compares ids in.
            choices.account = ok ? value : QString::number(value.toLongLong(&ok));
            if (!ok) throw UsageError("--account takes all or an account id");
        } else if (arg == QLatin1String("--range")) {
            choices.range = optionValue(args, i);
            if (!QStringList{QStringLiteral("all"), QStringLiteral("month"), QStringLiteral("3m"),
                             QStringLiteral("year")}
                     .contains(choices.range))
                throw UsageError("--range takes all, month, 3m or year");
        } else {
            throw UsageError("unexpected argument " + arg.toStdString());
        }
    }

    const QList<Account> accounts = db.getAccounts().result();
    if (choices.account != u"all" &&
        std::none_of(accounts.begin(), accounts.end(),
                     [&](const Account &a) { return QString::number(a.id) == choices.account; }))
        throw std::runtime_error("no account with id " + choices.account.toStdString());

    const CapitalAmount capital = loadCapital(db, accounts, choices.account);
    const AnalyticsSnapshot snapshot =
        computeAnalyticsSnapshot(db.getTrades().result(), choices, capital, QDateTime::currentDateTime());
    printJson(statsJson(snapshot, choices));
    return exitOk;
}

QString singleFile(const Options &options) {
    if (options.commandArgs.size() != 1 || options.commandArgs[0].startsWith(u'-'))
        throw UsageError(options.command.toStdString() + " takes one file");
    return options.commandArgs[0];
}

int backupFile(AppDatabase &db, const Options &options) {
    const QString file = QFileInfo(singleFile(options)).absoluteFilePath();
    db.backupTo(file).waitForFinished();
    QJsonObject out;
    out.insert(QStringLiteral("path"), file);
    out.insert(QStringLiteral("bytes"), QFileInfo(file).size());
    printJson(out);
    return exitOk;
}

// As the settings screen schedules a restore: the journal is not opened for anything but the safety copy.
int restoreFile(AppDatabase &db, const Options &options) {
    const QString file = QFileInfo(singleFile(options)).absoluteFilePath();
    if (const std::optional<QString> problem = backup::validateBackup(file))
        throw std::runtime_error(problem->toStdString());
    const auto scheduling = backup::scheduleRestore(db, file, backup::JournalFiles::of(options.dbPath),
                                                    QDateTime::currentDateTime());
    std::optional<backup::ScheduledRestore> scheduled;
    try {
        scheduled = scheduling.result();
    } catch (const std::exception &error) {
        throw std::runtime_error(
            (backup::message::cannotStage + QString::fromUtf8(error.what())).toStdString());
    }
    QJsonObject out;
    out.insert(QStringLiteral("pending"), scheduled->pending);
    out.insert(QStringLiteral("safetyCopy"),
               scheduled->safetyCopy ? QJsonValue(*scheduled->safetyCopy) : QJsonValue());
    printJson(out);
    return exitOk;
}

using Command = int (*)(AppDatabase &, const Options &);

const std::map<QString, Command> &commands() {
    static const std::map<QString, Command> table{{QStringLiteral("info"), &info},
                                                  {QStringLiteral("import"), &importFile},
                                                  {QStringLiteral("stats"), &stats},
                                                  {QStringLiteral("backup"), &backupFile},
                                                  {QStringLiteral("restore"), &restoreFile}};
    return table;
}

}  // namespace

int run(const QStringList &arguments) {
    try {
        const Options options = parseGlobal(arguments);
        const auto command = commands().find(options.command);
        if (command == commands().end()) throw UsageError("unknown command " + options.command.toStdString());
        // Like the program at start: a restore scheduled earlier is put in place before the journal
        // opens. Scheduling a new one replaces it instead and copies the journal as it is.
        if (options.command != QLatin1String("restore"))
            backup::applyPendingRestore(backup::JournalFiles::of(options.dbPath));
        AppDatabase db(options.dbPath);
        return command->second(db, options);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pennaro-cli: %s\n%s", e.what(), usageText);
        return exitUsage;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pennaro-cli: %s\n", e.what());
        return exitFailure;
    }
}

}  // namespace pennaro::cli

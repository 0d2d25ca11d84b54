#include "cli/cli.h"

#include "data/app_database.h"

#include <SQLiteCpp/Database.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>

namespace pennaro::cli {

namespace {

const char usageText[] =
    "usage: pennaro-cli [--db PATH] COMMAND [OPTIONS]\n"
    "commands:\n"
    "  info    print the journal's path, schema version and row counts\n";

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

using Command = int (*)(AppDatabase &, const Options &);

const std::map<QString, Command> &commands() {
    static const std::map<QString, Command> table{{QStringLiteral("info"), &info}};
    return table;
}

}  // namespace

int run(const QStringList &arguments) {
    try {
        const Options options = parseGlobal(arguments);
        const auto command = commands().find(options.command);
        if (command == commands().end()) throw UsageError("unknown command " + options.command.toStdString());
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

// Writes a journal for trying the program and the benchmarks by hand: the diligent trader of
// journal_gen.h (notes, strategy and mistake tags on most rows, about a twentieth open and a
// twentieth pending, accounts in TWD, USD and USDT); or, with --fills-csv, a crypto exchange's export of
// the fills of that many round trips (journal_gen.h's writeFillsCsv), for a journal built from fills by
// `pennaro-cli import FILE --mode fills`.
// Run: build/bench_make_journal PATH [ROWS]   (ROWS defaults to 1000000; PATH must not exist)
//      build/bench_make_journal --fills-csv PATH [TRADES]
#include "journal_gen.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool fills = args.size() > 1 && args[1] == QLatin1String("--fills-csv");
    if (fills)
        args.removeAt(1);
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: bench_make_journal [--fills-csv] PATH [ROWS]\n");
        return 2;
    }
    const QString path = args[1];
    bool ok = true;
    const int rows = args.size() == 3 ? args[2].toInt(&ok) : 1000000;
    if (!ok || rows <= 0) {
        std::fprintf(stderr, "ROWS must be a positive number\n");
        return 2;
    }
    if (QFile::exists(path)) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(path));
        return 2;
    }
    if (fills) {
        const int written = pennaro::bench::writeFillsCsv(path, rows);
        std::printf("%s: %d fills of %d trades\n", qPrintable(path), written, rows);
        return written > 0 ? 0 : 1;
    }
    pennaro::bench::writeJournal(path, pennaro::bench::JournalShape::diligent(rows));
    std::printf("%s: %d trades\n", qPrintable(path), rows);
    return 0;
}

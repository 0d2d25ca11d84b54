// Writes a journal for trying the program and the benchmarks by hand: the diligent trader of
// journal_gen.h (notes, strategy and mistake tags on most rows, about a twentieth open and a
// twentieth pending, accounts in TWD, USD and USDT).
// Run: build/bench_make_journal PATH [ROWS]   (ROWS defaults to 1000000; PATH must not exist)
#include "journal_gen.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: bench_make_journal PATH [ROWS]\n");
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
    pennaro::bench::writeJournal(path, pennaro::bench::JournalShape::diligent(rows));
    std::printf("%s: %d trades\n", qPrintable(path), rows);
    return 0;
}

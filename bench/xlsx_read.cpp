// Reading a 100,000-row trade list into the import's grid, from an .xlsx workbook and from the same
// rows as CSV, in one run. The workbook is written as a spreadsheet program writes one: shared strings
// (every order id its own), a date-time style on the time column, numbers as numbers. The grids of both
// are checked to be equal before anything is timed.
// Goal: the workbook within 3x the CSV.
// Run: build/bench/bench_xlsx_read   (prints the medians and the ratio at the end)
#include "domain/csv/import_source.h"
#include "domain/csv/xlsx_reader.h"

#include "support/xlsx_builder.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace pennaro;

namespace {

using pennaro::bench::median;

// A variable that is set but does not parse as an integer reads as 0, not as the default, which
// leaves the files with the header row alone.
const int rowCount = qEnvironmentVariableIsSet("PENNARO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("PENNARO_BENCH_ROWS")
                         : 100000;
const int repeats = qEnvironmentVariableIsSet("PENNARO_BENCH_REPEATS")
                        ? qEnvironmentVariableIntValue("PENNARO_BENCH_REPEATS")
                        : 5;
// Run times in seconds under each figure's name. The benchmarks append while they run and main
// takes the medians afterwards, so the names must match exactly: a lookup under another name would
// just create an empty list.
std::map<std::string, std::vector<double>> seconds;

// The registrations below take the addresses of these two before main starts, while both are still
// empty. makeFiles must fill them before the benchmarks run.
QByteArray csvBytes;
QByteArray xlsxBytes;

// The round-trip rows of bench/journal_gen.h's CSV: order id, time, symbol, side, quantity, entry,
// exit, closed P&L, fee.
void makeFiles(int rows)
{
    const QStringList header{QStringLiteral("Order ID"),
                             QStringLiteral("Time"),
                             QStringLiteral("Symbol"),
                             QStringLiteral("Side"),
                             QStringLiteral("Qty"),
                             QStringLiteral("Entry Price"),
                             QStringLiteral("Exit Price"),
                             QStringLiteral("Closed P&L"),
                             QStringLiteral("Fee")};
    const char* symbols[] = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "DOGEUSDT"};
    QList<QStringList> table{header};
    // The shared string table in index order: headers 0 to 8, symbols 9 to 13, Buy 14, Sell 15,
    // then one order id per row. Cells refer to strings by position, so nothing may be inserted
    // ahead of an entry already used.
    QStringList strings = header;
    for (const char* s : symbols)
        strings.append(QString::fromLatin1(s));
    strings << QStringLiteral("Buy") << QStringLiteral("Sell");
    const int firstOrder = int(strings.size());
    // A linear search, cheap because the symbols and sides it looks up sit in the first 16
    // entries. Order ids take their index from firstOrder + i instead, as searching for them would
    // make the build quadratic.
    auto si = [&](const QString& s) { return QByteArray::number(strings.indexOf(s)); };
    QByteArray data = "<row r=\"1\">";
    for (int c = 0; c < header.size(); ++c)
        data += "<c r=\"" + test::cellRef(c, 1).toLatin1() + "\" t=\"s\"><v>" + QByteArray::number(c) +
                "</v></c>";
    data += "</row>";
    // Day zero of the workbook's date serials: midnight on 2023-01-01 becomes 44927.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        // 200 rows share a date. Day and month both advance with it, so row 200 falls on
        // 2023-02-02, and the day stays within 1 to 28 to be valid in February too.
        const int day = i / 200;
        const double entry = 1000 + (i % 997) * 0.5;
        const double exit = entry + ((i % 7) - 3) * 1.25;
        const QDateTime time(QDate(2023, 1 + day % 12, 1 + day % 28), QTime(i % 24, i % 60), Qt::UTC);
        const QString order = QStringLiteral("ORD") + QString::number(i);
        strings.append(order);
        // The CSV's text for the row. The workbook reuses the same digits for its number cells, so
        // only the time is written differently in the two files. Row 0 has entry 1000, exit 996.25
        // and P&L -1.875.
        const QStringList row{order,
                              time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              QString::fromLatin1(symbols[i % 5]),
                              i % 3 ? QStringLiteral("Buy") : QStringLiteral("Sell"),
                              QStringLiteral("0.") + QString::number(1 + i % 9),
                              QString::number(entry, 'g', 15),
                              QString::number(exit, 'g', 15),
                              QString::number((exit - entry) * 0.5, 'g', 15),
                              QString::number((100 + i % 50) / 1000.0, 'g', 15)};
        table.append(row);
        // Sheet rows count from 1 and the header takes the first, so trade 0 lands in row 2.
        const int r = i + 2;
        auto ref = [r](int c) { return test::cellRef(c, r).toLatin1(); };
        // Whole days plus the fraction of a day, both ends in UTC so that no clock change shifts
        // it. It is written with 17 significant digits, enough to get the same double back.
        const double serial = double(epoch.secsTo(time)) / 86400.0;
        data += "<row r=\"" + QByteArray::number(r) + "\" spans=\"1:9\">";
        data += "<c r=\"" + ref(0) + "\" t=\"s\"><v>" + QByteArray::number(firstOrder + i) + "</v></c>";
        data += "<c r=\"" + ref(1) + "\" s=\"1\"><v>" + QByteArray::number(serial, 'g', 17) + "</v></c>";
        data += "<c r=\"" + ref(2) + "\" t=\"s\"><v>" + si(row[2]) + "</v></c>";
        data += "<c r=\"" + ref(3) + "\" t=\"s\"><v>" + si(row[3]) + "</v></c>";
        for (int c = 4; c < 9; ++c)
            data += "<c r=\"" + ref(c) + "\"><v>" + row[c].toLatin1() + "</v></c>";
        data += "</row>";
    }
    QByteArray sst;
    // Escaping is needed for the "&" in "Closed P&L", which would otherwise break the XML.
    for (const QString& s : strings)
        sst += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    test::XlsxSpec spec;
    spec.sheets.append({QStringLiteral("Trades"), data, {}, {}});
    spec.sharedStrings = sst;
    // The time cells' s="1" picks the second xf, and with it the date-time format; without it they
    // would be plain numbers. The format has slashes where the CSV has dashes, so the grids match
    // only if the import brings both to one text.
    spec.styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\\ hh:mm:ss\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
        "</cellXfs></styleSheet>";
    xlsxBytes = test::buildXlsx(spec);
    csvBytes = test::csvOfRows(table);
}

// Keeps its own time per iteration so that main can take a median. The clock stops before the row
// check and before the grid is destroyed, so neither counts in that figure.
void BM_Read(benchmark::State& state, const char* figure, const QByteArray* bytes)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ImportSource source = importSourceFromBytes(*bytes);
        seconds[figure].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (source.grid.size() != rowCount + 1) // the header and every row
            state.SkipWithError("not every row was read");
    }
}

// For reference: the workbook read on one thread, each part in one go.
void BM_ReadXlsxOneThread(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The second value is the thread count. Calling readXlsx directly leaves out whatever
        // importSourceFromBytes does around it.
        const SheetGrid grid = readXlsx(xlsxBytes, {1 << 20, 1});
        seconds["one thread"].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (grid.rows.size() != rowCount + 1)
            state.SkipWithError("not every row was read");
    }
}

} // namespace

// The fixed iteration count gives one stored time per repeat, in place of a count chosen by the
// library.
BENCHMARK_CAPTURE(BM_Read, csv, "csv", &csvBytes)->Iterations(repeats)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, xlsx, "xlsx", &xlsxBytes)->Iterations(repeats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsxOneThread)->Iterations(repeats)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    makeFiles(rowCount);
    const ImportSource fromCsv = importSourceFromBytes(csvBytes);
    const ImportSource fromXlsx = importSourceFromBytes(xlsxBytes);
    // Times for two reads that disagree would not be comparable, so a mismatch ends the run with
    // exit code 1. These first two reads are not timed.
    if (fromCsv.grid != fromXlsx.grid) {
        std::fprintf(stderr, "the workbook and the CSV give different grids\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double csv = median(seconds["csv"]), xlsx = median(seconds["xlsx"]),
                 oneThread = median(seconds["one thread"]);
    // A CSV median of 50 ms and a workbook median of 120 ms print as 2.40x. The ratio is only
    // reported: exceeding the goal does not change the exit code.
    std::printf(
        "\n%d rows, medians of %d runs on %u cores: CSV %.1f ms (%.1f MB), xlsx %.1f ms (%.1f MB): the "
        "xlsx %.2fx the CSV (on one thread %.1f ms, %.2fx)\n",
        rowCount,
        repeats,
        std::thread::hardware_concurrency(),
        csv * 1000,
        csvBytes.size() / 1e6,
        xlsx * 1000,
        xlsxBytes.size() / 1e6,
        xlsx / csv,
        oneThread * 1000,
        oneThread / csv);
    return 0;
}

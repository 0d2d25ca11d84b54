// The home screen of an open journal follows an import that the command line makes meanwhile.
#include "app/destinations.h"
#include "app/main_window.h"
#include "data/app_database.h"
#include "screen_test_support.h"
#include "services/fx_service.h"
#include "support/cli_process.h"
#include "ui/home/day_panel.h"
#include "ui/home/home_page.h"
#include "ui/home/month_calendar.h"
#include "ui/home/stats_cards.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace pennaro {
namespace {

// Builds a closed trade of 1000 × 600 = 600000 TWD, opened at 9:30 today. Status and result are
// set afterwards, as insert() is not given them; the closing time stays unset.
TradesCompanion closedToday(const QString& symbol, const QString& result)
{
    TradesCompanion trade = TradesCompanion::insert(QStringLiteral("stock_tw"),
                                                    symbol,
                                                    QStringLiteral("1000"),
                                                    QStringLiteral("600"),
                                                    QStringLiteral("TWD"),
                                                    QStringLiteral("600000"),
                                                    QStringLiteral("TWD"),
                                                    QDateTime(QDate::currentDate(), QTime(9, 30)),
                                                    QStringLiteral("1"),
                                                    QStringLiteral("0.03125"),
                                                    QString(64, QLatin1Char('a')));
    trade.status = QStringLiteral("closed");
    trade.realizedPnl = OptText(result);
    return trade;
}

} // namespace

// Opens the home screen on a journal file, lets a second process import into that file, and waits
// for the screen to catch up through its own watching.
class OutsideImportTest : public QObject
{
    Q_OBJECT

private slots:
    void anImportByTheCommandLineShowsOnTheOpenMonth()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath(QStringLiteral("pennaro.sqlite"));
        AppDatabase db(journal);
        test::await(db.insertTrade(closedToday(QStringLiteral("2330"), QStringLiteral("1500"))));
        // The rate service points at a loopback port and gives up after 200 ms, so the test does
        // not depend on live rates.
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        auto* home = new HomePage(db, fx);
        wireHomeDestinations(*home, db, fx);
        // Declared after db and fx, so the window is destroyed before the two objects its page was
        // built with.
        MainWindow window(home);
        window.resize(1280, 800);
        window.show();
        auto* calendar = home->findChild<MonthCalendar*>();
        auto* panel = home->findChild<DayPanel*>();
        // The day is read once, so both waits look at the same calendar cell.
        const int today = QDate::currentDate().day();
        // The first figure must be on screen before the import starts; otherwise the later total
        // could come from the initial load rather than from noticing the outside change.
        QTRY_COMPARE_WITH_TIMEOUT(calendar->totalText(today), QStringLiteral("+1.5k"), 20000);
        QCOMPARE(panel->trades().size(), std::size_t(1));

        // Two round trips closed today, in a broker's export, stored by another process.
        const QString csv = dir.filePath(QStringLiteral("export.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        file.write("Open Time,Symbol,Side,Quantity,Entry Price,Exit Price,Close Time,Profit\n");
        // The profits match the prices: (102 − 100) × 1000 = 2000, and below (895 − 900) × 100 =
        // −500. With the stored 1500 the day comes to 3000.
        file.write(day + " 09:05:00,2317,Buy,1000,100,102," + day + " 10:00:00,2000\n");
        file.write(day + " 09:10:00,2454,Buy,100,900,895," + day + " 11:00:00,-500\n");
        // Closing flushes the rows to disk before the other process reads the file.
        file.close();
        // The journal stays open in this process while the command line writes to it, which is the
        // situation under test.
        const test::CliResult run = test::runCli({QStringLiteral("--db"),
                                                  journal,
                                                  QStringLiteral("import"),
                                                  csv,
                                                  QStringLiteral("--asset"),
                                                  QStringLiteral("stock_tw"),
                                                  QStringLiteral("--quote"),
                                                  QStringLiteral("twd")});
        QCOMPARE(run.exitCode, 0);

        // The window is idle meanwhile: nothing of its own asks the journal again.
        QTRY_COMPARE_WITH_TIMEOUT(calendar->totalText(today), QStringLiteral("+3.0k"), 20000);
        // One trade from before and two imported ones. The panel and the result card are compared
        // without a retry, so they must have changed together with the calendar.
        QCOMPARE(panel->trades().size(), std::size_t(3));
        QCOMPARE(home->findChild<StatsRow*>()->resultCard()->content().value, QStringLiteral("NT$3,000.00"));
        test::layOut();
        QVERIFY(test::saveScreen(&window, QStringLiteral("home_after_outside_import.png")));
    }
};

} // namespace pennaro

// Hands the test class to the shared runner in place of QTEST_MAIN; its result becomes the exit
// code of the process.
int main(int argc, char** argv)
{
    return pennaro::test::runInThrowAwayHome<pennaro::OutsideImportTest>(argc, argv);
}

#include "outside_import_test.moc"

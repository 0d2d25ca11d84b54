#include "analysis_journal.h"
#include "screen_test_support.h"

#include "app/main_window.h"
#include "domain/money/format.h"
#include "ui/report/report_card.h"
#include "ui/report/report_page.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace pennaro {

using namespace pennaro::test;

namespace {

// The year is fixed because the tests rely on its calendar: in 2024, 4 March is a Monday and 29
// February exists, in the week before it. Times are local, so Sunday 23:59 and Monday 00:00 lie on
// either side of a local midnight.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime);
}

// 10 shares bought at 100 and sold at exit: a result of (exit − 100) × 10 before costs.
RoundTrip trip(const char* symbol, const QDateTime& closed, const char* exit, QStringList mistakes = {})
{
    RoundTrip t;
    t.symbol = QString::fromLatin1(symbol);
    // Opened half an hour before the close. A trade closed on Monday at 00:00 was therefore opened
    // on Sunday at 23:30, and counts in the new week only if the close time decides.
    t.opened = closed.addSecs(-1800);
    t.closed = closed;
    t.quantity = "10";
    t.exit = exit;
    t.mistakes = std::move(mistakes);
    return t;
}

} // namespace

class ReportPageTest : public QObject
{
    Q_OBJECT

private:
    ScreenOnJournal _journal;
    // The page from the latest open(). A second open() in one test puts a new page here, so cards
    // and labels must be looked up again after it.
    ReportPage* _page = nullptr;

    void open(const QDateTime& now, const QString& currency = QStringLiteral("TWD"),
              const QString& account = QStringLiteral("all"), QSize size = QSize(900, 1000))
    {
        _page = new ReportPage(_journal.db(), currency, account);
        // The time is captured by value, since the page may call the clock after this function has
        // returned. It is set before show() so that the first report already uses the test's date.
        _page->setClock([now] { return now; });
        QVERIFY(_journal.show(_page, size));
        settle();
    }

    // Needed after each change to the journal: the added read lets earlier reads finish, then the
    // computation is waited for, and the layout comes last because new results can change the size
    // of the cards.
    void settle()
    {
        await(_journal.db().getTrades());
        QVERIFY(waitUntil([&] { return !_page->computing(); }));
        settleLayout();
    }

private slots:
    void initTestCase() { buildDarkTheme(*qApp); }
    // QtTest runs this before each test slot and cleanup() after it, so no trade or account passes
    // from one test to the next.
    void init() { _journal.newJournal(); }
    void cleanup() { _journal.close(); }

    void twoRichPeriods()
    {
        // This week (from Monday 4 March): +150 at Monday 00:00 with 追單, a tie of +150 later, -80 with
        // 追單 and 凹單, -20 with 追單; an open position and a trade dated tomorrow count nowhere.
        RoundTrip atMidnight = trip("2330", at(3, 4, 0), "115", {QStringLiteral("追單")});
        atMidnight.opened = atMidnight.closed; // in and out on Monday, a day trade as its tie is
        addRoundTrip(_journal.db(), atMidnight);
        addRoundTrip(_journal.db(), trip("2317", at(3, 5, 10), "115"));
        const QStringList chaseAndHold{QStringLiteral("追單"), QStringLiteral("凹單")};
        addRoundTrip(_journal.db(), trip("2454", at(3, 5, 13), "92", chaseAndHold));
        addRoundTrip(_journal.db(), trip("0050", at(3, 6, 9), "98", {QStringLiteral("追單")}));
        addOpenPosition(_journal.db(), QStringLiteral("2603"), at(3, 6, 10), {QStringLiteral("凹單")});
        addRoundTrip(_journal.db(), trip("3008", at(3, 7, 10), "200"));
        // Last week: Sunday 23:59 and Thursday 29 February; earlier in February one more.
        addRoundTrip(_journal.db(), trip("2882", at(3, 3, 23, 59), "104", {QStringLiteral("過度交易")}));
        addRoundTrip(_journal.db(), trip("2603", at(2, 29, 11), "90"));
        addRoundTrip(_journal.db(), trip("2412", at(2, 14, 11), "130"));
        // Another account's trade in this week stays out.
        RoundTrip other = trip("AAPL", at(3, 5, 22), "150");
        const auto otherAccount = AccountsCompanion::insert(QStringLiteral("另一個帳戶"));
        other.account = await(_journal.db().insertAccount(otherAccount));
        addRoundTrip(_journal.db(), other);

        const QDateTime now = at(3, 6, 15);
        open(now, QStringLiteral("TWD"), QStringLiteral("1"));
        const PeriodReport report = computePeriodReport(await(_journal.db().getTrades()), u"1", u"TWD", now);
        const auto money = [](const Decimal& value) { return format::money(value, QStringLiteral("TWD")); };

        const PeriodSummary& week = report.thisWeek;
        QCOMPARE(week.stats.count, 4);
        const Decimal difference = week.stats.netPnl - report.lastWeek.stats.netPnl;
        const QStringList weekLines = _page->weekCard()->lines();
        QCOMPARE(weekLines.at(0), QStringLiteral("本週週報"));
        QCOMPARE(weekLines.at(1), QStringLiteral("3/4 – 3/6"));
        QCOMPARE(weekLines.at(2), money(week.stats.netPnl));
        const QString sign = difference.sign() >= 0 ? QStringLiteral("+") : QString();
        QCOMPARE(weekLines.at(3),
                 QStringLiteral("較上週（") + money(report.lastWeek.stats.netPnl) + QStringLiteral("）") +
                     sign + money(difference));
        QCOMPARE(weekLines.at(4), QStringLiteral("筆數 4"));
        QCOMPARE(weekLines.at(5), QStringLiteral("勝率 50.0%"));
        QCOMPARE(weekLines.at(6), QStringLiteral("獲利因子 ") + format::fixed(week.stats.profitFactor, 2));
        QCOMPARE(weekLines.at(7), QStringLiteral("期望值/筆 ") + money(week.stats.expectancy));
        QCOMPARE(weekLines.at(8), QStringLiteral("最大連敗 2"));
        // The first of the two equal best results, by close time.
        QCOMPARE(weekLines.at(9), QStringLiteral("🏆 最佳 2330 ") + money(week.bestValue));
        QCOMPARE(weekLines.at(10), QStringLiteral("💥 最差 2454 ") + money(week.worstValue));
        QVERIFY(_page->weekCard()
                    ->findChild<QLabel*>(QStringLiteral("worstValue"))
                    ->styleSheet()
                    .contains(cssColor(Colors::loss)));
        QCOMPARE(weekLines.at(11), QStringLiteral("犯的錯： 追單 ×3 凹單 ×1"));

        const QStringList monthLines = _page->monthCard()->lines();
        QCOMPARE(monthLines.at(0), QStringLiteral("本月月報"));
        QCOMPARE(monthLines.at(1), QStringLiteral("2024/3"));
        QCOMPARE(monthLines.at(2), money(report.thisMonth.stats.netPnl));
        QVERIFY(
            monthLines.at(3).startsWith(QStringLiteral("較上月（") + money(report.lastMonth.stats.netPnl)));
        QCOMPARE(monthLines.at(4), QStringLiteral("筆數 5")); // this week's four and Sunday 3 March
        // Equal counts in the order first met: 過度交易 on Sunday 3 March, before this week's 凹單.
        QCOMPARE(monthLines.last(), QStringLiteral("犯的錯： 追單 ×3 過度交易 ×1 凹單 ×1"));

        // The title bar says whose trades these are; the first account holds no capital.
        QTRY_COMPARE(_page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text(),
                     QStringLiteral("預設帳戶 · 未設本金"));
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("report_rich.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("report_rich_whole.png")));
        for (const QSize size : {QSize(760, 800), QSize(1280, 800)}) {
            _journal.window()->resize(size);
            settleLayout();
            const QString shot = QStringLiteral("report_rich_%1x800.png").arg(size.width());
            QVERIFY(saveScreen(_journal.window(), shot));
        }

        // Live: a new loss this week is taken in at once.
        addRoundTrip(_journal.db(), trip("1101", at(3, 6, 11), "50"));
        settle();
        QCOMPARE(_page->weekCard()->lines().at(4), QStringLiteral("筆數 5"));
        QVERIFY(_page->weekCard()->lines().at(10).startsWith(QStringLiteral("💥 最差 1101 -NT$")));
    }

    void emptyWeekOnAMondayInDollars()
    {
        // Monday 4 March 08:00: this week holds only an open position; last week and this month
        // each one closed trade (a US stock at 32 TWD per USD).
        addOpenPosition(_journal.db(), QStringLiteral("2603"), at(3, 4, 7));
        RoundTrip dollars = trip("AAPL", at(3, 2, 23), "150");
        dollars.dollars = true;
        addRoundTrip(_journal.db(), dollars);
        open(at(3, 4, 8), QStringLiteral("USD"), QStringLiteral("all"), QSize(720, 800));

        const QStringList weekLines = _page->weekCard()->lines();
        QCOMPARE(weekLines,
                 (QStringList{QStringLiteral("本週週報"),
                              QStringLiteral("3/4 – 3/4"),
                              QStringLiteral("這段期間沒有已平倉交易")}));
        const QStringList monthLines = _page->monthCard()->lines();
        QCOMPARE(monthLines.at(1), QStringLiteral("2024/3"));
        QVERIFY(monthLines.at(2).startsWith(u'$'));
        QCOMPARE(monthLines.at(3), QStringLiteral("較上月（$0.00）+") + monthLines.at(2));
        QCOMPARE(monthLines.at(9), QStringLiteral("🏆 最佳 AAPL ") + monthLines.at(2));
        QCOMPARE(monthLines.at(10), QStringLiteral("💥 最差 AAPL ") + monthLines.at(2));
        // The worst trade of the month made money: green, as its sign says.
        const auto colourOf = [this](const char* name) {
            return _page->monthCard()->findChild<QLabel*>(QLatin1String(name))->styleSheet();
        };
        QVERIFY(colourOf("worstValue").contains(cssColor(Colors::profit)));
        QVERIFY(colourOf("bestValue").contains(cssColor(Colors::profit)));
        QCOMPARE(monthLines.last(), QStringLiteral("✓ 這段期間沒有標記任何錯誤"));
        AccountsCompanion capital;
        capital.initialCapital = QStringLiteral("64000");
        await(_journal.db().updateAccount(1, capital));
        open(at(3, 4, 8), QStringLiteral("USD"), QStringLiteral("all"), QSize(720, 800));
        QTRY_COMPARE(_page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text(),
                     QStringLiteral("全部帳戶 · 本金 $2,000.00"));
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("report_empty_week.png")));
    }
};

} // namespace pennaro

QTEST_MAIN(pennaro::ReportPageTest)
#include "report_page_test.moc"

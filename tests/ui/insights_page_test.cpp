/*
 * Drives the insights page in a window over a journal that is made afresh for each test, and
 * compares what the page shows with what the analytics engine computes from the same stored
 * trades. A test fills the journal and calls open(), which ends in settle(), so loading,
 * recomputing and layout are over before a card is read. The expected figures come from
 * expected(), which borrows the capital from the page; tests that set a capital therefore compare
 * that value first. Trades added while the page is open reach it without another open(), but need
 * a settle() before the cards are read again.
 */
#include "analysis_journal.h"
#include "screen_test_support.h"

#include "app/main_window.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/money/format.h"
#include "domain/trading/settings_keys.h"
#include "ui/insights/insights_cards.h"
#include "ui/insights/insights_page.h"
#include "ui/insights/radar_chart.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace pennaro {

using namespace pennaro::test;

namespace {

// The year is fixed and the time is local, so the trades fall on the same calendar days whenever
// the test runs.
QDateTime at(int month, int day, int hour)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), Qt::LocalTime);
}

// Forty round trips over eight weeks: three strategies, two mistakes, stops and (with exits) the
// prices reached after entry; the breakout trades win, the chases lose.
void fillRich(AppDatabase& db, bool exits)
{
    // Symbols repeat every 4 trips and outcomes every 5. As 4 and 5 share no factor, the 40 trips
    // meet each of the 20 pairs of symbol and outcome twice, and no symbol stands for one outcome
    // alone.
    for (int i = 0; i < 40; ++i) {
        RoundTrip trip;
        const int day = 1 + i % 28;
        // Trips 0 to 27 open on 1 to 28 February, trips 28 to 39 on 1 to 12 March. Trip 30, for
        // example, gives month 2 + 1, day 1 + 2 and hour 9 + 2: 3 March at 11:00.
        trip.opened = at(2 + i / 28, day, 9 + i % 4);
        trip.symbol = QStringList{QStringLiteral("2330"),
                                  QStringLiteral("2317"),
                                  QStringLiteral("2454"),
                                  QStringLiteral("0050")}[i % 4];
        trip.stop = "95";
        // Each outcome gets 8 of the 40 trips. The mistake "追高" is set in the last two branches,
        // so it marks 16 losing trips against 8 for "凹單"; the rich test relies on it being the
        // costliest mistake.
        switch (i % 5) {
        case 0:
        case 1:
            trip.strategies = {QStringLiteral("突破")};
            // The parity of i, not the case, picks the exit: trip 0 leaves at 108 and trip 1 at
            // 112, but trip 5 at 112 and trip 6 at 108.
            trip.exit = i % 2 ? "112" : "108";
            break;
        case 2:
            trip.strategies = {QStringLiteral("回檔")};
            trip.exit = "103";
            break;
        case 3:
            trip.strategies = {QStringLiteral("當沖")};
            trip.mistakes = {QStringLiteral("追高")};
            trip.exit = "94";
            break;
        default:
            trip.mistakes = {QStringLiteral("凹單"), QStringLiteral("追高")};
            trip.exit = "91";
        }
        // Without these two prices a trip is no exit sample, which is how a caller gets a journal
        // with results but no exit card.
        if (exits) {
            trip.highest = "115";
            trip.lowest = "93";
        }
        addRoundTrip(db, trip);
    }
}

} // namespace

// The tests share one ScreenOnJournal, so init() and cleanup() must bracket each of them to keep
// trades and settings from leaking into the next.
class InsightsPageTest : public QObject
{
    Q_OBJECT

private:
    ScreenOnJournal _journal;
    // The page opened last. open() replaces the pointer without deleting the former page, so a
    // pointer to a card taken before another open() must not be used after it.
    InsightsPage* _page = nullptr;

    void open(const QString& currency = QStringLiteral("TWD"), const QString& account = QStringLiteral("all"),
              QSize size = QSize(1100, 900))
    {
        // Currency and account are fixed when the page is built; a test that wants another choice
        // opens another page.
        _page = new InsightsPage(_journal.db(), currency, account);
        QVERIFY(_journal.show(_page, size));
        settle();
    }

    // Waits until the watch has delivered, the capital has loaded and the last recompute is shown.
    void settle()
    {
        // The order matters: the stored data is read first, then the recompute is waited for, and
        // the layout comes last because new figures can add or hide cards and move the others.
        await(_journal.db().getTrades());
        await(_journal.db().getCapital());
        QVERIFY(waitUntil([&] { return !_page->computing(); }));
        settleLayout();
    }

    // What the engine computes for the page's choices, from the stored trades.
    InsightsView expected(const QString& currency, const QString& account)
    {
        // The capital is read from the page, so this must run after the capital has arrived. A
        // wrong capital would enter both sides of a comparison and go unnoticed here.
        const QList<Trade> stored = await(_journal.db().getTrades());
        const QList<Trade> trades = filterByRange(stored, account, u"all", QDateTime());
        return computeInsightsView(trades, currency, _page->capitalValue());
    }

    QStringList titles() const
    {
        // Keeps the order of the cards on the page, so a comparison with the engine's list also
        // checks the order of the findings.
        QStringList list;
        for (const InsightCard* card : _page->insightCards())
            list << card->insight().title;
        return list;
    }

private slots:
    void initTestCase() { buildDarkTheme(*qApp); }
    void init() { _journal.newJournal(); }
    void cleanup() { _journal.close(); }

    void emptyJournalShowsOnlyHowToBegin()
    {
        // Nothing to score: no health score, no cost card, only the empty state and how to start.
        for (const QSize size : {QSize(1100, 800), QSize(560, 800)}) {
            open(QStringLiteral("TWD"), QStringLiteral("all"), size);
            QCOMPARE(_page->capitalValue(), Decimal());
            QVERIFY(!_page->healthCard()->isVisible());
            QVERIFY(!_page->costCard()->isVisible());
            QVERIFY(!_page->exitCard()->isVisible());
            QCOMPARE(titles(), QStringList{QStringLiteral("還沒有資料")});
            QCOMPARE(_page->insightCards().first()->insight().body,
                     QStringLiteral("先記錄幾筆已平倉的交易，這裡就會自動出現分析結論。"));
            // findChildren also returns labels that are hidden, so the visible ones are picked out
            // before the test asserts that a text is absent.
            QStringList shown;
            for (const QLabel* label : _page->findChildren<QLabel*>())
                if (label->isVisible())
                    shown << label->text();
            QVERIFY(!shown.contains(QStringLiteral("分析結論")));
            QVERIFY(!shown.contains(QStringLiteral("目前毛利為負，成本佔比暫不顯示。")));
            QVERIFY(saveScreen(_journal.window(), QStringLiteral("insights_empty_%1.png").arg(size.width())));
        }
        // An open position alone is no closed trade either.
        addOpenPosition(_journal.db(), QStringLiteral("2330"), at(3, 4, 9));
        // This page is built after the open position was stored, so the position is in the first
        // list it gets.
        open();
        QVERIFY(!_page->healthCard()->isVisible());
        QCOMPARE(titles(), QStringList{QStringLiteral("還沒有資料")});

        // The first closed trade brings the figures.
        RoundTrip trip;
        trip.opened = at(3, 5, 9);
        addRoundTrip(_journal.db(), trip);
        // No second open() here: the page that showed the empty state has to change over by itself
        // once the closed trade is stored.
        settle();
        QVERIFY(_page->healthCard()->isVisible());
        QVERIFY(_page->costCard()->isVisible());
        QVERIFY(!titles().contains(QStringLiteral("還沒有資料")));
    }

    void capitalInTheOtherCurrencyCountsAtTheFixedRate()
    {
        // A USD capital of 1,000 shown in TWD counts as 32,000, and the drawdown score is 100.
        setSetting(_journal.db(), keys::capitalAmount, QStringLiteral("1000"));
        setSetting(_journal.db(), keys::capitalCurrency, QStringLiteral("USD"));
        RoundTrip trip;
        trip.opened = at(3, 4, 9);
        addRoundTrip(_journal.db(), trip);
        open();
        // The capital is loaded after the page is shown, hence the retrying comparison. It also
        // has to pass before expected() below, which reads the same value.
        QTRY_COMPARE(_page->capitalValue(), Decimal::fromInt(32000));
        settle();
        const InsightsView view = expected(QStringLiteral("TWD"), QStringLiteral("all"));
        QCOMPARE(_page->healthCard()->totalText(), format::fixed(view.health.total, 0));
        QCOMPARE(_page->findChild<RadarChart*>()->scores(), view.health.components);
    }

    void accountsInDifferentCurrenciesAreConvertedBeforeAdding()
    {
        AccountsCompanion main;
        main.initialCapital = QStringLiteral("100000");
        // A new journal already has account 1, so this updates it, and the account inserted next
        // is expected to get the id 2 that is used further down.
        await(_journal.db().updateAccount(1, main));
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("5000");
        await(_journal.db().insertAccount(us));
        open(QStringLiteral("USD"));
        // 100,000 TWD at 32 plus 5,000 USD, not 105,000 of anything.
        QTRY_COMPARE(_page->capitalValue(), Decimal::fromInt(8125));
        // The title bar says whose trades these are and what the capital is.
        const auto scope = [this] {
            // The label is looked up through _page at each call, so the same lambda reads the
            // second page after open() has replaced the first.
            return _page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text();
        };
        QTRY_COMPARE(scope(), QStringLiteral("全部帳戶 · 本金 $8,125.00"));
        open(QStringLiteral("TWD"), QStringLiteral("2"));
        // The same 5,000 USD seen from the other side: with account 2 alone and TWD shown, 5,000 ×
        // 32 = 160,000, and the 100,000 of account 1 stays out.
        QTRY_COMPARE(_page->capitalValue(), Decimal::fromInt(160000));
        QTRY_COMPARE(scope(), QStringLiteral("美股帳戶 · 本金 NT$160,000.00"));
        QVERIFY(_page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->isVisible());
    }

    void richJournalShowsWhatTheEngineComputes()
    {
        setSetting(_journal.db(), keys::capitalAmount, QStringLiteral("1000000"));
        fillRich(_journal.db(), true);
        open();
        QTRY_COMPARE(_page->capitalValue(), Decimal::fromInt(1000000));
        settle();
        const InsightsView view = expected(QStringLiteral("TWD"), QStringLiteral("all"));
        // Guards the exit comparisons below: without samples the card would be hidden and its
        // figures would prove nothing.
        QVERIFY(view.exits.count > 0);

        HealthCard* health = _page->healthCard();
        QCOMPARE(health->totalText(), format::fixed(view.health.total, 0));
        // The colour follows the unrounded score: 70 and more is profit, 45 up to 70 caution, less
        // is loss. A score of 69.6 is therefore still caution.
        QCOMPARE(health->totalColour(),
                 view.health.total >= 70   ? Colors::profit
                 : view.health.total >= 45 ? Colors::caution
                                           : Colors::loss);
        QCOMPARE(health->componentTexts().size(), 6);
        QCOMPARE(_page->findChild<RadarChart*>()->scores(), view.health.components);

        CostCard* cost = _page->costCard();
        QCOMPARE(cost->fees()->value(), format::money(view.costs.feeTotal, QStringLiteral("TWD"), 0));
        QCOMPARE(cost->taxes()->value(), format::money(view.costs.taxTotal, QStringLiteral("TWD"), 0));
        QCOMPARE(cost->total()->value(), format::money(view.costs.totalCost(), QStringLiteral("TWD"), 0));
        // The ratio is optional and is dereferenced below, so it has to be checked first. With a
        // ratio the bar is shown, and the text that replaces it is hidden.
        QVERIFY(view.costs.costRatio().has_value());
        QVERIFY(cost->bar()->isVisible());
        QVERIFY(!cost->noRatioText()->isVisible());
        const auto money = [](const Decimal& value) {
            return format::money(value, QStringLiteral("TWD"), 0);
        };
        // The ratio is a fraction: 0.1234 would read "12.3%".
        QCOMPARE(cost->ratioText()->text(), format::fixed(*view.costs.costRatio() * 100, 1) + u'%');
        QCOMPARE(cost->grossText()->text(),
                 QStringLiteral("毛利 ") + money(view.costs.grossBeforeCosts) +
                     QStringLiteral(" → 扣掉成本後實際入袋 ") + money(view.costs.netPnl));

        ExitCard* exit = _page->exitCard();
        QVERIFY(exit->isVisible());
        QCOMPARE(exit->efficiency()->value(), format::fixed(view.exits.avgEfficiency * 100, 0) + u'%');
        QCOMPARE(exit->mfe()->value(), format::fixed(view.exits.avgMfeR, 2) + QLatin1Char('R'));
        QCOMPARE(exit->mae()->value(), format::fixed(view.exits.avgMaeR, 2) + QLatin1Char('R'));
        QCOMPARE(exit->sampleText()->text(), QStringLiteral("樣本 40 筆（有填進場後最高／最低價的交易）"));

        QStringList engineTitles;
        for (const Insight& insight : view.insights)
            engineTitles << insight.title;
        QCOMPARE(titles(), engineTitles);
        // The comparison above would also pass if page and engine both lacked this finding, so the
        // one that the data was built to cause is named.
        QVERIFY(titles().contains(QStringLiteral("最花錢的壞習慣：追高")));
        const QList<InsightCard*> cards = _page->insightCards();
        QVERIFY(cards.size() >= 2);
        // QRect::bottom() is the last row inside the card, hence the extra 1. A card at y 0 with
        // height 100 has bottom 99; the next at y 116 gives 116 − 99 − 1 = 16.
        QCOMPARE(cards.at(1)->y() - cards.at(0)->geometry().bottom() - 1, 16);
        for (const InsightCard* card : _page->insightCards()) {
            const auto* title = card->findChild<QLabel*>(QStringLiteral("insightTitle"));
            QVERIFY(title->styleSheet().contains(cssColor(levelColour(card->insight().level))));
        }
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("insights_rich.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("insights_rich_whole.png")));
        for (const QSize size : {QSize(760, 800), QSize(1280, 800)}) {
            _journal.window()->resize(size);
            settleLayout();
            const QString shot = QStringLiteral("insights_rich_%1x800.png").arg(size.width());
            QVERIFY(saveScreen(_journal.window(), shot));
        }

        // The list is live: a new trade is taken into the figures.
        RoundTrip late;
        // This trip has no highest or lowest price, so it changes the costs while the exit sample
        // must stay at 40.
        late.opened = at(4, 2, 10);
        late.exit = "140";
        addRoundTrip(_journal.db(), late);
        settle();
        QCOMPARE(_page->costCard()->total()->value(),
                 format::money(expected(QStringLiteral("TWD"), QStringLiteral("all")).costs.totalCost(),
                               QStringLiteral("TWD"),
                               0));
        QCOMPARE(_page->exitCard()->sampleText()->text(),
                 QStringLiteral("樣本 40 筆（有填進場後最高／最低價的交易）"));
    }

    void withoutExitSamplesTheExitCardStaysAway()
    {
        fillRich(_journal.db(), false);
        open(QStringLiteral("USD"), QStringLiteral("1"), QSize(760, 900));
        QVERIFY(!_page->exitCard()->isVisible());
        // This finding invites the user to enter the prices after entry, and takes the place of
        // the exit card when there are no samples.
        QVERIFY(titles().contains(QStringLiteral("想知道自己是不是太早跑？")));
        // No capital anywhere: the drawdown scores 50 and no drawdown finding appears.
        QCOMPARE(_page->healthCard()->componentTexts().at(3), QStringLiteral("回撤控制 50"));
        QVERIFY(!titles().contains(QStringLiteral("回撤偏大")));
        QVERIFY(!titles().contains(QStringLiteral("回撤控制得宜")));
        QVERIFY(_page->costCard()->fees()->value().startsWith(u'$'));
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("insights_no_exits.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("insights_no_exits_whole.png")));
    }

    void anotherAccountSeesNoneOfTheseTrades()
    {
        fillRich(_journal.db(), true);
        open(QStringLiteral("TWD"), QStringLiteral("2"));
        // The trips were not stored under account 2, so the page must look like that of an empty
        // journal although 40 trades exist.
        QCOMPARE(titles(), QStringList{QStringLiteral("還沒有資料")});
        QVERIFY(!_page->exitCard()->isVisible());
    }

    void aStoredRateThatIsNoNumberIsReportedOnTheScreen()
    {
        RoundTrip trip;
        trip.opened = at(3, 4, 9);
        const std::int64_t id = addRoundTrip(_journal.db(), trip);
        TradesCompanion broken;
        // The trip is stored with a readable rate first and then this one field is overwritten, so
        // the rest of the trade stays valid and the rate alone causes the error.
        broken.fxToTwd = QStringLiteral("abc");
        await(_journal.db().updateTrade(id, broken));
        open();
        const auto* error = _page->findChild<QLabel*>(QStringLiteral("insightsError"));
        QVERIFY(error->isVisible());
        QVERIFY(error->text().startsWith(QStringLiteral("資料庫讀取失敗：")));
        // The last good figures stay: those of the empty journal shown before the first list.
        QCOMPARE(titles(), QStringList{QStringLiteral("還沒有資料")});
    }

    void backButtonClosesThePage()
    {
        open();
        auto* root = new QWidget;
        // The page from open() is replaced as root by a plain widget, so the stack holds root and
        // insights page, depth 2, and the back button has a page to return to.
        _journal.window()->setRootPage(root);
        _page = new InsightsPage(_journal.db(), QStringLiteral("TWD"), QStringLiteral("all"));
        _journal.window()->pushPage(_page);
        QCOMPARE(_journal.window()->depth(), 2);
        QTest::mouseClick(_page->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(_journal.window()->depth(), 1);
        // No capital anywhere: the title bar says so.
        _page = new InsightsPage(_journal.db(), QStringLiteral("TWD"), QStringLiteral("all"));
        // A new page is needed because the back button has closed the former one.
        _journal.window()->pushPage(_page);
        QTRY_COMPARE(_page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text(),
                     QStringLiteral("全部帳戶 · 未設本金"));
    }
};

} // namespace pennaro

// The class carries Q_OBJECT inside a source file, so its generated moc code has to be included
// after the class.
QTEST_MAIN(pennaro::InsightsPageTest)
#include "insights_page_test.moc"

/*
 * Drives the analytics page in a real main window over a temporary database and compares what its
 * cards show with what the engine gives for the same trades. Journal fills the database, Screen
 * opens the page on it and waits until a result for the current choices is shown, and the tests
 * then click, resize or hover and look again. Expected figures come mostly from calling the engine
 * directly on the rows read back, so the tests check the wiring and the texts and not the
 * arithmetic. A Journal has to outlive its Screen, because the page works on the journal's
 * database. Several tests also save pictures along the way.
 */
#include "analytics_journal.h"
#include "screen_test_support.h"

#include "app/destinations.h"
#include "app/main_window.h"
#include "ui/report/report_page.h"
#include "data/app_database.h"
#include "data/documents.h"
#include "data/trade_export_file.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/csv/trade_export.h"
#include "domain/money/format.h"
#include "domain/trading/settings_keys.h"
#include "services/fx_service.h"
#include "ui/analytics/analytics_page.h"
#include "ui/analytics/card_parts.h"
#include "ui/analytics/choice_chips.h"
#include "ui/analytics/curve_charts.h"
#include "ui/analytics/discipline_card.h"
#include "ui/analytics/export_dialog.h"
#include "ui/analytics/group_chart.h"
#include "ui/analytics/heatmap_card.h"
#include "ui/analytics/math_card.h"
#include "ui/analytics/overview_cards.h"
#include "ui/analytics/small_charts.h"
#include "ui/home/home_page.h"
#include "ui/home/title_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/menu_popup.h"
#include "ui/widgets/path_label.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDesktopServices>
#include <QClipboard>
#include <QTextLayout>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace pennaro {
namespace {

using test::await;
using test::layOut;
using test::onModal;
using test::saveScreen;

// Takes text, not a double, so an expected amount is exactly what is written.
Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

// A journal in a temporary folder: two accounts (主帳戶 TWD with a capital of 1,000,000, 美股 USD
// with 20,000) and the trades given.
struct Journal {
    // Declared before the database because members are destroyed in reverse order: the database
    // goes first, and only then is the folder with its file removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    // Account 1 is updated, not inserted, so a new database has to come with it already. The
    // inserted account is the one the tests address as "2", and both are written before the trades
    // that name them.
    explicit Journal(const QList<TradesCompanion>& trades = {})
        : db(std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("pennaro.sqlite"))))
    {
        AccountsCompanion main;
        main.name = QStringLiteral("主帳戶");
        main.initialCapital = QStringLiteral("1000000");
        await(db->updateAccount(1, main));
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("20000");
        await(db->insertAccount(us));
        add(trades);
    }

    void add(const QList<TradesCompanion>& trades)
    {
        // Only the last insert is awaited, which relies on the database carrying out inserts in
        // the order they were asked for. With an empty list there is no future to wait on, hence
        // the check below.
        QFuture<std::int64_t> last;
        for (const TradesCompanion& trade : trades)
            last = db->insertTrade(trade);
        if (!trades.isEmpty())
            await(last);
    }

    // Reads the rows back from the database, so the engine is given stored trades with the same
    // content the page loads.
    QList<Trade> trades() const { return await(db->getTrades()); }
};

// A closed TWD round trip with its result given outright.
TradesCompanion closedTrade(const QDateTime& opened, const char* pnl, std::int64_t account = 1)
{
    RoundTripArgs args;
    args.symbol = QStringLiteral("2330");
    args.quoteCurrency = QStringLiteral("TWD");
    args.fxToTwd = dec("1");
    args.fxToUsd = dec("0.03125");
    args.entryPrice = dec("100");
    args.exitPrice = dec("110");
    args.quantity = dec("10");
    args.openedAt = opened;
    args.closedAt = opened.addSecs(3600);
    // The prices alone would give (110 - 100) × 10 = 100; the override replaces that with the
    // result the test asks for, and the fee of 0 keeps costs out of it.
    args.realizedPnlOverride = dec(pnl);
    args.feeOverride = dec("0");
    // No stop is set on these rows, so a test built on them has no trade whose R can be computed.
    TradesCompanion row = buildIntradayTradeCompanion(args, TaxCalculator());
    row.accountId = account;
    return row;
}

// The page in a main window, waited for until its first result is shown.
struct Screen {
    MainWindow window;
    // Not deleted here: the page is handed to the window as its root page.
    AnalyticsPage* page;

    Screen(Journal& journal, const QString& currency = QStringLiteral("TWD"),
           const QString& account = QStringLiteral("all"), QSize size = QSize(1280, 860))
        : page(new AnalyticsPage(*journal.db, currency, account))
    {
        window.setRootPage(page);
        window.resize(size);
        window.show();
        // Wait here so that a test can read result() and the cards straight after construction.
        settle();
    }

    // Until no compute is running and the shown result is for the current choices.
    void settle() const
    {
        // Checking isComputing() alone is not enough, as the result shown could still be the one
        // for the earlier range or currency. The days of a custom span are not compared, so a test
        // that changes them has to wait for those itself. A failed QVERIFY leaves only this
        // helper; the test goes on.
        QVERIFY(test::waitUntil([this] {
            const AnalyticsResultPtr& r = page->result();
            return !page->isComputing() && r && r->choices.range == page->range() &&
                   r->choices.currency == page->currency();
        }));
        // The new figures can change sizes, so the layout is brought up to date before widths or
        // positions are read.
        layOut();
    }

    // Without a name the first child of the type is returned, which suits cards that appear once.
    // The result is null when nothing matches, and callers use it unchecked.
    template <class T>
    T* find(const char* name = nullptr) const
    {
        return name ? page->findChild<T*>(QString::fromLatin1(name)) : page->findChild<T*>();
    }
    QWidget* content() const { return find<QWidget>("analyticsContent"); }
    ChoiceChips* ranges() const { return find<ChoiceChips>("RangeSelector"); }
    ChoiceChips* groups() const { return find<ChoiceChips>("GroupSelector"); }
    EquityChart* equity() const { return find<EquityChart>("EquityChart"); }
    DrawdownChart* drawdown() const { return find<DrawdownChart>("DrawdownChart"); }
    // isHidden() looks at the label's own flag and not at its parents, so the answer does not
    // depend on whether the window is on screen.
    bool emptyShown() const { return !find<QLabel>("emptyText")->isHidden(); }

    // Goes through the chip and not through setRange(), so the connection from the selector to the
    // page is tested too.
    void chooseRange(const char* key) const
    {
        QTest::mouseClick(ranges()->chip(QString::fromLatin1(key)), Qt::LeftButton);
        settle();
    }

    // The whole scrolling content, however tall.
    void shoot(const QString& name) const
    {
        layOut();
        saveScreen(content(), name);
    }

    // share is a fraction of the chart's width: 0.62 on a chart 1000 wide points at x = 620. The
    // event is sent straight to the chart, so the real mouse pointer plays no part and the hover
    // index can be read as soon as this returns.
    void hoverEquity(qreal share) const
    {
        EquityChart* chart = equity();
        const QPoint at(int(chart->width() * share), chart->height() / 2);
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(at),
                         QPointF(chart->mapToGlobal(at)),
                         Qt::NoButton,
                         Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }
};

// Stands in for the desktop's file browser.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    // The last address asked for; it stays empty if nothing was opened.
    QUrl opened;

public slots:
    // QDesktopServices calls this by its name as text, so it has to remain a slot called "open".
    void open(const QUrl& url) { opened = url; }
};

// Gives expected amounts with two decimals, such as NT$75.00 for 75 TWD.
QString money(const Decimal& value, const char* currency = "TWD")
{
    return format::money(value, QString::fromLatin1(currency), 2);
}

} // namespace

// Each private slot is a test of its own with its own journal and window; what they share is the
// process and its throw-away home, so tests that write files there clean up after themselves.
class AnalyticsPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Turns Qt's complaints about style sheets into failures, since a broken style would otherwise
    // only leave a line in the log. The pattern accepts "stylesheet" and "style sheet" in either
    // case.
    void initTestCase() { QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet"))); }

    // Computes the figures a second time outside the page and compares card by card, then goes
    // through the frame's texts, the wide layout and the group breakdowns.
    void showsWhatTheEngineComputes()
    {
        Journal journal(test::richJournal(320, QDate::currentDate()));
        Screen screen(journal);
        const AnalyticsResultPtr shown = screen.page->result();
        QVERIFY(shown);

        // The same engine call over the same list: every card shows its figures.
        const CapitalAmount capital = analysisCapital(await(journal.db->getAccounts()), u"all", std::nullopt);
        // Both accounts count under "all": 1,000,000 + 20,000 × 32 = 1,640,000.
        QCOMPARE(capital, (CapitalAmount{dec("1640000"), QStringLiteral("TWD")})); // 20,000 USD at 32
        // Default choices must mean the same as the page's start, TWD with all accounts and the
        // full range, or the comparisons below would be between different selections.
        const AnalyticsFigures figures = computeAnalyticsFigures(
            journal.trades(), AnalyticsChoices{}, capital, QDateTime::currentDateTime());
        const TradeStats& stats = figures.analytics.stats;
        // The journal has 321 rows; the open position is not counted.
        QCOMPARE(stats.count, 320);
        auto* net = screen.find<NetProfitCard>();
        QCOMPARE(net->netText(), money(stats.netPnl));
        QCOMPARE(net->summaryText(),
                 QStringLiteral("共 320 筆 · 期望值 ") + money(stats.expectancy) + QStringLiteral("/筆"));
        // One point for each closed trade, so the small curve is not thinned out.
        QCOMPARE(net->sparkline()->series()->points.size(), std::size_t(320));
        QVERIFY(!net->sparkline()->isHoverable());
        auto* winRate = screen.find<WinRateCard>();
        // The win rate is a fraction: 0.5625 is shown as 56.3% or 56.2%, depending on how the
        // formatter rounds the half.
        QCOMPARE(winRate->rateText(), format::fixed(stats.winRate * 100, 1) + QLatin1Char('%'));
        QCOMPARE(winRate->winsText(), QStringLiteral(" %1 勝   ").arg(stats.wins));
        QCOMPARE(winRate->lossesText(), QStringLiteral(" %1 敗").arg(stats.losses));
        auto* structure = screen.find<PnlStructureCard>();
        QCOMPARE(structure->factorText(), format::fixed(stats.profitFactor, 2));
        // The profit factor is not the insights' 盈虧比 (average win over average loss).
        QStringList structureTexts;
        for (const QLabel* label : structure->findChildren<QLabel*>())
            structureTexts << label->text();
        QVERIFY(structureTexts.contains(QStringLiteral("獲利因子")));
        QVERIFY(!structureTexts.contains(QStringLiteral("盈虧比")));
        QCOMPARE(structure->winBar()->valueText(), money(stats.avgWin));
        QCOMPARE(structure->lossBar()->valueText(), money(stats.avgLoss));
        QCOMPARE(structure->extremesText(),
                 QStringLiteral("單筆極值：") + money(stats.largestWin) + QStringLiteral(" / ") +
                     money(stats.largestLoss));
        const QStringList pairs = screen.find<DetailStatsCard>()->pairs();
        QCOMPARE(pairs.size(), 6);
        // The drawdown is set against the capital of both accounts: 82,000 would read 5.0%.
        QCOMPARE(pairs[0],
                 QStringLiteral("最大回撤=") + money(stats.maxDrawdown) + QStringLiteral("（佔本金 ") +
                     format::fixed(stats.maxDrawdown.toDouble() / 1640000 * 100, 1) + QStringLiteral("%）"));
        QCOMPARE(pairs[3], QStringLiteral("最大連勝=%1").arg(stats.maxWinStreak));
        QCOMPARE(pairs[5],
                 QStringLiteral("總獲利 / 總虧損=") + money(stats.grossProfit) + QStringLiteral(" / ") +
                     money(stats.grossLoss));
        // The expected rows come from the function mathRows() itself, so this checks that the card
        // is given the right statistics, capital and currency, not the wording of the rows.
        QCOMPARE(screen.find<MathCard>()->rows(),
                 mathRows(stats, figures.analytics.advanced, figures.capital, QStringLiteral("TWD")));
        QVERIFY(!screen.find<MathCard>()->showsFootnote());
        QVERIFY(screen.find<DisciplineCard>()->showsFigures());
        QCOMPARE(screen.find<DisciplineCard>()->titleText(),
                 QStringLiteral("平均 R（%1 筆可計算）").arg(figures.analytics.advanced.rStats.count));
        // The number of bins is fixed at 15 here; a journal with fewer than three closed trades
        // gets a note in place of the chart, as a later test shows.
        QCOMPARE(screen.find<HistogramChart>()->bins().counts.size(), std::size_t(15));
        // The journal runs from January two years back until today, which touches three calendar
        // years, and the newest comes first.
        const QList<HeatRow> heat = screen.find<HeatmapGrid>()->rows();
        QCOMPARE(heat.size(), 3);
        QCOMPARE(heat.first().year, QDate::currentDate().year());
        // Strategy is the breakdown shown before any group chip is clicked.
        QCOMPARE(screen.find<GroupChart>()->rows(),
                 groupRowViews(figures.groupsOf(u"strategy"), QStringLiteral("TWD")));

        // Texts of the frame.
        QCOMPARE(screen.ranges()->labels(),
                 (QStringList{QStringLiteral("本月"),
                              QStringLiteral("近 3 月"),
                              QStringLiteral("今年"),
                              QStringLiteral("全部")}));
        QVERIFY(screen.ranges()->chip(QStringLiteral("all"))->isHighlighted());
        QCOMPARE(screen.groups()->labels(),
                 (QStringList{QStringLiteral("策略"),
                              QStringLiteral("錯誤代價"),
                              QStringLiteral("時段"),
                              QStringLiteral("星期"),
                              QStringLiteral("槓桿"),
                              QStringLiteral("資產類別"),
                              QStringLiteral("方向"),
                              QStringLiteral("評分"),
                              QStringLiteral("報復單")}));
        QCOMPARE(screen.find<QToolButton>("exportButton")->toolTip(), QStringLiteral("匯出 CSV"));
        QCOMPARE(screen.find<QToolButton>("reportButton")->toolTip(), QStringLiteral("週報 / 月報"));
        QVERIFY(screen.find<QToolButton>("reportButton")->isEnabled());
        QVERIFY(screen.find<QPushButton>("currency_TWD")->isChecked());
        QStringList titles;
        for (const SectionTitle* title : screen.page->findChildren<SectionTitle*>())
            titles << title->title();
        // Compared as a list, so a section that moves, disappears or is added fails here as well
        // as one that is renamed.
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("權益曲線"),
                              QStringLiteral("數學指標"),
                              QStringLiteral("回檔曲線"),
                              QStringLiteral("R 倍數與紀律"),
                              QStringLiteral("單筆損益分佈"),
                              QStringLiteral("月損益熱力圖"),
                              QStringLiteral("分組績效")}));

        // The window is 1280 wide here. The overview and the two columns fit beside each other,
        // but that leaves the discipline card in a column too narrow for its own two parts.
        QVERIFY(screen.find<OverviewSection>()->isSideBySide());
        QVERIFY(screen.find<ResponsiveBox>("twoColumns")->isSideBySide());
        QVERIFY2(!screen.find<DisciplineCard>()->isSideBySide(), "a column is narrower than 640");
        screen.shoot(QStringLiteral("analytics_wide_all.png"));
        saveScreen(&screen.window, QStringLiteral("analytics_wide_window.png"));
        saveScreen(screen.find<OverviewSection>(), QStringLiteral("analytics_card_overview.png"));
        saveScreen(screen.find<DetailStatsCard>(), QStringLiteral("analytics_card_details.png"));
        saveScreen(screen.find<MathCard>(), QStringLiteral("analytics_card_math.png"));
        saveScreen(screen.find<DisciplineCard>(), QStringLiteral("analytics_card_discipline.png"));
        // Two parents up from the chart, so that the picture takes in what surrounds it.
        saveScreen(screen.find<HistogramChart>()->parentWidget()->parentWidget(),
                   QStringLiteral("analytics_card_histogram.png"));
        saveScreen(screen.find<HeatmapCard>(), QStringLiteral("analytics_card_heatmap.png"));

        // Every breakdown: a switch needs no recompute, so it shows at once.
        for (const QStringView key : kGroupKeys) {
            QTest::mouseClick(screen.groups()->chip(key.toString()), Qt::LeftButton);
            QVERIFY(!screen.page->isComputing());
            // Comparing the pointers shows that the page kept the very same result, where equal
            // figures could also come from a second compute.
            QCOMPARE(screen.page->result(), shown);
            QCOMPARE(screen.find<GroupChart>()->rows(),
                     groupRowViews(figures.groupsOf(key), QStringLiteral("TWD")));
            layOut();
            saveScreen(screen.groups()->parentWidget(), QStringLiteral("analytics_group_%1.png").arg(key));
        }
    }

    // Steps through the preset ranges, then the dollar view, then a narrow window, all on one
    // page, so each part starts from the state the one before it left.
    void rangesCurrencyAndNarrowLayout()
    {
        Journal journal(test::richJournal(320, QDate::currentDate()));
        Screen screen(journal);
        const QList<Trade> trades = journal.trades();
        // "all" comes last on purpose: the dollar figures further down are computed for the full
        // range and need the page to be on it.
        for (const char* key : {"month", "3m", "year", "all"}) {
            screen.chooseRange(key);
            QVERIFY(screen.ranges()->chip(QString::fromLatin1(key))->isHighlighted());
            const AnalyticsChoices choices{
                QStringLiteral("TWD"), QStringLiteral("all"), QString::fromLatin1(key)};
            const AnalyticsFigures figures =
                computeAnalyticsFigures(trades,
                                        choices,
                                        CapitalAmount{dec("1640000"), QStringLiteral("TWD")},
                                        QDateTime::currentDateTime());
            // The count is compared on the result and the profit on the card, so both the compute
            // and its display have to follow the chosen range.
            QCOMPARE(screen.page->result()->figures.analytics.stats.count, figures.analytics.stats.count);
            QCOMPARE(screen.find<NetProfitCard>()->netText(), money(figures.analytics.stats.netPnl));
            screen.shoot(QStringLiteral("analytics_range_%1.png").arg(QString::fromLatin1(key)));
        }

        QTest::mouseClick(screen.find<QPushButton>("currency_USD"), Qt::LeftButton);
        screen.settle();
        QVERIFY(screen.find<QPushButton>("currency_USD")->isChecked());
        QVERIFY(!screen.find<QPushButton>("currency_TWD")->isChecked());
        // The capital is still passed in TWD; converting it to the chosen currency is the engine's
        // part.
        const AnalyticsFigures dollars = computeAnalyticsFigures(
            trades,
            AnalyticsChoices{QStringLiteral("USD"), QStringLiteral("all"), QStringLiteral("all")},
            CapitalAmount{dec("1640000"), QStringLiteral("TWD")},
            QDateTime::currentDateTime());
        QCOMPARE(screen.find<NetProfitCard>()->netText(), money(dollars.analytics.stats.netPnl, "USD"));
        // Whether the random journal ends in profit or loss is left open, so the minus sign before
        // the dollar sign is accepted too.
        QVERIFY(screen.find<NetProfitCard>()->netText().startsWith(u'$') ||
                screen.find<NetProfitCard>()->netText().startsWith(QStringLiteral("-$")));
        // 1,640,000 TWD at 32 to the dollar is 51,250.
        QCOMPARE(dollars.capital, std::optional<Decimal>(dec("51250")));

        screen.window.resize(760, 900);
        layOut();
        // Retried because the switch to one column need not be finished right after the resize.
        QTRY_VERIFY(!screen.find<OverviewSection>()->isSideBySide());
        QVERIFY(!screen.find<ResponsiveBox>("twoColumns")->isSideBySide());
        // One column is wide enough for the discipline card's two parts side by side.
        QVERIFY(screen.find<DisciplineCard>()->isSideBySide());
        screen.shoot(QStringLiteral("analytics_narrow_usd.png"));
        saveScreen(&screen.window, QStringLiteral("analytics_narrow_window.png"));
    }

    // The calendar button before the range chips asks for a span of days; its figures are those of
    // the trades closed on those days, and a chip names it until another range is chosen.
    void theCalendarButtonChoosesDaysOfOnesOwn()
    {
        Journal journal(test::richJournal(320, QDate::currentDate()));
        Screen screen(journal);
        // The calendar button belongs to the range selector but is not one of its chips, so it is
        // fetched separately.
        QAbstractButton* calendar = screen.ranges()->leadingButton();
        QVERIFY(calendar != nullptr);
        QCOMPARE(calendar->toolTip(), QStringLiteral("自訂區間"));
        const QDate today = QDate::currentDate();
        // The span lies well inside the two years or more that the journal covers, so there are
        // trades on those days, and it ends before today, so it differs from the preset ranges.
        const DaySpan span{today.addMonths(-5), today.addMonths(-2)};
        const auto setDates = [](QDialog* dialog, QDate from, QDate to) {
            dialog->findChild<QDateEdit*>(QStringLiteral("spanFrom"))->setDate(from);
            dialog->findChild<QDateEdit*>(QStringLiteral("spanTo"))->setDate(to);
        };
        // Filled in while the dialog is open and checked after it has closed. A failing check
        // inside the callback would return from the callback alone, before the click that closes
        // the dialog.
        QString refused;
        bool stayedOpen = false;
        // Set up before the click that opens the dialog, because the callback has to be waiting
        // when it appears. The flag it returns is what tells that the callback has run.
        const auto chosen = onModal(QStringLiteral("DaySpanDialog"), [&](QDialog* dialog) {
            // Opened on the range shown: all of it ends today.
            QCOMPARE(dialog->findChild<QDateEdit*>(QStringLiteral("spanTo"))->date(), today);
            // The days go in the wrong way round first: the dialog has to stay open and say why,
            // and then accept the same days in order.
            setDates(dialog, span.to, span.from);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("spanApply")), Qt::LeftButton);
            stayedOpen = dialog->isVisible();
            refused = dialog->findChild<QLabel*>(QStringLiteral("spanProblem"))->text();
            setDates(dialog, span.from, span.to);
            saveScreen(dialog, QStringLiteral("analytics_custom_range_dialog.png"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("spanApply")), Qt::LeftButton);
        });
        QTest::mouseClick(calendar, Qt::LeftButton);
        // Nothing below makes sense until the callback has run, as stayedOpen and refused would
        // still hold their starting values.
        QVERIFY(test::waitUntil([&] { return *chosen; }));
        QVERIFY(stayedOpen);
        QCOMPARE(refused, QStringLiteral("開始日期不能晚於結束日期"));
        screen.settle();
        QCOMPARE(screen.page->range(), QStringLiteral("custom"));
        QCOMPARE(screen.page->span(), std::optional<DaySpan>(span));
        // The same chip is used again after another range is chosen, which also shows that it is
        // not taken away with the span.
        ChipButton* chip = screen.ranges()->chip(QStringLiteral("custom"));
        QVERIFY(chip->isVisible());
        QVERIFY(chip->isHighlighted());
        QCOMPARE(chip->label(),
                 span.from.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" – ") +
                     span.to.toString(QStringLiteral("yyyy/MM/dd")));
        // Needed besides settle(), which compares range and currency but not the days.
        QVERIFY(test::waitUntil([&] { return screen.page->result()->choices.span == span; }));
        const AnalyticsChoices choices{
            QStringLiteral("TWD"), QStringLiteral("all"), QStringLiteral("custom"), span};
        const AnalyticsFigures figures =
            computeAnalyticsFigures(journal.trades(),
                                    choices,
                                    CapitalAmount{dec("1640000"), QStringLiteral("TWD")},
                                    QDateTime::currentDateTime());
        // Without this, a span with no trades would let the comparisons below pass on nothing.
        QVERIFY(figures.analytics.stats.count > 0);
        QCOMPARE(screen.page->result()->figures.analytics.stats.count, figures.analytics.stats.count);
        QCOMPARE(screen.find<NetProfitCard>()->netText(), money(figures.analytics.stats.netPnl));
        screen.shoot(QStringLiteral("analytics_range_custom.png"));

        // Another range leaves the days chosen on their chip, for coming back.
        screen.chooseRange("all");
        QVERIFY(!chip->isHighlighted());
        QVERIFY(chip->isVisible());
        // Clicking the chip brings back the same days without asking again; no dialog callback is
        // set up for this click.
        QTest::mouseClick(chip, Qt::LeftButton);
        screen.settle();
        // The count from the first choice of the span, so the days must have survived the visit to
        // the full range.
        QCOMPARE(screen.page->result()->figures.analytics.stats.count, figures.analytics.stats.count);
        screen.window.resize(760, 900);
        layOut();
        saveScreen(&screen.window, QStringLiteral("analytics_range_custom_760.png"));
    }

    // The message takes the place of the cards while the range chips stay, or there would be no
    // way back to a range that has trades.
    void emptyRangeShowsOnlyTheMessage()
    {
        // Fourteen months back is outside the current month on whatever day the test runs, yet
        // still part of the full range.
        const QDateTime longAgo(QDate::currentDate().addMonths(-14), QTime(10, 0), Qt::LocalTime);
        Journal journal({closedTrade(longAgo, "50"), closedTrade(longAgo.addDays(1), "-20")});
        Screen screen(journal, QStringLiteral("TWD"), QStringLiteral("all"), QSize(1000, 700));
        // The page opens on the full range, where the two old trades count, so the message must
        // not be there yet.
        QVERIFY(!screen.emptyShown());
        screen.chooseRange("month");
        QVERIFY(screen.emptyShown());
        QCOMPARE(screen.find<QLabel>("emptyText")->text(),
                 QStringLiteral(
                     "此範圍內沒有「已平倉」交易可分析。\n日內單（加密／外匯／貴金屬）會自動納入統計。"));
        // The card may be hidden itself or lie in a hidden parent; either will do.
        QVERIFY(screen.find<NetProfitCard>()->isHidden() || !screen.find<NetProfitCard>()->isVisible());
        QVERIFY(screen.ranges()->isVisible());
        saveScreen(&screen.window, QStringLiteral("analytics_empty_range.png"));

        // Two trades: too few for the histogram, and the small-sample footnote under the math card.
        screen.chooseRange("all");
        QVERIFY(!screen.emptyShown());
        QCOMPARE(screen.find<QLabel>("histogramNote")->text(),
                 QStringLiteral("至少需要 3 筆已平倉交易才能畫分佈圖"));
        QVERIFY(screen.find<QLabel>("histogramNote")->isVisible());
        QVERIFY(screen.find<MathCard>()->showsFootnote());
        // Neither trade has a stop, so there is no risk to measure the result against.
        QVERIFY(
            screen.find<DisciplineCard>()->emptyText().startsWith(QStringLiteral("尚無可計算 R 的交易。")));
    }

    // The two curves share one hover index: pointing at a trade in the equity chart sets it, and
    // the drawdown chart marks the same trade from it.
    void hoverMarksTheSameTradeInBothCurves()
    {
        Journal journal(test::richJournal(320, QDate::currentDate()));
        Screen screen(journal);
        HoverIndex* hover = screen.page->hoverIndex();
        QVERIFY(screen.equity()->isHoverable());
        QVERIFY(screen.drawdown()->isHoverable());
        QCOMPARE(screen.equity()->hoverSource(), hover);
        QCOMPARE(screen.drawdown()->hoverSource(), hover);
        screen.hoverEquity(0.62);
        // The width cancels out, leaving 0.62 × 319 = 197.78, so trade 198 of the indices 0 to 319
        // is expected.
        const int k = int(std::lround(0.62 * screen.equity()->width() / screen.equity()->width() * 319));
        QVERIFY(hover->value());
        // One step either way is allowed, since the pointer sits on a whole pixel and the chart
        // may leave a margin around its curve.
        QVERIFY(qAbs(*hover->value() - k) <= 1);
        layOut();
        saveScreen(screen.find<ResponsiveBox>("twoColumns"),
                   QStringLiteral("analytics_hover_both_curves.png"));
        saveScreen(screen.equity(), QStringLiteral("analytics_hover_equity.png"));
        saveScreen(screen.drawdown(), QStringLiteral("analytics_hover_drawdown.png"));
        // Near the right edge the tooltip turns to the left of the crosshair.
        screen.hoverEquity(0.99);
        layOut();
        saveScreen(screen.find<ResponsiveBox>("twoColumns"),
                   QStringLiteral("analytics_hover_right_edge.png"));
        // Leaving the chart has to clear the index, or both curves would keep their mark after the
        // pointer has gone.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(screen.equity(), &leave);
        QCOMPARE(hover->value(), std::nullopt);
    }

    // Follows the hover at its lower limit: one trade gives no curve to point along, and a second
    // one switches it on in a page that is already open.
    void oneClosedTradeIsNotHoverableTwoAre()
    {
        const QDateTime at(QDate::currentDate().addDays(-3), QTime(10, 0), Qt::LocalTime);
        Journal journal({closedTrade(at, "100")});
        Screen screen(journal);
        QVERIFY(!screen.equity()->isHoverable());
        // Hovering anyway must leave the index empty, so the chart has to ignore the move and not
        // just report itself as not hoverable.
        screen.hoverEquity(0.8);
        QCOMPARE(screen.page->hoverIndex()->value(), std::nullopt);
        // Written to the database behind the open page, without telling the page; it has to notice
        // the change and recompute, which is why the count is retried.
        journal.add({closedTrade(at.addDays(1), "-40")});
        QTRY_COMPARE(screen.page->result()->figures.analytics.stats.count, 2);
        screen.settle();
        QVERIFY(screen.equity()->isHoverable());
        screen.hoverEquity(0.8);
        // With two points the nearer one wins: 0.8 of the width is closer to the second, index 1,
        // and 0.3 further down to the first, index 0.
        QCOMPARE(screen.page->hoverIndex()->value(), std::optional<int>(1));
        screen.hoverEquity(0.3);
        QCOMPARE(screen.page->hoverIndex()->value(), std::optional<int>(0));
    }

    // Piles up changes faster than results can arrive and listens to each result shown; one that
    // does not match the page's choices at that moment is noted as stale.
    void aResultOvertakenByAChangeIsNeverShown()
    {
        Journal journal(test::richJournal(400, QDate::currentDate()));
        Screen screen(journal);
        const QList<Trade> trades = journal.trades();
        QStringList stale;
        // Looks at the page at the moment of the signal. Checking at the end would miss a wrong
        // result that was shown briefly and then replaced.
        connect(screen.page, &AnalyticsPage::resultShown, screen.page, [&] {
            const AnalyticsChoices& c = screen.page->result()->choices;
            if (c.range != screen.page->range() || c.currency != screen.page->currency())
                stale << c.range + c.currency;
        });
        // Changes while a compute runs: each one makes the running compute's result out of date.
        for (int round = 0; round < 3; ++round) {
            screen.page->setRange(QStringLiteral("year"));
            // Hands the trades over directly, so new data arrives between two changes of choice as
            // well.
            screen.page->applySnapshot(TradeSnapshot::of(trades));
            screen.page->setCurrency(QStringLiteral("USD"));
            screen.page->setRange(QStringLiteral("3m"));
            // Lets finished computes deliver their results in the middle of a round, where range
            // and currency have already moved on.
            QCoreApplication::processEvents();
            screen.page->setCurrency(QStringLiteral("TWD"));
            screen.page->setRange(QStringLiteral("month"));
        }
        // The last round ends on month and TWD, so those are the choices the page has to settle
        // on.
        screen.settle();
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(u',')));
        QCOMPARE(screen.page->result()->choices.range, QStringLiteral("month"));
        QCOMPARE(screen.page->result()->choices.currency, QStringLiteral("TWD"));
    }

    // A failed read must not look like an empty journal: the user is told, and the figures already
    // on screen stay.
    void unreadableRowsKeepTheLastFigures()
    {
        Journal journal({closedTrade(QDateTime::currentDateTime().addDays(-2), "75")});
        Screen screen(journal);
        const AnalyticsResultPtr shown = screen.page->result();
        // The snapshot holds one damaged row and no readable trade, so computing from it would
        // replace the 75 with nothing.
        TradeRows rows;
        rows.damaged.append(DamagedRow{7, QStringLiteral("trades row 7: symbol is NULL")});
        screen.page->applySnapshot(TradeSnapshot::make(std::move(rows), 1000));
        QCOMPARE(test::snackText(&screen.window), QStringLiteral("資料庫讀取失敗"));
        // Checked straight after the snapshot: the damaged data must not even start a compute.
        QVERIFY(!screen.page->isComputing());
        // The same result object as before, not a new one with equal figures.
        QCOMPARE(screen.page->result(), shown);
        QCOMPARE(screen.find<NetProfitCard>()->netText(), QStringLiteral("NT$75.00"));
    }

    // Opens the page on one account and checks that the capital and the trades are both narrowed
    // to it.
    void accountFilterAndItsCapital()
    {
        Journal journal(test::richJournal(200, QDate::currentDate()));
        Screen screen(journal, QStringLiteral("TWD"), QStringLiteral("2"));
        // Only the US account's trades; its capital of 20,000 USD shown in TWD at 32.
        QCOMPARE(screen.page->result()->figures.capital, std::optional<Decimal>(dec("640000")));
        // In the journal these two symbols belong to the US stock trades, the ones put in account
        // 2; another symbol would mean that the filter let a different account through.
        for (const EquityPoint& point : screen.page->result()->equity->points)
            QVERIFY(point.symbol == u"AAPL" || point.symbol == u"NVDA");
    }

    void titleBarNamesTheAccountAndCapitalAndEscGoesBack()
    {
        Journal journal(test::richJournal(60, QDate::currentDate()));
        // A plain widget serves as the root, so the analytics page lies on top of something and
        // there is a page to go back to.
        MainWindow window(new QWidget);
        window.resize(1100, 800);
        window.show();
        auto* page = new AnalyticsPage(*journal.db, QStringLiteral("TWD"), QStringLiteral("2"));
        window.pushPage(page);
        auto* scope = page->findChild<QLabel*>(QStringLiteral("pageSubtitle"));
        // 20,000 USD at 32 is NT$640,000. The text is waited for because the account is read from
        // the database after the page is made.
        QTRY_COMPARE(scope->text(), QStringLiteral("美股 · 本金 NT$640,000.00"));
        QVERIFY(scope->isVisible());
        // The first result must be in before the checks below, as they expect a page at rest: no
        // running bar and no cover.
        QTRY_VERIFY(page->result() && !page->isComputing());
        auto* busy = page->findChild<QProgressBar*>(QStringLiteral("analyticsBusy"));
        QVERIFY(busy->isHidden());
        QWidget* body = page->findChild<OverviewSection*>()->parentWidget();
        // The stale figures are faded by a cover over them, not by an opacity effect: that would draw
        // the whole page offscreen again on every paint.
        const auto faded = [page, body] {
            for (const QWidget* cover : page->findChildren<QWidget*>(QStringLiteral("staleFade")))
                if (cover->isVisible() && cover->geometry() == body->geometry())
                    return true;
            return false;
        };
        QVERIFY(!faded());
        QVERIFY(body->graphicsEffect() == nullptr);

        // A switch of currency: the capital follows at once, the figures of the old currency stay
        // faded under a running bar until the new ones arrive.
        page->setCurrency(QStringLiteral("USD"));
        // Checked with no waiting in between: the subtitle must not depend on the new compute.
        QCOMPARE(scope->text(), QStringLiteral("美股 · 本金 $20,000.00"));
        // (A loaded machine may have the new figures before the first look.)
        if (page->result()->choices.currency == QLatin1String("TWD")) {
            QVERIFY(!busy->isHidden());
            QVERIFY(faded());
            // Taken at once: letting events run first could show the new figures instead.
            saveScreen(&window, QStringLiteral("analytics_currency_switching.png"));
        }
        // Both conditions are needed, since the result on show stays the TWD one until the new
        // compute is done.
        QTRY_VERIFY(page->result()->choices.currency == QLatin1String("USD") && !page->isComputing());
        QVERIFY(busy->isHidden());
        QVERIFY(!faded());

        for (const QSize size : {QSize(760, 800), QSize(1280, 800)}) {
            window.resize(size);
            layOut();
            saveScreen(&window, QStringLiteral("analytics_title_%1x800.png").arg(size.width()));
        }

        // Esc goes back, as the back arrow does.
        ChipButton* chip =
            page->findChild<ChoiceChips*>(QStringLiteral("RangeSelector"))->chip(QStringLiteral("all"));
        // The key is pressed while a chip inside the page has the focus, so it has to reach the
        // page from there.
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Escape);
        // Depth 1 means only the root widget is left in the window.
        QCOMPARE(window.depth(), 1);
    }

    // Holds back the database and shows that the figures appear without the capital, which then
    // joins them once it can be read.
    void figuresDoNotWaitForTheCapital()
    {
        Journal journal({closedTrade(QDateTime::currentDateTime().addDays(-2), "75")});
        // Read before the gate is closed, as no read gets through afterwards.
        const QList<Trade> trades = journal.trades();
        MainWindow window(new QWidget);
        window.resize(1000, 800);
        window.show();
        test::WorkerGate gate(*journal.db); // the accounts and the capital cannot be read meanwhile
        auto* page = new AnalyticsPage(*journal.db, QStringLiteral("TWD"), QStringLiteral("all"));
        window.pushPage(page);
        // The page cannot load its trades while the gate is shut, so they are given to it
        // directly.
        page->applySnapshot(TradeSnapshot::of(trades));
        QTRY_VERIFY(page->result() != nullptr);
        // An unknown capital is empty rather than 0, so nothing can be shown as a share of a
        // capital of zero.
        QVERIFY(!page->result()->figures.capital.has_value());
        QCOMPARE(page->findChild<NetProfitCard*>()->netText(), QStringLiteral("NT$75.00"));
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->isHidden());
        // From here the accounts can be read, and the page has to bring its result and subtitle up
        // to date by itself.
        gate.open();
        QTRY_COMPARE(page->result()->figures.capital, std::optional<Decimal>(dec("1640000")));
        QTRY_COMPARE(page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text(),
                     QStringLiteral("全部帳戶 · 本金 NT$1,640,000.00"));
    }

    // Switching the breakdown changes the height of the page. At the bottom of the scroll area
    // that would shift the chips, and the next click would land somewhere else.
    void groupChipsStayUnderThePointer()
    {
        Journal journal(test::richJournal(320, QDate::currentDate()));
        Screen screen(journal, QStringLiteral("TWD"), QStringLiteral("all"), QSize(1280, 800));
        auto* scroll = screen.find<QScrollArea>("analyticsScroll");
        QScrollBar* bar = scroll->verticalScrollBar();
        // Measured in the viewport, so a shift counts whether it comes from the layout or from the
        // scroll bar.
        const auto chipTop = [&](const char* key) {
            return screen.groups()->chip(QString::fromLatin1(key))->mapTo(scroll->viewport(), QPoint()).y();
        };
        // Scrolled to the end on a long list, then shorter and shorter lists are chosen.
        QTest::mouseClick(screen.groups()->chip(QStringLiteral("hour")), Qt::LeftButton);
        layOut();
        // The end is the hard case: if the content became 200 pixels shorter, the largest scroll
        // value would fall by 200 and the chips would move down by as much unless the page makes
        // up for it.
        bar->setValue(bar->maximum());
        layOut();
        for (const char* key : {"strategy", "direction", "revenge", "mistake", "hour"}) {
            const int before = chipTop(key);
            QTest::mouseClick(screen.groups()->chip(QString::fromLatin1(key)), Qt::LeftButton);
            layOut();
            // Must match to the pixel after each switch, including the last one back to the hours.
            QCOMPARE(chipTop(key), before);
        }
    }

    // The card is tested alone, without a page or window around it, so its own width is all it can
    // go by.
    void disciplineCardDecidesOnItsOwnWidth()
    {
        // Four losing trades, two of them with a plan: a planned ratio of 2 against an actual
        // average of -1 is what brings up the remark checked below.
        RDisciplineStats stats;
        stats.count = 4;
        stats.avgR = -1;
        stats.avgWinR = 0; // no winners
        stats.avgLossR = -1;
        stats.lossCount = 4;
        stats.plannedCount = 2;
        stats.avgPlannedRR = 2;
        DisciplineCard card;
        card.setStats(stats);
        card.show();
        // Covers both sides of the limit: 641 still puts the parts side by side, while 640 stacks
        // them.
        for (const auto& [width, sideBySide] :
             {std::pair{650, true}, std::pair{641, true}, std::pair{640, false}}) {
            card.resize(width, 300);
            layOut();
            QCOMPARE(card.isSideBySide(), sideBySide);
        }
        card.resize(700, 300);
        layOut();
        saveScreen(&card, QStringLiteral("analytics_discipline_card.png"));
        // The remark continues the planned line, in grey.
        const QString line = card.findChild<QLabel*>(QStringLiteral("plannedLine"))->text();
        // Ends in the opening of a span because the remark is rich text within the same label,
        // with its own colour.
        QVERIFY(line.startsWith(QStringLiteral("計畫 RR 2.00 : 1　實際兌現 -1.00R<span")));
        QVERIFY(line.endsWith(QStringLiteral("　實際兌現遠低於計畫 RR — 可能太早出場或常爆損</span>")));
        // An average of exactly 0 keeps the sliver every such bar keeps.
        HBar* win = card.winBar();
        // The average win is 0, yet the share is half a percent, so the bar never disappears.
        QCOMPARE(win->share(), 0.005);
        const QImage image = win->grab().toImage();
        bool green = false;
        // Looks for the sliver in the painted picture as well, since a share that is set could
        // still be drawn too thin to see. One clearly green pixel in these eight columns at
        // mid-height is enough.
        for (int x = 58; x < 66; ++x) {
            const QColor pixel = image.pixelColor(x, image.height() / 2);
            green = green || pixel.green() > pixel.red() + 60;
        }
        QVERIFY(green);
    }

    // Takes the user's way in, from the home screen's menu, and checks that the currency and the
    // account chosen there reach the analytics page and then the report.
    void opensFromTheHomeScreenWithItsCurrencyAndAccount()
    {
        Journal journal;
        // The currency and the account are stored before the home page is created, so it finds
        // them when it loads.
        await(journal.db->setSetting(QString::fromLatin1(keys::displayCurrency), QStringLiteral("USD")));
        await(journal.db->setSelectedAccount(QStringLiteral("2")));
        // The rate service is pointed at the local machine with a short timeout, so the test does
        // not depend on outside rates or a network.
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        MainWindow window;
        auto* home = new HomePage(*journal.db, fx);
        // The menu entry leads somewhere only through this wiring, the same function the
        // application offers for it.
        wireHomeDestinations(*home, *journal.db, fx);
        window.setRootPage(home);
        window.resize(1100, 760);
        window.show();
        HomeTitleBar* bar = home->findChild<HomeTitleBar*>();
        // The home page loads its context after it is made. Opening the menu sooner could pass on
        // the defaults instead of USD and account 2.
        QTRY_COMPARE(bar->accountChip()->label(), QStringLiteral("美股"));
        QTRY_VERIFY(home->context().displayCurrency == QLatin1String("USD"));
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->mainMenu()->isVisible());
        // The menu is clicked at the centre of the entry's rectangle, as the entry is reached
        // through the popup and not as a widget of its own.
        QTest::mouseClick(bar->mainMenu(),
                          Qt::LeftButton,
                          {},
                          bar->mainMenu()->entryRect(QStringLiteral("analytics")).center());
        QTRY_COMPARE(window.depth(), 2);
        auto* page = qobject_cast<AnalyticsPage*>(window.currentPage());
        QVERIFY(page != nullptr);
        QCOMPARE(page->currency(), QStringLiteral("USD"));
        QCOMPARE(page->accountFilter(), QStringLiteral("2"));
        // The journal has no trades here, and the page must still produce a result rather than
        // keep waiting.
        QTRY_VERIFY(page->result() != nullptr);
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("currency_USD"))->isChecked());

        // The report follows the same currency and account.
        QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("reportButton")), Qt::LeftButton);
        // Home, analytics and report are now stacked; leaving the report below brings the depth
        // back to 2 with the analytics page still there.
        QTRY_COMPARE(window.depth(), 3);
        auto* report = qobject_cast<ReportPage*>(window.currentPage());
        QVERIFY(report != nullptr);
        QCOMPARE(report->currency(), QStringLiteral("USD"));
        QCOMPARE(report->accountFilter(), QStringLiteral("2"));
        window.popPage();
        QTRY_COMPARE(window.depth(), 2);

        QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE(window.depth(), 1);
    }

    // Follows the export from the button to the finished file, its dialog and the folder it
    // offers, with the desktop's part played by UrlCatcher.
    void exportWritesTheFileAndOffersTheFolder()
    {
        Journal journal(test::richJournal(40, QDate::currentDate()));
        Screen screen(journal, QStringLiteral("USD"), QStringLiteral("1"));
        UrlCatcher opener;
        // Catches file addresses for the length of the export, so no file browser opens on the
        // machine running the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");

        QString shownText;
        const auto ran = onModal(QStringLiteral("ExportDoneDialog"), [&](QDialog* dialog) {
            shownText = dialog->findChild<PathLabel*>(QStringLiteral("exportText"))->plainText();
            saveScreen(dialog, QStringLiteral("analytics_export_dialog.png"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("openFolderButton")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(screen.find<QToolButton>("exportButton"), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return *ran; }));
        // Removed before the checks that follow: one that fails returns at once, and the handler
        // must not be left pointing at an object that is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        const QString folder = tradeExportDir(documentsDir());
        QVERIFY(folder.startsWith(test::throwAwayHome())); // the test's own throw-away home
        const QStringList files = QDir(folder).entryList({QStringLiteral("trades_*.csv")}, QDir::Files);
        // Exactly one file is expected, so no other export may be left in this folder when the
        // test starts.
        QCOMPARE(files.size(), 1);
        const QString path = QDir(folder).filePath(files.first());
        QCOMPARE(shownText,
                 QStringLiteral("檔案已存到：\n") + QDir::toNativeSeparators(path) +
                     QStringLiteral("\n\n可用 Excel 開啟研究。"));
        // The folder is opened, not the file itself.
        QCOMPARE(opener.opened, QUrl::fromLocalFile(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every trade of account 1, open ones included, whatever the range and currency.
        QCOMPARE(file.readAll(), tradeExportCsv(journal.trades(), u"1").bytes);
        QVERIFY(screen.find<QToolButton>("exportButton")->isEnabled());
        // Leaves the folder without exports for the next run of a test that counts them.
        QFile::remove(path);
    }

    // A long Windows path in the export dialog wraps between its folders, never after "C:" or inside
    // a name; a copy of it gives the path as it is.
    void theExportedPathBreaksBetweenFolders()
    {
        QWidget owner;
        owner.resize(900, 700);
        // Given as text to the dialog and never opened, so it need not exist and the test also
        // works where paths look different.
        const QString path = QStringLiteral(
            "C:\\Users\\trader.lin\\Documents\\PennaroJournal\\exports\\trades_20270104_093015.csv");
        QStringList lines;
        QString copied;
        const auto ran = onModal(QStringLiteral("ExportDoneDialog"), [&](QDialog* dialog) {
            auto* text = dialog->findChild<PathLabel*>(QStringLiteral("exportText"));
            layOut();
            // The lines as the label lays out its text at its width.
            QString shown = text->text();
            shown.replace(u'\n', QChar::LineSeparator); // as the label lays out its lines
            // Repeats the line breaking with the label's text, font and inner width, because the
            // label offers no list of its lines.
            QTextLayout layout(shown, text->font());
            QTextOption wrap(Qt::AlignLeft);
            wrap.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(wrap);
            layout.beginLayout();
            // createLine() returns an invalid line once the text is used up, which ends the loop.
            // The width has to be set before the line's start and length are read, as it decides
            // where the line breaks.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(text->contentsRect().width());
                lines << shown.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
            // Selects everything, so the copy goes through the label's own handling and holds the
            // path together with the words around it.
            text->setSelection(0, int(text->text().size()));
            QTest::keySequence(text, QKeySequence::Copy);
            copied = QGuiApplication::clipboard()->text();
            saveScreen(dialog, QStringLiteral("analytics_export_dialog_long_path.png"));
        });
        showExportDone(&owner, path, QStringLiteral("C:\\Users"));
        QVERIFY(test::waitUntil([&] { return *ran; }));
        QStringList pathLines;
        // Picks the lines of the path out of the whole message: it begins at the line starting
        // with "C:" and goes on until one ends in ".csv". The zero-width spaces and line
        // separators are taken out first, as they are not part of the path.
        for (const QString& line : std::as_const(lines)) {
            const QString plain = QString(line).remove(QChar(0x200B)).remove(QChar::LineSeparator).trimmed();
            if (plain.startsWith(QStringLiteral("C:")) ||
                (!pathLines.isEmpty() && !pathLines.last().endsWith(QStringLiteral(".csv"))))
                pathLines << plain;
        }
        // A path that fits on one line would leave the breaks untested.
        QVERIFY2(pathLines.size() >= 2, qPrintable(lines.join(u'|')));
        // Each line but the last must end in a backslash, which rules out a break after "C:" and
        // one inside a name.
        for (qsizetype i = 0; i + 1 < pathLines.size(); ++i)
            QVERIFY2(pathLines.at(i).endsWith(u'\\'), qPrintable(pathLines.join(u'|')));
        // Joined without anything in between, the pieces must give the path again, so no character
        // was lost or added at a break.
        QCOMPARE(pathLines.join(QString()), path);
        QVERIFY(copied.contains(path));
        // The zero-width space, U+200B, would make a pasted path fail while looking right, so it
        // must not reach the clipboard.
        QVERIFY(!copied.contains(QChar(0x200B)));
    }

    // Makes the export fail on disk and expects a message, with the button ready for another try.
    void exportFailureSaysSo()
    {
        Journal journal({closedTrade(QDateTime::currentDateTime().addDays(-1), "5")});
        Screen screen(journal);
        const QString folder = tradeExportDir(documentsDir());
        // Clears away the export folder if an earlier test made one, then makes sure its parent
        // exists so that the file below can be created in its place.
        QDir(folder).removeRecursively();
        QDir().mkpath(documentsDir());
        QFile blocker(folder); // a file where the folder should be
        // The file only has to exist under that name; it is closed at once and stays empty.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(screen.find<QToolButton>("exportButton"), Qt::LeftButton);
        QTRY_COMPARE(test::snackText(&screen.window), QStringLiteral("匯出失敗"));
        QVERIFY(screen.find<QToolButton>("exportButton")->isEnabled());
        // Takes the file away again, or later exports in this run would fail as well.
        QFile::remove(folder);
    }
};

} // namespace pennaro

// The tests run under a temporary home, which the export tests count on: they write to the
// documents folder and one of them deletes the export folder.
int main(int argc, char** argv)
{
    return pennaro::test::runInThrowAwayHome<pennaro::AnalyticsPageTest>(argc, argv);
}

#include "analytics_page_test.moc"

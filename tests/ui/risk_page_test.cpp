/*
 * Drives the risk page through its own input fields and checks the position sizing, fees, notes
 * and stress table it shows. A test opens the page on a temporary journal, enters text, then
 * compares the figures as displayed strings, so rounding, currency sign and digit grouping are
 * checked along with the sums. Later tests write accounts or settings to the journal first and
 * check which capital the page picks up. The page loads from the database asynchronously, so
 * open() waits for the reads and checks on loaded values retry. Many tests also save screenshots,
 * whose saving must succeed but whose pixels are not compared.
 */
#include "analysis_journal.h"
#include "screen_test_support.h"

#include "app/main_window.h"
#include "domain/analytics/position_size.h"
#include "domain/trading/settings_keys.h"
#include "ui/risk/risk_page.h"
#include "ui/risk/stress_table.h"
#include "ui/theme/theme.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace pennaro {

using namespace pennaro::test;

using Field = RiskPage::Field;
using Figure = RiskPage::Figure;

// QtTest runs the private slots one by one on this single object, so whatever a test leaves in the
// members is still there for the next. init() and cleanup() give each slot its own journal, and
// each slot opens its own page.
class RiskPageTest : public QObject
{
    Q_OBJECT

private:
    ScreenOnJournal _journal;
    // Replaced by each open(). The page goes with its window, so a pointer or table taken from it
    // must be fetched again after a reopen.
    RiskPage* _page = nullptr;

    void open(const QString& currency = QStringLiteral("TWD"), const QString& account = QStringLiteral("all"),
              QSize size = QSize(1100, 1000))
    {
        _page = new RiskPage(_journal.db(), currency, account);
        QVERIFY(_journal.show(_page, size));
        // The capital load's reads are done once a later read is.
        await(_journal.db().getCapital());
        await(_journal.db().getAccounts());
        settleLayout();
    }

    // Types text into a field as the user would: the old text replaced.
    void type(Field field, const QString& text)
    {
        // Selecting the old text first makes the first key replace it. An empty text sends no keys
        // at all, so Delete is what clears the selection then. The final comparison proves that
        // the field took the text unaltered, even text the page goes on to reject, such as
        // "1,000,000".
        QLineEdit* edit = _page->field(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), text);
    }

    // Sets three fields and leaves the others as they are, so the known results hold only while
    // the risk is still 1 %, the point value 1 and the fee fields at their initial texts. Call it
    // on a page that has just been opened.
    void fillExample()
    {
        type(Field::capital, QStringLiteral("1000000"));
        type(Field::entry, QStringLiteral("100"));
        type(Field::stop, QStringLiteral("95"));
    }

    // The expected lists in the tests follow this order, so a change here means reordering them
    // too. It reads figureText(), which keeps the full amount even where the page shows a
    // shortened one.
    QStringList figures() const
    {
        QStringList list;
        for (const Figure figure : {Figure::riskPerUnit,
                                    Figure::riskBudget,
                                    Figure::quantity,
                                    Figure::actualRisk,
                                    Figure::entryTotal,
                                    Figure::roundTripFee})
            list << _page->figureText(figure);
        return list;
    }

private slots:
    // QTEST_MAIN creates the application itself, so the theme is applied here, once and before the
    // first page is built.
    void initTestCase() { buildDarkTheme(*qApp); }
    // Runs before each test slot, as cleanup() runs after it. One slot also calls the pair by hand
    // to get a new journal halfway through.
    void init() { _journal.newJournal(); }
    void cleanup() { _journal.close(); }

    void fieldsStartWithTheirInitialTexts()
    {
        open();
        const QStringList initial{QString(),
                                  QStringLiteral("1"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("1"),
                                  QStringLiteral("0.1425"),
                                  QStringLiteral("0.6"),
                                  QStringLiteral("20")};
        // The list is in the numeric order of Field, because the index is cast straight to it. A
        // field added or moved in that enum shifts these texts.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(_page->field(Field(i))->text(), initial.at(i));
        // No capital, no prices: nothing is sized, each blank field says what it needs, and the stress
        // panel asks for the capital.
        const QString none = QStringLiteral("—");
        QCOMPARE(figures(), (QStringList{none, none, none, none, none, none}));
        QVERIFY(_page->verdictText().isEmpty());
        QCOMPARE(_page->noteText(Field::capital), QStringLiteral("請輸入帳戶淨值"));
        QCOMPARE(_page->noteText(Field::entry), QStringLiteral("請輸入進場價"));
        QCOMPARE(_page->noteText(Field::stop), QStringLiteral("請輸入停損價"));
        // Two kinds of note are told apart: a missing price is a problem, while the text under the
        // risk percentage is standing help and must not be marked as one.
        QVERIFY(_page->noteIsProblem(Field::entry));
        QCOMPARE(_page->noteText(Field::riskPct),
                 QStringLiteral("停損被打到時虧掉本金的幾 %，不是下單金額佔比"));
        QVERIFY(!_page->noteIsProblem(Field::riskPct));
        QVERIFY(!_page->stressTable()->showsTable());
        QCOMPARE(_page->stressTable()->promptText(), QStringLiteral("請先在上方填入帳戶淨值"));
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_blank.png")));
    }

    // Traced: 1 % of 1,000,000 is a budget of 10,000, and 100 − 95 risks 5 a unit, so 2000 units
    // cost 200,000. One side's fee is 200,000 × 0.1425 % × 0.6 = 171, above the minimum of 20, so
    // the round trip costs 342. That is 3.42 % of the budget, shown as 3.4 %.
    void workedExample()
    {
        open();
        fillExample();
        QCOMPARE(figures(),
                 (QStringList{QStringLiteral("NT$5"),
                              QStringLiteral("NT$10,000"),
                              QStringLiteral("2000"),
                              QStringLiteral("NT$10,000"),
                              QStringLiteral("NT$200,000"),
                              QStringLiteral("NT$342")}));
        QCOMPARE(_page->verdictText(), QStringLiteral("手續費佔風險預算 3.4%，合理"));
        QVERIFY(!_page->verdictIsWarning());

        StressTable* table = _page->stressTable();
        QVERIFY(table->showsTable());
        // Cells are addressed by risk row, then streak column, both from 0. Losses compound on
        // what is left: 1,000,000 × 0.99^10 = 904,382, not the 900,000 that ten flat losses of
        // 10,000 would leave.
        QCOMPARE(table->cellText(1, 5), QStringLiteral("904,382")); // 1 % risk, 10 losses
        QCOMPARE(table->cellColour(1, 5), Colors::profit);
        QCOMPARE(table->cellText(5, 7), QStringLiteral("358,486")); // 5 %, 20 losses
        // The colour follows the share of capital left: about 0.90 counts as profit, 0.67 as
        // caution and 0.36 as loss.
        QCOMPARE(table->cellColour(5, 7), Colors::loss);
        QCOMPARE(table->cellColour(3, 7), Colors::caution); // 2 %, 20 losses: 0.668
        // The first cell is one loss at half a percent: 1,000,000 × 0.995.
        QCOMPARE(table->cellText(0, 0), QStringLiteral("995,000"));
        settleLayout();
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_worked_example_wide.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("risk_worked_example_whole.png")));

        // A narrow window keeps every figure and the whole table where eight columns of its chips
        // fit with room to spare (in the machine's font): the columns narrow before the last is cut.
        QScrollArea* scroll = table->scrollArea();
        // Measures the cell texts in a font set to 13 px demi-bold. These numbers have to stay in
        // step with how the table draws its chips, or the width worked out below no longer fits
        // it.
        QFont chipFont = scroll->widget()->font();
        chipFont.setPixelSize(13);
        chipFont.setWeight(QFont::DemiBold);
        int widest = 0;
        for (int risk = 0; risk < int(kStressRiskPerMille.size()); ++risk)
            for (int streak = 0; streak < int(kStressStreaks.size()); ++streak)
                widest =
                    std::max(widest, QFontMetrics(chipFont).horizontalAdvance(table->cellText(risk, streak)));
        const int columns = int(kStressStreaks.size()) + 1;
        // Allows 20 px around the widest text in each column and 8 px between columns, with one
        // gap fewer than columns. Nine columns with a widest text of 50 px would need 9 × 70 + 8 ×
        // 8 = 694 px.
        const int roomy = columns * (widest + 20) + (columns - 1) * 8;
        // Where the roomy width fits, sideways scrolling is a failure. Below that the columns may
        // still narrow enough to fit, so both outcomes pass, but a table that does scroll must
        // show its scroll bar.
        for (const int width : {800, 720}) {
            _journal.window()->resize(width, 1000);
            settleLayout();
            if (roomy <= scroll->viewport()->width())
                QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
            else if (scroll->horizontalScrollBar()->maximum() > 0) // too narrow: it scrolls sideways
                QVERIFY(scroll->horizontalScrollBar()->isVisible());
        }
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_worked_example_narrow.png")));
        // Only chips too wide for it (a capital of hundreds of billions) make it scroll sideways.
        type(Field::capital, QStringLiteral("900000000000"));
        settleLayout();
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        // Scrolled to the far end, so the picture shows the last columns.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_narrow_scrolled.png")));
    }

    // With entry and stop both at 100 the risk per unit is zero and the budget cannot be divided
    // by it, so no figure is shown. The problem is reported on the stop field and not on the entry
    // as well.
    void entryEqualToStop()
    {
        open(QStringLiteral("USD"));
        fillExample();
        type(Field::stop, QStringLiteral("100"));
        settleLayout();
        const QString none = QStringLiteral("—");
        QCOMPARE(figures(), (QStringList{none, none, none, none, none, none}));
        QVERIFY(_page->verdictText().isEmpty());
        QCOMPARE(_page->noteText(Field::stop), QStringLiteral("進場價與停損價不能相同"));
        QVERIFY(_page->noteIsProblem(Field::stop));
        QVERIFY(!_page->noteIsProblem(Field::entry));
        QVERIFY2(_page->stressTable()->showsTable(), "the capital alone is enough for the stress table");
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_entry_equals_stop.png")));
    }

    // The minimum fee decides here. The budget is 100 and the risk per unit 1, so 100 units cost
    // 5,000. One side's fee would be 5,000 × 0.1425 % × 0.6 = 4.28, is raised to 20, and the round
    // trip of 40 takes 40 % of the budget.
    void smallBudgetGetsTheRedVerdict()
    {
        open();
        type(Field::capital, QStringLiteral("10000"));
        type(Field::entry, QStringLiteral("50"));
        type(Field::stop, QStringLiteral("49"));
        QCOMPARE(_page->figureText(Figure::quantity), QStringLiteral("100"));
        QCOMPARE(_page->figureText(Figure::roundTripFee), QStringLiteral("NT$40"));
        QCOMPARE(_page->verdictText(), QStringLiteral("手續費吃掉風險預算的 40.0%——這筆單太小了，不划算"));
        QVERIFY(_page->verdictIsWarning());
        settleLayout();
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_red_fee_verdict.png")));
    }

    // A stop above the entry means a short position, and the distance counts without its sign: 100
    // to 105 risks 5 just as 100 to 95 does. A point value of 0 gives the same figures as the
    // initial 1.
    void shortStopAndZeroPointValueGiveTheSameFigures()
    {
        open();
        fillExample();
        const QStringList longFigures = figures();
        type(Field::stop, QStringLiteral("105"));
        QCOMPARE(figures(), longFigures);
        type(Field::pointValue, QStringLiteral("0"));
        QCOMPARE(figures(), longFigures);
    }

    void unreadableFieldsSizeNothingAndSayWhy()
    {
        open();
        fillExample();
        struct Case {
            Field field;
            QString text;
            QString note;
        };
        const QString digitsOnly = QStringLiteral("請只填數字，不加逗號");
        // Three kinds of bad input have their own wording: text that is no plain number (a comma,
        // letters, "inf"), a number too large, and a percentage out of range. 1e13 is too large
        // for a capital, while the huge account test below enters 999999999999 and gets figures.
        const QList<Case> cases{
            {Field::capital, QStringLiteral("1,000,000"), QStringLiteral("帳戶淨值") + digitsOnly},
            {Field::capital, QStringLiteral("inf"), QStringLiteral("帳戶淨值") + digitsOnly},
            {Field::entry, QString(), QStringLiteral("請輸入進場價")},
            {Field::entry, QStringLiteral("abc"), QStringLiteral("進場價") + digitsOnly},
            {Field::stop, QStringLiteral("1e999"), QStringLiteral("數值過大")},
            {Field::capital, QStringLiteral("1e13"), QStringLiteral("數值過大")},
            {Field::riskPct, QStringLiteral("0"), QStringLiteral("單筆風險需介於 0 與 100 之間")},
            {Field::riskPct, QStringLiteral("150"), QStringLiteral("單筆風險需介於 0 與 100 之間")},
        };
        const QStringList example = figures();
        for (const Case& c : cases) {
            // Kept so that the field can be put back after the case. The rest of the example stays
            // valid meanwhile, so the blank figures come from this one field.
            const QString before = _page->field(c.field)->text();
            type(c.field, c.text);
            for (const QString& figure : figures())
                QCOMPARE(figure, QStringLiteral("—"));
            QVERIFY(_page->verdictText().isEmpty());
            QCOMPARE(_page->noteText(c.field), c.note);
            QVERIFY(_page->noteIsProblem(c.field));
            // The stress table depends on the capital alone and has its own risk rows, so a bad
            // price or even a bad risk percentage leaves it standing.
            QCOMPARE(_page->stressTable()->showsTable(), c.field != Field::capital);
            if (c.field == Field::entry && c.text.isEmpty()) {
                // The notes changed under the fields: let the layout catch up before the picture.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_entry_blank.png")));
            }
            // Putting the good text back must bring back the same figures and clear the problem,
            // so no error outlives its cause. It also gives the next case a clean start.
            type(c.field, before);
            QCOMPARE(figures(), example);
            QVERIFY(!_page->noteIsProblem(c.field));
        }
    }

    // The largest account the calculator takes: every figure is the exact amount, and where a figure's
    // place is too narrow for all its digits it shows the short form instead of covering its neighbour;
    // the stress table keeps every digit and scrolls sideways.
    void aHugeAccountIsSizedExactlyAndShortWhereNarrow()
    {
        open(QStringLiteral("TWD"), QStringLiteral("all"), QSize(1280, 800));
        type(Field::capital, QStringLiteral("999999999999"));
        type(Field::riskPct, QStringLiteral("100"));
        // Prices 0.01 apart with the whole capital at risk make the quantity enormous:
        // 999,999,999,999 ÷ 0.01 = 99,999,999,999,900. The risk per unit itself rounds to NT$0 on
        // display, yet the quantity is worked out from the unrounded 0.01.
        type(Field::entry, QStringLiteral("12345.67"));
        type(Field::stop, QStringLiteral("12345.66"));
        settleLayout();
        // A double made the entry total 1,234,566,999,998,765,568.
        QCOMPARE(figures(),
                 (QStringList{QStringLiteral("NT$0"),
                              QStringLiteral("NT$999,999,999,999"),
                              QStringLiteral("99999999999900"),
                              QStringLiteral("NT$999,999,999,999"),
                              QStringLiteral("NT$1,234,566,999,998,765,433"),
                              QStringLiteral("NT$2,111,109,569,997,889")}));
        QCOMPARE(_page->verdictText(),
                 QStringLiteral("手續費吃掉風險預算的 211111.0%——這筆單太小了，不划算"));
        StressTable* table = _page->stressTable();
        QCOMPARE(table->cellText(5, 7), QStringLiteral("358,485,922,408")); // 5 %, 20 losses, to the unit
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_huge_account_wide.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("risk_huge_account_whole.png")));

        _journal.window()->resize(560, 800);
        settleLayout();
        // shownFigureText() gives what fits in the figure's place and figureText() the whole
        // amount. Narrowing the window may change the first but not the second.
        QCOMPARE(_page->shownFigureText(Figure::entryTotal), QStringLiteral("NT$1.2e18"));
        QCOMPARE(_page->figureText(Figure::entryTotal), QStringLiteral("NT$1,234,566,999,998,765,433"));
        // Each figure stays inside its own third of the row.
        QList<QRect> places;
        for (int i = 0; i < 6; ++i) {
            // Finds the widgets by object name, so the page has to keep naming its six figures
            // figure0 to figure5; findChild returns null for a name it does not find.
            auto* figure = _page->findChild<QWidget*>(QStringLiteral("figure%1").arg(i));
            // Mapped to the page's coordinates, since widgets with different parents cannot be
            // compared by their own positions.
            places << QRect(figure->mapTo(_page, QPoint(0, 0)), figure->size());
        }
        for (int i = 0; i < 6; ++i) {
            for (int j = i + 1; j < 6; ++j)
                QVERIFY2(!places[i].intersects(places[j]), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
        }
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_huge_account_narrow.png")));
    }

    void fullWidthDigitsReadAsTheirAsciiForms()
    {
        open();
        // As a Chinese input method types them: full-width digits, point and minus.
        _page->field(Field::capital)->setText(QStringLiteral("１００００００"));
        // Set with setText() because QTest::keyClicks sends each character in its Latin-1 form,
        // which full-width digits do not have. The figures must equal those of the plain worked
        // example.
        _page->field(Field::entry)->setText(QStringLiteral("１００．０"));
        _page->field(Field::stop)->setText(QStringLiteral("９５"));
        QCOMPARE(figures(),
                 (QStringList{QStringLiteral("NT$5"),
                              QStringLiteral("NT$10,000"),
                              QStringLiteral("2000"),
                              QStringLiteral("NT$10,000"),
                              QStringLiteral("NT$200,000"),
                              QStringLiteral("NT$342")}));
        _page->field(Field::entry)->setText(QStringLiteral("１２３"));
        // The full-width minus has to be read as a sign: 123 − (−123) = 246. This also shows that
        // a price below zero is accepted.
        _page->field(Field::stop)->setText(QStringLiteral("－１２３"));
        QCOMPARE(_page->figureText(Figure::riskPerUnit), QStringLiteral("NT$246"));
    }

    // The fields come back as they were left, from one opening to the next; a capital typed by hand
    // only for the account it was typed for, and the account's own capital always fresh.
    void theLastInputsComeBack()
    {
        // A new journal already holds account 1, so the test updates it instead of adding one.
        AccountsCompanion main;
        main.initialCapital = QStringLiteral("800000");
        await(_journal.db().updateAccount(1, main));
        open(QStringLiteral("TWD"), QStringLiteral("1"));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("800000"));
        // Each text differs from the field's initial one, so finding it after a reopen cannot be a
        // default showing through.
        const QList<std::pair<Field, QString>> typed{{Field::riskPct, QStringLiteral("2")},
                                                     {Field::entry, QStringLiteral("100")},
                                                     {Field::stop, QStringLiteral("97.5")},
                                                     {Field::pointValue, QStringLiteral("50")},
                                                     {Field::feeRate, QStringLiteral("0.1")},
                                                     {Field::feeDiscount, QStringLiteral("0.28")},
                                                     {Field::minFee, QStringLiteral("1")}};
        for (const auto& [field, text] : typed)
            type(field, text);
        // Closes the window and puts another in its place before opening a new page on the same
        // journal, so what comes back must have been stored outside the old page.
        const auto reopen = [&](const QString& account) {
            _journal.window()->close();
            _journal.show(new QWidget, QSize(400, 300)); // the risk page goes with its window
            open(QStringLiteral("TWD"), account);
        };
        reopen(QStringLiteral("1"));
        for (const auto& [field, text] : typed)
            QTRY_COMPARE(_page->field(field)->text(), text);
        QCOMPARE(_page->field(Field::capital)->text(), QStringLiteral("800000"));

        // The account's capital changes: it shows, as the field held only the account's own.
        main.initialCapital = QStringLiteral("900000");
        await(_journal.db().updateAccount(1, main));
        reopen(QStringLiteral("1"));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("900000"));
        // A capital typed by hand stays, for that account only.
        type(Field::capital, QStringLiteral("1234567"));
        reopen(QStringLiteral("1"));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("1234567"));
        QCOMPARE(_page->field(Field::stop)->text(), QStringLiteral("97.5"));
        reopen(QStringLiteral("all"));
        // For "all" the capital is the accounts' total, here the 900,000 of account 1. The 1234567
        // typed under account 1 must not show, while the minimum fee typed there does, as the
        // other inputs are shared between accounts.
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("900000"));
        QCOMPARE(_page->field(Field::minFee)->text(), QStringLiteral("1"));
    }

    void capitalComesFromTheAccountsInTheirOwnCurrency()
    {
        AccountsCompanion main;
        main.initialCapital = QStringLiteral("100000");
        await(_journal.db().updateAccount(1, main));
        // This and the USDT account below are kept as variables because the third part of the test
        // inserts them again into a new journal.
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("5000.6");
        await(_journal.db().insertAccount(us));
        AccountsCompanion coins = AccountsCompanion::insert(QStringLiteral("幣安"));
        coins.currency = QStringLiteral("USDT");
        coins.initialCapital = QStringLiteral("6000");
        await(_journal.db().insertAccount(coins));
        open();
        // 100,000 TWD, and 5,000.6 USD and 6,000 USDT at 32, as a whole number in the first
        // account's TWD.
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("452019"));
        // Starts over with an empty journal inside the same slot, so the accounts above do not
        // count in the next part. open() must follow before the page is used again.
        cleanup();
        init();
        AccountsCompanion big;
        big.initialCapital = QStringLiteral("500000");
        await(_journal.db().updateAccount(1, big));
        // A TWD account while the home screen shows dollars: the field and the figures stay in TWD, so a
        // TWD stock is sized from the whole capital.
        open(QStringLiteral("USD"), QStringLiteral("1"), QSize(1100, 800));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("500000"));
        type(Field::entry, QStringLiteral("100"));
        type(Field::stop, QStringLiteral("95"));
        QCOMPARE(_page->figureText(Figure::riskBudget), QStringLiteral("NT$5,000"));
        QCOMPARE(_page->figureText(Figure::quantity), QStringLiteral("1000"));
        QCOMPARE(_page->noteText(Field::capital), QStringLiteral("以帳戶幣別 TWD 計"));
        settleLayout();
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_twd_account_wide.png")));
        _journal.window()->resize(560, 800);
        settleLayout();
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_twd_account_narrow.png")));
        cleanup();
        init();
        us.initialCapital = QStringLiteral("5000.6");
        await(_journal.db().insertAccount(us));
        coins.initialCapital = QStringLiteral("6000");
        // The new row's id is needed as text below to open the page on this account.
        const std::int64_t usdt2 = await(_journal.db().insertAccount(coins));
        // A USDT account is a dollar capital whatever the display currency.
        open(QStringLiteral("TWD"), QString::number(usdt2));
        // The USD account in the same journal adds nothing: with one account chosen, only its own
        // capital counts. USDT is treated as USD, hence the $ sign and the USD in the note.
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("6000"));
        type(Field::entry, QStringLiteral("100"));
        type(Field::stop, QStringLiteral("95"));
        QCOMPARE(_page->figureText(Figure::riskBudget), QStringLiteral("$60"));
        QCOMPARE(_page->noteText(Field::capital), QStringLiteral("以帳戶幣別 USD 計"));
        cleanup();
        init();
        // Without any account capital the stored setting, in its own currency.
        setSetting(_journal.db(), keys::capitalAmount, QStringLiteral("64000"));
        // The display currency is USD, yet the stored 64000 must appear unconverted.
        open(QStringLiteral("USD"));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("64000"));
    }
};

} // namespace pennaro

// The class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after it for
// the test to link.
QTEST_MAIN(pennaro::RiskPageTest)
#include "risk_page_test.moc"

#include "analysis_journal.h"
#include "screen_test_support.h"

#include "app/main_window.h"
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

class RiskPageTest : public QObject
{
    Q_OBJECT

private:
    ScreenOnJournal _journal;
    RiskPage* _page = nullptr;

    void open(const QString& currency = QStringLiteral("TWD"),
              const QString& account = QStringLiteral("all"), QSize size = QSize(1100, 1000))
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
        QLineEdit* edit = _page->field(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), text);
    }

    void fillExample()
    {
        type(Field::capital, QStringLiteral("1000000"));
        type(Field::entry, QStringLiteral("100"));
        type(Field::stop, QStringLiteral("95"));
    }

    QStringList figures() const
    {
        QStringList list;
        for (const Figure figure : {Figure::riskPerUnit, Figure::riskBudget, Figure::quantity,
                                    Figure::actualRisk, Figure::entryTotal, Figure::roundTripFee})
            list << _page->figureText(figure);
        return list;
    }

private slots:
    void initTestCase() { buildDarkTheme(*qApp); }
    void init() { _journal.newJournal(); }
    void cleanup() { _journal.close(); }

    void fieldsStartWithTheirInitialTexts()
    {
        open();
        const QStringList initial{QString(), QStringLiteral("1"), QString(), QString(), QStringLiteral("1"),
                                  QStringLiteral("0.1425"), QStringLiteral("0.6"), QStringLiteral("20")};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(_page->field(Field(i))->text(), initial.at(i));
        // No capital, no prices: only the minimum fee, and the stress panel asks for the capital.
        const QString none = QStringLiteral("—");
        QCOMPARE(figures(), (QStringList{none, none, none, none, none, QStringLiteral("NT$40")}));
        QVERIFY(_page->verdictText().isEmpty());
        QVERIFY(!_page->stressTable()->showsTable());
        QCOMPARE(_page->stressTable()->promptText(), QStringLiteral("請先在上方填入帳戶淨值"));
    }

    void workedExample()
    {
        open();
        fillExample();
        QCOMPARE(figures(), (QStringList{QStringLiteral("NT$5"), QStringLiteral("NT$10,000"),
                                         QStringLiteral("2000"), QStringLiteral("NT$10,000"),
                                         QStringLiteral("NT$200,000"), QStringLiteral("NT$342")}));
        QCOMPARE(_page->verdictText(), QStringLiteral("手續費佔風險預算 3.4%，合理"));
        QVERIFY(!_page->verdictIsWarning());

        StressTable* table = _page->stressTable();
        QVERIFY(table->showsTable());
        QCOMPARE(table->cellText(1, 5), QStringLiteral("904,382"));  // 1 % risk, 10 losses
        QCOMPARE(table->cellColour(1, 5), Colors::profit);
        QCOMPARE(table->cellText(5, 7), QStringLiteral("358,486"));  // 5 %, 20 losses
        QCOMPARE(table->cellColour(5, 7), Colors::loss);
        QCOMPARE(table->cellColour(3, 7), Colors::caution);  // 2 %, 20 losses: 0.668
        QCOMPARE(table->cellText(0, 0), QStringLiteral("995,000"));
        settleLayout();
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_worked_example_wide.png")));
        QVERIFY(saveWholePage(_page, QStringLiteral("risk_worked_example_whole.png")));

        // The narrow window keeps every figure and lets the table scroll sideways.
        _journal.window()->resize(720, 1000);
        settleLayout();
        QScrollArea* scroll = table->scrollArea();
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_worked_example_narrow.png")));
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_narrow_scrolled.png")));
    }

    void entryEqualToStop()
    {
        open(QStringLiteral("USD"));
        fillExample();
        type(Field::stop, QStringLiteral("100"));
        settleLayout();
        QCOMPARE(figures(), (QStringList{QStringLiteral("—"), QStringLiteral("$10,000"), QStringLiteral("—"),
                                         QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("$40")}));
        QVERIFY(_page->verdictText().isEmpty());
        QVERIFY(saveScreen(_journal.window(), QStringLiteral("risk_entry_equals_stop.png")));
    }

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

    void textsThatAreNoFiniteNumberCountAsZero()
    {
        open();
        fillExample();
        for (const QString& text : {QStringLiteral("1,000,000"), QStringLiteral("inf"),
                                    QStringLiteral("nan"), QStringLiteral("1e999"), QStringLiteral("abc")}) {
            type(Field::capital, text);
            QCOMPARE(_page->figureText(Figure::riskBudget), QStringLiteral("—"));
            QCOMPARE(_page->figureText(Figure::quantity), QStringLiteral("—"));
            QVERIFY(_page->verdictText().isEmpty());
            QVERIFY(!_page->stressTable()->showsTable());
        }
        type(Field::entry, QStringLiteral("inf"));
        type(Field::capital, QStringLiteral("1000000"));
        QCOMPARE(_page->figureText(Figure::riskPerUnit), QStringLiteral("NT$95"));  // entry 0, stop 95
    }

    void capitalComesFromTheAccountsInTheDisplayCurrency()
    {
        AccountsCompanion main;
        main.initialCapital = QStringLiteral("100000");
        await(_journal.db().updateAccount(1, main));
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("5000.6");
        await(_journal.db().insertAccount(us));
        open();
        // 100,000 TWD and 5,000.6 USD at 32, as a whole number.
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("260019"));
        cleanup();
        init();
        setSetting(_journal.db(), keys::capitalAmount, QStringLiteral("64000"));
        open(QStringLiteral("USD"));
        QTRY_COMPARE(_page->field(Field::capital)->text(), QStringLiteral("2000"));
    }
};

} // namespace pennaro

QTEST_MAIN(pennaro::RiskPageTest)
#include "risk_page_test.moc"

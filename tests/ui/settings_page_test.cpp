// The settings screen: loading and showing percentages, saving all or nothing, the defaults, the
// accounts card, the backup card's export and restore, and the ways the home screen opens it.
#include "app/destinations.h"
#include "app/startup.h"
#include "data/app_database.h"
#include "data/backup.h"
#include "data/journal_files.h"
#include "domain/trading/settings_keys.h"
#include "screen_test_support.h"
#include "services/fx_service.h"
#include "ui/home/home_page.h"
#include "ui/home/risk_banners.h"
#include "ui/home/stats_cards.h"
#include "ui/home/title_bar.h"
#include "ui/settings/collapsible_section.h"
#include "ui/settings/settings_fields.h"
#include "ui/settings/settings_page.h"
#include "ui/theme/theme.h"
#include "ui/widgets/menu_popup.h"
#include "ui/widgets/path_label.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace pennaro {
namespace {

using test::await;
using test::layOut;
using test::onModal;
using test::snackText;
using test::waitUntil;

// A journal in a temporary folder, with the settings screen on top of a stand-in first page.
struct Harness {
    // Declared first so that it is removed last, after the window and the database have let go of
    // the files in it.
    QTemporaryDir dir;
    // The journal, the backup folder and the pending restore file are all taken from here, so the
    // page and the checks agree on where they are.
    backup::JournalFiles files = backup::JournalFiles::of(dir.filePath(QStringLiteral("pennaro.sqlite")));
    // Held by pointer so that a test can close the journal in the middle and go on as if the
    // program had been restarted.
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(files.journal);
    MainWindow window{new QWidget};
    // The page opened last. Once it has been popped, field() and button() must wait until open()
    // has set a new one.
    SettingsPage* page = nullptr;

    // Settings that the page should find have to be stored before this call. It may be called
    // again after the page has closed, and gives a new page on the same journal. It returns before
    // the fields are filled, so tests follow it with loaded().
    SettingsPage* open()
    {
        page = new SettingsPage(*db, files);
        window.pushPage(page);
        window.resize(900, 760);
        window.show();
        return page;
    }
    // The settings key doubles as the object name of its field, so a key that has no field gives
    // null.
    QLineEdit* field(const char* key) const { return page->findChild<QLineEdit*>(QString::fromLatin1(key)); }
    QPushButton* button(const char* name) const
    {
        return page->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The fields are filled once the database has answered. This one has a default to show even in
    // a new journal, so text in it means that loading is over.
    bool loaded() const { return !field("fee.tw.rate")->text().isEmpty(); }
    // Empty optional when the key was never written, which is not the same as a stored empty
    // string; the second backup folder test relies on the difference.
    std::optional<QString> stored(const char* key) const
    {
        return await(db->getSetting(QString::fromLatin1(key)));
    }
    QList<CollapsibleSection*> sections() const { return page->findChildren<CollapsibleSection*>(); }
    // Writes past the page, straight into the table, and waits until that is done.
    void set(const char* key, const QString& value) const
    {
        await(db->setSetting(QString::fromLatin1(key), value));
    }
};

// Builds a closed trade of 1000 × 600 = 600,000 in TWD with the given result, without storing it.
// The 64-character value at the end is the same each time, and the tests here put at most one such
// trade into a journal.
TradesCompanion closedTrade(const QString& symbol, const QDateTime& openedAt, const QString& result)
{
    TradesCompanion trade = TradesCompanion::insert(QStringLiteral("stock_tw"),
                                                    symbol,
                                                    QStringLiteral("1000"),
                                                    QStringLiteral("600"),
                                                    QStringLiteral("TWD"),
                                                    QStringLiteral("600000"),
                                                    QStringLiteral("TWD"),
                                                    openedAt,
                                                    QStringLiteral("1"),
                                                    QStringLiteral("0.03125"),
                                                    QString(64, QLatin1Char('a')));
    trade.status = QStringLiteral("closed");
    trade.realizedPnl = OptText(result);
    return trade;
}

QString labelOf(QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("fieldLabel"))->text(); }

// A section opened or closed changes the size of every card and column around it, one posted layout
// request per level: the screen has settled once the event loop has run for a moment.
void settle()
{
    QTest::qWait(60);
    layOut();
}

// Shows a section at the top of the scrolled column for a screenshot.
void scrollTo(SettingsPage* page, QWidget* widget)
{
    auto* scroll = page->findChild<QScrollArea*>();
    settle();
    // The position is measured inside the scrolled widget, not the viewport, so it does not depend
    // on where the bar stands now. The 12 pixels leave a gap above the section. The layout must
    // have settled before, or the old position would be used.
    scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    layOut();
}

} // namespace

class SettingsPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so the pattern is set afresh for every one of them.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet"))); }

    void showsEveryFieldWithPercentagesAndOnlyTheRiskSectionOpen()
    {
        Harness h;
        // A stored value of nothing but spaces counts as not set: the field shows the default 3
        // further down.
        h.set(keys::riskLossStreak, QStringLiteral("  "));
        // Stored as a fraction and shown as a percentage, 0.30 × 100, without the spare zero:
        // "30".
        h.set("fee.us.wht", QStringLiteral("0.30"));
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        layOut();

        QStringList titles;
        for (CollapsibleSection* section : h.sections()) {
            titles << section->title();
            QCOMPARE(section->isOpen(), section->title() == QStringLiteral("風控警示"));
        }
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("風控警示"),
                              QStringLiteral("加密貨幣"),
                              QStringLiteral("外匯／貴金屬 CFD"),
                              QStringLiteral("台股"),
                              QStringLiteral("台指期"),
                              QStringLiteral("美股")}));
        QCOMPARE(h.field("fee.tw.rate")->text(), QStringLiteral("0.1425"));
        QCOMPARE(h.field("fee.us.wht")->text(), QStringLiteral("30"));
        QCOMPARE(h.field("fee.crypto.contract")->text(), QStringLiteral("0.055"));
        QCOMPARE(h.field("fee.us.sec")->text(), QStringLiteral("0.00278"));
        // The discount is a factor, not a rate, so it is shown as it stands, without × 100.
        QCOMPARE(h.field("fee.tw.discount")->text(), QStringLiteral("1.0"));
        QCOMPARE(h.field("fee.fut.perlot")->text(), QStringLiteral("50"));
        QCOMPARE(h.field("risk.dailyLossLimit")->text(), QStringLiteral("0"));
        QCOMPARE(h.field("risk.lossStreak")->text(), QStringLiteral("3"));

        // Labels with "（%）" and a "%" inside the field for rates; the hint under the field.
        for (const FeeField& field : allFeeFields()) {
            QWidget* row = h.page->findChild<QWidget*>(field.key + QStringLiteral("Row"));
            QVERIFY2(row, qPrintable(field.key));
            QCOMPARE(labelOf(row), field.label + (field.percent ? QStringLiteral("（%）") : QString()));
            auto* edit = row->findChild<QLineEdit*>(field.key);
            // Looked up inside the edit itself, so a percent sign that merely stands beside the
            // field would not pass.
            QCOMPARE(bool(edit->findChild<QLabel*>(QStringLiteral("percentSuffix"))), field.percent);
            auto* hint = row->findChild<QLabel*>(QStringLiteral("fieldHint"));
            // A field without a hint has to have no hint label at all, or an empty one; both
            // compare equal to an empty text.
            QCOMPARE(hint ? hint->text() : QString(), field.hint);
        }
        QCOMPARE(h.page->findChild<QLabel*>(QStringLiteral("settingsNote"))->text(),
                 QStringLiteral("此處費率只影響「之後新增」的交易，已存在的交易不會被改動。\n"
                                "CSV 匯入時若檔案帶有手續費欄位，以檔案為準。"));
        // Awaited on its own, since loaded() says nothing about the number of accounts.
        QTRY_COMPARE(h.page->findChild<QLabel*>(QStringLiteral("accountCount"))->text(),
                     QStringLiteral("1 個帳戶"));
        QVERIFY(!h.button("manageAccountsButton")->isEnabled()); // no accounts screen given
        // The folder the copies really go to, in the platform's separators.
        QCOMPARE(h.page->findChild<PathLabel*>(QStringLiteral("backupText"))->plainText(),
                 QStringLiteral("App 每天開啟時會自動備份到「") + QDir::toNativeSeparators(h.files.backups) +
                     QStringLiteral("」（保留 7 份）。\n也可以手動匯出到隨身碟或雲端資料夾。"));
        QCOMPARE(h.button("exportBackupButton")->text(), QStringLiteral("匯出備份"));
        QCOMPARE(h.button("restoreBackupButton")->text(), QStringLiteral("還原備份"));
        QCOMPARE(h.button("saveButton")->text(), QStringLiteral("儲存設定"));
        QVERIFY(h.field("risk.lossStreak")->isVisible());
        // The fields of a closed section exist and hold their values; they are just not visible.
        // That is how the texts above could be read.
        QVERIFY(!h.field("fee.tw.rate")->isVisible());
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_top.png")));

        // Starts at 1 because the risk section at 0 is already open, and a click would close it.
        // Opened sections stay open, so the column grows with each round.
        for (int i = 1; i < h.sections().size(); ++i) {
            CollapsibleSection* section = h.sections().at(i);
            QTest::mouseClick(section->header(), Qt::LeftButton);
            QVERIFY(section->isOpen());
            scrollTo(h.page, section);
            QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_section_%1.png").arg(i)));
        }
        QTest::mouseClick(h.sections().first()->header(), Qt::LeftButton);
        QVERIFY(!h.sections().first()->isOpen());
        QVERIFY(!h.field("risk.lossStreak")->isVisible());
    }

    void savesFractionsInOneGoAndCloses()
    {
        Harness h;
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        // The spaces around the number are dropped on saving.
        h.field("fee.crypto.contract")->setText(QStringLiteral(" 0.055 "));
        h.field("fee.us.wht")->setText(QStringLiteral("30"));
        // An exponent is accepted. As a percentage 0.002 becomes the fraction 0.00002, and it is
        // stored in plain digits, not as "2e-5".
        h.field("fee.fut.tax")->setText(QStringLiteral("2e-3"));
        h.field("risk.dailyLossLimit")
            ->setText(QStringLiteral("５００．５０")); // as an input method types it
        QPushButton* save = h.button("saveButton");
        // Holds back the database worker so that the state in between can be looked at. It has to
        // be in place before the click, and be opened before the wait below, which would otherwise
        // run out.
        test::WorkerGate gate(*h.db);
        QTest::mouseClick(save, Qt::LeftButton);
        // Saving shows on the button until the database answers.
        QCOMPARE(save->text(), QStringLiteral("儲存中…"));
        QVERIFY(!save->isEnabled());
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_saving.png")));
        gate.open();
        // The page closes itself after a successful save, which leaves the first page alone on the
        // stack.
        QVERIFY(waitUntil([&] { return h.window.depth() == 1; }));
        QCOMPARE(snackText(&h.window), QStringLiteral("已儲存，之後新增的交易會用新費率計算"));

        // 0.055 / 100 = 0.00055: the screen works in percent, the table in fractions.
        QCOMPARE(h.stored("fee.crypto.contract"), QStringLiteral("0.00055"));
        QCOMPARE(h.stored("fee.tw.rate"), QStringLiteral("0.001425")); // unchanged, stored again
        QCOMPARE(h.stored("fee.us.wht"), QStringLiteral("0.3"));
        QCOMPARE(h.stored("fee.fut.tax"), QStringLiteral("0.00002"));
        // Shown as "1.0" and never touched, yet stored as "1": saving writes the number in its
        // shortest form.
        QCOMPARE(h.stored("fee.tw.discount"), QStringLiteral("1"));
        // Full-width digits and the full-width point are read like plain ones. The limit is an
        // amount, so it is not divided by 100.
        QCOMPARE(h.stored("risk.dailyLossLimit"), QStringLiteral("500.5"));
        QCOMPARE(h.stored("risk.lossStreak"), QStringLiteral("3"));
    }

    // Ctrl+S saves from any field, as the button's tooltip says.
    void ctrlSSavesAsTheButtonSays()
    {
        Harness h;
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        QCOMPARE(h.button("saveButton")->toolTip(), QStringLiteral("儲存（Ctrl+S）"));
        h.field("risk.lossStreak")->setText(QStringLiteral("5"));
        // Sent to the field and not to the page, since a line edit with the focus sees the keys
        // first and must not swallow this one.
        QTest::keySequence(h.field("risk.lossStreak"), QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(waitUntil([&] { return h.window.depth() == 1; }));
        QCOMPARE(h.stored("risk.lossStreak"), QStringLiteral("5"));
    }

    // A message never covers the save button at the end of the page: it rises above it.
    void theSnackBarLeavesTheSaveButtonClear()
    {
        Harness h;
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        auto* scroll = h.page->findChild<QScrollArea*>();
        settle();
        // The maximum is right only after the layout has settled, and moving the bar can cause
        // more layout work, so there is a settle() on either side.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        QPushButton* save = h.button("saveButton");
        // Mapped into the window's coordinates so that it can be compared with the snack bar's
        // geometry.
        const QRect button(save->mapTo(&h.window, QPoint()), save->size());
        // Makes sure that the button is really in view; otherwise the bar could miss it simply
        // because it was scrolled away.
        QVERIFY(button.bottom() < h.window.height());
        // Restoring the defaults is a handy way to get a message while the page stays open.
        QTest::mouseClick(h.page->findChild<QPushButton*>(QStringLiteral("resetButton")), Qt::LeftButton);
        SnackBar* bar = h.window.findChild<SnackBar*>();
        QVERIFY(bar != nullptr && bar->isVisible());
        QVERIFY2(!bar->geometry().intersects(button), "the snack bar covers 儲存設定");
        QVERIFY(bar->geometry().bottom() < button.top());
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_snack_above_save.png")));
    }

    void anInvalidFieldIsNamedAndNothingIsStored()
    {
        Harness h;
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        struct Case {
            const char* key;
            QString text;
            QString message;
        };
        // Three kinds of refusal: not a number, below zero, above the limit. A comma is no decimal
        // point here, the full-width minus counts as a minus, and "1e3" is read as 1000 %.
        const QList<Case> cases{
            {"fee.crypto.spot", QStringLiteral("1,5"), QStringLiteral("「現貨手續費」不是有效數字")},
            {"fee.tw.min", QString(), QStringLiteral("「最低手續費（元）」不是有效數字")},
            {"risk.lossStreak", QStringLiteral("三"), QStringLiteral("「連續虧損警示（筆）」不是有效數字")},
            // A fee below zero would be charged as a credit on every trade.
            {"fee.us.flat", QStringLiteral("-5"), QStringLiteral("「每筆固定手續費（USD）」不能是負數")},
            {"fee.tw.min", QStringLiteral("－20"), QStringLiteral("「最低手續費（元）」不能是負數")},
            {"fee.fut.perlot",
             QStringLiteral("-0.01"),
             QStringLiteral("「每口手續費（單邊，元）」不能是負數")},
            {"fee.tw.rate", QStringLiteral("-0.1425"), QStringLiteral("「券商手續費率」不能是負數")},
            {"risk.dailyLossLimit",
             QStringLiteral("-500"),
             QStringLiteral("「單日最大虧損（USD）」不能是負數")},
            // More than the whole amount.
            {"fee.tw.stt", QStringLiteral("100.01"), QStringLiteral("「證交稅（一般）」不能超過 100%")},
            {"fee.crypto.spot", QStringLiteral("1e3"), QStringLiteral("「現貨手續費」不能超過 100%")},
            {"fee.tw.discount",
             QStringLiteral("1.5"),
             QStringLiteral("「手續費折扣（倍率）」不能超過 1（無折扣）")},
        };
        for (const Case& c : cases) {
            // A good change made beside the bad one. If saving wrote field by field, this key
            // would be in the table afterwards.
            h.field("fee.crypto.contract")->setText(QStringLiteral("0.06"));
            h.field(c.key)->setText(c.text);
            QTest::mouseClick(h.button("saveButton"), Qt::LeftButton);
            QCOMPARE(snackText(&h.window), c.message);
            // Still two pages deep: a refused save keeps the screen open with what was typed.
            QCOMPARE(h.window.depth(), 2);
            QCOMPARE(h.button("saveButton")->text(), QStringLiteral("儲存設定"));
            QCOMPARE(h.stored("fee.crypto.contract"), std::nullopt); // checked before it, not written
            // The field is shown with the cursor in it, in whichever section it is.
            QVERIFY(h.field(c.key)->isVisible());
            QTRY_VERIFY(h.field(c.key)->hasFocus());
            if (QLatin1String(c.key) == QLatin1String("fee.us.flat")) {
                settle();
                QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_negative_fee.png")));
            }
            // Valid for each key in the list, even for the discount, where 1 is the limit. Without
            // it the next round could be stopped by this round's field and report the wrong name.
            h.field(c.key)->setText(QStringLiteral("1"));
        }
        // The edges themselves are allowed: a rate of 100 %, no discount, a fee of zero.
        h.field("fee.us.wht")->setText(QStringLiteral("100"));
        h.field("fee.tw.discount")->setText(QStringLiteral("1"));
        h.field("fee.us.flat")->setText(QStringLiteral("0"));
        QTest::mouseClick(h.button("saveButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.window.depth() == 1; }));
        // 100 % is stored as the fraction 1.
        QCOMPARE(h.stored("fee.us.wht"), QStringLiteral("1"));
        QCOMPARE(h.stored("fee.us.flat"), QStringLiteral("0"));
        h.open();
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        // All sections are closed first, so that the one open afterwards must have been opened by
        // the refused save.
        for (CollapsibleSection* section : h.sections())
            section->setOpen(false);
        h.field("fee.tw.min")->clear();
        QTest::mouseClick(h.button("saveButton"), Qt::LeftButton);
        // Index 3 is 台股, the section that holds the minimum fee, in the order risk, crypto, CFD,
        // Taiwan stocks.
        QVERIFY(h.sections().at(3)->isOpen());
        settle();
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_validation.png")));
    }

    void restoringDefaultsStoresNothingUntilSaved()
    {
        Harness h;
        // Differs from the default, so the test can tell the stored rate (shown as 0.06) from the
        // default one (shown as 0.1425).
        h.set("fee.tw.rate", QStringLiteral("0.0006"));
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        QCOMPARE(h.field("fee.tw.rate")->text(), QStringLiteral("0.06"));
        // Typed but not saved. The defaults replace it too, and in the end neither 9 nor 3 may be
        // in the table.
        h.field("risk.lossStreak")->setText(QStringLiteral("9"));
        QTest::mouseClick(h.page->findChild<QPushButton*>(QStringLiteral("resetButton")), Qt::LeftButton);
        QCOMPARE(h.field("fee.tw.rate")->text(), QStringLiteral("0.1425"));
        QCOMPARE(h.field("fee.us.sec")->text(), QStringLiteral("0.00278"));
        QCOMPARE(h.field("risk.lossStreak")->text(), QStringLiteral("3"));
        QCOMPARE(snackText(&h.window), QStringLiteral("已恢復預設值（尚未儲存）"));

        // Leaving asks first, by the back arrow and by Esc alike; staying keeps the filled form.
        QString question;
        // The handler has to be registered before the click, because a modal dialog keeps the
        // click from returning until it is closed. The flag it gives back tells whether the dialog
        // appeared.
        const auto stayed = onModal(QStringLiteral("discardDialog"), [&](QDialog* dialog) {
            question = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text() +
                       QStringLiteral("|") +
                       dialog->findChild<QLabel*>(QStringLiteral("discardText"))->text();
            QVERIFY(test::saveScreen(dialog, QStringLiteral("settings_discard_dialog.png")));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("discardStay")), Qt::LeftButton);
        });
        QTest::mouseClick(h.page->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QVERIFY(*stayed);
        QCOMPARE(question,
                 QStringLiteral("放棄未儲存的變更？|設定的變更還沒儲存，離開後剛才的修改不會保留。"));
        // The page is still there, and the filled-in default below shows that staying did not load
        // the stored values again.
        QCOMPARE(h.window.depth(), 2);
        QCOMPARE(h.field("fee.tw.rate")->text(), QStringLiteral("0.1425"));

        // The window gets the keyboard back from the closed dialog (the offscreen platform leaves
        // that to the test).
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        const auto left = onModal(QStringLiteral("discardDialog"), [](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("discardLeave")),
                              Qt::LeftButton);
        });
        // Esc is sent to a field that has the focus, the place where a user would press it, and
        // still has to reach the page.
        h.field("risk.lossStreak")->setFocus();
        QTest::keyClick(h.field("risk.lossStreak"), Qt::Key_Escape);
        QVERIFY(*left);
        QCOMPARE(h.window.depth(), 1);
        // The rate stored at the start is still there, and the streak was never written: restoring
        // the defaults touched the fields alone.
        QCOMPARE(h.stored("fee.tw.rate"), QStringLiteral("0.0006"));
        QCOMPARE(h.stored("risk.lossStreak"), std::nullopt);
    }

    void escLeavesWithoutAskingWhenNothingChanged()
    {
        Harness h;
        h.open();
        // Waits for an active window, not just an exposed one, because the test goes on to set the
        // focus and press a key.
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        // Typed and typed back: the same values as stored, nothing to lose.
        QLineEdit* limit = h.field("risk.dailyLossLimit");
        // Goes through a different value first, so a page that just remembered that something was
        // edited would ask here.
        limit->setText(QStringLiteral("25"));
        limit->setText(QStringLiteral("0"));
        limit->setFocus();
        QTest::keyClick(limit, Qt::Key_Escape);
        // No handler is registered for a question, and the depth is read at once: the page has to
        // close within the key press.
        QCOMPARE(h.window.depth(), 1);
    }

    void accountsCardOpensTheAccountsScreenAndCountsAgain()
    {
        Harness h;
        h.open();
        // Becomes null when the widget is deleted, so the test never holds a stale pointer to a
        // page it does not own.
        QPointer<QWidget> accounts;
        // The page is handed a function, not a widget, and calls it when the button is pressed.
        // Giving it one also enables the button, which is off without it.
        h.page->setAccountsPage([&] {
            accounts = new QWidget;
            accounts->setObjectName(QStringLiteral("AccountsPage"));
            return accounts.data();
        });
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* count = h.page->findChild<QLabel*>(QStringLiteral("accountCount"));
        QTRY_COMPARE(count->text(), QStringLiteral("1 個帳戶"));
        QVERIFY(h.button("manageAccountsButton")->isEnabled());
        QTest::mouseClick(h.button("manageAccountsButton"), Qt::LeftButton);
        QCOMPARE(h.window.currentPage(), accounts.data());
        // Added while the accounts page lies on top, as that page would do it. The card below has
        // to show 2 once it is back in view.
        await(h.db->insertAccount(AccountsCompanion::insert(QStringLiteral("美股帳戶"))));
        h.window.popPage();
        QTRY_COMPARE(count->text(), QStringLiteral("2 個帳戶"));
    }

    void exportWritesABackupAndSaysWhere()
    {
        Harness h;
        // One trade, so that the exported file can be told from an empty journal.
        await(h.db->insertTrade(
            closedTrade(QStringLiteral("2330"), QDateTime::currentDateTime(), QStringLiteral("1"))));
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        const QString target = h.dir.filePath(QStringLiteral("pennaro_backup_20240305_2130.sqlite"));
        // Keeps the export from finishing before the disabled button has been seen.
        test::WorkerGate gate(*h.db);
        // Takes the path directly, which leaves the file dialog out of the test.
        h.page->exportBackupTo(target);
        QVERIFY(!h.button("exportBackupButton")->isEnabled());
        gate.open();
        QVERIFY(waitUntil([&] { return !snackText(&h.window).isEmpty(); }));
        QCOMPARE(snackText(&h.window), QStringLiteral("備份完成：") + QDir::toNativeSeparators(target));
        QVERIFY(h.button("exportBackupButton")->isEnabled());
        // Opens the exported file itself, since the message alone would not prove that the trades
        // are in it.
        QCOMPARE(test::readJournal(target).trades, 1);
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_export_snack.png")));

        // The folders in this path do not exist, so the export has to fail and not create them.
        h.page->exportBackupTo(h.dir.filePath(QStringLiteral("missing/folder/backup.sqlite")));
        // Waits for this very text, because the message of the first export may still be showing.
        QVERIFY(waitUntil([&] { return snackText(&h.window) == QStringLiteral("備份失敗"); }));
    }

    void aSecondBackupFolderIsChosenShownAndCleared()
    {
        Harness h;
        const QString usb = h.dir.filePath(QStringLiteral("隨身碟/交易備份"));
        QDir().mkpath(usb);
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        auto* path = h.page->findChild<QLabel*>(QStringLiteral("secondFolderPath"));
        auto* problem = h.page->findChild<QLabel*>(QStringLiteral("secondFolderProblem"));
        QCOMPARE(h.button("secondFolderButton")->text(), QStringLiteral("另存一份備份到…"));
        QVERIFY(!path->isVisible());
        QVERIFY(!h.button("clearSecondFolderButton")->isVisible());
        // With no second folder chosen, an export starts in the folder of the journal. Once one is
        // chosen it starts there, and after clearing it goes back.
        QCOMPARE(h.page->exportFolder(), QFileInfo(h.files.journal).absolutePath());

        // Stands for choosing the folder in a dialog. The label follows after the choice has been
        // stored, so it is awaited.
        h.page->setSecondFolder(usb);
        QTRY_VERIFY(path->isVisible());
        QCOMPARE(path->text(), QStringLiteral("每天另存一份到：") + QDir::toNativeSeparators(usb));
        QCOMPARE(h.stored(keys::backupSecondFolder), std::optional<QString>(usb));
        QVERIFY(h.button("clearSecondFolderButton")->isVisible());
        // The probe finds the folder writable: no notice.
        QTest::qWait(200);
        // Waiting for something to stay hidden would succeed at once, before the probe has
        // answered, so a fixed pause comes first.
        QVERIFY(!problem->isVisible());
        QCOMPARE(h.page->exportFolder(), usb);
        h.page->findChild<QScrollArea*>()->ensureWidgetVisible(h.button("exportBackupButton"));
        settle();
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_second_folder.png")));

        // Opened again, the screen shows the stored choice.
        h.window.popPage();
        h.open();
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        // A new page has new labels; the pointer from the first page must not be used any more.
        path = h.page->findChild<QLabel*>(QStringLiteral("secondFolderPath"));
        QTRY_COMPARE(path->text(), QStringLiteral("每天另存一份到：") + QDir::toNativeSeparators(usb));

        QTest::mouseClick(h.button("clearSecondFolderButton"), Qt::LeftButton);
        QTRY_VERIFY(!path->isVisible());
        // Clearing writes an empty text under the key and does not remove it, so the optional has
        // a value.
        QCOMPARE(h.stored(keys::backupSecondFolder), std::optional<QString>(QString()));
        QCOMPARE(h.page->exportFolder(), QFileInfo(h.files.journal).absolutePath());
    }

    void anUnwritableSecondFolderAndAFailedDailyBackupAreShown()
    {
        Harness h;
        // The folder is not created yet, which is how a drive that is not plugged in looks to the
        // page.
        const QString unplugged = h.dir.filePath(QStringLiteral("E/備份"));
        h.set(keys::backupSecondFolder, unplugged);
        // Shared between the test and the page, so a report set later reaches the page that is
        // already open.
        auto status = std::make_shared<backup::DailyBackupStatus>();
        backup::DailyBackupReport report;
        // The main copy failed, with the date of its last good one. The second folder's report has
        // no such date.
        report.main = {
            h.files.backups, false, QStringLiteral("磁碟空間不足，這次的變更沒有寫入"), QDate(2024, 3, 4)};
        report.second = backup::FolderReport{unplugged, false, QStringLiteral("cannot use the folder"), {}};
        status->set(report);
        h.open();
        h.page->setDailyBackupStatus(status);
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        auto* problem = h.page->findChild<QLabel*>(QStringLiteral("secondFolderProblem"));
        auto* daily = h.page->findChild<QLabel*>(QStringLiteral("dailyBackupProblem"));
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(),
                 QStringLiteral("備份資料夾無法寫入：") + QDir::toNativeSeparators(unplugged));
        QVERIFY(daily->isVisible());
        // Gives the date of the last good copy and leaves out the reason held in the report.
        QCOMPARE(daily->text(), QStringLiteral("最近一次自動備份失敗（最近一份完好的備份：2024-03-04）"));
        h.page->findChild<QScrollArea*>()->ensureWidgetVisible(h.button("exportBackupButton"));
        settle();
        QVERIFY(test::saveScreen(&h.window, QStringLiteral("settings_backup_problems.png")));

        // The drive is back: the notice goes once the folder takes a file again and its copy is made.
        QDir().mkpath(unplugged);
        // The report is changed and set before the folder is chosen again, so when the folder's
        // notice disappears the daily one has no failure left to show. That is why it is checked
        // without a wait.
        report.second->ok = true;
        report.main.ok = true;
        status->set(report);
        h.page->setSecondFolder(unplugged);
        QTRY_VERIFY(!problem->isVisible());
        QVERIFY(!daily->isVisible());
    }

    // The backup dialogs start where a backup is: an export beside the journal with a dated name, a
    // restore among the daily copies; after that, each where it was last used.
    void theBackupDialogsStartWhereTheBackupsAre()
    {
        Harness h;
        // No daily backup has run in this test, so the folder that the restore dialog should start
        // in has to be made by hand.
        QVERIFY(QDir().mkpath(h.files.backups));
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));
        // Presses the button, reads the folder and the suggested file name from the dialog while
        // it is open, and returns the two. The name is empty when the dialog suggests none.
        const auto opened = [&](const char* button, const char* dialogName) {
            QString folder;
            QString name;
            const auto asked = onModal(QString::fromLatin1(dialogName), [&](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                folder = QDir(files->directory()).absolutePath();
                const QStringList selected = files->selectedFiles();
                name = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            });
            QTest::mouseClick(h.button(button), Qt::LeftButton);
            // QTRY_VERIFY leaves the function with a bare return when it fails, which would not
            // compile in a lambda that returns a pair. The inner one returns nothing, so the macro
            // fits there.
            [&] { QTRY_VERIFY(*asked); }();
            return std::pair(folder, name);
        };
        const auto [exportFolder, exportName] = opened("exportBackupButton", "exportBackupDialog");
        QCOMPARE(exportFolder, QDir(h.dir.path()).absolutePath());
        // Eight digits for the date and four for the time, as in
        // pennaro_backup_20240305_2130.sqlite. The pattern is matched because the real time is not
        // known here.
        QVERIFY2(QRegularExpression(QStringLiteral("^pennaro_backup_\\d{8}_\\d{4}\\.sqlite$"))
                     .match(exportName)
                     .hasMatch(),
                 qPrintable(exportName));
        QCOMPARE(opened("restoreBackupButton", "restoreBackupDialog").first,
                 QDir(h.files.backups).absolutePath());
        QTemporaryDir stick;
        // Stored while the page is open, so the dialog has to look up its folder when it is opened
        // and not when the page was.
        h.set(keys::folderBackupRestore, stick.path());
        QCOMPARE(opened("restoreBackupButton", "restoreBackupDialog").first,
                 QDir(stick.path()).absolutePath());
    }

    void restoreRefusesABadFileAndSchedulesAGoodOne()
    {
        Harness h;
        // Three trades marked "live" against one marked "backup": the count and the marker tell
        // later which journal is in place.
        test::makeJournal(h.files.journal, 3, QStringLiteral("live"));
        const QString chosen = h.dir.filePath(QStringLiteral("chosen.sqlite"));
        {
            const QString source = h.dir.filePath(QStringLiteral("source.sqlite"));
            test::makeJournal(source, 1, QStringLiteral("backup"));
            // Made by the program's own backup call, so that the good file is what a user would
            // pick. The temporary database lives until the wait is over.
            await(AppDatabase(source).backupTo(chosen));
        }
        const QString small = h.dir.filePath(QStringLiteral("small.db"));
        // A hundred bytes that are no database, to be refused before any question is asked.
        test::writeFile(small, QByteArray(100, 's'));
        h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(waitUntil([&] { return h.loaded(); }));

        h.page->restoreBackupFrom(small);
        QVERIFY(waitUntil([&] { return !snackText(&h.window).isEmpty(); }));
        QCOMPARE(snackText(&h.window), QStringLiteral("備份檔不完整或為空檔"));
        QVERIFY(h.button("restoreBackupButton")->isEnabled());

        // Cancelling the confirmation changes nothing.
        auto cancelled = onModal(QStringLiteral("restoreConfirmDialog"), [](QDialog* dialog) {
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("取消"))
                    b->click();
        });
        h.page->restoreBackupFrom(chosen);
        QVERIFY(waitUntil([&] { return *cancelled; }));
        // The button comes back when the attempt is over. Looking for the pending file earlier
        // would prove nothing.
        QVERIFY(waitUntil([&] { return h.button("restoreBackupButton")->isEnabled(); }));
        QVERIFY(!QFileInfo::exists(h.files.pending));

        QStringList confirmTexts;
        // Both handlers are registered before the restore starts, since the second dialog follows
        // from the confirmation without the test getting its turn in between.
        auto confirmed = onModal(QStringLiteral("restoreConfirmDialog"), [&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                confirmTexts << label->text();
            QVERIFY(test::saveScreen(dialog, QStringLiteral("settings_restore_confirm.png")));
            dialog->findChild<QPushButton*>(QStringLiteral("confirmRestoreButton"))->click();
        });
        QStringList scheduledTexts;
        auto later = onModal(QStringLiteral("restoreScheduledDialog"), [&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                scheduledTexts << label->text();
            QVERIFY(test::saveScreen(dialog, QStringLiteral("settings_restore_scheduled.png")));
            dialog->findChild<QPushButton*>(QStringLiteral("restartLaterButton"))->click();
        });
        bool quit = false;
        // Replaces the real quit, which would end the test program. Here it must not be called,
        // because the later button was pressed.
        h.page->setQuitAction([&] { quit = true; });
        h.page->restoreBackupFrom(chosen);
        QVERIFY(waitUntil([&] { return *later; }));
        QVERIFY(!quit);
        QCOMPARE(confirmTexts,
                 (QStringList{QStringLiteral("確認還原"),
                              QStringLiteral("還原會以備份檔「完全取代」目前的所有交易資料，\n"
                                             "且需要重新啟動 App 才會生效。\n\n確定要還原嗎？")}));
        QCOMPARE(scheduledTexts,
                 (QStringList{QStringLiteral("已排定還原"),
                              QStringLiteral("請重新啟動 App 完成還原。\n（下次啟動時會自動套用備份檔）")}));
        QVERIFY(QFileInfo::exists(h.files.pending));
        // One copy, although three restores were tried: the refused file and the cancelled
        // question made none.
        QCOMPARE(QDir(h.files.backups).entryList({QStringLiteral("before_restore_*")}).size(), 1);

        // "稍後自己重啟": the program goes on, a new trade is added, then the restart applies the backup.
        await(h.db->insertTrade(
            closedTrade(QStringLiteral("LATE"), QDateTime::currentDateTime(), QStringLiteral("1"))));
        // The page works on the database by reference, so it has to be gone before the database
        // is.
        h.window.popPage();
        layOut();
        // Closes the journal as leaving the program would. The file must not be in use when the
        // restore replaces it.
        h.db.reset();
        // Calls what the next start of the program runs before it opens the journal.
        const backup::AppliedRestore applied = applyPendingRestore(h.dir.path());
        AppDatabase restarted(h.files.journal);
        QCOMPARE(await(restarted.getTrades()).size(), 1);
        QCOMPARE(await(restarted.getSetting(QString::fromLatin1(test::markerKey))), QStringLiteral("backup"));
        // The trade added after scheduling is in the copy that start took, and the window says where.
        QVERIFY(applied.safetyCopy);
        // The three live trades and the late one, 3 + 1 = 4.
        QCOMPARE(test::readJournal(*applied.safetyCopy).trades, 4);
        QCOMPARE(restoreNotice(applied),
                 QStringLiteral("已還原備份（1 筆交易），原本的交易紀錄已另存為 ") +
                     QDir::toNativeSeparators(*applied.safetyCopy));
        auto shown = onModal(QStringLiteral("restoreAppliedDialog"), [](QDialog* dialog) {
            QVERIFY(test::saveScreen(dialog, QStringLiteral("restore_applied_notice.png")));
            dialog->accept();
        });
        showRestoreNotice(&h.window, *restoreNotice(applied));
        QVERIFY(*shown);
    }

    void homeShowsAPendingRestoreUntilItIsCancelled()
    {
        QTemporaryDir dir;
        const backup::JournalFiles files =
            backup::JournalFiles::of(dir.filePath(QStringLiteral("pennaro.sqlite")));
        // A kilobyte of the letter p is no journal. The banner appears all the same, so it does
        // not depend on the content being readable.
        test::writeFile(files.pending, QByteArray(1024, 'p'));
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        AppDatabase db(files.journal);
        auto* home = new HomePage(db, fx);
        // Given before the window is shown, so the banner can be there from the first display.
        home->setPendingRestoreFile(files.pending);
        MainWindow window(home);
        window.resize(1100, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* banner = home->findChild<RestoreBanner*>();
        QVERIFY(banner != nullptr);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(),
                 QStringLiteral(
                     "已排定還原：下次啟動時會以備份檔取代目前的交易紀錄，之後新增的交易只保留在安全備份中"));
        QVERIFY(test::saveScreen(&window, QStringLiteral("home_restore_pending.png")));

        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        // Cancelling means deleting the pending file: with it gone, the next start has nothing to
        // apply. It is checked right after the click, so the deletion happens within it.
        QVERIFY(!QFileInfo::exists(files.pending));
        QVERIFY(!banner->isVisible());
        QCOMPARE(snackText(&window), QStringLiteral("已取消還原"));

        // A restore scheduled again (here by the command line) shows at the page's next redraw.
        test::writeFile(files.pending, QByteArray(1024, 'p'));
        home->applyTrades({});
        QVERIFY(banner->isVisible());
    }

    void quitNowEndsTheProgram()
    {
        Harness h;
        test::makeJournal(h.files.journal, 1, QStringLiteral("live"));
        const QString chosen = h.dir.filePath(QStringLiteral("chosen.sqlite"));
        // The journal's own copy will do as the file to restore, since this test looks at the quit
        // button and not at the data.
        await(h.db->backupTo(chosen));
        h.open();
        bool quit = false;
        h.page->setQuitAction([&] { quit = true; });
        // The flags are not kept: if either dialog failed to appear, quit would stay false and the
        // last line would fail.
        onModal(QStringLiteral("restoreConfirmDialog"), [](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("confirmRestoreButton"))->click();
        });
        onModal(QStringLiteral("restoreScheduledDialog"), [](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("quitNowButton"))->click();
        });
        h.page->restoreBackupFrom(chosen);
        QVERIFY(waitUntil([&] { return quit; }));
    }

    void homeMenuAndTheDatabaseErrorViewOpenIt()
    {
        QTemporaryDir dir;
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        {
            // The block closes the window and the database of the first half before the second
            // half opens the damaged journal. The rate service outside it serves both.
            AppDatabase db(dir.filePath(QStringLiteral("pennaro.sqlite")));
            auto* home = new HomePage(db, fx);
            // Connects the home screen's entries to their pages. The window is built on the home
            // page afterwards, in this test and in the next.
            wireHomeDestinations(*home, db, fx);
            MainWindow window(home);
            window.resize(1000, 700);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* bar = window.currentPage()->findChild<HomeTitleBar*>();
            MenuPopup* menu = bar->mainMenu();
            QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
            QTRY_VERIFY(menu->isVisible());
            // The entries are not widgets of their own, so the click goes to the popup at the
            // place where the entry is drawn.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(QStringLiteral("settings")).center());
            QTRY_COMPARE(window.currentPage()->objectName(), QStringLiteral("SettingsPage"));

            // Back on the home screen the new rates and risk limits are the ones it works with.
            auto* settings = static_cast<SettingsPage*>(window.currentPage());
            auto* rate = settings->findChild<QLineEdit*>(QStringLiteral("fee.tw.rate"));
            QTRY_VERIFY(!rate->text().isEmpty());
            rate->setText(QStringLiteral("0.06"));
            settings->findChild<QLineEdit*>(QStringLiteral("risk.lossStreak"))->setText(QStringLiteral("5"));
            QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("saveButton")),
                              Qt::LeftButton);
            QTRY_COMPARE(window.depth(), 1);
            QCOMPARE(window.currentPage(), home);
            // The home page is the same object as before, so it has to take up the new values
            // without being built again. 0.06 % arrives as 0.0006.
            QTRY_COMPARE(home->context().taxCalc.rate(u"fee.tw.rate"), QStringLiteral("0.0006"));
            QTRY_COMPARE(home->context().lossStreakLimit, 5);
        }

        // A journal that cannot be read: the error view's button opens the screen, whose backup card
        // still works although no setting can be read.
        const QString broken = dir.filePath(QStringLiteral("broken.sqlite"));
        // Four kilobytes of the letter x: the file exists but is not an SQLite database, so
        // reading from it fails.
        test::writeFile(broken, QByteArray(4096, 'x'));
        AppDatabase db(broken);
        auto* home = new HomePage(db, fx);
        wireHomeDestinations(*home, db, fx);
        MainWindow window(home);
        window.resize(1000, 760);
        window.show();
        auto* open = window.currentPage()->findChild<QPushButton*>(QStringLiteral("dbErrorSettings"));
        QTRY_VERIFY(open->isVisible());
        QVERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        auto* page = qobject_cast<SettingsPage*>(window.currentPage());
        QVERIFY(page);
        auto* error = page->findChild<QLabel*>(QStringLiteral("settingsLoadError"));
        QTRY_VERIFY(error->isVisible());
        // Compares the beginning alone, since the rest is the reason given for the failure.
        QVERIFY(error->text().startsWith(QStringLiteral("無法讀取設定：")));
        // With nothing loaded there is nothing to save, so the button is hidden. Restoring stays
        // available, as it is what can replace the unreadable journal.
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("saveButton"))->isVisible());
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("restoreBackupButton"))->isEnabled());
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("restoreBackupButton"))->isVisible());
        QVERIFY(test::saveScreen(&window, QStringLiteral("settings_without_journal.png")));
    }

    void dailyBackupWaitsUntilTheHomeScreenShowsItsData()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath(QStringLiteral("pennaro.sqlite"));
        {
            // Fills the journal and closes it again, so that the database below opens an existing
            // file as at a normal start.
            AppDatabase db(journal);
            AccountsCompanion capital;
            capital.initialCapital = QStringLiteral("100000");
            await(db.updateAccount(1, capital));
            await(db.insertTrade(
                closedTrade(QStringLiteral("2330"), QDateTime::currentDateTime(), QStringLiteral("1500"))));
        }
        AppDatabase db(journal);
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        // Started before the home page exists, which gives the backup every chance to run too
        // early.
        startAutoBackup(db, dir.path());
        auto* home = new HomePage(db, fx);
        wireHomeDestinations(*home, db, fx);
        MainWindow window(home);
        window.show();
        const QString backupFile = QDir(dir.filePath(QStringLiteral("backups")))
                                       .filePath(backup::autoBackupName(QDate::currentDate()));
        auto* stats = window.currentPage()->findChild<StatsRow*>();
        QString resultWhenBackedUp;
        QString capitalWhenBackedUp;
        // The texts are taken in the first round that finds the file. Read after the wait, they
        // could have been filled in meanwhile and would hide a backup that came too soon.
        QVERIFY(waitUntil([&] {
            if (!QFileInfo::exists(backupFile))
                return false;
            resultWhenBackedUp = stats->resultCard()->content().value;
            capitalWhenBackedUp = stats->returnCard()->content().hint;
            return true;
        }));
        // The trade's result and the account's capital were both on screen by the time the copy
        // was there.
        QCOMPARE(resultWhenBackedUp, QStringLiteral("NT$1,500.00"));
        QCOMPARE(capitalWhenBackedUp, QStringLiteral("本金 NT$100,000.00"));
    }
};

} // namespace pennaro

// Runs the tests with a home folder made for them, so the user's own files and settings are left
// alone.
int main(int argc, char** argv)
{
    return pennaro::test::runInThrowAwayHome<pennaro::SettingsPageTest>(argc, argv);
}

#include "settings_page_test.moc"

/*
 * Drives the accounts screen as a user would, with clicks and keys on real widgets, and checks
 * both what it shows and what reaches the database. A test that needs data makes a database in a
 * temporary directory, fills it, opens the page and waits for its cards. Dialogs are modal, so
 * their checks are handed to `onModal` before the click that opens them, and a flag tells
 * afterwards that they ran. Some checks need no window and call the capital helpers directly.
 */
#include "app/destinations.h"
#include "app/main_window.h"
#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/accounts/account_card.h"
#include "ui/accounts/account_dialog.h"
#include "ui/accounts/accounts_page.h"
#include "ui/home/home_page.h"
#include "ui/home/title_bar.h"
#include "ui/search/search_page.h"
#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/menu_popup.h"
#include "ui/widgets/snack_bar.h"

#include "screen_test_support.h"

#include <SQLiteCpp/Database.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

namespace pennaro {
namespace {

using test::await;
using test::onModal;
using test::saveScreen;

// A journal on a temporary file and a window whose root page is a placeholder for the home screen.
struct Harness {
    // The order of these members matters: the database path comes from `dir`, and destruction runs
    // backwards, so the window with its pages goes before the database they refer to, and the
    // directory goes last.
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("journal.sqlite"))};
    MainWindow window{new QWidget};
    // Counts up over all trades of this harness, so that no two of them get the same hash text.
    int hashes = 0;

    Harness()
    {
        window.resize(900, 640);
        window.show();
    }

    // Pushes the page on top of the root, which makes the window's depth 2. Callers wait for the
    // cards with `QTRY_COMPARE` instead of reading them straight away.
    AccountsPage* open()
    {
        auto* page = new AccountsPage(db);
        window.pushPage(page);
        return page;
    }

    // Writes the row directly, without the dialog and so without its trimming and checks of the
    // capital. Returns the id of the new row, which `addTrades` takes.
    std::int64_t addAccount(const QString& name, const QString& broker, const QString& type,
                            const QString& currency, const QString& capital)
    {
        AccountsCompanion row = AccountsCompanion::insert(name);
        row.broker = broker;
        row.type = type;
        row.currency = currency;
        row.initialCapital = capital;
        return await(db.insertAccount(row));
    }

    void addTrades(std::int64_t account, int count)
    {
        // The trades differ only in date, one day further back each, and in hash, a running number
        // padded with zeros to 64 characters. Calls for different accounts go on with the same
        // count.
        for (int i = 0; i < count; ++i) {
            TradesCompanion trade =
                TradesCompanion::insert(QStringLiteral("stock_tw"),
                                        QStringLiteral("2330"),
                                        QStringLiteral("1"),
                                        QStringLiteral("100"),
                                        QStringLiteral("TWD"),
                                        QStringLiteral("100"),
                                        QStringLiteral("TWD"),
                                        QDateTime::currentDateTime().addDays(-i),
                                        QStringLiteral("1"),
                                        QStringLiteral("0.03125"),
                                        QString::number(++hashes).rightJustified(64, QLatin1Char('0')));
            trade.accountId = account;
            await(db.insertTrade(trade));
        }
    }

    // Three accounts in three currencies and types: the seeded one renamed, a US broker, an exchange.
    void fillThree()
    {
        // Only these three columns are set, so the seeded account with id 1 keeps its type and its
        // currency. The capitals of the three accounts are chosen for display: an exponent, a half
        // to round, and a plain number.
        AccountsCompanion first;
        first.name = QStringLiteral("元大台股");
        first.broker = QStringLiteral("元大證券");
        first.initialCapital = QStringLiteral("1e6");
        await(db.updateAccount(1, first));
        addAccount(QStringLiteral("Firstrade 美股"),
                   QStringLiteral("Firstrade"),
                   QStringLiteral("海外券商"),
                   QStringLiteral("USD"),
                   QStringLiteral("5000.5"));
        addAccount(QStringLiteral("幣安"),
                   QString(),
                   QStringLiteral("加密交易所"),
                   QStringLiteral("USDT"),
                   QStringLiteral("20000"));
    }
};

// The cards' detail lines in the order the page shows them, so one comparison covers text and
// order.
QStringList detailTexts(AccountsPage* page)
{
    QStringList texts;
    for (AccountCard* card : page->cards())
        texts << card->detailText();
    return texts;
}

// Finds a child by its object name at any depth. The result is null when there is none, and
// callers use it unchecked, so a renamed widget crashes the test here.
template <class T>
T* named(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QLineEdit* field(QDialog* dialog, const char* name) { return named<QLineEdit>(dialog, name); }

// Typed as the user would, including text QTest cannot send as key presses.
void typeInto(QLineEdit* edit, const QString& text) { edit->insert(text); }

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

} // namespace

// Slots that need a database make their own, so no test sees rows of another and their order
// doesn't matter. The application's theme is what they share.
class AccountsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Makes a test fail when Qt logs a warning about a style sheet it can't use, or about a
        // queued signal whose argument type it can't pass. Such warnings would otherwise go by
        // unnoticed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet|cannot queue")));
        buildDarkTheme(*qApp);
    }

    void capitalTexts_data()
    {
        QTest::addColumn<QString>("capital");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exponent") << "1e6"
                                  << "TWD"
                                  << "NT$1000000";
        QTest::newRow("USDT uses $") << "250"
                                     << "USDT"
                                     << "$250";
        // The half tells the rounding rules apart: rounding to even would show $5000.
        QTest::newRow("half away from zero") << "5000.5"
                                             << "USD"
                                             << "$5001";
        QTest::newRow("blank is zero") << "  "
                                       << "TWD"
                                       << "NT$0";
        // Text that can't be read as a number isn't replaced by zero; it is shown unchanged behind
        // the symbol, so an old bad value stays visible.
        QTest::newRow("unreadable as typed") << "1,000"
                                             << "TWD"
                                             << "NT$1,000";
        QTest::newRow("minus before the symbol") << "-1000"
                                                 << "TWD"
                                                 << "-NT$1000";
    }

    void capitalTexts()
    {
        QFETCH(QString, capital);
        QFETCH(QString, currency);
        QFETCH(QString, shown);
        QCOMPARE(AccountCard::capitalText(capital, currency), shown);
    }

    void storedCapitalRefusesWhatIsNotANumber()
    {
        // Blanks around the number go, but its spelling stays: 1e6 is not written out as 1000000,
        // and the trailing zero of -12.50 below is kept.
        QCOMPARE(storedCapital(QStringLiteral(" 1e6 ")), std::optional<QString>(QStringLiteral("1e6")));
        QCOMPARE(storedCapital(QStringLiteral("   ")), std::optional<QString>(QStringLiteral("0")));
        // A negative number passes here, since this function only decides whether the text is a
        // number. `capitalProblem` is the one that refuses it.
        QCOMPARE(storedCapital(QStringLiteral("-12.50")), std::optional<QString>(QStringLiteral("-12.50")));
        // Grouping commas are refused rather than dropped, so the user has to type the number
        // without them.
        QVERIFY(!storedCapital(QStringLiteral("1,000,000")));
        QVERIFY(!storedCapital(QStringLiteral("abc")));
        // Full-width digits, point and minus are stored in their ASCII forms, readable everywhere.
        QCOMPARE(storedCapital(QStringLiteral("　１２３４５．６ ")),
                 std::optional<QString>(QStringLiteral("12345.6")));
        QCOMPARE(storedCapital(QStringLiteral("－５")), std::optional<QString>(QStringLiteral("-5")));
    }

    void listsEveryAccountWithItsTypeCapitalAndCurrency()
    {
        Harness h;
        h.fillThree();
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 3);
        // The third account was given no broker, so its line starts with the capital instead of an
        // empty part and a separator. The type isn't in this line; it has a widget of its own,
        // checked below.
        QCOMPARE(detailTexts(page),
                 (QStringList{QStringLiteral("元大證券　本金 NT$1000000　TWD"),
                              QStringLiteral("Firstrade　本金 $5001　USD"),
                              QStringLiteral("本金 $20000　USDT")}));
        AccountCard* first = page->cards().first();
        QCOMPARE(named<QLabel>(first, "accountName")->text(), QStringLiteral("元大台股"));
        QCOMPARE(named<QAbstractButton>(page->cards().at(2), "accountType")->text(),
                 QStringLiteral("加密交易所"));
        QCOMPARE(first->editButton()->toolTip(), QStringLiteral("編輯"));
        QCOMPARE(first->deleteButton()->toolTip(), QStringLiteral("刪除"));
        // Deleting is possible because there are three accounts. The single card left in a later
        // test has this button disabled.
        QVERIFY(first->deleteButton()->isEnabled());
        QCOMPARE(named<QLabel>(page, "pageTitle")->text(), QStringLiteral("帳戶管理"));
        QCOMPARE(page->addButton()->text(), QStringLiteral("新增帳戶"));
        QVERIFY(named<QLabel>(page, "explanation")
                    ->text()
                    .startsWith(QStringLiteral("每個帳戶有自己的起始本金")));
        QVERIFY(!named<QLabel>(page, "emptyText")->isVisible());
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("accounts_three.png")));

        // A click selects a card; Esc leaves the screen.
        click(page->cards().at(1));
        QVERIFY(page->cards().at(1)->hasFocus());
        QVERIFY(saveScreen(&h.window, QStringLiteral("accounts_selected.png")));
        QTest::keyClick(page->cards().at(1), Qt::Key_Escape);
        // A depth of 1 means that only the root page is left.
        QTRY_COMPARE(h.window.depth(), 1);
    }

    void addingAnAccountUsesTheDialogsFieldsAndDefaults()
    {
        Harness h;
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 1);
        // Has to be set up before the click that opens the dialog. A failing check inside returns
        // from the lambda only, while the test function goes on; QtTest still records the failure.
        const auto ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("新增帳戶"));
            QCOMPARE(dialog->width(), 420);
            QLineEdit* name = field(dialog, "accountNameEdit");
            // Asks the dialog and not the application for the focus, so the check also holds when
            // the window system hasn't made the dialog active.
            QCOMPARE(dialog->focusWidget(), name);
            QCOMPARE(name->placeholderText(), QStringLiteral("例如：元大台股"));
            QCOMPARE(field(dialog, "accountBrokerEdit")->placeholderText(), QStringLiteral("例如：元大證券"));
            auto* type = named<QComboBox>(dialog, "accountTypeCombo");
            auto* currency = named<QComboBox>(dialog, "accountCurrencyCombo");
            QCOMPARE(type->count(), 7);
            QCOMPARE(type->currentText(), QStringLiteral("現股"));
            QCOMPARE(type->itemText(6), QStringLiteral("模擬帳戶"));
            QCOMPARE(currency->count(), 3);
            QCOMPARE(currency->currentText(), QStringLiteral("TWD"));
            // These labels are looked up by their text, so all of them are gathered first. The
            // caption doubles as the failure message, which tells which one is absent.
            QStringList captions;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                captions << label->text();
            for (const char* caption : {"帳戶名稱",
                                        "券商／交易所（選填）",
                                        "帳戶類型",
                                        "幣別",
                                        "起始本金",
                                        "報酬率以此為分母。每個帳戶各自計算，不會互相混淆。"})
                QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
            QVERIFY(field(dialog, "accountCapitalEdit")->inputMethodHints() & Qt::ImhFormattedNumbersOnly);

            // The blanks around the name, broker and capital are there on purpose: the stored
            // values compared below have none, so the dialog must trim them.
            typeInto(name, QStringLiteral("  國泰複委託 "));
            typeInto(field(dialog, "accountBrokerEdit"), QStringLiteral(" 國泰證券 "));
            type->setCurrentText(QStringLiteral("複委託"));
            currency->setCurrentText(QStringLiteral("USD"));
            typeInto(field(dialog, "accountCapitalEdit"), QStringLiteral(" 3000 "));
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_add_dialog.png")));
            // Enter saves.
            QTest::keyClick(field(dialog, "accountCapitalEdit"), Qt::Key_Return);
        });
        click(page->addButton());
        // Without this check the test could pass although the dialog never opened and none of the
        // checks in the lambda ran.
        QTRY_VERIFY(*ran);
        QTRY_COMPARE(page->cards().size(), 2);
        // Read from the database and not from the card, so the test covers what was saved; the
        // card's own text is checked at the end.
        const Account added = await(h.db.getAccounts()).last();
        QCOMPARE(added.name, QStringLiteral("國泰複委託"));
        QCOMPARE(added.broker, QStringLiteral("國泰證券"));
        QCOMPARE(added.type, QStringLiteral("複委託"));
        QCOMPARE(added.currency, QStringLiteral("USD"));
        QCOMPARE(added.initialCapital, QStringLiteral("3000"));
        QCOMPARE(added.isActive, true);
        QCOMPARE(page->cards().last()->detailText(), QStringLiteral("國泰證券　本金 $3000　USD"));
    }

    void aCapitalThatIsNotANumberKeepsTheDialogOpen()
    {
        Harness h;
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 1);
        // Two saves in one dialog: the first is refused and leaves it open with the message and
        // the focus on the capital, the second is accepted.
        const auto ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            typeInto(field(dialog, "accountNameEdit"), QStringLiteral("永豐大戶"));
            QLineEdit* capital = field(dialog, "accountCapitalEdit");
            typeInto(capital, QStringLiteral("1,000,000"));
            click(named<QPushButton>(dialog, "saveButton"));
            QVERIFY(dialog->isVisible());
            QLabel* error = named<QLabel>(dialog, "accountCapitalError");
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), QStringLiteral("「起始本金」不是有效數字"));
            QCOMPARE(dialog->focusWidget(), capital);
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_capital_refused.png")));
            // Still the one seeded account, read while the dialog is open, so the refused save
            // wrote nothing.
            QCOMPARE(await(h.db.getAccounts()).size(), 1);
            // Typing takes the message away (its room stays until the next save, so nothing below
            // moves); an exponent is a number and is kept as typed.
            capital->clear();
            QVERIFY(error->text().isEmpty());
            typeInto(capital, QStringLiteral("1e6"));
            click(named<QPushButton>(dialog, "saveButton"));
            QVERIFY(!dialog->isVisible());
        });
        click(page->addButton());
        QTRY_VERIFY(*ran);
        QTRY_COMPARE(page->cards().size(), 2);
        // The database keeps the exponent as typed, while the card shows the same capital written
        // out.
        QCOMPARE(await(h.db.getAccounts()).last().initialCapital, QStringLiteral("1e6"));
        QCOMPARE(page->cards().last()->detailText(), QStringLiteral("本金 NT$1000000　TWD"));
    }

    // A capital of −1000 was stored, shown as "NT$-1000" and summed into the capital of every return.
    void aCapitalBelowZeroKeepsTheDialogOpen()
    {
        // An empty result means there is no problem. Full-width characters count as their ASCII
        // forms, so －５ is negative; -0 is not below zero and passes, and blank stands for zero.
        QCOMPARE(capitalProblem(QStringLiteral("-1000")), QStringLiteral("「起始本金」不能是負數"));
        QCOMPARE(capitalProblem(QStringLiteral("－５")), QStringLiteral("「起始本金」不能是負數"));
        QCOMPARE(capitalProblem(QStringLiteral("-0")), QString());
        QCOMPARE(capitalProblem(QStringLiteral("  ")), QString());
        QCOMPARE(capitalProblem(QStringLiteral("abc")), QStringLiteral("「起始本金」不是有效數字"));
        Harness h;
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 1);
        // Kept for the comparison at the end, so the test doesn't depend on the capital the seeded
        // account comes with.
        const QString before = await(h.db.getAccounts()).first().initialCapital;
        const auto ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            QLineEdit* capital = field(dialog, "accountCapitalEdit");
            // The field already holds the account's capital, and `typeInto` inserts at the cursor,
            // so without clearing the two texts would run together.
            capital->clear();
            typeInto(capital, QStringLiteral("-1000"));
            click(named<QPushButton>(dialog, "saveButton"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(named<QLabel>(dialog, "accountCapitalError")->text(),
                     QStringLiteral("「起始本金」不能是負數"));
            QCOMPARE(dialog->focusWidget(), capital);
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_negative_capital.png")));
            // The refusal leaves the dialog open, so the test has to close it itself. Cancelling
            // also shows that the refused value isn't saved on the way out.
            click(named<QPushButton>(dialog, "cancelButton"));
        });
        click(page->cards().first()->editButton());
        QTRY_VERIFY(*ran);
        QCOMPARE(await(h.db.getAccounts()).first().initialCapital, before);
    }

    void editingWritesOnlyTheDialogsColumns()
    {
        Harness h;
        h.fillThree();
        // Three columns that the dialog has no fields for. They must come through the edit
        // unchanged, which would fail if the whole row were written back from the fields.
        AccountsCompanion extra;
        extra.sortOrder = std::int64_t(5);
        extra.note = OptText(QStringLiteral("保留"));
        extra.feeProfile = QStringLiteral("vip");
        const std::int64_t id = await(h.db.getAccounts()).at(1).id;
        await(h.db.updateAccount(id, extra));
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 3);
        // Looked up by id because the sort order set above moves the account: it was second in the
        // database list and is the last of the three cards.
        AccountCard* card = nullptr;
        for (AccountCard* c : page->cards())
            card = c->account().id == id ? c : card;
        QVERIFY(card);
        const auto ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("編輯帳戶"));
            QCOMPARE(field(dialog, "accountNameEdit")->text(), QStringLiteral("Firstrade 美股"));
            QCOMPARE(field(dialog, "accountBrokerEdit")->text(), QStringLiteral("Firstrade"));
            QCOMPARE(named<QComboBox>(dialog, "accountTypeCombo")->currentText(), QStringLiteral("海外券商"));
            QCOMPARE(named<QComboBox>(dialog, "accountCurrencyCombo")->currentText(), QStringLiteral("USD"));
            QLineEdit* capital = field(dialog, "accountCapitalEdit");
            QCOMPARE(capital->text(), QStringLiteral("5000.5"));
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_edit_dialog.png")));
            capital->clear(); // blank means 0
            named<QComboBox>(dialog, "accountCurrencyCombo")->setCurrentText(QStringLiteral("USDT"));
            click(named<QPushButton>(dialog, "saveButton"));
        });
        click(card->editButton());
        QTRY_VERIFY(*ran);
        // Index 2 is the edited account, moved to the end by its sort order. The blank capital now
        // shows as $0, with the symbol that USDT shares with USD.
        QTRY_COMPARE(page->cards().at(2)->detailText(), QStringLiteral("Firstrade　本金 $0　USDT"));
        Account stored;
        for (const Account& a : await(h.db.getAccounts()))
            stored = a.id == id ? a : stored;
        QCOMPARE(stored.initialCapital, QStringLiteral("0"));
        QCOMPARE(stored.currency, QStringLiteral("USDT"));
        QCOMPARE(stored.sortOrder, std::int64_t(5));
        QCOMPARE(stored.note, OptText(QStringLiteral("保留")));
        QCOMPARE(stored.feeProfile, QStringLiteral("vip"));
    }

    void aBlankNameSavesNothing()
    {
        Harness h;
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 1);
        const QList<Account> before = await(h.db.getAccounts());
        auto ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            typeInto(field(dialog, "accountNameEdit"), QStringLiteral("   "));
            // An unreadable capital normally keeps the dialog open. Here it closes all the same,
            // so a blank name is dealt with before the capital is looked at.
            typeInto(field(dialog, "accountCapitalEdit"), QStringLiteral("oops"));
            click(named<QPushButton>(dialog, "saveButton"));
            QVERIFY(!dialog->isVisible());
        });
        click(page->addButton());
        QTRY_VERIFY(*ran);
        // The same rule when editing: saving with the name cleared closes the dialog and leaves
        // the account its old name. `ran` is assigned again, so each dialog gets its own flag.
        ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            field(dialog, "accountNameEdit")->clear();
            click(named<QPushButton>(dialog, "saveButton"));
        });
        click(page->cards().first()->editButton());
        QTRY_VERIFY(*ran);
        // A cancelled dialog changes nothing either.
        ran = onModal(QStringLiteral("AccountDialog"), [&](QDialog* dialog) {
            typeInto(field(dialog, "accountNameEdit"), QStringLiteral("改名"));
            click(named<QPushButton>(dialog, "cancelButton"));
        });
        click(page->cards().first()->editButton());
        QTRY_VERIFY(*ran);
        // One comparison of the full lists covers all three dialogs: no account was added and none
        // was changed.
        QCOMPARE(await(h.db.getAccounts()), before);
    }

    void deletingAnAccountWithTradesTakesThemAlong()
    {
        Harness h;
        const std::int64_t doomed = h.addAccount(QStringLiteral("舊帳戶"),
                                                 QString(),
                                                 QStringLiteral("期貨"),
                                                 QStringLiteral("TWD"),
                                                 QStringLiteral("0"));
        // Twelve trades for the account to be deleted, a count that must turn up in the question,
        // on the button and in the message. The two on account 1 have to survive.
        h.addTrades(doomed, 12);
        h.addTrades(1, 2);
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 2);
        const auto ran = onModal(QStringLiteral("DeleteAccountDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("刪除帳戶「舊帳戶」"));
            QCOMPARE(named<QLabel>(dialog, "deleteText")->text(),
                     QStringLiteral("這個帳戶底下的 12 筆交易會一起刪掉，無法復原。\n\n"
                                    "如果只是想換個名字或改本金，請用旁邊的編輯。\n"
                                    "擔心誤刪的話，先到「設定」備份一份再回來。"));
            auto* confirm = named<QPushButton>(dialog, "confirmButton");
            QCOMPARE(confirm->text(), QStringLiteral("連同 12 筆交易一起刪"));
            QCOMPARE(named<QPushButton>(dialog, "cancelButton")->text(), QStringLiteral("取消"));
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_delete_with_trades.png")));
            click(confirm);
        });
        click(page->cards().last()->deleteButton());
        QTRY_VERIFY(*ran);
        // The card goes and the message comes after the dialog has closed, so both are waited for.
        QTRY_COMPARE(page->cards().size(), 1);
        QTRY_COMPARE(test::snackText(&h.window), QStringLiteral("已刪除「舊帳戶」與底下 12 筆交易"));
        // Counted in the database, since the message alone would not prove that the trades are
        // gone, or that those of the other account are still there.
        QCOMPARE(await(h.db.countTradesOf(doomed)), 0);
        QCOMPARE(await(h.db.countTradesOf(1)), 2);
        // The one account left cannot be deleted, and says why.
        AccountCard* last = page->cards().first();
        QVERIFY(!last->deleteButton()->isEnabled());
        QCOMPARE(last->deleteButton()->toolTip(), QStringLiteral("至少要留一個帳戶"));
        QVERIFY(saveScreen(&h.window, QStringLiteral("accounts_single.png")));
    }

    void deletingAnAccountWithoutTradesAsksPlainlyAndSaysNothing()
    {
        Harness h;
        h.addAccount(QStringLiteral("模擬"),
                     QString(),
                     QStringLiteral("模擬帳戶"),
                     QStringLiteral("USD"),
                     QStringLiteral("10000"));
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 2);
        // Dismissed first: nothing happens.
        auto ran = onModal(QStringLiteral("DeleteAccountDialog"), [&](QDialog* dialog) {
            QCOMPARE(named<QLabel>(dialog, "deleteText")->text(),
                     QStringLiteral("這個帳戶沒有任何交易，可以直接刪除。"));
            QCOMPARE(named<QPushButton>(dialog, "confirmButton")->text(), QStringLiteral("刪除"));
            QVERIFY(saveScreen(dialog, QStringLiteral("accounts_delete_empty.png")));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The last card is the account just added, which has no trades. The question therefore
        // names no number, and the button says only 刪除.
        click(page->cards().last()->deleteButton());
        QTRY_VERIFY(*ran);
        QCOMPARE(await(h.db.getAccounts()).size(), 2);
        QCOMPARE(h.window.depth(), 2); // Esc closed the dialog, not the screen

        // The Delete key on a selected card asks the same question.
        ran = onModal(QStringLiteral("DeleteAccountDialog"),
                      [&](QDialog* dialog) { click(named<QPushButton>(dialog, "confirmButton")); });
        // The click comes first because it gives the card the focus, and a card handles the Delete
        // key while it has it.
        click(page->cards().last());
        QTest::keyClick(page->cards().last(), Qt::Key_Delete);
        QTRY_VERIFY(*ran);
        QTRY_COMPARE(page->cards().size(), 1);
        // No message this time: the account took no trades with it, and the card vanishing is the
        // only sign.
        QCOMPARE(test::snackText(&h.window), QString());

        // On the only account the key does nothing.
        click(page->cards().first());
        QTest::keyClick(page->cards().first(), Qt::Key_Delete);
        // There is no event to wait for when nothing should happen, so the test gives a dialog 50
        // ms to appear before checking that none did.
        QTest::qWait(50);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void aRefusedDeleteIsShownAsASnackBar()
    {
        Harness h;
        const std::int64_t other = h.addAccount(QStringLiteral("副帳戶"),
                                                QString(),
                                                QStringLiteral("現股"),
                                                QStringLiteral("TWD"),
                                                QStringLiteral("0"));
        AccountsPage* page = h.open();
        QTRY_COMPARE(page->cards().size(), 2);
        // Another account goes while the question is open, so this one has become the last.
        const auto ran = onModal(QStringLiteral("DeleteAccountDialog"), [&](QDialog* dialog) {
            // `deleteAccount` returns something that tests false when the deletion went through,
            // hence the negation. The other account is now gone, and the confirmation that follows
            // is refused.
            QVERIFY(!await(h.db.deleteAccount(other)));
            click(named<QPushButton>(dialog, "confirmButton"));
        });
        click(page->cards().first()->deleteButton());
        QTRY_VERIFY(*ran);
        // The page had offered the deletion while two accounts existed, so the refusal has to come
        // from the later step and be passed on to the user. The account is still there.
        QTRY_COMPARE(test::snackText(&h.window), QStringLiteral("至少要留一個帳戶。要換名字請用編輯。"));
        QCOMPARE(await(h.db.getAccounts()).size(), 1);
    }

    void withoutAccountsItSaysSo()
    {
        Harness h;
        // Plain SQL, because `deleteAccount` refuses to remove the last account and the empty
        // state can't be reached through it.
        await(h.db.run([](SQLite::Database& connection) { connection.exec("DELETE FROM accounts"); }));
        AccountsPage* page = h.open();
        auto* empty = named<QLabel>(page, "emptyText");
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("還沒有帳戶"));
        QVERIFY(page->cards().isEmpty());
    }

    void theHomeScreenOpensAccountsAndSearch()
    {
        // Set up by hand because `Harness` has a placeholder as root page and this test needs the
        // real home screen. Database and rate service are declared before the window, so they
        // outlive the pages that use them.
        QTemporaryDir dir;
        AppDatabase db(dir.filePath(QStringLiteral("journal.sqlite")));
        // A loopback address and a short timeout, so the test depends on no outside service and
        // doesn't wait long for one.
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:1")), std::chrono::milliseconds(200));
        auto* home = new HomePage(db, fx);
        // Connects the home screen's signals to the pages they open, before the window is shown
        // and any key is sent.
        wireHomeDestinations(*home, db, fx);
        MainWindow window(home);
        window.resize(1100, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* titleBar = home->findChild<HomeTitleBar*>();
        QVERIFY(titleBar->searchButton()->isEnabled());
        // Waits until the accounts have been loaded into the menu. With one account it has 4
        // entries, and the last of them opens the accounts screen.
        QTRY_COMPARE(titleBar->accountMenu()->entries().size(), 4);
        // A copy, whose `value` is used further down to find the entry again.
        const MenuEntry manage = titleBar->accountMenu()->entries().last();
        QCOMPARE(manage.title, QStringLiteral("帳戶管理"));
        QVERIFY(manage.enabled);

        // Ctrl+F opens the search with the field ready for typing; Esc comes back.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<SearchPage*>(window.currentPage()));
        auto* search = qobject_cast<SearchPage*>(window.currentPage());
        QTRY_COMPARE(QApplication::focusWidget(), search->queryField());
        QTest::keyClick(search->queryField(), Qt::Key_Escape);
        QTRY_COMPARE(window.currentPage(), home);

        // The chip's "帳戶管理" opens the accounts screen; the home screen reloads its accounts after.
        QTest::mouseClick(titleBar->accountChip(), Qt::LeftButton);
        QTRY_VERIFY(titleBar->accountMenu()->isVisible());
        // The click goes to the menu itself, at the centre of the rectangle it reports for the
        // entry with this value, so the test doesn't depend on pixel positions.
        QTest::mouseClick(titleBar->accountMenu(),
                          Qt::LeftButton,
                          {},
                          titleBar->accountMenu()->entryRect(manage.value).center());
        QTRY_VERIFY(qobject_cast<AccountsPage*>(window.currentPage()));
        // The home screen's shortcut sleeps while another screen covers it.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        // Again a wait for something that must not happen. A depth of 2 means root and accounts
        // screen; a search page would have made it 3.
        QTest::qWait(50);
        QCOMPARE(window.depth(), 2);
        // Added behind the pages' backs while the accounts screen covers the home screen, so the
        // menu can only learn of it by loading the accounts again.
        AccountsCompanion row = AccountsCompanion::insert(QStringLiteral("新帳戶"));
        await(db.insertAccount(row));
        click(window.currentPage()->findChild<QToolButton*>(QStringLiteral("backButton")));
        QTRY_COMPARE(window.currentPage(), home);
        // One entry more than the 4 at the start, for the account added meanwhile.
        QTRY_COMPARE(titleBar->accountMenu()->entries().size(), 5);
    }
};

} // namespace pennaro

PENNARO_SCREEN_TEST_MAIN(pennaro::AccountsPageTest)

#include "accounts_page_test.moc"

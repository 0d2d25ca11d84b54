/*
 * Drives the CSV import page inside a real main window, with a journal database on a temporary
 * file, and checks the texts shown, the trades stored and how many pages the window holds. A test
 * builds its own Harness, opens a page, loads a file through loadFile and waits for the returned
 * future. It then reads the page back with small lookups that find widgets by object name or type.
 * Imports finish later than the click that starts them, so tests poll for the summary dialog or
 * the snack bar, or hold the database worker on a gate to look at the running state. Screenshots
 * are saved on the way and compared with nothing here.
 */
#include "app/main_window.h"
#include "ui/theme/theme.h"
#include "data/app_database.h"
#include "data/import_run.h"
#include "services/fx_service.h"
#include "ui/import/import_page.h"
#include "ui/import/notices_card.h"
#include "ui/import/switch_tile.h"
#include "domain/trading/settings_keys.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/popup_keys.h"
#include "screen_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <memory>

namespace pennaro {
namespace {

// A Taiwanese broker's realised P&L statement: round trips with a realised result, two fee columns
// and a dividend line without a quantity.
const QString kPnlStatement = QStringLiteral(
    "成交日期,股票代號,股票名稱,買賣別,成交股數,買入均價,賣出均價,手續費,交易稅,已實現損益,委託書號\n"
    "2024/03/04 09:12:00,2330,台積電,買進,1000,690,712,1998,2136,17866,B1203\n"
    "2024/03/05 10:41:00,2317,鴻海,賣出,2000,151,148.5,845,888,3267,B1204\n"
    "2024/03/06 11:02:00,2454,聯發科,買進,200,1010,985,572,591,-6163,B1205\n"
    "2024/03/07 09:00:00,0056,元大高股息,配息,,,,0,0,1520,\n"
    "2024/03/08 13:24:00,2603,長榮,買進,3000,168,173.5,1457,1561,13482,B1206\n"
    "2024/03/11 09:45:00,2882,國泰金,買進,5000,45.2,46.1,642,691,3167,B1207\n");

// Trade confirmations: one buy or sell per row, with a price but no realised result.
const QString kConfirmations =
    QStringLiteral("成交時間,商品代號,買賣別,成交股數,成交價,手續費,交易稅,委託書號\n"
                   "2024-03-04 09:05:12,2330,買進,1000,580,826,0,A0001\n"
                   "2024-03-04 13:10:40,2330,賣出,1000,590,840,1770,A0002\n"
                   "2024-03-05 09:30:00,2454,買進,200,1010,287,0,A0003\n");

// One ledger line with a type and an amount but no side, quantity or price. That is the shape the
// page is expected to recognise as a cash-flow export and not as trades.
const QString kCashFlow = QStringLiteral("Date(UTC),Type,Amount,Asset,Symbol,Transaction ID\n"
                                         "2024-03-01 08:00:00,Funding Fee,-0.52,USDT,BTCUSDT,T1\n");

// The folder comes from a compile definition. mkpath also succeeds when the folder is already
// there, so calling this for each picture is fine, and its result is dropped because a missing
// folder makes the save itself fail.
QString screensDir()
{
    const QString dir = QStringLiteral(PENNARO_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}

// The suffix of the name picks the image format. A failed QVERIFY returns from this helper alone:
// the test is marked as failed, but the calling function runs on.
void saveScreen(const QPixmap& shot, const QString& name)
{
    QVERIFY(shot.save(screensDir() + QLatin1Char('/') + name));
}

// Waits until the page shows a file it was asked to load.
bool loaded(const QFuture<void>& load)
{
    // The wait keeps the event loop turning, so work the load posts back to this thread can run;
    // blocking on the future would hold that up. True means the load ended, not that the file was
    // accepted: a missing file gives true as well, so callers still have to check what the page
    // shows.
    return QTest::qWaitFor([&] { return load.isFinished(); }, 20000);
}

// Lets posted layout requests run, as the event loop would before the next paint.
void settle()
{
    // Handling one layout request can post another for a nested layout, so a single pass may leave
    // inner widgets at their old size. Three passes are a fixed number and not a wait for some
    // condition.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Round trips with unique order ids, enough rows for the progress bar.
QString longStatement(int rows)
{
    // The headers name an entry price, an exit price and a realised result, so the rows are
    // complete round trips and an import stores one trade per row.
    QString text =
        QStringLiteral("Trade Time,Symbol,Side,Qty,Entry Price,Exit Price,Realized PnL,Order ID\n");
    for (int i = 0; i < rows; ++i) {
        // Rows 0, 3, 6 and so on are shorts, which earn when the price falls, so the sign of the
        // move is turned for them below.
        const bool isShort = i % 3 == 0;
        // Multiplication and remainder come before the subtraction, so the move runs from -300 to
        // 599. Row 1 gives 37 - 300 = -263, an exit price of 41737.
        const int move = i * 37 % 900 - 300;               // exit minus entry, in dollars
        // Counted in whole cents so that the printed result agrees exactly with prices and
        // quantity: 0.05 of a one-dollar move is 5 cents. Row 0 is a short with move -300, hence
        // 1500 cents or 15.00; row 1 is a buy with move -263, hence -13.15.
        const int pnlCents = (isShort ? -move : move) * 5; // 0.05 BTC
        // The day stays within 1 to 28, which is valid in January. Day and minute together repeat
        // after 420 rows, so it is the order id that keeps rows apart in long files.
        text += QStringLiteral("2024-01-%1 10:%2:00,BTCUSDT,%3,0.05,42000,%4,%5,ORD%6\n")
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(isShort ? QStringLiteral("Sell") : QStringLiteral("Buy"))
                    .arg(42000 + move)
                    .arg(QString::number(pnlCents / 100.0, 'f', 2))
                    .arg(i);
    }
    return text;
}

// One journal on a temporary file, a rates service that cannot reach anything, and a main window
// with a placeholder home page under the import page.
struct Harness {
    // The order of these members matters. The folder must exist before the database takes its path
    // from it, and members are destroyed in reverse: the window goes first, while the database and
    // the rates service given to its pages are still alive, and the folder is removed last.
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("journal.sqlite"))};
    // A loopback address keeps the tests off the network, so their results do not hang on a rate
    // fetched from outside.
    FxService fx{QUrl(QStringLiteral("http://127.0.0.1:1")), std::chrono::milliseconds(2000)};
    // The placeholder counts as a page, so the window's depth is 1 when the import page is closed
    // and 2 while it is open. The depth checks in the tests rest on this.
    MainWindow window{new QWidget};

    Harness()
    {
        // A fixed size keeps the pictures comparable from run to run. The window has to be shown
        // as well, because isVisible is false for a widget inside a hidden window and many checks
        // ask for it.
        window.resize(1280, 860);
        window.show();
    }

    // Pushes a new import page and hands back a guarded pointer. The page is deleted some time
    // after it is left, and the pointer then turns null, which tests use to see that it is really
    // gone. The account id is the one preferred for the rows; without it the page chooses by
    // itself.
    QPointer<ImportPage> open(std::optional<std::int64_t> accountId = std::nullopt)
    {
        auto* page = new ImportPage(db, fx, accountId);
        window.pushPage(page);
        return page;
    }

    QString write(const QString& name, const QString& text) const { return writeBytes(name, text.toUtf8()); }

    // Writing to a name used before replaces the old content. The file is closed when the QFile
    // goes out of scope, so its bytes are flushed before the caller gets the path. The path is
    // returned whether or not the file could be opened.
    QString writeBytes(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
};

// Finds a widget by type and object name. The warning for a missing one is matched by the pattern
// set in init, so a wrong name fails the test by itself, even where the caller does not check the
// pointer.
template <class T>
T* child(QWidget* page, const QString& name)
{
    T* found = page->findChild<T*>(name);
    if (found == nullptr)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// Collects the preview rows in the order findChildren gives them. isHidden asks whether the label
// itself was hidden, so a hidden ancestor does not empty the list. The text comes from the label's
// "line" property, independent of what the label draws.
QStringList previewLines(QWidget* page)
{
    QStringList lines;
    for (const QLabel* label : page->findChildren<QLabel*>(QStringLiteral("previewLine")))
        if (!label->isHidden())
            lines.append(label->property("line").toString());
    return lines;
}

// Null when the current mode has no such field. Unlike child it gives no warning, because several
// tests take the missing combo as the expected result, for instance "price" in round-trip mode.
QComboBox* mappingCombo(QWidget* page, const QString& key)
{
    return page->findChild<QComboBox*>(QStringLiteral("mappingCombo_") + key);
}

// The fallback text sets a field that does not exist apart from a field that exists but is
// unmapped, which reads "（不對應）".
QString shownColumn(QWidget* page, const QString& key)
{
    const QComboBox* combo = mappingCombo(page, key);
    return combo ? combo->currentText() : QStringLiteral("<none>");
}

// Empty while no message is showing, so it can be polled until one appears. The bar belongs to the
// window and not to the page, hence the search from the window.
QString snackText(MainWindow& window)
{
    const auto* bar = window.findChild<SnackBar*>();
    return bar && bar->isVisible() ? bar->text() : QString();
}

// Accepts null because callers pass a guarded page pointer that may have been cleared while they
// poll. The dialog is found as a child of the page, and not finding it means that no summary has
// been made yet.
QDialog* summaryDialog(QWidget* page)
{
    return page ? page->findChild<QDialog*>(QStringLiteral("importSummaryDialog")) : nullptr;
}

// The dialog must not be null here; callers first wait until summaryDialog finds one.
QString summaryOf(QDialog* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("summaryText"))->text();
}

// The window with the dialog drawn over it behind a scrim, as the user sees it.
QPixmap withDialog(QWidget& window, QDialog& dialog)
{
    // Grabbing the window draws its own widgets alone. The dialog is a separate top-level window
    // and would be missing, so it is grabbed by itself and painted over the middle.
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(0, 0, 0, 140));
    const QPixmap box = dialog.grab();
    painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
    return shot;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once at the
// start and init before each test. Journal, window and files are made anew in each test, so no
// test needs another to have run before it.
class ImportPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before anything asks for a standard path: test mode moves the settings and
        // data locations away from those the user's own programs use.
        QStandardPaths::setTestModeEnabled(true);
        buildDarkTheme(*qApp);
        // The cast succeeds because the test's main function creates a QApplication, so the
        // pointer can be dereferenced without a check.
        PopupKeys::install(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    // Set before each test because Qt Test forgets the pattern when a test function ends. It
    // matches "stylesheet" and "style sheet" in any case, so a broken style rule fails the test,
    // and also the "no child" warning that the child helper prints.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet|no child"))); }

    void showsHelpUntilAFileIsLoaded()
    {
        Harness h;
        // No file is loaded in this test, so both ways out at the end must close the page without
        // a question. A modal question here would have no handler to answer it.
        const QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* button = child<QPushButton>(page, QStringLiteral("fileButton"));
        QCOMPARE(button->text(), QStringLiteral("選擇 CSV 檔案"));
        QVERIFY(child<QLabel>(page, QStringLiteral("helpText"))->isVisible());
        QVERIFY(child<QLabel>(page, QStringLiteral("helpText"))
                    ->text()
                    .startsWith(QStringLiteral("支援任何交易所／券商匯出的 CSV。\n")));
        QVERIFY(!child<QPushButton>(page, QStringLiteral("importButton"))->isVisible());
        saveScreen(h.window.grab(), QStringLiteral("import_no_file.png"));

        // An unreadable file is a message, and the page stays as it was.
        QVERIFY(loaded(page->loadFile(h.dir.filePath(QStringLiteral("missing.csv")))));
        // Compared without retrying: the message has to be up by the time the load's future has
        // finished.
        QCOMPARE(snackText(h.window), QStringLiteral("讀取檔案失敗"));
        QCOMPARE(button->text(), QStringLiteral("選擇 CSV 檔案"));

        // The back button closes the page.
        QTest::mouseClick(child<QToolButton>(page, QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(h.window.depth(), 1);

        // So does Esc.
        const QPointer<ImportPage> again = h.open();
        auto* file = child<QPushButton>(again, QStringLiteral("fileButton"));
        // The key is sent to a focused button, as when a user presses Esc after tabbing to it, so
        // this also checks that the button lets the key through to whatever closes the page.
        file->setFocus();
        QTest::keyClick(file, Qt::Key_Escape);
        QCOMPARE(h.window.depth(), 1);
    }

    // With a file loaded, leaving asks first; Esc on an open drop-down closes only its list.
    void leavingAFileLoadedAsksFirst()
    {
        Harness h;
        QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("trades.csv"), longStatement(3)))));
        settle();
        auto* assets = child<QComboBox>(page, QStringLiteral("assetClassCombo"));
        QVERIFY(assets != nullptr);
        assets->setFocus();
        assets->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        // An open drop-down is a window of its own, and the key has to go to the widget holding
        // the focus inside it. If none has it, the popup itself gets the key.
        QWidget* list = QApplication::activePopupWidget()->focusWidget();
        QTest::keyClick(list != nullptr ? list : QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        // Still two pages deep, so the Esc that closed the list was not also taken as leaving the
        // page.
        QCOMPARE(h.window.depth(), 2);
        // The offscreen platform leaves giving the window the keyboard back to the test.
        QApplication::setActiveWindow(&h.window);

        QString question;
        // The handler has to be in place before the key press. The question is modal, and keyClick
        // does not come back until it has been answered, which is why the flag can be checked
        // straight after.
        const auto stayed = test::onModal(QStringLiteral("discardDialog"), [&](QDialog* dialog) {
            // Copied out while the dialog exists, since the comparison is made after it has
            // closed.
            question = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
            saveScreen(withDialog(h.window, *dialog), QStringLiteral("import_leave_asks.png"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("discardStay")), Qt::LeftButton);
        });
        auto* file = child<QPushButton>(page, QStringLiteral("fileButton"));
        file->setFocus();
        QTest::keyClick(file, Qt::Key_Escape);
        QVERIFY(*stayed);
        QCOMPARE(question, QStringLiteral("放棄這個檔案的匯入設定？"));
        QCOMPARE(h.window.depth(), 2);
        // Staying keeps more than the page: the file is still loaded too, as its name on the
        // button shows.
        QVERIFY(!page.isNull());
        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("已選：trades.csv"));

        // The second round answers the other way and leaves through the back button, so Esc and
        // the button are both seen to ask.
        const auto left = test::onModal(QStringLiteral("discardDialog"), [](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("discardLeave")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(page, QStringLiteral("backButton")), Qt::LeftButton);
        QVERIFY(*left);
        QCOMPARE(h.window.depth(), 1);
    }

    // The file dialog opens in the folder last used for an import.
    void theFileDialogOpensWhereTheLastFileWas()
    {
        Harness h;
        QTemporaryDir exports;
        // Awaited before the page is opened, so the folder is stored by the time the button looks
        // for it.
        test::await(h.db.setSetting(QString::fromLatin1(keys::folderImport), exports.path()));
        QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QString opened;
        const auto asked = test::onModal(QStringLiteral("importFileDialog"), [&](QDialog* dialog) {
            // Both sides of the later comparison go through QDir, so a difference in how the path
            // is written, such as a trailing separator, does not count.
            opened = QDir(qobject_cast<QFileDialog*>(dialog)->directory()).absolutePath();
        });
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("fileButton")), Qt::LeftButton);
        // Polled because the dialog need not have opened when the click returns.
        QTRY_VERIFY(*asked);
        QCOMPARE(opened, QDir(exports.path()).absolutePath());
        // Nothing remembered (or gone): the Downloads folder, never the program's own folder.
        QCOMPARE(startFolder(std::nullopt, downloadsFolder()),
                 QFileInfo(downloadsFolder()).isDir() ? downloadsFolder() : QDir::homePath());
        // Here the remembered folder does not exist and the fallback is empty, so neither can be
        // used. The check says what the answer must not be and leaves open which folder is chosen.
        QVERIFY(startFolder(QStringLiteral("/no/such/folder"), QString()) !=
                QCoreApplication::applicationDirPath());
    }

    void loadsABrokerStatementAndGuessesItsMapping()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("已實現損益_202403.csv"), kPnlStatement))));

        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("已選：已實現損益_202403.csv"));
        QVERIFY(!child<QLabel>(page, QStringLiteral("helpText"))->isVisible());
        // The header is not counted, but the dividend line is: a row of the file is counted
        // whether or not it can be imported.
        QCOMPARE(child<QLabel>(page, QStringLiteral("rowCount"))->text(), QStringLiteral("共 6 列資料"));

        // Headers alone are enough for the guess. The statement has a realised result and two
        // prices, so the page picks round-trip mode, which has entry and exit fields and no single
        // price field.
        QCOMPARE(shownColumn(page, QStringLiteral("datetime")), QStringLiteral("成交日期"));
        QCOMPARE(shownColumn(page, QStringLiteral("symbol")), QStringLiteral("股票代號"));
        QCOMPARE(shownColumn(page, QStringLiteral("direction")), QStringLiteral("買賣別"));
        QCOMPARE(shownColumn(page, QStringLiteral("quantity")), QStringLiteral("成交股數"));
        QCOMPARE(shownColumn(page, QStringLiteral("entry")), QStringLiteral("買入均價"));
        QCOMPARE(shownColumn(page, QStringLiteral("exit")), QStringLiteral("賣出均價"));
        QCOMPARE(shownColumn(page, QStringLiteral("realizedPnl")), QStringLiteral("已實現損益"));
        QCOMPARE(shownColumn(page, QStringLiteral("fee")), QStringLiteral("手續費"));
        QCOMPARE(shownColumn(page, QStringLiteral("orderId")), QStringLiteral("委託書號"));
        QVERIFY(mappingCombo(page, QStringLiteral("price")) == nullptr);

        // "（不對應）" first, then every column by its header.
        const QComboBox* combo = mappingCombo(page, QStringLiteral("fee"));
        // Eleven columns and the unmapped entry make twelve. Index 0 is therefore "no column" and
        // index n is the nth column counted from one, which the other tests rely on when they map
        // a field by number.
        QCOMPARE(combo->count(), 12);
        QCOMPARE(combo->itemText(0), QStringLiteral("（不對應）"));
        QCOMPARE(combo->itemText(3), QStringLiteral("股票名稱"));

        QCOMPARE(shownColumn(page, QStringLiteral("tax")), QStringLiteral("交易稅"));
        // Fee and tax each have their column: nothing to explain.
        QVERIFY(!child<NoticesCard>(page, QStringLiteral("noticesCard"))->isVisible());

        // The dividend line is no trade: it is skipped, with its reason.
        QCOMPARE(previewLines(page),
                 (QStringList{
                     QStringLiteral("✓ 2024/03/04 09:12  2330  做多 1000 · 損益 17866"),
                     QStringLiteral("✓ 2024/03/05 10:41  2317  做空 2000 · 損益 3267"),
                     QStringLiteral("✓ 2024/03/06 11:02  2454  做多 200 · 損益 -6163"),
                     QStringLiteral("略過：股息或利息"),
                     QStringLiteral("✓ 2024/03/08 13:24  2603  做多 3000 · 損益 13482"),
                 }));
        // Five of the six rows are previewed. Round trips read a buy as long and a sale as short.
        // Index 3 is the dividend line, drawn muted since skipping it is no error, while a row
        // that can be imported carries no variant.
        const auto labels = page->findChildren<QLabel*>(QStringLiteral("previewLine"));
        QCOMPARE(labels[3]->property("variant").toString(), QStringLiteral("muted"));
        QVERIFY(labels[0]->property("variant").toString().isEmpty());
        // The counts cover the whole file, not just the previewed rows, and are polled because
        // they may arrive after the load has finished. 5 + 1 + 0 gives back the six rows.
        QTRY_COMPARE(child<QLabel>(page, QStringLiteral("summaryLine"))->text(),
                     QStringLiteral("共 6 列：5 列可匯入、1 列略過、0 列無法解析"));

        // The options card: asset classes in their order, the file's guessed, its quote currency
        // following it until one is typed, upper-cased.
        auto* asset = child<QComboBox>(page, QStringLiteral("assetClassCombo"));
        QCOMPARE(asset->count(), 6);
        QCOMPARE(asset->itemText(0), QStringLiteral("台股"));
        QCOMPARE(asset->currentText(), QStringLiteral("台股"));
        auto* quote = child<QLineEdit>(page, QStringLiteral("quoteEdit"));
        QCOMPARE(quote->text(), QStringLiteral("TWD"));
        // Index 2 is US stocks. Nothing has been typed in the currency field yet, so it follows
        // the asset class from TWD to USD.
        asset->setCurrentIndex(2);
        QCOMPARE(quote->text(), QStringLiteral("USD"));
        quote->clear();
        // Sent as key presses because setText would not raise the edit signal that real typing
        // does.
        QTest::keyClicks(quote, QStringLiteral("twd"));
        QCOMPARE(quote->text(), QStringLiteral("TWD"));
        asset->setCurrentIndex(0);
        QCOMPARE(quote->text(), QStringLiteral("TWD"));
        QCOMPARE(child<QComboBox>(page, QStringLiteral("accountCombo"))->currentText(),
                 QStringLiteral("預設帳戶"));
        QVERIFY(child<QCheckBox>(page, QStringLiteral("roundTripSwitch"))->isChecked());
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_loaded.png"));

        // Further down: the mapping, the preview and the import button.
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        QCOMPARE(button->text(), QStringLiteral("開始匯入"));
        auto* scroll = page->findChild<QScrollArea*>();
        // The button lies below the visible part of the page. The layouts are settled after
        // scrolling so that the picture shows the new position.
        scroll->ensureWidgetVisible(button);
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_loaded_bottom.png"));
    }

    void switchingTheModeGuessesAgain()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("confirmations.csv"), kConfirmations))));

        // A side and a price per row: fills, grouped into trades, the round-trip switch off.
        auto* toggle = child<QCheckBox>(page, QStringLiteral("roundTripSwitch"));
        // Chosen from the file without a click: these rows have one price each and no realised
        // result, so they cannot be finished round trips.
        QVERIFY(!toggle->isChecked());
        QCOMPARE(shownColumn(page, QStringLiteral("price")), QStringLiteral("成交價"));
        QCOMPARE(shownColumn(page, QStringLiteral("side")), QStringLiteral("買賣別"));
        QCOMPARE(previewLines(page),
                 (QStringList{
                     QStringLiteral("✓ 2024/03/04 09:05  2330  買進 1,000 @ 580"),
                     QStringLiteral("✓ 2024/03/04 13:10  2330  賣出 1,000 @ 590"),
                     QStringLiteral("✓ 2024/03/05 09:30  2454  買進 200 @ 1,010"),
                 }));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_single_mode.png"));
        // Unmaps the symbol by hand before the switch. When the column is back after the switch,
        // the mapping was guessed afresh and not carried over.
        mappingCombo(page, QStringLiteral("symbol"))->setCurrentIndex(0);

        // As round trips these rows have neither a realised result nor both prices.
        toggle->click();
        QVERIFY(toggle->isChecked());
        QVERIFY(mappingCombo(page, QStringLiteral("price")) == nullptr);
        // The file's single price column is not taken for an entry price. A guess that did so
        // would make rows look like half-filled round trips.
        QCOMPARE(shownColumn(page, QStringLiteral("entry")), QStringLiteral("（不對應）"));
        // The manual change is gone with the new guess.
        QCOMPARE(shownColumn(page, QStringLiteral("symbol")), QStringLiteral("商品代號"));
        // The same reason on three rows: a round trip needs either the realised result or both
        // prices, and these rows have neither.
        QCOMPARE(previewLines(page), QStringList(3, QStringLiteral("✕ 需有已實現損益，或進場+出場價")));

        // A click on the row's title flips the switch too.
        auto* tile = page->findChild<SwitchTile*>();
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, tile->height() / 2));
        QVERIFY(!toggle->isChecked());
        QVERIFY(mappingCombo(page, QStringLiteral("price")) != nullptr);
    }

    void choosingAColumnChangesThePreview()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("statement.csv"), kPnlStatement))));

        QComboBox* symbol = mappingCombo(page, QStringLiteral("symbol"));
        symbol->setCurrentIndex(0);
        // Compared at once, without waiting, so the preview has to be rebuilt while the combo's
        // change is being handled.
        QCOMPARE(previewLines(page).first(), QStringLiteral("✕ 缺商品"));
        symbol->setCurrentIndex(3); // 股票名稱
        QCOMPARE(previewLines(page).first(),
                 QStringLiteral("✓ 2024/03/04 09:12  台積電  做多 1000 · 損益 17866"));

        // Without a realised result the two prices are the details.
        mappingCombo(page, QStringLiteral("realizedPnl"))->setCurrentIndex(0);
        QCOMPARE(previewLines(page).first(),
                 QStringLiteral("✓ 2024/03/04 09:12  台積電  做多 1000 · 進 690 → 出 712"));
        // The dividend line stays skipped whatever is mapped.
        QCOMPARE(previewLines(page)[3], QStringLiteral("略過：股息或利息"));
    }

    void separateDateAndTimeColumnsAndTheFilesZone()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        const QString csv = QStringLiteral("成交日期,成交時間,商品代號,買賣別,成交股數,成交價\n"
                                           "2024/03/04,09:01:02,2330,買進,1000,601\n"
                                           "2024/03/05,13:30:00,2317,賣出,2000,150.5\n");
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("fills.csv"), csv))));
        // Puts the page in fill mode whatever was guessed; if the switch is already off, this
        // changes nothing. The single price field and the date field beside the time are checked
        // in this mode.
        child<QCheckBox>(page, QStringLiteral("roundTripSwitch"))->setChecked(false);
        // The time column names no day: the date column beside it is guessed to go with it.
        QCOMPARE(shownColumn(page, QStringLiteral("datetime")), QStringLiteral("成交時間"));
        QCOMPARE(shownColumn(page, QStringLiteral("date")), QStringLiteral("成交日期"));
        QCOMPARE(previewLines(page),
                 QStringList({QStringLiteral("✓ 2024/03/04 09:01  2330  買進 1,000 @ 601"),
                              QStringLiteral("✓ 2024/03/05 13:30  2317  賣出 2,000 @ 150.5")}));
        // A date column with a time column is enough for the trade time.
        mappingCombo(page, QStringLiteral("datetime"))->setCurrentIndex(0);
        // Index 2 is the file's second column. The date field still points to the first, so date
        // and time are joined again although the combined field is now empty, and the preview line
        // must come out the same as before.
        mappingCombo(page, QStringLiteral("time"))->setCurrentIndex(2); // 成交時間
        QVERIFY(child<QPushButton>(page, QStringLiteral("importButton"))->isEnabled());
        QCOMPARE(previewLines(page).first(), QStringLiteral("✓ 2024/03/04 09:01  2330  買進 1,000 @ 601"));

        auto* zone = child<QComboBox>(page, QStringLiteral("fileZoneCombo"));
        QCOMPARE(zone->currentText(), QStringLiteral("本機時間"));
        QCOMPARE(zone->count(), 6);
        zone->setCurrentIndex(2);
        QCOMPARE(zone->currentText(), QStringLiteral("美東（紐約）"));
        // The file's times are read as New York wall time and shown in the machine's zone. On 4
        // March 2024 New York is five hours behind UTC, so 09:01 is 14:01 UTC and shows as 22:01
        // on a machine at UTC+8. Computing the expected text the same way lets the test pass in
        // whichever zone it runs.
        const QString shown = QDateTime(QDate(2024, 3, 4), QTime(9, 1, 2), QTimeZone("America/New_York"))
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        QCOMPARE(previewLines(page).first(),
                 QStringLiteral("✓ ") + shown + QStringLiteral("  2330  買進 1,000 @ 601"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_file_zone.png"));
    }

    void noticesTurnRedForACashFlowLedger()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("ledger.csv"), kCashFlow))));
        auto* notices = child<NoticesCard>(page, QStringLiteral("noticesCard"));
        QVERIFY(notices->isVisible());
        // More than a hint: the card has to be in its error state, since exporting a different
        // file is the remedy and no mapping helps.
        QVERIFY(notices->isError());
        QVERIFY(notices->text().contains(QStringLiteral(
            "• 這份檔案看起來是「資金流水」而非逐筆成交紀錄，請改匯出交易紀錄（Trade History）")));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_cash_flow.png"));

        // A file with nothing to explain shows no card; a blank header reads as its column number.
        QVERIFY(loaded(page->loadFile(
            h.write(QStringLiteral("plain.csv"),
                    QStringLiteral("Date,Symbol,Qty,Realized PnL,\n2024-01-02,AAPL,1,5,x\n")))));
        // The card found before the second load is still the one in use. It is hidden again, so a
        // notice about the previous file does not linger.
        QVERIFY(!notices->isVisible());
        // The header line ends in a comma, which makes a fifth column with no name. It sits at
        // index 5 because index 0 is the unmapped entry.
        QCOMPARE(mappingCombo(page, QStringLiteral("fee"))->itemText(5), QStringLiteral("欄5"));
    }

    void importsRowsThenSkipsThemAsDuplicates()
    {
        Harness h;
        const QString path = h.write(QStringLiteral("statement.csv"), kPnlStatement);
        QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(loaded(page->loadFile(path)));
        // Asset class and currency are set explicitly because the stored values are compared
        // below. With TWD the rate to TWD is 1, so no rates service is needed.
        child<QComboBox>(page, QStringLiteral("assetClassCombo"))->setCurrentIndex(0);
        auto* quote = child<QLineEdit>(page, QStringLiteral("quoteEdit"));
        quote->setText(QStringLiteral("TWD"));

        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        // Made before the click, so the run cannot finish while the running state is being
        // checked.
        test::WorkerGate gate(h.db);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("匯入中…"));
        QVERIFY(!button->isEnabled());
        QVERIFY(!child<QWidget>(page, QStringLiteral("importProgress"))->isVisible()); // a short file
        // Has to be opened before waiting for the summary, which cannot appear while the worker is
        // held.
        gate.open();

        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        QDialog* dialog = summaryDialog(page);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("匯入完成"));
        // The four counts add up to the six rows: five stored, one dividend line skipped, no
        // duplicates and nothing unreadable. The reason for skipping is broken down in brackets.
        QCOMPARE(
            summaryOf(dialog),
            QStringLiteral("成功匯入：5 筆\n重複略過：0 筆\n略過：1 筆（股息或利息 1）\n無法解析：0 筆"));
        QCOMPARE(button->text(), QStringLiteral("開始匯入"));
        QVERIFY(button->isEnabled());
        // The dialog can be found as a child of the page before it is on screen, so the picture
        // waits for it to be visible.
        QTRY_VERIFY(dialog->isVisible());
        saveScreen(withDialog(h.window, *dialog), QStringLiteral("import_summary.png"));

        const QList<Trade> trades = h.db.getTrades().result();
        QCOMPARE(trades.size(), 5);
        QStringList refs;
        for (const Trade& trade : trades) {
            QCOMPARE(trade.source, QStringLiteral("csv"));
            QCOMPARE(trade.assetClass, AssetClassX::code(AssetClass::stockTw));
            QCOMPARE(trade.quoteCurrency, QStringLiteral("TWD"));
            QCOMPARE(trade.fxToTwd, QStringLiteral("1"));
            refs.append(trade.sourceRef.value_or(QString()));
        }
        // Sorted because the order in which the journal returns trades is not what is being
        // tested. The references are the order numbers of the file; the dividend line has none and
        // is not stored.
        refs.sort();
        QCOMPARE(refs,
                 (QStringList{QStringLiteral("B1203"),
                              QStringLiteral("B1204"),
                              QStringLiteral("B1205"),
                              QStringLiteral("B1206"),
                              QStringLiteral("B1207")}));

        // "好" is a proper button; it closes the dialog, and with rows stored the page closes too.
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("summaryOk"));
        QCOMPARE(ok->property("variant").toString(), QStringLiteral("filled"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("summaryOk")), Qt::LeftButton);
        // The depth drops as part of the click, but the page object is deleted later, so its
        // pointer is polled on the next line.
        QCOMPARE(h.window.depth(), 1);
        QTRY_VERIFY(page.isNull());

        // The same file again: every row is a duplicate, nothing is stored, and the page stays.
        page = h.open();
        QVERIFY(loaded(page->loadFile(path)));
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        dialog = summaryDialog(page);
        QCOMPARE(
            summaryOf(dialog),
            QStringLiteral("成功匯入：0 筆\n重複略過：5 筆\n略過：1 筆（股息或利息 1）\n無法解析：0 筆"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("summaryOk")), Qt::LeftButton);
        // With nothing stored the page stays open after the dialog closes, unlike the first run.
        QCOMPARE(h.window.depth(), 2);
        QCOMPARE(h.db.getTrades().result().size(), 5);
    }

    void rowsGoToThePreferredAccountWhenItExists()
    {
        Harness h;
        AccountsCompanion second = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        // Sorted after the default account, so the first account in the list is still the default
        // one that the fallback case expects.
        second.sortOrder = std::int64_t(1);
        const std::int64_t secondId = h.db.insertAccount(second).result();
        const QString path = h.write(QStringLiteral("confirmations.csv"), kConfirmations);

        const std::int64_t firstId = h.db.getAccounts().result().first().id;
        // Pairs of preferred and expected account. An id that exists is used as given; 999 belongs
        // to no account, so the rows must go to the first one.
        const QList<std::pair<std::int64_t, std::int64_t>> cases = {{secondId, secondId}, {999, firstId}};
        for (const auto& [preferred, expected] : cases) {
            QPointer<ImportPage> page = h.open(preferred);
            QVERIFY(loaded(page->loadFile(path)));
            // Polled because the list of accounts may be filled in after the file has loaded.
            // Starting the import before that could not show which account was chosen.
            QTRY_COMPARE(child<QComboBox>(page, QStringLiteral("accountCombo"))->currentText(),
                         preferred == secondId ? QStringLiteral("美股帳戶") : QStringLiteral("預設帳戶"));
            QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
            // Three fills: 2330 bought and sold, 2454 still held.
            QCOMPARE(summaryOf(summaryDialog(page)),
                     QStringLiteral("成功匯入：3 筆成交\n重複略過：0 筆\n無法解析：0 筆\n"
                                    "組成交易：2 筆（1 筆已平倉、1 筆持倉中）"));
            summaryDialog(page)->accept();
            QTRY_VERIFY(page.isNull());
            const QList<Trade> trades = h.db.getTrades().result();
            QCOMPARE(trades.size(), 2);
            for (const Trade& trade : trades) {
                // The account named in the combo and the account on the stored trades are separate
                // checks: the text alone would not show where the rows went.
                QCOMPARE(trade.accountId, expected);
                // Both trades were opened by a buy. The sale of 2330 closes its trade and does not
                // make one of its own.
                QCOMPARE(trade.side, OptText(QStringLiteral("buy")));
            }
            // Clears fills and trades between the cases, so the count of two trades holds for the
            // second case as well.
            h.db.run([](SQLite::Database& c) { c.exec("DELETE FROM fills; DELETE FROM trades"); })
                .waitForFinished();
        }
    }

    void aMappingChangedByHandIsRememberedForTheSameHeaders()
    {
        Harness h;
        const QString path = h.write(QStringLiteral("confirmations.csv"), kConfirmations);
        QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(path)));
        auto* guessAgain = child<QPushButton>(page, QStringLiteral("guessAgainButton"));
        // Hidden as long as the mapping is the page's own guess, since there is nothing remembered
        // to forget.
        QVERIFY(!guessAgain->isVisible());
        // By hand: no order number, the rows as US stocks in US dollars, into the second account.
        AccountsCompanion second = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        second.sortOrder = std::int64_t(1);
        // The account combo is left alone here, so this first run stores its trades in the default
        // account. The count by account at the end of the test depends on that.
        h.db.insertAccount(second).waitForFinished();
        mappingCombo(page, QStringLiteral("orderId"))->setCurrentIndex(0);
        // The currency follows the asset class from TWD to USD, so one change by hand alters two
        // settings.
        child<QComboBox>(page, QStringLiteral("assetClassCombo"))->setCurrentIndex(2);
        QCOMPARE(child<QLineEdit>(page, QStringLiteral("quoteEdit"))->text(), QStringLiteral("USD"));
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        summaryDialog(page)->accept();
        QTRY_VERIFY(page.isNull());
        for (const Trade& trade : h.db.getTrades().result()) {
            QCOMPARE(trade.assetClass, QStringLiteral("stock_us"));
            // With the order column unmapped the trades carry no reference, which shows that the
            // change by hand reached the import and not just the preview.
            QCOMPARE(trade.sourceRef, OptText());
        }

        // The same headers again: the remembered mapping applies, and says so.
        page = h.open();
        QVERIFY(loaded(page->loadFile(path)));
        // Polled because the stored mapping may be applied some time after the file itself has
        // been shown.
        QTRY_VERIFY(child<QPushButton>(page, QStringLiteral("guessAgainButton"))->isVisible());
        auto* notices = child<NoticesCard>(page, QStringLiteral("noticesCard"));
        QVERIFY(notices->text().startsWith(QStringLiteral("• 已套用上次此格式的欄位對應")));
        QCOMPARE(shownColumn(page, QStringLiteral("orderId")), QStringLiteral("（不對應）"));
        QCOMPARE(child<QComboBox>(page, QStringLiteral("assetClassCombo"))->currentText(),
                 QStringLiteral("美股"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_remembered.png"));
        // 重新猜測 forgets it: the guess is back, and the next file with these headers is guessed too.
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("guessAgainButton")), Qt::LeftButton);
        // Column and asset class both return to the guess, so forgetting covers the options as
        // well as the column mapping.
        QCOMPARE(shownColumn(page, QStringLiteral("orderId")), QStringLiteral("委託書號"));
        QCOMPARE(child<QComboBox>(page, QStringLiteral("assetClassCombo"))->currentText(),
                 QStringLiteral("台股"));
        QVERIFY(!child<QPushButton>(page, QStringLiteral("guessAgainButton"))->isVisible());
        QVERIFY(loaded(page->loadFile(path)));
        // An absence cannot be polled for, so the test gives a late lookup of the stored mapping
        // some time to bring the button back before it checks.
        QTest::qWait(100);
        QVERIFY(!child<QPushButton>(page, QStringLiteral("guessAgainButton"))->isVisible());

        // The account chosen on the screen is the one the rows go to.
        auto* account = child<QComboBox>(page, QStringLiteral("accountCombo"));
        // Both accounts must be listed before index 1 can mean the second one.
        QTRY_COMPARE(account->count(), 2);
        account->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        QCOMPARE(summaryOf(summaryDialog(page)),
                 QStringLiteral("成功匯入：3 筆成交\n重複略過：0 筆\n無法解析：0 筆\n"
                                "組成交易：2 筆（1 筆已平倉、1 筆持倉中）"));
        // Fills of another account are fills of their own: two trades in each account.
        const QList<Trade> trades = h.db.getTrades().result();
        // Two trades from the first run and two from this one. The summary reports no duplicates,
        // although the default account already holds the same fills.
        QCOMPARE(trades.size(), 4);
        QCOMPARE(std::count_if(trades.begin(), trades.end(), [](const Trade& t) { return t.accountId != 1; }),
                 2);
    }

    void aHeaderOnlyFileHasNothingToImport()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        // The second line has three cells but they are blank or a space, so it does not count as a
        // row.
        QVERIFY(loaded(page->loadFile(
            h.write(QStringLiteral("empty.csv"), QStringLiteral("成交時間,商品代號,成交股數\n,, \n")))));
        QCOMPARE(child<QLabel>(page, QStringLiteral("rowCount"))->text(), QStringLiteral("共 0 列資料"));
        QVERIFY(previewLines(page).isEmpty());
        QVERIFY(child<QLabel>(page, QStringLiteral("previewEmpty"))->isVisible());
        QCOMPARE(child<QLabel>(page, QStringLiteral("previewEmpty"))->text(),
                 QStringLiteral("檔案沒有資料列"));
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("開始匯入"));
        QVERIFY(button->isEnabled());
        // The click must not start a run. The button is checked at once, and the short wait would
        // catch a summary that came up late.
        QTest::qWait(200);
        QVERIFY(summaryDialog(page) == nullptr);

        // A file without any row says so and leaves the loaded one in place.
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("blank.csv"), QStringLiteral("\n\n")))));
        // Two line breaks give not even a header, so the load is refused and the earlier file
        // keeps its place. The header-only file above was accepted, with zero rows.
        QCOMPARE(snackText(h.window), QStringLiteral("檔案沒有資料列"));
        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("已選：empty.csv"));
    }

    void aFileThatIsNoTextShowsAMessageNotAMapping()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        // A small picture is encoded in memory, so the page gets the bytes of a genuine image and
        // has to judge the content.
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString message = QStringLiteral("這不是 CSV 文字檔，請選擇券商或交易所匯出的 .csv 檔案");
        QVERIFY(loaded(page->loadFile(h.writeBytes(QStringLiteral("chart.png"), png))));
        QTRY_COMPARE(snackText(h.window), message);
        QVERIFY(child<QLabel>(page, QStringLiteral("helpText"))->isVisible());
        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("選擇 CSV 檔案"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_not_a_csv.png"));

        // A loaded statement stays loaded when an archive is picked after it.
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("statement.csv"), kPnlStatement))));
        const QByteArray zip = QByteArray::fromHex("504b030414000000080000002100") + QByteArray(64, '\0');
        auto* fileButton = child<QPushButton>(page, QStringLiteral("fileButton"));
        auto* importButton = child<QPushButton>(page, QStringLiteral("importButton"));
        QVERIFY(importButton->isEnabled());
        // The future is kept and not awaited at once, so the state between start and end can be
        // checked. No events run up to the comparisons below, so loadFile itself must set the
        // button's text and disable both buttons before it returns.
        const QFuture<void> load = page->loadFile(h.writeBytes(QStringLiteral("export.zip"), zip));
        // While a file is read its button says so, and neither button starts anything.
        QCOMPARE(fileButton->text(), QStringLiteral("讀取中…"));
        QVERIFY(!fileButton->isEnabled());
        QVERIFY(!importButton->isEnabled());
        // Only the layouts, for the picture: other events could already show the file.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        saveScreen(h.window.grab(), QStringLiteral("import_reading.png"));
        QVERIFY(loaded(load));
        QVERIFY(fileButton->isEnabled());
        QVERIFY(importButton->isEnabled());
        QCOMPARE(fileButton->text(), QStringLiteral("已選：statement.csv"));
        // The refused file has touched neither the name nor the mapping; the statement could be
        // imported as it stands.
        QCOMPARE(shownColumn(page, QStringLiteral("symbol")), QStringLiteral("股票代號"));
    }

    void aWorkbookLoadsLikeItsCsvAndAnOldOneSaysWhy()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        // A broker's .xlsx: a notice sheet first, the statement on the second, times as dates.
        const QString workbook = QStringLiteral(PENNARO_FIXTURES_DIR "/xlsx/tw_broker_pnl.xlsx");
        // A workbook takes the same path as a text file. The checks that follow match those for
        // the CSV statement, apart from the number of rows.
        QVERIFY(loaded(page->loadFile(workbook)));
        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("已選：tw_broker_pnl.xlsx"));
        QCOMPARE(child<QLabel>(page, QStringLiteral("rowCount"))->text(), QStringLiteral("共 4 列資料"));
        QCOMPARE(shownColumn(page, QStringLiteral("datetime")), QStringLiteral("成交日期"));
        QCOMPARE(shownColumn(page, QStringLiteral("realizedPnl")), QStringLiteral("已實現損益"));
        // The same text as for the CSV statement's first row, so a date cell of the workbook has
        // to come out as the same time.
        QCOMPARE(previewLines(page).first(),
                 QStringLiteral("✓ 2024/03/04 09:12  2330  做多 1000 · 損益 17866"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_xlsx.png"));

        // An Excel 97-2003 workbook cannot be read: the message says what to do, the loaded file stays.
        const QByteArray old = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(1000, '\0');
        QVERIFY(loaded(page->loadFile(h.writeBytes(QStringLiteral("對帳單.xls"), old))));
        QTRY_COMPARE(
            snackText(h.window),
            QStringLiteral("舊版 Excel 格式（.xls）無法直接讀取，請在 Excel 另存為 .xlsx 或 CSV 後再匯入"));
        QCOMPARE(child<QPushButton>(page, QStringLiteral("fileButton"))->text(),
                 QStringLiteral("已選：tw_broker_pnl.xlsx"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_old_xls.png"));
    }

    void importWaitsForAColumnForEveryRequiredField()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("statement.csv"), kPnlStatement))));
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        auto* hint = child<QLabel>(page, QStringLiteral("requiredHint"));
        QVERIFY(button->isEnabled());
        QVERIFY(!hint->isVisible());
        QComboBox* symbol = mappingCombo(page, QStringLiteral("symbol"));
        // Remembers the guessed column so that it can be put back once the unmapped state has been
        // checked.
        const int column = symbol->currentIndex();
        symbol->setCurrentIndex(0); // （不對應）
        QVERIFY(!button->isEnabled());
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("請先為標示 * 的必填欄位選擇對應的欄，才能開始匯入"));
        settle();
        auto* scroll = page->findChild<QScrollArea*>();
        // The layouts were settled just before this, because the scroll range grows when the hint
        // appears. An earlier maximum would stop short of the bottom.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveScreen(h.window.grab(), QStringLiteral("import_required_unmapped.png"));
        // An optional field without a column blocks nothing.
        symbol->setCurrentIndex(column);
        mappingCombo(page, QStringLiteral("fee"))->setCurrentIndex(0);
        QVERIFY(button->isEnabled());
        QVERIFY(!hint->isVisible());
    }

    void withoutAnAccountNothingIsImported()
    {
        Harness h;
        // Done before the page is opened and waited for, so the page never sees an account.
        h.db.run([](SQLite::Database& c) { c.exec("DELETE FROM accounts"); }).waitForFinished();
        const QPointer<ImportPage> page = h.open();
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("statement.csv"), kPnlStatement))));
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The want of an account shows up after the click, as a message instead of a summary. By
        // then the button must be usable again, which the next lines check.
        QTRY_COMPARE_WITH_TIMEOUT(snackText(h.window), noAccountMessage, 30000);
        QCOMPARE(button->text(), QStringLiteral("開始匯入"));
        QVERIFY(button->isEnabled());
        QVERIFY(summaryDialog(page) == nullptr);
        QCOMPARE(h.db.getTrades().result().size(), 0);
    }

    void aLongFileShowsItsProgress()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(loaded(
            page->loadFile(h.write(QStringLiteral("binance_futures_trades.csv"), longStatement(20000)))));
        QCOMPARE(child<QLabel>(page, QStringLiteral("rowCount"))->text(), QStringLiteral("共 20000 列資料"));

        // The worker waits on a gate, so the run cannot end before the screen has been looked at.
        test::WorkerGate gate(h.db);
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        QTest::mouseClick(button, Qt::LeftButton);

        auto* bar = child<QProgressBar>(page, QStringLiteral("importProgress"));
        auto* text = child<QLabel>(page, QStringLiteral("importProgressText"));
        QCOMPARE(button->text(), QStringLiteral("匯入中…"));
        QVERIFY(!button->isEnabled());
        QVERIFY(bar->isVisible());
        // The bar counts rows of the file, not percent, and reads 0 of 20000 while the gate is
        // closed.
        QCOMPARE(bar->maximum(), 20000);
        QCOMPARE(text->text(), QStringLiteral("已處理 0 / 20000 列"));
        settle();
        // The margins leave some space around the text. The layouts are settled once before, so
        // that the newly shown bar has its place, and once after, so that the scrolling is in the
        // picture.
        page->findChild<QScrollArea*>()->ensureWidgetVisible(text, 50, 60);
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_progress.png"));
        gate.open();

        // The bar follows the batches; when a batch report is caught mid-run, that is the better picture.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 || summaryDialog(page) != nullptr, 120000);
        // The run may already be over when the wait ends, and then there is no progress left to
        // check; the earlier picture stands.
        if (summaryDialog(page) == nullptr) {
            QVERIFY(text->text().startsWith(QStringLiteral("已處理 ")));
            QVERIFY(text->text().endsWith(QStringLiteral(" / 20000 列")));
            settle();
            // Asked again because settling runs events, and the summary may have come up in the
            // meantime.
            if (summaryDialog(page) == nullptr)
                saveScreen(h.window.grab(), QStringLiteral("import_progress.png"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 120000);
        // With no row skipped the summary leaves that line out, unlike the summary of the
        // statement with the dividend.
        QCOMPARE(summaryOf(summaryDialog(page)),
                 QStringLiteral("成功匯入：20000 筆\n重複略過：0 筆\n無法解析：0 筆"));
        QVERIFY(!bar->isVisible());
    }

    void aFileOfFillsMakesTrades()
    {
        Harness h;
        QPointer<ImportPage> page = h.open();
        // kConfirmations and a sale of shares bought before the file.
        const QString file =
            kConfirmations + QStringLiteral("2024-03-06 09:00:00,2317,賣出,500,150,106,225,A0004\n");
        // Four fills: 2330 is bought and sold, 2454 is bought and still held, and 2317 is sold
        // without a buy before it. That makes one closed trade, one open trade and one single
        // sale.
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("fills.csv"), file))));
        auto* fills = child<QCheckBox>(page, QStringLiteral("fillsSwitch"));
        QVERIFY(fills->isVisible());
        QVERIFY(fills->isChecked());
        QCOMPARE(shownColumn(page, QStringLiteral("price")), QStringLiteral("成交價"));
        QCOMPARE(previewLines(page).first(), QStringLiteral("✓ 2024/03/04 09:05  2330  買進 1,000 @ 580"));
        auto* summary = child<QLabel>(page, QStringLiteral("summaryLine"));
        // The second line needs the fills of the whole file grouped, so it can come later than the
        // first. Its line break is the sign that it is there.
        QTRY_VERIFY(summary->text().contains(u'\n'));
        QCOMPARE(summary->text().section(u'\n', 1),
                 QStringLiteral("4 筆成交 → 2 筆交易（1 筆已平倉、1 筆持倉中）"));
        auto* notices = child<NoticesCard>(page, QStringLiteral("noticesCard"));
        QVERIFY(notices->text().contains(
            QStringLiteral("1 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出")));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_fills.png"));

        // Off, the same rows are single buys and sells again.
        fills->click();
        // The label is looked up afresh after the click. Without grouping, the arrow from fills to
        // trades must be gone from the text.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("summaryLine"))->text().contains(u'→'), false);
        // Turned on again so that the import below runs with grouping.
        fills->click();

        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        QCOMPARE(summaryOf(summaryDialog(page)),
                 QStringLiteral("成功匯入：4 筆成交\n重複略過：0 筆\n無法解析：0 筆\n"
                                "組成交易：2 筆（1 筆已平倉、1 筆持倉中）\n單筆買賣：1 筆\n"
                                "• 1 筆賣出找不到先前的買進（可能在檔案期間之前買進），已記為單筆賣出"));
        saveScreen(withDialog(h.window, *summaryDialog(page)), QStringLiteral("import_fills_done.png"));
        summaryDialog(page)->accept();
        QTRY_VERIFY(page.isNull());
        // Two grouped trades and the single sale, which is stored as a trade of its own.
        QCOMPARE(h.db.getTrades().result().size(), 3);
    }

    // A fill priced in another currency than its position's first is shown refused before the run, as
    // the run refuses it: a verdict of the whole file, which no row gives by itself.
    void aFillInASecondCurrencyOfItsPositionIsShownRefused()
    {
        Harness h;
        QPointer<ImportPage> page = h.open();
        // The second row sells 2330 in USD although its position was opened in TWD. The last row
        // sells the same 1000 shares in TWD, so the position still closes once the USD row has
        // been refused.
        const QString file = QStringLiteral("成交時間,股票代號,買賣別,成交股數,成交價,幣別\n"
                                            "2024/03/04 09:00:00,2330,買進,1000,580,TWD\n"
                                            "2024/03/04 09:20:00,2330,賣出,1000,19.6,USD\n"
                                            "2024/03/04 09:30:00,2317,買進,2000,150,TWD\n"
                                            "2024/03/04 09:40:00,2330,賣出,1000,590,TWD\n");
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("fills.csv"), file))));
        QVERIFY(child<QCheckBox>(page, QStringLiteral("fillsSwitch"))->isChecked());
        // Polled because this verdict comes after the row-by-row preview. value gives an empty
        // text when the list is shorter, where indexing would go out of range.
        QTRY_COMPARE(previewLines(page).value(1), QStringLiteral("✕ 同一商品出現兩種計價幣別"));
        QCOMPARE(previewLines(page),
                 (QStringList{QStringLiteral("✓ 2024/03/04 09:00  2330  買進 1,000 @ 580"),
                              QStringLiteral("✕ 同一商品出現兩種計價幣別"),
                              QStringLiteral("✓ 2024/03/04 09:30  2317  買進 2,000 @ 150"),
                              QStringLiteral("✓ 2024/03/04 09:40  2330  賣出 1,000 @ 590")}));
        // 3 + 0 + 1 covers the four rows. The three accepted fills give a closed trade for 2330
        // and an open one for 2317; the refused row takes no part in the grouping.
        QCOMPARE(child<QLabel>(page, QStringLiteral("summaryLine"))->text(),
                 QStringLiteral("共 4 列：3 列可匯入、0 列略過、1 列無法解析\n"
                                "3 筆成交 → 2 筆交易（1 筆已平倉、1 筆持倉中）"));
        QVERIFY(child<NoticesCard>(page, QStringLiteral("noticesCard"))
                    ->text()
                    .contains(QStringLiteral("同一商品出現兩種計價幣別：1 筆未匯入")));
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        settle();
        page->findChild<QScrollArea*>()->ensureWidgetVisible(button);
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_fills_other_currency.png"));

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 30000);
        // The finished run must agree with what was shown before it: three fills, one row refused
        // and the same two trades.
        QCOMPARE(summaryOf(summaryDialog(page)),
                 QStringLiteral("成功匯入：3 筆成交\n重複略過：0 筆\n無法解析：1 筆\n"
                                "組成交易：2 筆（1 筆已平倉、1 筆持倉中）\n"
                                "• 同一商品出現兩種計價幣別：1 筆未匯入"));
        summaryDialog(page)->accept();
    }

    void aCancelledRunStoresNothing()
    {
        Harness h;
        const QPointer<ImportPage> page = h.open();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(loaded(
            page->loadFile(h.write(QStringLiteral("binance_futures_trades.csv"), longStatement(4500)))));

        // Held so that the cancel button can be looked at and pressed while the run is certainly
        // still going.
        test::WorkerGate gate(h.db);
        auto* button = child<QPushButton>(page, QStringLiteral("importButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        auto* cancel = child<QPushButton>(page, QStringLiteral("cancelImportButton"));
        QVERIFY(cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("取消匯入"));
        QVERIFY(cancel->isEnabled());
        settle();
        page->findChild<QScrollArea*>()->ensureWidgetVisible(cancel, 50, 60);
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_cancel_offered.png"));

        QTest::mouseClick(cancel, Qt::LeftButton);
        // Pressing cancel makes a request and does not end the run. Until the worker has taken
        // note, both buttons stay disabled and the import button still says that it is importing.
        QCOMPARE(cancel->text(), QStringLiteral("取消中…"));
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("匯入中…"));
        settle();
        saveScreen(h.window.grab(), QStringLiteral("import_cancelling.png"));
        // The run can notice the request only once the worker moves on, so the message about the
        // cancelled import is awaited after this.
        gate.open();

        QTRY_COMPARE_WITH_TIMEOUT(snackText(h.window), QStringLiteral("已取消匯入，沒有儲存任何交易"), 60000);
        QVERIFY(summaryDialog(page) == nullptr);
        QVERIFY(!cancel->isVisible());
        QCOMPARE(button->text(), QStringLiteral("開始匯入"));
        QVERIFY(button->isEnabled());
        QCOMPARE(h.db.getTrades().result().size(), 0);
        QCOMPARE(h.window.depth(), 2); // the page stays, ready for another try

        // The same file imported again is all new.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(summaryDialog(page) != nullptr, 120000);
        // All 4500 rows are new, so the cancelled run has left nothing behind that would count as
        // a duplicate.
        QCOMPARE(summaryOf(summaryDialog(page)),
                 QStringLiteral("成功匯入：4500 筆\n重複略過：0 筆\n無法解析：0 筆"));
    }

    void leavingThePageDoesNotStopTheRun()
    {
        Harness h;
        // A rates service that takes the connection and never answers: the page is left while the
        // run still waits for its rates, which must not keep the run from starting.
        QTcpServer silent;
        // Listens before the service is built, because the system picks the port and the address
        // below needs it.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        FxService slowFx(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())),
                         std::chrono::milliseconds(1500));
        // Built by hand because Harness::open would pass the harness's own rates service.
        QPointer<ImportPage> page = new ImportPage(h.db, slowFx, std::nullopt);
        h.window.pushPage(page);
        QVERIFY(loaded(page->loadFile(h.write(QStringLiteral("long.csv"), longStatement(2500)))));
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("importButton")), Qt::LeftButton);
        // Pressed right after the start, with no handler for a question: once an import is
        // running, leaving must close the page without asking.
        QTest::mouseClick(child<QToolButton>(page, QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(h.window.depth(), 1);
        QTRY_VERIFY(page.isNull());
        // The page is gone by now, so rows appearing in the journal show that the run does not
        // depend on it. The timeout leaves room for the wait for rates as well as for the storing.
        QTRY_COMPARE_WITH_TIMEOUT(h.db.getTrades().result().size(), 2500, 120000);
        QVERIFY(QApplication::topLevelWidgets().count() >= 1);
        // A dialog is a top-level window, so one opened after the page had gone would be listed
        // here.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(top->objectName() != QStringLiteral("importSummaryDialog"));
    }
};

} // namespace pennaro

// Supplies main, with a QApplication because the tests use widgets. The class is declared in a
// source file, so its generated meta-object code has to be included below.
QTEST_MAIN(pennaro::ImportPageTest)
#include "import_page_test.moc"

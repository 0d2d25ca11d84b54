/*
 * Drives the main window shell through real, shown widgets and checks the page stack, the snack
 * bar and the theme by reading back state and painted pixels. A dark theme is applied once to the
 * application, and every test then builds its own MainWindow on the stack, so pages and bars are
 * not shared between tests. Colour checks grab the whole window and compare one pixel with a
 * Colors constant. The same run writes PNG pictures for viewing by eye; these are saved but not
 * compared with anything.
 */
#include "app/main_window.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

namespace pennaro {
namespace {

// A page that shows one of each themed control, so the theme can be checked by eye and by pixel.
struct ControlsPage {
    // Has no parent when built, so whoever takes the struct must hand it to an owner; the test
    // passes it to setRootPage(). The other pointers are descendants of this page and dangle once
    // it is deleted.
    QWidget* page = nullptr;
    QFrame* card = nullptr;
    QPushButton* filled = nullptr;
    QPushButton* outlined = nullptr;
    QPushButton* danger = nullptr;
    QLineEdit* symbol = nullptr;
    QLineEdit* note = nullptr;
    QComboBox* account = nullptr;
};

// The dynamic property "variant" is what the theme selects on. It is set here before the widget is
// first shown; for a widget already on screen the tests use setVariant() instead.
QLabel* label(const QString& text, const char* variant, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("variant", QString::fromLatin1(variant));
    return l;
}

QPushButton* button(const QString& text, const char* variant, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

// Builds the page from top to bottom: a bar across the full width, then a body with the card of
// controls on the left and tabs over a list on the right. Only the widgets that a test samples or
// drives later need a pointer in the result; the rest are reached through the picture alone.
ControlsPage buildControlsPage()
{
    ControlsPage c;
    c.page = new QWidget;
    auto* bar = new QFrame(c.page);
    bar->setProperty("variant", QStringLiteral("appBar"));
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(24, 0, 24, 0);
    barLayout->addWidget(label(QStringLiteral("新增交易"), "title", bar));
    barLayout->addStretch();
    auto* twd = button(QStringLiteral("TWD"), "segment", bar);
    auto* usd = button(QStringLiteral("USD"), "segment", bar);
    // Must come before setChecked(): a button that is not checkable ignores it, and the TWD
    // segment would then be painted unselected.
    twd->setCheckable(true);
    usd->setCheckable(true);
    twd->setChecked(true);
    barLayout->addWidget(twd);
    barLayout->addWidget(usd);

    c.card = new QFrame(c.page);
    c.card->setProperty("variant", QStringLiteral("card"));
    auto* grid = new QGridLayout(c.card);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    c.symbol = new QLineEdit(c.card);
    c.symbol->setPlaceholderText(QStringLiteral("例如 2330 或 AAPL"));
    c.note = new QLineEdit(c.card);
    c.note->setPlaceholderText(QStringLiteral("這筆交易的想法"));
    c.account = new QComboBox(c.card);
    c.account->addItems({QStringLiteral("主帳戶"), QStringLiteral("美股帳戶"), QStringLiteral("加密貨幣")});
    // A fixed date instead of today's keeps the saved picture the same from one day to the next.
    auto* date = new QDateEdit(QDate(2024, 3, 15), c.card);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    grid->addWidget(label(QStringLiteral("代號"), "fieldLabel", c.card), 0, 0);
    grid->addWidget(label(QStringLiteral("帳戶"), "fieldLabel", c.card), 0, 1);
    grid->addWidget(c.symbol, 1, 0);
    grid->addWidget(c.account, 1, 1);
    grid->addWidget(label(QStringLiteral("備註"), "fieldLabel", c.card), 2, 0);
    grid->addWidget(label(QStringLiteral("進場日期"), "fieldLabel", c.card), 2, 1);
    grid->addWidget(c.note, 3, 0);
    grid->addWidget(date, 3, 1);
    auto* quantity = new QDoubleSpinBox(c.card);
    quantity->setDecimals(0);
    // Raised before setValue(), because the spin box clamps to its range and the default maximum
    // is 99.99: 1000 would otherwise not be kept.
    quantity->setMaximum(1e9);
    quantity->setValue(1000);
    auto* stop = new QLineEdit(QStringLiteral("580"), c.card);
    stop->setEnabled(false);
    grid->addWidget(label(QStringLiteral("數量"), "fieldLabel", c.card), 4, 0);
    grid->addWidget(label(QStringLiteral("停損（停用）"), "fieldLabel", c.card), 4, 1);
    grid->addWidget(quantity, 5, 0);
    grid->addWidget(stop, 5, 1);

    auto* checks = new QHBoxLayout;
    auto* closedOnly = new QCheckBox(QStringLiteral("只看已平倉"), c.card);
    closedOnly->setChecked(true);
    checks->addWidget(closedOnly);
    checks->addWidget(new QCheckBox(QStringLiteral("含手續費"), c.card));
    auto* longSide = new QRadioButton(QStringLiteral("做多"), c.card);
    longSide->setChecked(true);
    checks->addWidget(longSide);
    checks->addWidget(new QRadioButton(QStringLiteral("做空"), c.card));
    checks->setSpacing(20);
    checks->addStretch();
    // Rows 6, 8, 10 and 12 hold no widget. Their minimum heights act as gaps between the groups,
    // so a new control must go in a row of its own and not in one of these.
    grid->setRowMinimumHeight(6, 12);
    grid->addLayout(checks, 7, 0, 1, 2);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(16);
    figures->addWidget(label(QStringLiteral("本月損益"), "secondary", c.card));
    figures->addWidget(label(QStringLiteral("+NT$12,345"), "profit", c.card));
    figures->addWidget(label(QStringLiteral("-NT$2,100"), "loss", c.card));
    figures->addWidget(label(QStringLiteral("今日虧損接近上限"), "caution", c.card));
    figures->addWidget(label(QStringLiteral("匯率於建立時固定"), "muted", c.card));
    figures->addStretch();
    grid->setRowMinimumHeight(8, 8);
    grid->addLayout(figures, 9, 0, 1, 2);

    auto* divider = new QFrame(c.card);
    divider->setFrameShape(QFrame::HLine);
    grid->setRowMinimumHeight(10, 8);
    grid->addWidget(divider, 11, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    c.filled = button(QStringLiteral("儲存交易"), "filled", c.card);
    c.outlined = button(QStringLiteral("取消"), "outlined", c.card);
    c.danger = button(QStringLiteral("刪除"), "danger", c.card);
    auto* disabled = button(QStringLiteral("儲存中…"), "filled", c.card);
    disabled->setEnabled(false);
    buttons->addWidget(button(QStringLiteral("清除"), "text", c.card));
    buttons->addStretch();
    buttons->addWidget(c.danger);
    buttons->addWidget(disabled);
    buttons->addWidget(c.outlined);
    buttons->addWidget(c.filled);
    grid->setRowMinimumHeight(12, 8);
    grid->addLayout(buttons, 13, 0, 1, 2);
    // The empty row 14 takes the spare height of the card, which keeps the rows above packed at
    // the top instead of spread apart.
    grid->setRowStretch(14, 1);

    auto* side = new QVBoxLayout;
    auto* tabs = new QTabBar(c.page);
    tabs->addTab(QStringLiteral("總覽"));
    tabs->addTab(QStringLiteral("策略"));
    tabs->addTab(QStringLiteral("錯誤"));
    auto* list = new QListWidget(c.page);
    for (int i = 1; i <= 30; ++i)
        list->addItem(QStringLiteral("2330 台積電 第 %1 筆").arg(i));
    // Rows count from 0 while the item texts count from 1, so this selects the item numbered 2 and
    // the picture shows both a selected and unselected rows.
    list->setCurrentRow(1);
    side->addWidget(tabs);
    side->addWidget(list, 1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(24, 20, 24, 24);
    body->setSpacing(20);
    // The stretch factors 3 and 2 share the width: about three fifths for the card and two fifths
    // for the side column, as far as minimum sizes allow.
    body->addWidget(c.card, 3);
    body->addLayout(side, 2);
    auto* layout = new QVBoxLayout(c.page);
    // No margins here, so that the bar reaches the window edges; the body layout carries its own
    // margins instead.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);
    return c;
}

QString screensDir()
{
    // PENNARO_SCREENS_DIR has to be defined by the build as a string literal, since QStringLiteral
    // accepts nothing else. The result of mkpath() is not looked at: if the directory can't be
    // made, save() in saveScreen() returns false and the test fails there.
    const QString dir = QStringLiteral(PENNARO_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}

// A failed QVERIFY marks the running test as failed but by default returns only from this helper,
// so the calling test carries on with its next line.
void saveScreen(QWidget* widget, const QString& name)
{
    QVERIFY(widget->grab().save(screensDir() + QLatin1Char('/') + name));
}

// The colour painted at a point of a widget, read from a grab of its window.
QColor colourAt(QWidget* widget, QPoint point)
{
    // Grabbing the window rather than the widget matters for transparent widgets: the pixel then
    // includes whatever is painted behind them. The point is given in the widget's own coordinates
    // and mapTo() shifts it into those of the window.
    QWidget* window = widget->window();
    const QImage image = window->grab().toImage();
    return image.pixelColor(widget->mapTo(window, point));
}

} // namespace

// A stand-in for the first page: the shell is tested on its own, without the journal behind it.
QWidget* makeRootPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("HomePage"));
    // The default margins of this layout leave a strip of bare page around the card.
    // windowIsTitledAndDark() samples the page at x = 4, so a left margin under 5 pixels would put
    // the card's colour there and fail the check.
    auto* layout = new QVBoxLayout(page);
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("HomeContent"));
    pennaro::setVariant(content, "card");
    layout->addWidget(content);
    return page;
}

// QtTest calls the private slots by reflection, which is why they are slots and why Q_OBJECT is
// needed. initTestCase() runs once at the start and init() before each test function; a new test
// only has to be added as another private slot.
class ShellTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered before the theme is built, so that a warning raised while the style sheet is
        // being applied fails the run. The pattern ignores case and matches both "stylesheet" and
        // "style sheet".
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
        buildDarkTheme(*qApp);
    }

    // QtTest forgets failOnWarning() patterns when a test function ends, so the one set in
    // initTestCase() does not reach the tests and has to be registered again before each.
    void init()
    {
        // A style sheet that fails to parse is dropped silently but for this warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
    }

    void windowIsTitledAndDark()
    {
        MainWindow window(makeRootPage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("交易紀錄"));
        QCOMPARE(window.currentPage()->objectName(), QStringLiteral("HomePage"));
        // The literal pins the shade itself. The checks below compare with Colors::background, and
        // on their own they would accept whatever value that constant had.
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x0B, 0x0E, 0x11));
        QCOMPARE(window.palette().color(QPalette::Window), Colors::background);
        // x = 4 lies in the page's left margin, beside the card, so this reads the page background
        // and not the content.
        QCOMPARE(colourAt(window.currentPage(), QPoint(4, 200)), Colors::background);
        auto* content = window.findChild<QFrame*>(QStringLiteral("HomeContent"));
        QVERIFY(content);
        QCOMPARE(colourAt(content, content->rect().center()), Colors::card);
        saveScreen(&window, QStringLiteral("main_window.png"));
    }

    // Samples the controls on the page first, then opens the combo popup, a menu and a dialog in
    // turn. Each of those is a top-level window of its own and would be absent from a grab of the
    // main window, so each is grabbed separately.
    void styleSheetPaintsTheRoles()
    {
        MainWindow window;
        const ControlsPage c = buildControlsPage();
        window.setRootPage(c.page);
        window.resize(1100, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget has focus only while its window is active, and the window system may activate
        // it later than this call. The retrying check below waits for that before the focus border
        // is sampled.
        window.activateWindow();
        c.note->setFocus();
        QTRY_VERIFY(c.note->hasFocus());
        // Six pixels in from the left edge at half height: past the border and ahead of the text,
        // so the pixel is plain fill. For a button 36 high that is (6, 18). Less horizontal
        // padding in the theme could put a glyph under this point.
        const auto leftMiddle = [](QWidget* w) { return QPoint(6, w->height() / 2); };
        QCOMPARE(colourAt(c.filled, leftMiddle(c.filled)), Colors::accent);
        QCOMPARE(colourAt(c.danger, leftMiddle(c.danger)), Colors::loss);
        QCOMPARE(colourAt(c.symbol, leftMiddle(c.symbol)), Colors::card);
        QCOMPARE(colourAt(c.account, leftMiddle(c.account)), Colors::card);
        // The outlined button is transparent: the card shows through it.
        QCOMPARE(colourAt(c.outlined, leftMiddle(c.outlined)), Colors::card);
        // The focused field carries the accent border, the idle one does not.
        QCOMPARE(colourAt(c.note, QPoint(c.note->width() / 2, 0)), Colors::accent);
        QVERIFY(colourAt(c.symbol, QPoint(c.symbol->width() / 2, 0)) != Colors::accent);
        // Read from the palette, because glyph pixels are blended by antialiasing and would not
        // match a colour exactly.
        QCOMPARE(c.symbol->palette().color(QPalette::PlaceholderText), Colors::textMuted);
        window.showSnackBar(QStringLiteral("交易已儲存"));
        saveScreen(&window, QStringLiteral("theme_controls.png"));
        // A variant changed on a shown widget takes effect at once.
        setVariant(c.outlined, "filled");
        QCOMPARE(colourAt(c.outlined, leftMiddle(c.outlined)), Colors::accent);

        c.account->showPopup();
        QWidget* popup = c.account->view()->window();
        QTRY_VERIFY(popup->isVisible());
        saveScreen(popup, QStringLiteral("theme_combo_popup.png"));
        c.account->hidePopup();

        QMenu menu;
        menu.addAction(QStringLiteral("分析"));
        menu.addAction(QStringLiteral("洞察"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("設定"))->setCheckable(true);
        // popup() returns at once, where exec() would block the test. It expects screen
        // coordinates, which the geometry of a top-level window already is.
        menu.popup(window.geometry().center());
        QTRY_VERIFY(menu.isVisible());
        saveScreen(&menu, QStringLiteral("theme_menu.png"));
        menu.hide();

        // Declared after the window so that it is destroyed first and leaves the window's
        // children. In the other order the window would try to delete an object that lives on the
        // stack.
        QDialog dialog(&window);
        dialog.setWindowTitle(QStringLiteral("刪除交易"));
        auto* text = new QLabel(QStringLiteral("確定要刪除這筆交易嗎？此動作無法復原。"), &dialog);
        auto* reason = new QLineEdit(&dialog);
        reason->setPlaceholderText(QStringLiteral("原因（選填）"));
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(button(QStringLiteral("取消"), "text", &dialog));
        row->addWidget(button(QStringLiteral("刪除"), "danger", &dialog));
        auto* column = new QVBoxLayout(&dialog);
        column->setContentsMargins(24, 24, 24, 20);
        column->setSpacing(16);
        column->addWidget(label(QStringLiteral("刪除交易"), "title", &dialog));
        column->addWidget(text);
        column->addWidget(reason);
        column->addLayout(row);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The label's top left corner holds no glyph, so the pixel shows the surface of the dialog
        // behind the text.
        QCOMPARE(colourAt(text, QPoint(0, 0)), Colors::card);
        saveScreen(&dialog, QStringLiteral("theme_dialog.png"));
    }

    // Checks the contract a page's opener relies on: when pagePopped is emitted, the popped page
    // can still be read, and the page below it is already the current one.
    void pushAndPopTellTheOpener()
    {
        MainWindow window(makeRootPage());
        QWidget* const root = window.currentPage();
        auto* first = new QWidget;
        auto* second = new QWidget;
        // Plays the part of a result that a page leaves for its opener; the slot below reads it
        // back from the popped page.
        second->setProperty("saved", true);
        window.pushPage(first);
        window.pushPage(second);
        // The root counts towards the depth: root, first and second make 3.
        QCOMPARE(window.depth(), 3);
        QCOMPARE(window.currentPage(), second);

        QSignalSpy popped(&window, &MainWindow::pagePopped);
        bool sawResult = false;
        QWidget* shownWhenPopped = nullptr;
        // Records the state during the signal itself, since after popPage() returns it would be
        // too late to tell in which order things happened.
        connect(&window, &MainWindow::pagePopped, this, [&](QWidget* page) {
            sawResult = page->property("saved").toBool();
            shownWhenPopped = window.currentPage();
        });
        const QPointer<QWidget> secondGuard(second);
        window.popPage();
        QCOMPARE(popped.count(), 1);
        QCOMPARE(popped.at(0).at(0).value<QWidget*>(), second);
        QVERIFY(sawResult);
        QCOMPARE(shownWhenPopped, first);
        QCOMPARE(window.currentPage(), first);
        QCOMPARE(window.depth(), 2);
        // Delivers the pending deferred deletions of all objects right away, as no event loop is
        // running here to do it. The guard turns null once the page has really been deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(secondGuard.isNull());

        window.popPage();
        QCOMPARE(window.currentPage(), root);
        // The root page stays: popping it is a no-op and tells nobody.
        window.popPage();
        QCOMPARE(popped.count(), 2);
        QCOMPARE(window.depth(), 1);
        QCOMPARE(window.currentPage(), root);
    }

    // The button that triggers the pop is a child of the page being popped. Deleting the page at
    // once would destroy the button while its click is still being handled, so the deletion has to
    // wait until control is back in the event loop; QTRY_VERIFY runs that loop.
    void pageCanCloseItselfFromItsOwnButton()
    {
        MainWindow window(makeRootPage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* page = new QWidget;
        auto* back = new QPushButton(QStringLiteral("返回"), page);
        connect(back, &QPushButton::clicked, &window, &MainWindow::popPage);
        window.pushPage(page);
        const QPointer<QWidget> guard(page);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(window.currentPage()->objectName(), QStringLiteral("HomePage"));
        QTRY_VERIFY(guard.isNull());
    }

    void setRootPageReplacesTheWholeStack()
    {
        MainWindow window(makeRootPage());
        const QPointer<QWidget> oldRoot(window.currentPage());
        // The QPointer only watches the page and does not own it. It lets the test see that pages
        // above the root are deleted too, not just the old root.
        const QPointer<QWidget> pushed(new QWidget);
        window.pushPage(pushed);
        auto* fresh = new QWidget;
        window.setRootPage(fresh);
        QCOMPARE(window.depth(), 1);
        QCOMPARE(window.currentPage(), fresh);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldRoot.isNull());
        QVERIFY(pushed.isNull());
    }

    void snackBarShowsReplacesAndHides()
    {
        MainWindow window(makeRootPage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showSnackBar(QStringLiteral("已儲存"));
        const auto bars = window.findChildren<SnackBar*>();
        QCOMPARE(bars.size(), 1);
        SnackBar* const bar = bars.first();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("已儲存"));
        // QRect::bottom() is top + height - 1, hence the extra 1. With a gap of 24 in a window 700
        // high, the last row of the bar is 675.
        QCOMPARE(bar->geometry().bottom(), window.height() - 24 - 1);
        // One pixel of slack, because halving an odd width rounds in whole pixels.
        QVERIFY(qAbs(bar->geometry().center().x() - window.width() / 2) <= 1);
        QCOMPARE(colourAt(bar, QPoint(8, bar->height() / 2)), Colors::snackBar);

        // From a page and from a dialog the message reaches the same bar of the main window.
        showSnackBar(window.currentPage(), QStringLiteral("匯入完成"));
        QCOMPARE(bar->text(), QStringLiteral("匯入完成"));
        QDialog dialog(&window);
        showSnackBar(&dialog, QStringLiteral("帳戶已刪除"), 50);
        // The search is recursive and the dialog is a child of the window, so a second bar made
        // inside the dialog would be counted here as well.
        QCOMPARE(window.findChildren<SnackBar*>().size(), 1);
        QVERIFY(dialog.findChildren<SnackBar*>().isEmpty());
        QCOMPARE(bar->text(), QStringLiteral("帳戶已刪除"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 5000);
    }

    void snackBarSizesToItsText()
    {
        MainWindow window(makeRootPage());
        window.resize(1400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showSnackBar(QStringLiteral("已儲存"));
        auto* bar = window.findChild<SnackBar*>();
        auto* label = bar->findChild<QLabel*>();
        // The height for a short text serves as the measure of one line, so the checks below do
        // not depend on the font or padding in use.
        const int oneLine = bar->height();
        // Texts of many lengths, the longest past the width a snack bar used to stop at: each on
        // one line, wide enough for all of its characters.
        QString text = QStringLiteral("匯入完成：新增 1000 筆交易");
        for (const QString& more : {QStringLiteral("，略過 12 筆重複"),
                                    QStringLiteral("，3 筆無法解析"),
                                    QStringLiteral("，另有 2 筆缺少帳戶設定，請到帳戶管理補上")}) {
            // The text grows with each round, so every message is longer than the one before and
            // the same bar has to widen each time.
            text += more;
            window.showSnackBar(text);
            QCOMPARE(bar->height(), oneLine);
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
        }
        QVERIFY(bar->width() > 600);
        saveScreen(&window, QStringLiteral("snack_bar_long.png"));

        // A window narrower than the text: as wide as the window allows, on more lines.
        window.resize(720, 600);
        QTRY_COMPARE(window.width(), 720);
        // 24 pixels stay free on either side: 720 - 48 = 672. The text no longer fits that width
        // on one line, which is why the height must now exceed oneLine.
        QCOMPARE(bar->width(), 720 - 2 * 24);
        QVERIFY(bar->height() > oneLine);
        QCOMPARE(bar->geometry().bottom(), window.height() - 24 - 1);
        saveScreen(&window, QStringLiteral("snack_bar_wrapped.png"));
    }

    // The message is shown once and not repeated after the resize, so the bar has to be moved by
    // the window itself. At 1000 by 700 that puts its bottom row at 675 and its centre at 500,
    // give or take a pixel.
    void snackBarFollowsTheWindowSize()
    {
        MainWindow window(makeRootPage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showSnackBar(QStringLiteral("匯率取得失敗，請手動輸入"));
        auto* bar = window.findChild<SnackBar*>();
        window.resize(1000, 700);
        QTRY_COMPARE(window.size(), QSize(1000, 700));
        QCOMPARE(bar->geometry().bottom(), 700 - 24 - 1);
        QVERIFY(qAbs(bar->geometry().center().x() - 500) <= 1);
    }
};

} // namespace pennaro

// Supplies main() and the QApplication that initTestCase() reaches through qApp. The moc include
// after it is needed because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(pennaro::ShellTest)
#include "shell_test.moc"

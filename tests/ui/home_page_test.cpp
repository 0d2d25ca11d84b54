/*
 * Drives the home page of a trading journal through its real widgets and checks the figures,
 * colours and layout that come out. A Journal writes accounts, trades and settings to an SQLite
 * file in a temporary folder, and a Screen shows a HomePage on that same database inside a
 * MainWindow. The tests then click and read the cards, calendar and menus back. Database rows and
 * exchange rates arrive asynchronously, so the first check of such a figure retries through a QTRY
 * macro, and the plain compares after it rely on that wait. Trades are dated relative to the
 * current month, and a Journal is declared before the Screen so that it outlives it.
 */
#include "app/destinations.h"
#include "app/main_window.h"
#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/floating_action_button.h"
#include "ui/widgets/menu_popup.h"
#include "screen_test_support.h"
#include "data/app_database.h"
#include "domain/trading/settings_keys.h"
#include "services/fx_service.h"
#include "ui/home/day_panel.h"
#include "ui/home/home_page.h"
#include "ui/home/month_bar.h"
#include "ui/home/month_calendar.h"
#include "ui/home/month_figures.h"
#include "ui/home/month_picker_dialog.h"
#include "ui/home/stats_cards.h"
#include "ui/home/title_bar.h"
#include "ui/home/trade_card_list.h"
#include "ui/home/trade_card.h"
#include "ui/insights/insights_page.h"
#include "ui/risk/risk_page.h"
#include "screen_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace pennaro {
namespace {

// Answers every request with the rates of one US dollar, or with a server error when told to.
class FakeRates final : public QObject
{
public:
    // The flag picks only the status line. The body is the same in both cases, so a client has to
    // look at the status to tell a failure.
    explicit FakeRates(bool serveRates) : _serveRates(serveRates)
    {
        // No port is given, so the system picks a free one and several journals can have their own
        // server at once. That is why url() asks the server for its port.
        _server.listen(QHostAddress::LocalHost);
        // One newConnection signal can stand for several waiting clients, so the loop takes
        // sockets until none is left.
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // An empty line ends the headers of an HTTP request. Nothing is answered until
                    // the data just read contains it.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The rates are units per US dollar: 32 TWD to one dollar. The amounts
                    // expected by the tests are worked out from this 32.
                    const QByteArray body = R"({"result":"success","rates":{"USD":1,"TWD":32}})";
                    const QByteArray status = _serveRates ? "200 OK" : "500 Internal Server Error";
                    // Content-Length is taken from the body itself, so the body can be edited
                    // without breaking the reply.
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" +
                                  "Content-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends what is still waiting to be written before it closes the
                    // connection, so the reply is not cut off.
                    socket->disconnectFromHost();
                });
                // The socket removes itself once the connection ends. deleteLater puts this off
                // until control is back in the event loop, as the signal comes from the socket
                // itself.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

private:
    QTcpServer _server;
    bool _serveRates;
};

// Turns an asynchronous database call into a blocking one, so that a test's data is stored before
// the next step. The calling thread's event loop does not run meanwhile, so the future must not
// depend on it.
template <class T>
T await(QFuture<T> future)
{
    future.waitForFinished();
    // With a void future there is no value to return, and the constexpr test keeps result() out of
    // that instantiation.
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// A date in the current month, so that the trades show up in the month the page opens on. The days
// used in these tests go no higher than 20, which exists in every month; a day such as 31 would
// give an invalid date in a shorter one.
QDate thisMonth(int day)
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), day);
}

// A journal in a temporary folder with its own exchange-rate service.
struct Journal {
    // Members are built in this order and destroyed in reverse. The database path needs dir, and
    // fx needs the port of the running rates server, so moving these lines would break the
    // constructor. On the way out the database goes before its folder.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    FakeRates rates;
    FxService fx;
    // Counts the trades added so far and gives each one a different hash text in add().
    int hashes = 0;

    explicit Journal(bool serveRates = true)
        : db(std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("pennaro.sqlite")))),
          rates(serveRates), fx(rates.url(), std::chrono::milliseconds(5000))
    {}

    // Two accounts (主帳戶 100000 TWD, 美股帳戶 5000 USD) and a month of trades:
    //   day 3: +1500 TWD (account 1) and -20 USD at 32 (account 2); day 5: +250 without closedAt;
    //   day 10: -800; day 12: closed without a result; day 20: +300 and -300; one open position;
    //   last month: +999.
    void fill()
    {
        // Account 1 is there in a fresh journal, so it is updated. The account inserted below
        // becomes number 2, the id add() is given for the US trade.
        AccountsCompanion main;
        main.name = QStringLiteral("主帳戶");
        main.initialCapital = QStringLiteral("100000");
        await(db->updateAccount(1, main));
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("5000");
        await(db->insertAccount(us));
        add(thisMonth(3), QStringLiteral("1500"));
        // Worth -640 TWD at the trade's own rate of 32, which brings day 3 to 1500 - 640 = 860.
        add(thisMonth(3), QStringLiteral("-20"), Closed::withTime, 2, QStringLiteral("USD"));
        add(thisMonth(5), QStringLiteral("250"), Closed::withoutTime);
        add(thisMonth(10), QStringLiteral("-800"));
        add(thisMonth(12), std::nullopt);
        // The two trades of day 20 cancel out, giving a day that has a result of exactly zero as
        // opposed to no result.
        add(thisMonth(20), QStringLiteral("300"));
        add(thisMonth(20), QStringLiteral("-300"));
        add(thisMonth(6), std::nullopt, Closed::stillOpen);
        // Lies outside the current month on purpose: it must stay out of this month's figures and
        // appear after one step back.
        add(thisMonth(15).addMonths(-1), QStringLiteral("999"));
    }

    // Separates the three ways a trade can end up in the table: closed with a closing time, closed
    // without one, and still open. The last two both leave closedAt empty and differ in the
    // status.
    enum class Closed { withTime, withoutTime, stillOpen };

    // Stores one trade opened at 9:30 on the given day and returns once it is written. The result
    // is stored just as passed and has nothing to do with the prices, so a test can choose any
    // amount. A pnl of nullopt on a closed trade makes it an unmatched one.
    void add(QDate day, std::optional<QString> pnl, Closed closed = Closed::withTime,
             std::int64_t account = 1, const QString& currency = QStringLiteral("TWD"))
    {
        const bool usd = currency == QLatin1String("USD");
        const QDateTime opened(day, QTime(9, 30));
        // The two rates near the end are the trade's own conversion to TWD and to USD: 32 and 1
        // for a US trade, 1 and 0.03125 (1/32) for a Taiwanese one. Totals use these stored
        // values, not the rates service.
        TradesCompanion trade =
            TradesCompanion::insert(usd ? QStringLiteral("stock_us") : QStringLiteral("stock_tw"),
                                    usd ? QStringLiteral("AAPL") : QStringLiteral("2330"),
                                    QStringLiteral("10"),
                                    QStringLiteral("100"),
                                    currency,
                                    QStringLiteral("1000"),
                                    currency,
                                    opened,
                                    usd ? QStringLiteral("32") : QStringLiteral("1"),
                                    usd ? QStringLiteral("1") : QStringLiteral("0.03125"),
                                    QString::number(++hashes).rightJustified(64, QLatin1Char('0')));
        trade.accountId = account;
        trade.status = closed == Closed::stillOpen ? QStringLiteral("open") : QStringLiteral("closed");
        trade.direction = OptText(QStringLiteral("long"));
        trade.exitPrice = closed == Closed::stillOpen ? OptText() : OptText(QStringLiteral("110"));
        trade.realizedPnl = OptText(pnl);
        // A normal close falls one hour after opening, at 10:30 the same day, so the opening and
        // the closing day agree.
        trade.closedAt = closed == Closed::withTime ? OptDateTime(opened.addSecs(3600)) : OptDateTime();
        await(db->insertTrade(trade));
    }

    // Stores a setting as raw text, spaces and nonsense included, which lets tests check how the
    // page reads odd values. Settings a screen should start with are written before that screen is
    // built.
    void set(const char* key, const QString& value)
    {
        await(db->setSetting(QString::fromLatin1(key), value));
    }
};

// The folder comes from a macro that the build must define as a string literal. mkpath also
// succeeds when the folder is already there.
QString screensDir()
{
    const QString dir = QStringLiteral(PENNARO_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Saves a picture for people to look at; no test compares it with a stored one. A failed save
// marks the running test as failed, but QVERIFY returns only from this helper, so the caller
// carries on.
void saveScreen(QWidget* widget, const QString& name)
{
    // Widgets added to a shown layout appear on the next pass of the event loop.
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(screensDir() + QLatin1Char('/') + name));
}

// Reads a pixel as the user would see it. The whole window is grabbed, not the widget alone, so
// the backgrounds behind a partly transparent widget are part of the colour.
QColor colourAt(QWidget* widget, QPoint point)
{
    QWidget* window = widget->window();
    // mapTo gives logical coordinates and pixelColor takes image pixels. The two agree at a device
    // pixel ratio of 1.
    return window->grab().toImage().pixelColor(widget->mapTo(window, point));
}

// colour painted at opacity over the card background.
QColor overCard(QColor colour, double opacity)
{
    // Usual blending per channel, with 0.5 added so the cut to int rounds to the nearest. For
    // example, 200 over 20 at 0.10 gives 20 + 18 + 0.5 = 38.5, stored as 38.
    const auto mix = [opacity](int top, int bottom) { return int(bottom + (top - bottom) * opacity + 0.5); };
    return QColor(mix(colour.red(), Colors::card.red()),
                  mix(colour.green(), Colors::card.green()),
                  mix(colour.blue(), Colors::card.blue()));
}

// Allows a difference of 3 in each channel, as painting may round a blend differently from
// overCard(). Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

// One home screen on a journal, in a main window of a given size.
struct Screen {
    // The page is created with new and handed to the window through setRootPage(); nothing here
    // deletes it.
    MainWindow window;
    HomePage* page;

    Screen(Journal& journal, QSize size = QSize(1280, 800)) : page(new HomePage(*journal.db, journal.fx))
    {
        // Gives the page the factories for the screens its menu and buttons open. Without them
        // those entries are disabled, as menuEntriesAndTitleBarButtons() shows.
        wireHomeDestinations(*page, *journal.db, journal.fx);
        window.setRootPage(page);
        window.resize(size);
        window.show();
    }

    // The accessors look the widgets up in the page on each call, by type. They return the first
    // match, and a missing widget gives a null pointer that the text accessors would dereference.
    StatsRow* stats() const { return page->findChild<StatsRow*>(); }
    QString result() const { return stats()->resultCard()->content().value; }
    QString resultHint() const { return stats()->resultCard()->content().hint; }
    QString ret() const { return stats()->returnCard()->content().value; }
    QString retHint() const { return stats()->returnCard()->content().hint; }
    QString days() const { return stats()->daysCard()->content().value; }
    MonthCalendar* calendar() const { return page->findChild<MonthCalendar*>(); }
    HomeTitleBar* titleBar() const { return page->findChild<HomeTitleBar*>(); }
    ChipButton* chip() const { return titleBar()->accountChip(); }
    MonthBar* monthBar() const { return page->findChild<MonthBar*>(); }

    // Picks a menu entry the way a user does: open, click the entry, wait for the menu to close.
    // The menu must be closed at the start and the entry enabled, because a click on a disabled
    // entry leaves the menu open and the last wait would run out.
    void choose(MenuPopup* menu, QWidget* opener, const QString& value) const
    {
        QTest::mouseClick(opener, Qt::LeftButton);
        // The popup has to be on screen before it can take the click on its entry.
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(value).center());
        QTRY_VERIFY(!menu->isVisible());
    }
};

// The title as the month bar should show it, with no leading zero: March 2025 gives "2025 年 3 月".
QString monthTitle(QDate month) { return QStringLiteral("%1 年 %2 月").arg(month.year()).arg(month.month()); }

} // namespace

// Qt Test runs the private slots in the order they are declared, starting with initTestCase().
// Each test builds its own database, so none depends on data left by another.
class HomePageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The pattern ignores case and makes the space optional, so both "stylesheet" and "Style
        // sheet" match.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
        // Applied before the first window is made, since later tests compare painted pixels with
        // the theme's Colors.
        buildDarkTheme(*qApp);
    }

    // Weeks start on Sunday, so leading is the number of blank cells before day 1. The rows are
    // (leading + days) / 7, rounded up: 0 + 28 fills exactly 4 rows, while 6 + 31 = 37 needs a
    // sixth.
    void monthGridHasTheRightShape_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("rows");
        QTest::newRow("starts on Sunday") << QDate(2026, 2, 1) << 0 << 28 << 4;
        QTest::newRow("31 days from Saturday") << QDate(2025, 3, 1) << 6 << 31 << 6;
        QTest::newRow("leap February") << QDate(2024, 2, 1) << 4 << 29 << 5;
        QTest::newRow("December") << QDate(2024, 12, 1) << 0 << 31 << 5;
    }

    // Runs once for each row of the table above. MonthGrid needs no window or database, so this
    // checks the arithmetic alone.
    void monthGridHasTheRightShape()
    {
        QFETCH(QDate, month);
        const MonthGrid grid = MonthGrid::of(month);
        QFETCH(int, leading);
        QFETCH(int, days);
        QFETCH(int, rows);
        QCOMPARE(grid.leading, leading);
        QCOMPARE(grid.days, days);
        QCOMPARE(grid.rows, rows);
    }

    void showsTheMonthOfEveryAccount()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        // 1500 - 640 on day 3, 250 on day 5, -800 on day 10 and 300 - 300 on day 20 make 310. Last
        // month's 999 and the open position are left out.
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$310.00"));
        // The one unmatched trade is that of day 12, closed without a result. It is reported here
        // and not treated as a zero.
        QCOMPARE(screen.resultHint(), QStringLiteral("另有 1 筆買賣單未配對，不計損益"));
        // Days 3, 5, 10 and 20 have a result. Day 20 counts although its sum is zero; days 6 and
        // 12 do not.
        QCOMPARE(screen.days(), QStringLiteral("4"));
        QCOMPARE(screen.stats()->resultCard()->content().valueColor, Colors::profit);
        // Both accounts' capital in the first account's currency: 100000 + 5000 USD at 32.
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$260,000.00"));
        // 310 / 260000 is 0.119 %, shown with two decimals. The capital is waited for first
        // because the return is divided by it.
        QCOMPARE(screen.ret(), QStringLiteral("+0.12%"));

        QCOMPARE(screen.chip()->label(), QStringLiteral("全部帳戶"));
        QCOMPARE(screen.chip()->secondaryText(), QStringLiteral("2 個"));
        QVERIFY(!screen.chip()->isHighlighted());
        QCOMPARE(screen.monthBar()->title(), monthTitle(thisMonth(1)));

        MonthCalendar* calendar = screen.calendar();
        // 1500 TWD and -20 USD × 32 = -640 TWD, added across both accounts.
        QCOMPARE(calendar->totalText(3), QStringLiteral("+860"));
        QCOMPARE(calendar->totalText(5), QStringLiteral("+250")); // no closedAt: counts on its opening day
        QCOMPARE(calendar->totalText(10), QStringLiteral("-800"));
        QCOMPARE(calendar->totalText(12), QString());           // unmatched: no total
        QCOMPARE(calendar->totalText(20), QStringLiteral("0")); // a zero day is a gain day
        QCOMPARE(calendar->totalText(6), QString());            // open positions add nothing
        // The page opens with today selected. Today's cell therefore has the selection colour,
        // which is why the tint checks below skip a day that happens to be today.
        QCOMPARE(screen.page->context().selectedDay, std::optional<QDate>(QDate::currentDate()));

        // Gain and loss days are tinted; days without a result are not.
        const auto fill = [calendar](int day) {
            return colourAt(calendar, calendar->cellRect(day).center());
        };
        if (QDate::currentDate().day() != 20)
            QVERIFY(near(fill(20), overCard(Colors::profit, 0.10)));
        if (QDate::currentDate().day() != 10)
            QVERIFY(near(fill(10), overCard(Colors::loss, 0.10)));
        // No trade of fill() falls on day 7, so its cell must show the bare card colour.
        if (QDate::currentDate().day() != 7)
            QVERIFY(near(fill(7), Colors::card));
        saveScreen(&screen.window, QStringLiteral("home_wide.png"));

        // The day panel sits beside the calendar in a wide window.
        QWidget* calendarCard = screen.page->findChild<QWidget*>(QStringLiteral("calendarCard"));
        QWidget* dayPanel = screen.page->findChild<QWidget*>(QStringLiteral("dayPanel"));
        // Equal tops and a left edge past the calendar's right edge mean side by side.
        // narrowLayoutStacksTheDayPanel() checks the opposite arrangement.
        QCOMPARE(dayPanel->y(), calendarCard->y());
        QVERIFY(dayPanel->x() > calendarCard->x() + calendarCard->width());
    }

    void clickingADaySelectsIt()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$260,000.00"));
        MonthCalendar* calendar = screen.calendar();
        // Today is already selected, so on the 10th the click goes to day 11; otherwise it would
        // change nothing and prove nothing.
        const int day = QDate::currentDate().day() == 10 ? 11 : 10;
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->cellRect(day).center());
        QCOMPARE(screen.page->context().selectedDay, std::optional<QDate>(thisMonth(day)));
        // Selection wins over the result colour.
        QVERIFY(near(colourAt(calendar, calendar->cellRect(day).center() + QPoint(0, 4)),
                     overCard(Colors::accent, 0.20)));
        saveScreen(&screen.window, QStringLiteral("home_day_selected.png"));
        // Day cells show a pointing hand; the weekday header does not.
        QTest::mouseMove(calendar, calendar->cellRect(3).center());
        QTRY_COMPARE(calendar->cursor().shape(), Qt::PointingHandCursor);
        // Six pixels from the top lies in the row of weekday names, above the first row of days.
        QTest::mouseMove(calendar, QPoint(calendar->width() / 2, 6));
        QTRY_COMPARE(calendar->cursor().shape(), Qt::ArrowCursor);
        // Empty cells before day 1 do nothing.
        if (calendar->grid().leading > 0) {
            // A point at the far left on the height of day 1 falls in the first cell of the first
            // week. That cell is blank whenever leading is above zero, which the condition makes
            // sure of.
            QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(4, calendar->cellRect(1).center().y()));
            QCOMPARE(screen.page->context().selectedDay, std::optional<QDate>(thisMonth(day)));
        }
    }

    void switchingTheAccountFiltersAndIsStored()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        // The account list has to be loaded before the menu entries are read below; the count on
        // the chip shows that it is.
        QTRY_COMPARE(screen.chip()->secondaryText(), QStringLiteral("2 個"));
        MenuPopup* menu = screen.titleBar()->accountMenu();
        QStringList titles;
        for (const MenuEntry& entry : menu->entries())
            titles << (entry.isDivider ? QStringLiteral("-") : entry.title);
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("全部帳戶（2 個）"),
                              QStringLiteral("主帳戶　TWD"),
                              QStringLiteral("美股帳戶　USD"),
                              QStringLiteral("-"),
                              QStringLiteral("帳戶管理")}));
        QVERIFY(menu->entries().first().checked);
        QTest::mouseClick(screen.chip(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        saveScreen(menu, QStringLiteral("home_account_menu.png"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        // An account entry's value is the account id as text, so "2" is the US account.
        screen.choose(menu, screen.chip(), QStringLiteral("2"));
        QCOMPARE(screen.chip()->label(), QStringLiteral("美股帳戶"));
        QCOMPARE(screen.chip()->secondaryText(), QStringLiteral("USD"));
        QVERIFY(screen.chip()->isHighlighted());
        // Only the US trade is left: -20 USD at its own rate of 32 is -640 TWD. Choosing an
        // account does not change the display currency.
        QCOMPARE(screen.result(), QStringLiteral("-NT$640.00"));
        QCOMPARE(screen.stats()->resultCard()->content().valueColor, Colors::loss);
        // The unmatched trade belongs to account 1, so the note about it must go away with the
        // filter.
        QCOMPARE(screen.resultHint(), QString());
        QCOMPARE(screen.days(), QStringLiteral("1"));
        QCOMPARE(screen.calendar()->totalText(3), QStringLiteral("-640"));
        QCOMPARE(screen.calendar()->totalText(10), QString());
        // The account's own capital, in USD, converted at 32.
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$160,000.00"));
        // -640 / 160000 is exactly -0.40 %. Dividing by the capital of both accounts, 260000,
        // would give -0.25 %.
        QCOMPARE(screen.ret(), QStringLiteral("-0.40%"));
        // Index 0 stands for all accounts and 1 for the main one, so 2 is the US account.
        QVERIFY(menu->entries().at(2).checked);
        // Read from the database and not from the page, to show that the choice has been written.
        QCOMPARE(await(journal.db->getSelectedAccount()), QStringLiteral("2"));
        QCOMPARE(screen.page->context().accountIds,
                 std::optional<QList<std::int64_t>>(QList<std::int64_t>{2}));
    }

    void switchingTheCurrencyConvertsEachTrade()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$260,000.00"));
        MenuPopup* menu = screen.titleBar()->mainMenu();
        // The index counts dividers as well: five screen entries and two dividers come before the
        // TWD entry at 7. USD follows at 8.
        QVERIFY(menu->entries().at(7).checked); // "以 TWD 顯示"
        screen.choose(menu, screen.titleBar()->menuButton(), QStringLiteral("usd"));
        // Each trade through its own fxToUsd: 1500 × 0.03125 − 20 on day 3.
        QCOMPARE(screen.result(), QStringLiteral("$9.69"));
        QCOMPARE(screen.calendar()->totalText(3), QStringLiteral("+26.88"));
        // The calendar leaves out decimals on a whole amount, hence "-25", while day 3 keeps its
        // two.
        QCOMPARE(screen.calendar()->totalText(10), QStringLiteral("-25"));
        // Capital has no rate of its own and goes through the exchange rate: 260000 / 32 = 8125.
        // The return stays at 0.12 % because result and capital shrink by the same factor.
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 $8,125.00"));
        QCOMPARE(screen.ret(), QStringLiteral("+0.12%"));
        QVERIFY(menu->entries().at(8).checked);
        // The menu entry's value is lower case, but the stored setting is the upper-case currency
        // code.
        QCOMPARE(await(journal.db->getSetting(QString::fromLatin1(keys::displayCurrency))),
                 std::optional<QString>(QStringLiteral("USD")));
    }

    void insightsAndRiskOpenWithTheChosenCurrencyAndAccount()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QTRY_COMPARE(screen.chip()->secondaryText(), QStringLiteral("2 個"));
        screen.choose(screen.titleBar()->accountMenu(), screen.chip(), QStringLiteral("2"));
        screen.choose(screen.titleBar()->mainMenu(), screen.titleBar()->menuButton(), QStringLiteral("usd"));

        // The US account's own capital of 5,000 in dollars, the currency both screens were given.
        const auto openFromMenu = [&screen](const char* value) {
            screen.choose(
                screen.titleBar()->mainMenu(), screen.titleBar()->menuButton(), QString::fromLatin1(value));
            return screen.window.currentPage();
        };
        // The cast gives null if a different page was opened, so this also checks that the entry
        // leads to the right screen.
        auto* insights = qobject_cast<InsightsPage*>(openFromMenu("insights"));
        QVERIFY(insights != nullptr);
        // The number tells the cases apart: 5000 is this account in dollars, 160000 would be the
        // same capital in TWD, and 8125 would be both accounts in dollars.
        QTRY_COMPARE(insights->capitalValue(), Decimal::fromInt(5000));
        QTest::mouseClick(insights->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        // A depth of 1 means that only the home page is left, so its menu can be used again for
        // the next screen.
        QCOMPARE(screen.window.depth(), 1);

        auto* risk = qobject_cast<RiskPage*>(openFromMenu("risk"));
        QVERIFY(risk != nullptr);
        QTRY_COMPARE(risk->field(RiskPage::Field::capital)->text(), QStringLiteral("5000"));
        // Nothing is sized before the prices are typed; then the money is in the account's dollars.
        QCOMPARE(risk->figureText(RiskPage::Figure::roundTripFee), QStringLiteral("\u2014"));
        risk->field(RiskPage::Field::entry)->setText(QStringLiteral("100"));
        risk->field(RiskPage::Field::stop)->setText(QStringLiteral("95"));
        // TWD amounts start with "NT$", so a leading dollar sign is enough to show that the fee is
        // in US dollars.
        QTRY_VERIFY(risk->figureText(RiskPage::Figure::roundTripFee).startsWith(u'$'));
    }

    void menuEntriesAndTitleBarButtons()
    {
        Journal journal;
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        // A journal without fill() has just its built-in account.
        QTRY_COMPARE(screen.chip()->secondaryText(), QStringLiteral("1 個"));
        QStringList titles;
        for (const MenuEntry& entry : screen.titleBar()->mainMenu()->entries()) {
            if (entry.isDivider)
                continue;
            // Title and subtitle are joined with a bar so that one list checks both. The currency
            // entries have no subtitle and therefore end in the bar.
            titles << entry.title + QLatin1Char('|') + entry.subtitle;
            QVERIFY2(entry.enabled, qPrintable(entry.value)); // every entry has its screen
        }
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("統計分析|完整報表與圖表"),
                              QStringLiteral("洞察報告|告訴你哪裡在虧錢"),
                              QStringLiteral("風控中心|下單前先算部位"),
                              QStringLiteral("匯入 CSV|交易所／券商報表"),
                              QStringLiteral("設定|費率、備份"),
                              QStringLiteral("以 TWD 顯示|"),
                              QStringLiteral("以 USD 顯示|")}));
        MenuPopup* menu = screen.titleBar()->mainMenu();
        QTest::mouseClick(screen.titleBar()->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        saveScreen(menu, QStringLiteral("home_main_menu.png"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        QCOMPARE(screen.titleBar()->searchButton()->toolTip(), QStringLiteral("搜尋交易"));
        QCOMPARE(screen.titleBar()->menuButton()->toolTip(), QStringLiteral("選單"));
        QCOMPARE(screen.chip()->toolTip(), QStringLiteral("切換帳戶"));
        QVERIFY(screen.titleBar()->searchButton()->isEnabled());
        QCOMPARE(screen.chip()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(screen.titleBar()->searchButton()->cursor().shape(), Qt::PointingHandCursor);

        // A screen without its factory is shown disabled, and its entry does nothing when clicked.
        screen.page->setDestinations({});
        QVERIFY(!screen.titleBar()->searchButton()->isEnabled());
        QCOMPARE(screen.titleBar()->searchButton()->cursor().shape(), Qt::ArrowCursor);
        for (const MenuEntry& entry : menu->entries()) {
            if (!entry.isDivider)
                QCOMPARE(entry.enabled, entry.value == u"twd" || entry.value == u"usd");
        }
        QTest::mouseClick(screen.titleBar()->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // Clicked by hand and not through choose(), which waits for the menu to close. Here the
        // menu must stay open and the page stack must not grow.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(QStringLiteral("analytics")).center());
        QVERIFY(menu->isVisible());
        QCOMPARE(screen.window.depth(), 1);
        QTest::keyClick(menu, Qt::Key_Escape);
    }

    void changingTheMonthClearsTheSelectedDay()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$310.00"));
        QTest::mouseClick(screen.monthBar()->previousButton(), Qt::LeftButton);
        const QDate previous = thisMonth(1).addMonths(-1);
        QCOMPARE(screen.monthBar()->title(), monthTitle(previous));
        // The selection is cleared and not moved to the same day of the other month, which might
        // not exist there.
        QCOMPARE(screen.page->context().selectedDay, std::nullopt);
        // The first view may hold only this month's rows; the earlier month fills once the whole table is in.
        QTRY_COMPARE(screen.calendar()->totalText(15), QStringLiteral("+999"));
        QCOMPARE(screen.result(), QStringLiteral("NT$999.00"));
        QCOMPARE(screen.resultHint(), QString());
        QCOMPARE(screen.days(), QStringLiteral("1"));
        // The view is one month back at this point, so two steps forward lead to next month, where
        // no trade was added.
        QTest::mouseClick(screen.monthBar()->nextButton(), Qt::LeftButton);
        QTest::mouseClick(screen.monthBar()->nextButton(), Qt::LeftButton);
        QCOMPARE(screen.monthBar()->title(), monthTitle(thisMonth(1).addMonths(1)));
        QCOMPARE(screen.result(), QStringLiteral("NT$0.00"));
        QCOMPARE(screen.days(), QStringLiteral("0"));
    }

    // Nothing shows under the title bar until the journal's first read; the open positions come
    // with it, and the calendar stays where it first showed when the rest of the journal follows.
    void theOpenPositionsComeWithTheFirstRead()
    {
        Journal journal;
        journal.fill();
        // Holds back the database's work so the state before the first read can be looked at. It
        // is made after fill(), which blocks until its own writes are done.
        auto gate = std::make_unique<test::WorkerGate>(*journal.db);
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        auto* panel = screen.page->findChild<QWidget*>(QStringLiteral("openPositionsPanel"));
        QVERIFY(screen.titleBar()->isVisible());
        // A page that is still loading shows its title bar alone, so the user never sees zeros
        // that look like real figures.
        QVERIFY(!screen.monthBar()->isVisible());
        QVERIFY(!screen.calendar()->isVisible());
        gate.reset();
        QTRY_VERIFY(screen.monthBar()->isVisible());
        // Checked without a retry: the open positions must be there at the moment the month bar
        // appears. If they came later they would push the calendar down.
        QVERIFY(panel->isVisible());
        // Laying out one widget can post a new layout request for its parent, so events are
        // processed twice before the position is read.
        const auto monthBarY = [&] {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return screen.monthBar()->mapTo(&screen.window, QPoint()).y();
        };
        const int first = monthBarY();
        // A generation above zero marks the later, fuller snapshot. The position is compared again
        // only after that has arrived, and the pointer is tested first as there may be no snapshot
        // yet.
        QTRY_VERIFY(screen.page->snapshot() && screen.page->snapshot()->generation() > 0);
        QCOMPARE(monthBarY(), first);
    }

    // Stepping from December to January and on, the arrows stay under the pointer.
    void theMonthArrowsStayWhereTheyAre()
    {
        Journal journal;
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        MonthBar* bar = screen.monthBar();
        QTRY_VERIFY(bar->isVisible()); // once the journal is read
        const auto place = [&](QWidget* arrow) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return arrow->mapTo(&screen.window, QPoint());
        };
        const int year = QDate::currentDate().year();
        // Starts in October so the run goes over titles of different lengths: 10, 11 and 12 have
        // two digits and January has one, and the year changes too. The bar is set directly,
        // without the page.
        bar->setMonth(QDate(year, 10, 1));
        const QPoint previous = place(bar->previousButton());
        const QPoint next = place(bar->nextButton());
        for (const QDate month : {QDate(year, 11, 1), QDate(year, 12, 1), QDate(year + 1, 1, 1)}) {
            bar->setMonth(month);
            QCOMPARE(place(bar->previousButton()), previous);
            QCOMPARE(place(bar->nextButton()), next);
        }
    }

    void monthPickerChoosesAMonth()
    {
        Journal journal;
        journal.fill();
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$310.00"));
        // Clicks the month title and waits for the dialog to exist as a child of the page and be
        // visible. Returns null when it does not show up in time.
        const auto open = [&screen]() -> MonthPickerDialog* {
            QTest::mouseClick(screen.monthBar()->titleButton(), Qt::LeftButton);
            MonthPickerDialog* dialog = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                dialog = screen.page->findChild<MonthPickerDialog*>();
                return dialog != nullptr && dialog->isVisible();
            });
            return shown ? dialog : nullptr;
        };
        const int year = QDate::currentDate().year();
        const int month = QDate::currentDate().month();

        MonthPickerDialog* dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), 320);
        // Captures the variable by reference, so it reads from whichever dialog was opened last.
        const auto yearShown = [&dialog] {
            return dialog->findChild<QLabel*>(QStringLiteral("yearLabel"))->text();
        };
        QCOMPARE(yearShown(), QStringLiteral("%1 年").arg(year));
        QCOMPARE(dialog->monthButton(1)->text(), QStringLiteral("1 月"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog opens on the month the page shows, which is the current one here, and marks
        // its button with the accent colour at 20 %.
        QVERIFY(near(colourAt(dialog->monthButton(month), QPoint(8, 8)), overCard(Colors::accent, 0.20)));
        saveScreen(dialog, QStringLiteral("home_month_picker.png"));
        // The chevrons change the year in the dialog only.
        QTest::mouseClick(dialog->nextYearButton(), Qt::LeftButton);
        QCOMPARE(yearShown(), QStringLiteral("%1 年").arg(year + 1));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->monthButton(2), Qt::LeftButton);
        // Waits for the dialog to be gone from the page and not merely hidden. open() finds a
        // dialog by its type and could otherwise return the old one.
        QTRY_VERIFY(screen.page->findChild<MonthPickerDialog*>() == nullptr);
        // The visible month is kept as the first day of that month, so February of next year is
        // the 1st of February.
        QCOMPARE(screen.page->context().visibleMonth, QDate(year + 1, 2, 1));
        QCOMPARE(screen.page->context().selectedDay, std::nullopt);
        QCOMPARE(screen.monthBar()->title(), monthTitle(QDate(year + 1, 2, 1)));

        // "取消" and Esc change nothing; "回到本月" comes back.
        dialog = open();
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(screen.page->findChild<MonthPickerDialog*>() == nullptr);
        dialog = open();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(screen.page->findChild<MonthPickerDialog*>() == nullptr);
        QCOMPARE(screen.page->context().visibleMonth, QDate(year + 1, 2, 1));
        dialog = open();
        QTest::mouseClick(dialog->thisMonthButton(), Qt::LeftButton);
        QTRY_COMPARE(screen.page->context().visibleMonth, thisMonth(1));
        QCOMPARE(screen.result(), QStringLiteral("NT$310.00"));
        // Enter takes the focused month, which starts on the month shown.
        dialog = open();
        // Moves the dialog back one year, then takes May with the keyboard. Getting May of last
        // year shows that Enter uses the year shown in the dialog together with the focused
        // button.
        QTest::mouseClick(dialog->previousYearButton(), Qt::LeftButton);
        dialog->monthButton(5)->setFocus();
        QTest::keyClick(dialog->monthButton(5), Qt::Key_Return);
        QTRY_COMPARE(screen.page->context().visibleMonth, QDate(year - 1, 5, 1));
    }

    void storedSettingsAreReadWithTheirFallbacks()
    {
        Journal journal;
        journal.fill();
        // Neither TWD nor USD, so the page falls back to TWD. The other odd values fall back as
        // well: an unknown account to all accounts, and a loss limit that is no number to 0. The
        // streak of 5 is taken despite the spaces around it.
        journal.set(keys::displayCurrency, QStringLiteral(" EUR "));
        journal.set(keys::selectedAccount, QStringLiteral("7")); // an account since deleted
        journal.set(keys::riskDailyLossLimit, QStringLiteral("abc"));
        journal.set(keys::riskLossStreak, QStringLiteral(" 5 "));
        {
            // Lives in its own block so that it is destroyed before the settings change. The
            // second screen then reads them from a fresh start.
            Screen screen(journal);
            QTRY_COMPARE(screen.chip()->secondaryText(), QStringLiteral("2 個"));
            QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$260,000.00"));
            QCOMPARE(screen.page->context().displayCurrency, QStringLiteral("TWD"));
            QCOMPARE(screen.chip()->label(), QStringLiteral("全部帳戶"));
            QCOMPARE(screen.page->context().selectedAccount, QStringLiteral("all"));
            QCOMPARE(screen.result(), QStringLiteral("NT$310.00")); // nothing filtered out
            QCOMPARE(screen.page->context().dailyLossLimit, 0.0);
            QCOMPARE(screen.page->context().lossStreakLimit, 5);
        }
        // A trimmed "USD" is taken.
        journal.set(keys::displayCurrency, QStringLiteral(" USD"));
        journal.set(keys::riskDailyLossLimit, QStringLiteral("500"));
        journal.set(keys::riskLossStreak, QStringLiteral("x"));
        Screen screen(journal);
        QTRY_COMPARE(screen.page->context().displayCurrency, QStringLiteral("USD"));
        QTRY_COMPARE(screen.page->context().dailyLossLimit, 500.0);
        // "x" is no number, so the limit on losses in a row goes back to its default of 3.
        QCOMPARE(screen.page->context().lossStreakLimit, 3);
        QTRY_COMPARE(screen.result(), QStringLiteral("$9.69"));
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 $8,125.00"));
    }

    void withoutARateTheCapitalConvertsAtTheFixedRate()
    {
        // The rates server answers with an error in this journal, so the page gets no rate from
        // the service.
        Journal journal(false);
        AccountsCompanion main;
        main.initialCapital = QStringLiteral("100000");
        await(journal.db->updateAccount(1, main));
        journal.set(keys::displayCurrency, QStringLiteral("USD"));
        Screen screen(journal);
        QTRY_COMPARE(screen.page->context().displayCurrency, QStringLiteral("USD"));
        // Offline, a TWD capital still shows in US dollars: 32 TWD to the dollar.
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 $3,125.00"));
        QCOMPARE(screen.ret(), QStringLiteral("+0.00%"));
        saveScreen(&screen.window, QStringLiteral("home_usd_capital_offline.png"));
        screen.choose(screen.titleBar()->mainMenu(), screen.titleBar()->menuButton(), QStringLiteral("twd"));
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$100,000.00"));

        // A USD account is added to a TWD one at the same fixed rate: 100000 + 5000 × 32.
        AccountsCompanion us = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        us.currency = QStringLiteral("USD");
        us.initialCapital = QStringLiteral("5000");
        // Added while the screen is open. The figures below show that the page picks up a new
        // account without being built again.
        await(journal.db->insertAccount(us));
        screen.choose(screen.titleBar()->mainMenu(), screen.titleBar()->menuButton(), QStringLiteral("usd"));
        // (100000 + 5000 × 32) / 32 = 8125. The retry covers the time until the page hears of the
        // new account.
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 $8,125.00"));
        screen.choose(screen.titleBar()->mainMenu(), screen.titleBar()->menuButton(), QStringLiteral("twd"));
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$260,000.00"));
    }

    void storedCapitalServesWhenNoAccountHasOne()
    {
        Journal journal;
        // The account of a fresh journal has no capital of its own, so this stored amount is used.
        // Its spaces are trimmed, and 2000 USD × 32 gives 64000 TWD.
        journal.set(keys::capitalAmount, QStringLiteral(" 2000 "));
        journal.set(keys::capitalCurrency, QStringLiteral("USD"));
        Screen screen(journal);
        QTRY_COMPARE(screen.retHint(), QStringLiteral("本金 NT$64,000.00"));
        QCOMPARE(screen.ret(), QStringLiteral("+0.00%"));
        // The context holds the capital in the display currency, not in the currency it was stored
        // in.
        QCOMPARE(screen.page->context().capital, std::optional<Decimal>(Decimal::fromInt(64000)));
    }

    // Shown amounts are the exact decimal rounded half away from zero, never a double's digits.
    void moneyIsShownFromTheExactDecimal()
    {
        Journal journal;
        journal.add(thisMonth(4), QStringLiteral("30443.175")); // 30443.17499… as a double
        Screen screen(journal);
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$30,443.18"));
        // A calendar cell is narrow, so thousands are cut to one decimal and a "k" while the card
        // shows the full amount.
        QCOMPARE(screen.calendar()->totalText(4), QStringLiteral("+30.4k"));

        // A day far beyond any real trade keeps every digit in the card and fits its cell.
        journal.add(thisMonth(8), QStringLiteral("159999999999999999999999999999.995"));
        // The exact sum is …999.995 + 30443.175, which carries through all the nines and ends in
        // 30,443.170. A double holds about 16 significant digits and would lose the end of this
        // number.
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$160,000,000,000,000,000,000,000,030,443.17"));
        // 1.5999… × 10^29 rounds up to 1.6e29 in the cell's short form.
        QCOMPARE(screen.calendar()->totalText(8), QStringLiteral("+1.6e29"));
        saveScreen(&screen.window, QStringLiteral("home_exact_money.png"));
    }

    // The floating "新增交易" button keeps clear of the last card once the list is scrolled down.
    void theAddButtonNeverCoversTheLastCard()
    {
        Journal journal;
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 14; ++i)
            journal.add(today, QString::number(100 + i));
        Screen screen(journal);
        auto* panel = screen.page->findChild<DayPanel*>();
        TradeCardList* list = panel->list();
        QTRY_COMPARE(list->model()->rowCount(), 14);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The list has to be longer than its view; if nothing scrolled, the check below would not
        // test the end of the list.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect lastRect = list->cardRect(list->model()->rowCount() - 1);
        auto* add = screen.page->findChild<FloatingActionButton*>(QStringLiteral("addTradeButton"));
        // A card's rectangle is relative to the list's viewport and the button's to its own
        // parent. Both are mapped to the window so they can be compared.
        const QRect card(list->viewport()->mapTo(&screen.window, lastRect.topLeft()), lastRect.size());
        const QRect button(add->mapTo(&screen.window, QPoint(0, 0)), add->size());
        QVERIFY2(!card.intersects(button), "the button covers the last card");
        saveScreen(&screen.window, QStringLiteral("home_last_card_above_button.png"));
    }

    void aLowWindowScrollsInsteadOfCrushingTheCalendar()
    {
        Journal journal;
        journal.fill();
        // Three open positions and six closed trades today fill the panels above and beside the
        // calendar, so the page is taller than a low window.
        for (int i = 0; i < 3; ++i)
            journal.add(QDate::currentDate(), std::nullopt, Journal::Closed::stillOpen);
        for (int i = 0; i < 6; ++i)
            journal.add(QDate::currentDate(), QString::number(100 + i));
        // One width on each side of the 1000 used below: at 760 the page must scroll as a whole,
        // at 1280 it has room for columns.
        for (const QSize size : {QSize(760, 800), QSize(1280, 800)}) {
            Screen screen(journal, size);
            QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
            auto* panel = screen.page->findChild<DayPanel*>();
            QTRY_VERIFY(screen.page->findChild<QWidget*>(QStringLiteral("openPositionsPanel"))->isVisible());
            // At least six and not exactly six, because fill() adds trades of its own when today
            // is, for example, the 3rd or the 10th.
            QTRY_VERIFY(panel->list()->model()->rowCount() >= 6);
            QTest::qWait(50);
            // Every day cell tall enough for its number above its total.
            MonthCalendar* calendar = screen.calendar();
            // Waited for: the page lays itself out once more after the journal's rows come.
            const auto allTall = [&] {
                for (int day = 1; day <= calendar->grid().days; ++day)
                    if (calendar->cellRect(day).height() < calendar->minimumCellHeight() - 1)
                        return false;
                return true;
            };
            QTRY_VERIFY2(allTall(),
                         qPrintable(QStringLiteral("%1 wide: %2 < %3")
                                        .arg(size.width())
                                        .arg(calendar->cellRect(1).height())
                                        .arg(calendar->minimumCellHeight())));

            auto* scroll = screen.page->findChild<QScrollArea*>(QStringLiteral("homeScroll"));
            QScrollBar* bar = scroll->verticalScrollBar();
            if (size.width() < 1000)
                QVERIFY2(bar->maximum() > 0, "a page taller than the window scrolls");
            saveScreen(&screen.window, QStringLiteral("home_low_%1_top.png").arg(size.width()));
            bar->setValue(bar->maximum());
            QTest::qWait(50);
            // At the end of the page the day's list shows clear of the "新增交易" button.
            auto* add = screen.page->findChild<FloatingActionButton*>(QStringLiteral("addTradeButton"));
            QWidget* viewport = panel->list()->viewport();
            // These are functions and not stored rectangles because the positions change with
            // every scroll and layout, and the retry below needs fresh ones.
            const auto shown = [&] {
                return QRect(viewport->mapTo(&screen.window, QPoint()), viewport->size());
            };
            const auto button = [&] { return QRect(add->mapTo(&screen.window, QPoint()), add->size()); };
            // Waited for, at the end again each time: on a loaded machine the last layout may come
            // after the scroll.
            const auto atEnd = [&] {
                bar->setValue(bar->maximum());
                return shown().bottom() < button().top();
            };
            QTRY_VERIFY2(atEnd(), "the button covers the day's list");
            // A list squeezed to almost nothing would also be clear of the button, so it must keep
            // a useful height.
            QVERIFY(shown().height() > 80);
            QVERIFY(shown().bottom() < screen.window.height());
            if (size.width() < 1000) {
                // Narrow, the page is the one thing that scrolls: the list shows every card, the
                // last one clear of the button at the end of the page.
                TradeCardList* list = panel->list();
                // Nothing to scroll inside the list means that it has grown to the height of all
                // its cards.
                QCOMPARE(list->verticalScrollBar()->maximum(), 0);
                // Counts the visible areas that can still scroll vertically. The page's own scroll
                // area is the one expected; a second would trap the mouse wheel inside the page.
                int scrolling = 0;
                for (QAbstractScrollArea* area : screen.page->findChildren<QAbstractScrollArea*>())
                    scrolling += area->isVisible() && area->verticalScrollBar()->maximum() > 0 ? 1 : 0;
                QCOMPARE(scrolling, 1);
                const QRect last = list->cardRect(list->count() - 1);
                const QRect lastCard(list->viewport()->mapTo(&screen.window, last.topLeft()), last.size());
                QVERIFY(lastCard.bottom() < button().top());
                QVERIFY(lastCard.bottom() < screen.window.height());
            }
            saveScreen(&screen.window, QStringLiteral("home_low_%1_end.png").arg(size.width()));
        }
    }

    void narrowLayoutStacksTheDayPanel()
    {
        Journal journal;
        journal.fill();
        // Below the main window's minimum width, so the page is shown on its own.
        HomePage page(*journal.db, journal.fx);
        page.resize(760, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        StatsRow* stats = page.findChild<StatsRow*>();
        QTRY_COMPARE(stats->resultCard()->content().value, QStringLiteral("NT$310.00"));
        QTRY_COMPARE(stats->returnCard()->content().hint, QStringLiteral("本金 NT$260,000.00"));
        QWidget* calendarCard = page.findChild<QWidget*>(QStringLiteral("calendarCard"));
        QWidget* dayPanel = page.findChild<QWidget*>(QStringLiteral("dayPanel"));
        QCOMPARE(dayPanel->x(), calendarCard->x());
        // Same left edge, and at least 12 pixels below the calendar card.
        QVERIFY(dayPanel->y() >= calendarCard->y() + calendarCard->height() + 12);
        saveScreen(&page, QStringLiteral("home_narrow.png"));
    }

    // A twelve-digit result reads in full beside its symbol; one far past any real trade (an import can
    // still bring one) turns short instead of covering the symbol, on a wide and on a narrow screen.
    void longAmountsStayBesideTheirSymbol()
    {
        Journal journal;
        const QDate today = QDate::currentDate();
        journal.add(today, QStringLiteral("123456789012.34"));
        journal.add(today, QStringLiteral("-9999999999900000000000000000000"));
        // Shared by the wide and the narrow page. A failed check returns from this lambda alone,
        // so the rest of the test still runs.
        const auto check = [](HomePage* page, const QString& shot) {
            auto* panel = page->findChild<DayPanel*>();
            TradeCardList* list = panel->list();
            QTRY_COMPARE(list->model()->rowCount(), 2);
            QTest::qWait(50);
            QCoreApplication::processEvents();
            QStringList drawn;
            const QString full = QStringLiteral("NT$123,456,789,012.34");
            bool roomForFull = true;
            for (int row = 0; row < 2; ++row) {
                const QRect card = list->cardRect(row);
                // Stays true only if both cards are wide enough for the title beside the full
                // amount. Fonts differ between machines, so the width is measured and not assumed.
                roomForFull =
                    roomForFull && card.width() >= pennaro::test::roomyCardWidth(
                                                       list->font(), QStringLiteral("2330  ·  台股"), full);
                // Works out the places of title and amount from the card's width and font, so an
                // overlap is found by geometry and not by looking at pixels.
                const TradeCardHead head = tradeCardHead(list->content(row), card.width(), list->font());
                QVERIFY2(!head.title.intersects(head.amount), qPrintable(head.amountText));
                QVERIFY(head.amount.right() <= card.width());
                drawn << head.amountText;
            }
            // A minus sign sorts before the letter N, so the loss comes first and the gain last,
            // whatever order the list shows them in.
            drawn.sort();
            // Twelve digits in full where the machine's font leaves them room, else their short form.
            if (roomForFull)
                QCOMPARE(drawn.last(), full);
            else
                QVERIFY2(drawn.last() == full || drawn.last() == QStringLiteral("NT$123.5B"),
                         qPrintable(drawn.last()));
            // The amount is 9.9999999999 × 10^30. Rounded to one decimal the leading number
            // becomes 10, so it must carry into the exponent and read 1.0e31, not 10.0e30.
            QCOMPARE(drawn.first(), QStringLiteral("-NT$1.0e31"));
            // The header's sum gives way as well: the panel keeps to its place on the page.
            auto* sum = panel->findChild<QWidget*>(QStringLiteral("DayPanelSum"));
            // The right edges are compared, first of the sum within the panel and then of the
            // panel within the page, so a long sum cannot widen either.
            QVERIFY(sum->mapTo(panel, QPoint(sum->width(), 0)).x() <= panel->width());
            QVERIFY(panel->mapTo(page, QPoint(panel->width(), 0)).x() <= page->width());
            // The cards clear of the "新增交易" button, for the picture.
            QScrollBar* bar =
                page->findChild<QScrollArea*>(QStringLiteral("homeScroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(50);
            saveScreen(page->window(), shot);
        };
        Screen screen(journal);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        check(screen.page, QStringLiteral("home_long_amounts_1280.png"));
        // Below the main window's minimum width, the page on its own.
        HomePage narrow(*journal.db, journal.fx);
        narrow.resize(560, 900);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        check(&narrow, QStringLiteral("home_long_amounts_narrow.png"));
    }

    void watchErrorShowsTheErrorViewUntilTheNextList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pennaro.sqlite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A block of plain letters has no SQLite header, so opening works as a file but reading it
        // as a database fails.
        file.write(QByteArray(4096, 'x'));
        file.close();
        AppDatabase db(path);
        // Nothing is expected to answer here. The short timeout keeps the rate request from
        // holding up the test.
        FxService fx(QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200));
        auto* home = new HomePage(db, fx);
        wireHomeDestinations(*home, db, fx);
        MainWindow window(home);
        window.resize(1000, 700);
        window.show();
        auto* page = static_cast<HomePage*>(window.currentPage());
        QWidget* errorView = page->findChild<QWidget*>(QStringLiteral("dbErrorView"));
        QTRY_VERIFY(errorView->isVisible());
        // The texts of all labels are collected and compared whole, so the order of the labels in
        // the view does not matter.
        QStringList texts;
        for (const QLabel* label : errorView->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("資料庫讀取失敗")));
        QVERIFY(texts.contains(QStringLiteral("你的交易資料沒有消失，只是這次讀取失敗。\n"
                                              "請到「設定 → 資料備份 → 還原備份」，選擇\n"
                                              "「文件 \\ backups」資料夾內最近的 auto_*.sqlite 檔案。")));
        // This holds the database's own message, whose wording is not fixed here, only that there
        // is one.
        QVERIFY(!errorView->findChild<QLabel*>(QStringLiteral("dbErrorText"))->text().isEmpty());
        QCOMPARE(errorView->findChild<QPushButton*>(QStringLiteral("dbErrorSettings"))->text(),
                 QStringLiteral("開啟設定"));
        saveScreen(&window, QStringLiteral("home_db_error.png"));

        // Hands the page an empty list as if a read had succeeded. The error view must go at once,
        // and the figures behind it show a month without trades.
        page->applyTrades({});
        QVERIFY(!errorView->isVisible());
        QCOMPARE(page->findChild<StatsRow*>()->resultCard()->content().value, QStringLiteral("NT$0.00"));
    }

    void aDamagedRowIsReportedNotSummed()
    {
        Journal journal;
        Screen screen(journal);
        // Waits for the first read to finish, so that its empty result cannot replace the damaged
        // row handed over below.
        QTRY_COMPARE(screen.result(), QStringLiteral("NT$0.00"));
        Trade damaged;
        damaged.status = QStringLiteral("closed");
        damaged.openedAt = QDateTime(thisMonth(2), QTime(10, 0));
        // The comma makes this no valid decimal. It has to be reported, since taking it as 0, 12
        // or 125 would give a wrong total without a sign of it.
        damaged.realizedPnl = QStringLiteral("12,5");
        damaged.fxToTwd = QStringLiteral("1");
        screen.page->applyTrades({damaged});
        QWidget* errorView = screen.page->findChild<QWidget*>(QStringLiteral("dbErrorView"));
        QVERIFY(errorView->isVisible());
        const QString shown = errorView->findChild<QLabel*>(QStringLiteral("dbErrorText"))->text();
        // The message quotes the bad text itself, which lets the user find the row.
        QVERIFY(shown.contains(QStringLiteral("12,5")));
    }
};

} // namespace pennaro

// Creates the application object and runs the slots. The moc file included below is needed because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(pennaro::HomePageTest)
#include "home_page_test.moc"

/*
 * Exercises the home screen's panel of orders and positions, its dialogs for filling, closing,
 * deleting and capital, and the risk banners, against a real journal file. init() stores four
 * positions with different features and builds a page without starting the watch; tests that need
 * live rows call watch(), which feeds panel and banners as the home screen would. Dialogs are
 * driven by handlers that are armed with onModal before the click that opens them. A test that
 * changes a trade notes _deliveries first and passes it to settle(), so it reads the panel after
 * the change has arrived. Exchange rates fail by default, and one test swaps in a local server.
 */
#include "screen_test_support.h"

#include "app/main_window.h"
#include "ui/theme/theme.h"
#include "data/app_database.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/trade_service.h"
#include "services/fx_service.h"
#include "ui/home/capital_dialog.h"
#include "ui/home/open_position_rows.h"
#include "ui/home/open_positions_panel.h"
#include "domain/money/format.h"
#include "ui/home/panel_support.h"
#include "ui/home/risk_banners.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Lets a Trade travel in a QVariant, which is how QSignalSpy hands back the argument of
// editRequested. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(pennaro::Trade)

namespace pennaro {

using namespace pennaro::test;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid number; it is meant for
// literals in this test.
Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

// Answers every request on loopback with the latest rates of the US dollar: 32 TWD.
class RatesServer
{
public:
    // The handlers are connected before listen(), so no connection can arrive unheard.
    RatesServer()
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The blank line ends the headers of an HTTP request. Until a chunk holds it,
                    // nothing is answered; the path and the method are not looked at.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    const QByteArray body = R"({"result":"success","rates":{"USD":1,"TWD":32}})";
                    // The length is taken from the body itself, so the JSON can be changed without
                    // touching the header.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes have been written, which matches the
                    // "Connection: close" header.
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once it is disconnected, so none piles up while the
                // server lives.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, which url() then reports; parallel test runs
        // do not collide.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

private:
    QTcpServer _server;
};

// A loopback port with nobody listening: every rate request fails at once.
QUrl deadUrl()
{
    // Listening for a moment finds a free port, and closing it again makes the system refuse
    // connections there. A refusal comes at once, so no test has to sit out a network timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Opening and closing share one moment, and second orders the results within the day. The rates
// are 1 to USD and 32 to TWD, so the amount passed counts as dollars unless a test changes
// fxToUsd.
Trade todays(const char* pnlUsd, int second, const QDate& day = QDate::currentDate())
{
    Trade trade;
    trade.status = QStringLiteral("closed");
    trade.realizedPnl = QString::fromLatin1(pnlUsd);
    trade.fxToUsd = QStringLiteral("1");
    trade.fxToTwd = QStringLiteral("32");
    trade.openedAt = QDateTime(day, QTime(0, 0, second));
    trade.closedAt = QDateTime(day, QTime(0, 0, second));
    return trade;
}

// Returns the first match, or null when there is none. isHidden() is true for a button that was
// hidden explicitly, so a button is still found while its parent is not yet on screen.
QPushButton* buttonNamed(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text && !button->isHidden())
            return button;
    }
    return nullptr;
}

} // namespace

class PositionsTest : public QObject
{
    Q_OBJECT

private:
    // One directory for all tests of the class, removed at the end; each test gets its own journal
    // file in it.
    QTemporaryDir _dir;
    std::unique_ptr<AppDatabase> _db;
    std::unique_ptr<FxService> _fx;
    std::unique_ptr<MainWindow> _window;
    // Plain pointers into the widget tree built by init(). They are stale once cleanup() has
    // destroyed the window.
    OpenPositionsPanel* _panel = nullptr;
    RiskBanners* _banners = nullptr;
    QWidget* _page = nullptr;
    // What the panel, the banners and the capital dialog are told about the home screen. It holds
    // bare pointers to the journal and the rate service, so replacing either object means setting
    // its pointer again.
    HomeContext _context;
    // Counts the lists delivered by the watch. Tests compare it with an earlier value to know that
    // a change has reached the panel.
    int _deliveries = 0;
    std::int64_t _pending = 0; // TXF futures order, 2 lots at 20000, point value 200
    std::int64_t _stock = 0;   // 2330 long with TP and SL
    std::int64_t _short = 0;   // ETHUSDT short, 5x, neither TP nor SL
    std::int64_t _oddTp = 0;   // XAUUSD with a take profit that is not a number

    // Puts the row into account 1 and waits for the insert, so the returned id can be used at
    // once.
    std::int64_t insert(TradesCompanion row)
    {
        row.accountId = std::int64_t(1);
        return await(_db->insertTrade(std::move(row)));
    }

    // Reads the journal afresh, so it shows what was really written and not what the panel holds.
    // The result is empty after a delete, so callers dereference it where the trade must still
    // exist.
    std::optional<Trade> stored(std::int64_t id)
    {
        for (const Trade& trade : await(_db->getTrades())) {
            if (trade.id == id)
                return trade;
        }
        return std::nullopt;
    }

    std::optional<ActiveRowContent> row(std::int64_t id) const { return _panel->rowContent(id); }

    // Dereferences the row, so the trade must be on the panel when this is called.
    QStringList actions(std::int64_t id) const { return row(id)->actionLabels(); }

    // Clicks where the row draws the action (a button's label, or the close icon's tooltip).
    void click(std::int64_t id, const QString& action)
    {
        // The actions are painted by the list and are not widgets, so the click goes to the
        // viewport at the centre of the painted rectangle. An empty rectangle means that the row
        // does not offer the action.
        const QRect box = _panel->actionRect(id, action);
        QVERIFY2(!box.isEmpty(), qPrintable(action));
        QTest::mouseClick(_panel->listViewport(), Qt::LeftButton, {}, box.center());
    }

    // The panel and banners as the home screen drives them, from every list the watch delivers.
    void watch()
    {
        // Call it once the test's own trades are stored: it waits for the first delivery, which
        // must already contain them.
        const int before = _deliveries;
        _db->watchTrades(_panel, [this](const QList<Trade>& list) {
            ++_deliveries;
            QList<Trade> open;
            for (const Trade& trade : list) {
                // The panel gets everything that is not closed, pending orders included, while the
                // banners get the full list because they count closed results.
                if (trade.status != QLatin1String("closed"))
                    open << trade;
            }
            _panel->setData(_context, open);
            _banners->setData(_context, list);
        });
        QVERIFY(waitUntil([&] { return _deliveries > before; }));
        layOut();
    }

    void settle(int before)
    {
        // The counter must have been read before the click. Read afterwards, it might already
        // include the delivery, and this would wait for one that does not come.
        QVERIFY(waitUntil([&] { return _deliveries > before; }));
        layOut();
    }

    // Opens the capital dialog and runs act on it (or expects none when act is empty); returns
    // whether onSaved ran once everything settled.
    bool capital(const std::function<void(QDialog*)>& act)
    {
        // Shared and not a local reference, because the callback may still run after this function
        // has given up and returned.
        auto saved = std::make_shared<bool>(false);
        std::shared_ptr<bool> ran;
        // The handler is armed before editCapital, since a modal dialog can hold the call below
        // until the handler has dealt with it.
        if (act)
            ran = onModal(QStringLiteral("CapitalDialog"), act);
        editCapital(_page, _context, [saved] { *saved = true; });
        if (ran && !waitUntil([&] { return *ran; }))
            return false;
        await(_db->getAccounts());
        // Not being saved is a valid outcome, so the wait is short and its result is ignored; the
        // flag itself is returned.
        waitUntil([&] { return *saved; }, 300);
        return *saved;
    }

    static void typeAndSave(QDialog* dialog, const QString& text)
    {
        // Selecting everything first makes insert() replace the text already in the field, so this
        // can be called again on a dialog that stayed open.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("CapitalField"));
        field->selectAll();
        field->insert(text); // typed text may be Chinese, which key clicks cannot carry
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("儲存")), Qt::LeftButton);
    }

    // optText turns a missing value into "<null>", so a setting that was not written shows up in
    // the failure message.
    QString setting(const char* key) { return optText(await(_db->getSetting(QString::fromLatin1(key)))); }

    QString accountCapital(std::int64_t id)
    {
        for (const Account& account : await(_db->getAccounts())) {
            if (account.id == id)
                return account.initialCapital;
        }
        // A text that no amount equals, so a missing account fails the comparison in a readable
        // way.
        return QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        buildDarkTheme(*qApp);
        // Loopback requests must not be sent through a proxy configured on the machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(_dir.isValid());
    }

    void init()
    {
        // The counter outlives the single test, so the files are journal1, journal2 and so on, and
        // no test opens the journal of another.
        static int run = 0;
        _db = std::make_unique<AppDatabase>(_dir.filePath(QStringLiteral("journal%1.sqlite").arg(++run)));
        _fx = std::make_unique<FxService>(deadUrl());

        // The four rows are opened at 8:45, 9:05, 10:00 and 11:00 of the same day; the expected
        // order of the panel rests on these times.
        ActivePositionArgs futures;
        futures.assetClass = AssetClass::twFutures;
        futures.symbol = QStringLiteral("TXF");
        futures.status = TradeStatus::pending;
        futures.entryPrice = dec("20000");
        futures.quantity = dec("2");
        futures.pointValue = dec("200");
        futures.stopLoss = dec("19900");
        futures.takeProfits = {dec("20200")};
        futures.quoteCurrency = QStringLiteral("TWD");
        futures.fxToTwd = dec("1");
        futures.fxToUsd = dec("0.03125");
        futures.openedAt = QDateTime(QDate(2024, 3, 14), QTime(8, 45));
        _pending = insert(buildActiveIntradayCompanion(futures));

        // Copied from the futures order to keep currency, rates and direction. The point value has
        // to be cleared, or the share position would be multiplied by 200.
        ActivePositionArgs stock = futures;
        stock.assetClass = AssetClass::stockTw;
        stock.symbol = QStringLiteral("2330");
        stock.status = TradeStatus::open;
        stock.entryPrice = dec("600");
        stock.quantity = dec("1000");
        stock.pointValue.reset();
        stock.stopLoss = dec("590");
        // Two targets, so the detail line shows "620/640" and the "TP" action has to choose one of
        // them.
        stock.takeProfits = {dec("620"), dec("640")};
        stock.openedAt = QDateTime(QDate(2024, 3, 14), QTime(9, 5));
        _stock = insert(buildActiveIntradayCompanion(stock));

        // Starts from empty arguments, so stop loss and take profit stay unset and the row must
        // offer a plain close.
        ActivePositionArgs crypto;
        crypto.assetClass = AssetClass::crypto;
        crypto.symbol = QStringLiteral("ETHUSDT");
        crypto.direction = Direction::short_;
        crypto.status = TradeStatus::open;
        crypto.entryPrice = dec("3000");
        crypto.quantity = dec("2");
        crypto.leverage = dec("5");
        crypto.quoteCurrency = QStringLiteral("USDT");
        crypto.fxToTwd = dec("32");
        crypto.fxToUsd = dec("1");
        crypto.openedAt = QDateTime(QDate(2024, 3, 14), QTime(10, 0));
        _short = insert(buildActiveIntradayCompanion(crypto));

        ActivePositionArgs gold = crypto;
        gold.assetClass = AssetClass::metal;
        gold.symbol = QStringLiteral("XAUUSD");
        gold.direction = Direction::long_;
        // The copy brings along the leverage of 5, which this position must not have.
        gold.leverage.reset();
        gold.quantity = dec("1");
        gold.entryPrice = dec("2300");
        gold.quoteCurrency = QStringLiteral("USD");
        gold.openedAt = QDateTime(QDate(2024, 3, 14), QTime(11, 0));
        TradesCompanion goldRow = buildActiveIntradayCompanion(gold);
        // The builder takes numbers, so the unreadable target is written into the finished row, in
        // the form of a list with one text entry.
        goldRow.takeProfit = OptText(QStringLiteral("[\"看情況\"]"));
        _oddTp = insert(goldRow);

        // Starts from default values each time, because tests change the account, the currency and
        // the limits.
        _context = HomeContext{};
        _context.db = _db.get();
        _context.fx = _fx.get();
        _context.visibleMonth = QDate(2024, 3, 1);

        _page = new QWidget;
        auto* layout = new QVBoxLayout(_page);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        _banners = new RiskBanners(_page);
        _panel = new OpenPositionsPanel(_page);
        layout->addWidget(_banners);
        layout->addWidget(_panel);
        // The stretch takes the spare height, so banners and panel keep to the top and the window
        // shows them at their natural size.
        layout->addStretch();
        _window = std::make_unique<MainWindow>(_page);
        _window->resize(760, 560);
        _window->show();
        // Clicks and pictures need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _deliveries = 0;
    }

    void cleanup()
    {
        // The window goes first: panel and banners hang on it, and they work with the rate service
        // and the journal destroyed after it.
        _window.reset();
        _fx.reset();
        _db.reset();
    }

    void rowsShowStatusDirectionAndTheirActions()
    {
        watch();
        QVERIFY(_panel->isVisible());
        QCOMPARE(_panel->headerText(), QStringLiteral("掛單與持倉（4）"));
        // The latest opening comes first, which here is the reverse of the order of insertion.
        QCOMPARE(_panel->tradeIds(), (std::vector<std::int64_t>{_oddTp, _short, _stock, _pending}));

        QCOMPARE(row(_pending)->status, QStringLiteral("掛單中"));
        QCOMPARE(row(_stock)->status, QStringLiteral("持倉中"));
        QCOMPARE(row(_pending)->direction, QStringLiteral("做多"));
        QCOMPARE(row(_short)->direction, QStringLiteral("做空"));
        QCOMPARE(row(_short)->directionColour, Colors::loss);
        QCOMPARE(row(_short)->leverage, QStringLiteral("5x"));
        QVERIFY(row(_stock)->leverage.isEmpty());
        QCOMPARE(row(_pending)->detail, QStringLiteral("2 @ 20000 · TP 20200 · SL 19900"));
        QCOMPARE(row(_stock)->detail, QStringLiteral("1000 @ 600 · TP 620/640 · SL 590"));
        QCOMPARE(row(_short)->detail, QStringLiteral("2 @ 3000"));

        // A pending order can be filled but not closed, although it has a target and a stop.
        QCOMPARE(actions(_pending), (QStringList{QStringLiteral("成交"), QStringLiteral("編輯")}));
        QCOMPARE(actions(_stock),
                 (QStringList{QStringLiteral("TP"), QStringLiteral("SL"), QStringLiteral("編輯")}));
        QCOMPARE(actions(_short), (QStringList{QStringLiteral("平倉"), QStringLiteral("編輯")}));
        // A take profit that is not a number and no stop loss: only a close at a typed price.
        QCOMPARE(actions(_oddTp), (QStringList{QStringLiteral("平倉"), QStringLiteral("編輯")}));
        // The remove action is the last one of a row. It is drawn as an icon and has no label, so
        // actions() does not list it and its tooltip tells the two meanings apart.
        const auto removeTip = [this](std::int64_t id) { return row(id)->actions.last().tip; };
        QCOMPARE(removeTip(_pending), QStringLiteral("取消掛單"));
        QCOMPARE(removeTip(_stock), QStringLiteral("刪除"));
        QVERIFY(saveScreen(_window.get(), QStringLiteral("open_positions.png")));

        QSignalSpy edit(_panel, &OpenPositionsPanel::editRequested);
        click(_stock, QStringLiteral("編輯"));
        QTRY_COMPARE(edit.count(), 1);
        // The signal carries the whole trade, and its id shows that the click hit the right row.
        QCOMPARE(edit.at(0).at(0).value<Trade>().id, _stock);

        // With nothing open the panel hides itself.
        _panel->setData(_context, {});
        QVERIFY(!_panel->isVisible());
    }

    void fillSetsOnlyPriceAmountTimeAndStatus()
    {
        watch();
        // A full copy from before the dialog, used twice: to show that nothing was written, and as
        // the base of the expected trade after the fill.
        const Trade before = *stored(_pending);
        // An unreadable price writes nothing and says nothing.
        auto ignored = onModal(QStringLiteral("FillOrderDialog"), [](QDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"));
            // Text that is no number closes the dialog without a change, whereas a negative or too
            // large number below is refused with a message and keeps it open.
            field->setText(QStringLiteral("二萬"));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認成交")), Qt::LeftButton);
        });
        click(_pending, QStringLiteral("成交"));
        QTRY_VERIFY(*ignored);
        QCOMPARE(*stored(_pending), before);
        QCOMPARE(snackText(_window.get()), QString());

        auto filled = onModal(QStringLiteral("FillOrderDialog"), [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("TXF 掛單成交"));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"));
            // Asks the window for its focus widget, which also works when the test window is not
            // the active one.
            QCOMPARE(field->window()->focusWidget(), field);
            QCOMPARE(field->text(), QStringLiteral("20000"));
            field->setText(QStringLiteral("-20000"));
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldError"))->text(),
                     QStringLiteral("價格不可為負數"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldHint"))->text(),
                     QStringLiteral("預設為掛單價，可修改"));
            QVERIFY(saveScreen(dialog, QStringLiteral("fill_order_dialog.png")));
            field->setText(QStringLiteral("99999999999999"));
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldError"))->text(),
                     QStringLiteral("數值過大"));
            // The spaces must be dropped: the stored price below is "20010".
            field->setText(QStringLiteral(" 20010 "));
            QTest::keyClick(field, Qt::Key_Return); // Enter confirms
        });
        // One second of room on either side, in case the stored time is coarser than the clock.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        const int deliveries = _deliveries;
        click(_pending, QStringLiteral("成交"));
        QTRY_VERIFY(*filled);
        settle(deliveries);
        const Trade after = *stored(_pending);
        QCOMPARE(after.price, QStringLiteral("20010"));
        // 2 lots × 20010 × 200 per point: the futures multiplier survives the fill.
        QCOMPARE(after.grossAmount, QStringLiteral("8004000"));
        QCOMPARE(after.status, QStringLiteral("open"));
        QVERIFY(after.openedAt >= start && after.openedAt <= QDateTime::currentDateTime().addSecs(1));
        // Four fields are taken over from the result and the rest from the earlier copy, so the
        // comparison fails if the fill touches any other field.
        Trade expected = before;
        expected.price = after.price;
        expected.grossAmount = after.grossAmount;
        expected.status = after.status;
        expected.openedAt = after.openedAt;
        QCOMPARE(after, expected);
        // Once filled, the order has its target and stop on offer like any open position.
        QTRY_COMPARE(actions(_pending),
                     (QStringList{QStringLiteral("TP"), QStringLiteral("SL"), QStringLiteral("編輯")}));

        // Closing it later counts 200 per point: (20200 − 20010) × 2 × 200 before costs.
        const TradesCompanion close = buildCloseCompanion(dec("20200"), after, TaxCalculator());
        QVERIFY(Decimal::parse(QStringView(*close.realizedPnl.value()))->toDouble() > 70000);
    }

    void closeAtPriceEstimatesAndWrites()
    {
        watch();
        const Trade ethereum = *stored(_short);
        // Uses the same calculation that a close is written with, so the dialog's estimate is held
        // against the result the user would really get, rounded to two decimals.
        const auto estimateFor = [&ethereum](const char* price) {
            const TradesCompanion row = buildCloseCompanion(dec(price), ethereum, TaxCalculator());
            return QStringLiteral("預估已實現損益：") +
                   format::fixed(*Decimal::parse(QStringView(*row.realizedPnl.value())), 2) +
                   QStringLiteral(" USDT");
        };
        auto refused = onModal(QStringLiteral("CloseAtPriceDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("ETHUSDT 平倉"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("CloseSummary"))->text(),
                     QStringLiteral("做空 2 @ 進 3000"));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"));
            auto* estimate = dialog->findChild<QLabel*>(QStringLiteral("CloseEstimate"));
            QCOMPARE(field->window()->focusWidget(), field);
            QCOMPARE(field->text(), QString());
            QVERIFY(!estimate->isVisible());
            // Nothing moves under the pointer: the "確認平倉" button stays where it was while the
            // estimate or a message comes and goes.
            layOut();
            QPushButton* confirm = buttonNamed(dialog, QStringLiteral("確認平倉"));
            // Lays out first and then measures in the dialog's own coordinates, so a delayed
            // layout change cannot hide a shift of the button.
            const auto confirmAt = [&] {
                layOut();
                return QRect(confirm->mapTo(dialog, QPoint()), confirm->size());
            };
            const QRect confirmPlace = confirmAt();
            const QSize dialogSize = dialog->size();
            // The estimate follows every change of the field.
            QTest::keyClicks(field, QStringLiteral("2900"));
            QCOMPARE(confirmAt(), confirmPlace);
            // A short gains when the price falls: from 3000 to 2900 it is 100 × 2 = 200 before
            // costs, hence the profit colour. At 3100 the same amount is lost.
            QCOMPARE(estimate->text(), estimateFor("2900"));
            QVERIFY(estimate->isVisible());
            QVERIFY(estimate->styleSheet().contains(cssColor(Colors::profit)));
            QVERIFY(saveScreen(dialog, QStringLiteral("close_at_price_dialog.png")));
            field->setText(QStringLiteral("3100"));
            QCOMPARE(estimate->text(), estimateFor("3100"));
            QVERIFY(estimate->styleSheet().contains(cssColor(Colors::loss)));
            // A price below zero is refused in the dialog, which stays open.
            field->setText(QStringLiteral("-3100"));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldError"))->text(),
                     QStringLiteral("價格不可為負數"));
            QVERIFY(saveScreen(dialog, QStringLiteral("close_at_price_refused.png")));
            QCOMPARE(confirmAt(), confirmPlace);
            QCOMPARE(dialog->size(), dialogSize);
            // This parses as a number but lies beyond the accepted size, so it gets its own
            // message, and the estimate is withdrawn.
            field->setText(QStringLiteral("1e20"));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldError"))->text(),
                     QStringLiteral("數值過大"));
            QVERIFY(!estimate->isVisible());
            // The comma makes the text unreadable. No estimate is shown, and confirming closes the
            // dialog with a message in the main window and leaves the trade as it was.
            field->setText(QStringLiteral("3,100"));
            QVERIFY(!estimate->isVisible());
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
        });
        click(_short, QStringLiteral("平倉"));
        QTRY_VERIFY(*refused);
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("出場價無效"));
        QCOMPARE(*stored(_short), ethereum);

        // "TP" suggests the first take profit; confirming closes the position there.
        auto closed = onModal(QStringLiteral("CloseAtPriceDialog"), [](QDialog* dialog) {
            // The title names the reason for the close, and the field already holds 620, the first
            // of the two targets, so confirming without typing is enough.
            QCOMPARE(dialog->windowTitle(), QStringLiteral("2330 以停利 TP平倉"));
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"))->text(),
                     QStringLiteral("620"));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
        });
        const int deliveries = _deliveries;
        click(_stock, QStringLiteral("TP"));
        QTRY_VERIFY(*closed);
        settle(deliveries);
        const Trade stock = *stored(_stock);
        QCOMPARE(stock.status, QStringLiteral("closed"));
        QCOMPARE(stock.exitPrice, OptText(QStringLiteral("620")));
        QVERIFY(stock.realizedPnl && stock.closedAt);
        // Closed trades are filtered out in watch(), so the row disappears with the next delivery
        // and the header counts 3.
        QTRY_VERIFY(!row(_stock));
        QCOMPARE(_panel->headerText(), QStringLiteral("掛單與持倉（3）"));

        auto atStop = onModal(QStringLiteral("CloseAtPriceDialog"), [](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("TXF 以停損 SL平倉"));
        });
        // The pending order has no "SL"; filling is what opens it, so ask the panel directly.
        _panel->closeAtPrice(*stored(_pending), dec("19900"), QStringLiteral("停損 SL"));
        // Read without waiting, so closeAtPrice must not return before its dialog has been
        // handled.
        QVERIFY(*atStop);
        // The handler confirmed nothing, so the order must still be pending.
        QCOMPARE(stored(_pending)->status, QStringLiteral("pending"));
    }

    void aPositionClosedOnItsOpeningDayIsTaxedAsADayTrade()
    {
        // Opened a moment ago and closed now: a day trade (unless the test runs across midnight).
        const QDateTime now = QDateTime::currentDateTime();
        ActivePositionArgs args;
        args.assetClass = AssetClass::stockTw;
        args.symbol = QStringLiteral("2603");
        args.status = TradeStatus::open;
        args.entryPrice = dec("100");
        args.quantity = dec("1000");
        args.quoteCurrency = QStringLiteral("TWD");
        args.fxToTwd = dec("1");
        args.fxToUsd = dec("0.03125");
        // Seconds are cut off, so the opening lies in the current minute and not after the close
        // that follows.
        args.openedAt = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
        const std::int64_t share = insert(buildActiveIntradayCompanion(args));
        // The arguments are reused, so the two positions differ in nothing but symbol and fund
        // flag, and a different tax can come from the flag alone.
        args.symbol = QStringLiteral("0050");
        args.isEtf = true;
        const std::int64_t etf = insert(buildActiveIntradayCompanion(args));
        watch();

        // Out at 110: fees 142.5 + 156.75; the sale of 110000 taxed 0.15 % (0.3 % on a later day),
        // the ETF's 0.1 % either way.
        struct Expected {
            std::int64_t id;
            const char* sameDayResult;
            const char* laterResult;
            const char* sameDayTax;
            const char* laterTax;
        };
        // The gain is (110 − 100) × 1000 = 10000 and both fees make 299.25. Less 165 tax that
        // leaves 9535.75, less 330 it is 9370.75, and less the fund's 110 it is 9590.75.
        for (const Expected& e : {Expected{share, "9535.75", "9370.75", "165", "330"},
                                  Expected{etf, "9590.75", "9590.75", "110", "110"}}) {
            QString estimate;
            auto closed = onModal(QStringLiteral("CloseAtPriceDialog"), [&](QDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"))->setText(QStringLiteral("110"));
                // Taken out of the dialog before it closes, to be compared with the stored result
                // further down.
                estimate = dialog->findChild<QLabel*>(QStringLiteral("CloseEstimate"))->text();
                if (e.id == share)
                    QVERIFY(saveScreen(dialog, QStringLiteral("close_same_day_dialog.png")));
                QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
            });
            const int deliveries = _deliveries;
            click(e.id, QStringLiteral("平倉"));
            QTRY_VERIFY(*closed);
            settle(deliveries);
            const Trade t = *stored(e.id);
            QVERIFY(t.closedAt.has_value());
            // Decided from the stored times, so a run across midnight is judged by the later-day
            // figures instead of failing.
            const bool sameDay = t.closedAt->date() == t.openedAt.date();
            QCOMPARE(t.tradeFlag, sameDay ? QStringLiteral("day_trade") : QStringLiteral("normal"));
            QCOMPARE(t.tax, QString::fromLatin1(sameDay ? e.sameDayTax : e.laterTax));
            QCOMPARE(optText(t.realizedPnl), QString::fromLatin1(sameDay ? e.sameDayResult : e.laterResult));
            // The estimate must promise exactly what is then written, so the tax rule has to be
            // applied in the dialog as well.
            QCOMPARE(estimate, QStringLiteral("預估已實現損益：") + *t.realizedPnl + QStringLiteral(" TWD"));
        }
    }

    void deleteAsksFirst()
    {
        watch();
        auto kept = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* dialog) {
            // Answering "取消" must leave the trade in the journal; the read below checks this in
            // the journal and not on the panel.
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("取消")), Qt::LeftButton);
        });
        click(_oddTp, QStringLiteral("刪除"));
        QTRY_VERIFY(*kept);
        QVERIFY(stored(_oddTp));

        auto removed = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* dialog) {
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("刪除")), Qt::LeftButton);
        });
        const int deliveries = _deliveries;
        // For a pending order the icon carries another tooltip, but the question and its "刪除"
        // button are the same as for a position.
        click(_pending, QStringLiteral("取消掛單"));
        QTRY_VERIFY(*removed);
        settle(deliveries);
        QVERIFY(!stored(_pending));
        // Both places are checked: the row is gone from the journal and, after the delivery, from
        // the panel.
        QVERIFY(!row(_pending));
    }

    void capitalGoesToTheSettingsOrTheSingleAccount()
    {
        // One account only, even under "全部帳戶": the amount is that account's capital, as typed.
        QVERIFY(capital([](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("設定本金（TWD）"));
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("CapitalField"))->text(), QString());
            typeAndSave(dialog, QStringLiteral("123456.7"));
        }));
        QCOMPARE(accountCapital(1), QStringLiteral("123456.7"));

        AccountsCompanion usdAccount = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        usdAccount.currency = QStringLiteral("USD");
        usdAccount.initialCapital = QStringLiteral("0");
        const std::int64_t usd = await(_db->insertAccount(usdAccount));
        // Both accounts now carry zero, which counts as having no capital, so the amount has no
        // single account to go to.
        AccountsCompanion zero;
        zero.initialCapital = QStringLiteral("0");
        await(_db->updateAccount(1, zero));

        // Several accounts without capital: the settings keep the amount in the display currency.
        _context.capital = dec("105000");
        QVERIFY(capital([](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("CapitalField"))->text(),
                     QStringLiteral("105000.00"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FieldHint"))->text(),
                     QStringLiteral("投報率 = 本月損益 ÷ 本金，切換幣別會自動換算"));
            // The caption is looked for by its text among all labels, since it has to name the
            // currency in which the amount is typed.
            bool captioned = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                captioned |= label->text() == QStringLiteral("本金金額（TWD）");
            QVERIFY(captioned);
            QVERIFY(saveScreen(dialog, QStringLiteral("capital_dialog.png")));
            typeAndSave(dialog, QStringLiteral(" 500000 "));
        }));
        QCOMPARE(setting(keys::capitalAmount), QStringLiteral("500000"));
        QCOMPARE(setting(keys::capitalCurrency), QStringLiteral("TWD"));

        // Cancel stores nothing and reloads nothing.
        QVERIFY(!capital([](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("CapitalField"))->setText(QStringLiteral("1"));
            // Escape closes the dialog with "1" still in the field, so a save on closing would
            // show up in the setting.
            QTest::keyClick(dialog, Qt::Key_Escape);
        }));
        QCOMPARE(setting(keys::capitalAmount), QStringLiteral("500000"));

        // Several accounts that carry capital are edited on the accounts screen.
        AccountsCompanion some;
        some.initialCapital = QStringLiteral("100000");
        await(_db->updateAccount(1, some));
        some.initialCapital = QStringLiteral("5000");
        await(_db->updateAccount(usd, some));
        // An empty handler means that no dialog is expected; the message in the window has to
        // appear instead.
        QVERIFY(!capital({}));
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("本金由各帳戶分別設定，請到「帳戶」頁面修改"));
        QVERIFY(!QApplication::activeModalWidget());

        // The selected account in the display currency takes the text as typed.
        _context.selectedAccount = QStringLiteral("1");
        _context.accountIds = QList<std::int64_t>{1};
        QVERIFY(capital([](QDialog* dialog) { typeAndSave(dialog, QStringLiteral("200000")); }));
        QCOMPARE(accountCapital(1), QStringLiteral("200000"));
        QCOMPARE(accountCapital(usd), QStringLiteral("5000"));
        // Full-width digits and point, as an input method types them, are the same amount.
        QVERIFY(capital([](QDialog* dialog) { typeAndSave(dialog, QStringLiteral("２５００００．５")); }));
        QCOMPARE(accountCapital(1), QStringLiteral("250000.5"));

        // A stablecoin account's capital is dollars: a dollar amount is written as it is, no rate asked.
        AccountsCompanion coins = AccountsCompanion::insert(QStringLiteral("幣安"));
        coins.currency = QStringLiteral("USDT");
        const std::int64_t usdt = await(_db->insertAccount(coins));
        // The rate service still points at the dead port here, so this save can succeed only if no
        // rate is needed between USD and USDT.
        _context.displayCurrency = QStringLiteral("USD");
        _context.selectedAccount = QString::number(usdt);
        _context.accountIds = QList<std::int64_t>{usdt};
        QVERIFY(capital([](QDialog* dialog) { typeAndSave(dialog, QStringLiteral("6000")); }));
        QCOMPARE(accountCapital(usdt), QStringLiteral("6000"));
    }

    void capitalOfAnAccountInTheOtherCurrencyIsConverted()
    {
        AccountsCompanion usdAccount = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        usdAccount.currency = QStringLiteral("USD");
        usdAccount.initialCapital = QStringLiteral("5000");
        const std::int64_t usd = await(_db->insertAccount(usdAccount));
        _context.selectedAccount = QString::number(usd);
        _context.accountIds = QList<std::int64_t>{usd};

        // Without a rate nothing is stored.
        QVERIFY(!capital([](QDialog* dialog) { typeAndSave(dialog, QStringLiteral("320000")); }));
        QTRY_COMPARE(snackText(_window.get()), QStringLiteral("抓不到匯率，無法換算成 USD，請稍後再試"));
        QCOMPARE(accountCapital(usd), QStringLiteral("5000"));

        RatesServer server;
        // The assignment destroys the former service, so the pointer in the context has to follow
        // at once.
        _fx = std::make_unique<FxService>(server.url());
        _context.fx = _fx.get();
        // Text that is not an amount keeps the dialog open with the message under the field.
        QVERIFY(!capital([](QDialog* dialog) {
            // The dialog stays open after each refusal, so the four texts are tried in one dialog.
            // "-5" is readable as a number and therefore gets a different message; digits grouped
            // with commas count as unreadable.
            for (const QString& typed : {QStringLiteral("三十萬"),
                                         QStringLiteral("abc"),
                                         QStringLiteral("1,000,000"),
                                         QStringLiteral("-5")}) {
                typeAndSave(dialog, typed);
                QVERIFY(dialog->isVisible());
                auto* problem = dialog->findChild<QLabel*>(QStringLiteral("FieldError"));
                QVERIFY(problem->isVisible());
                QCOMPARE(problem->text(),
                         typed == QStringLiteral("-5") ? QStringLiteral("本金不能是負數")
                                                       : QStringLiteral("金額格式看不懂，請只填數字"));
            }
            QVERIFY(saveScreen(dialog, QStringLiteral("capital_dialog_refused.png")));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }));
        QCOMPARE(accountCapital(usd), QStringLiteral("5000"));

        // TWD typed for a USD account: divided by 32 and kept with two decimals.
        QVERIFY(capital([](QDialog* dialog) { typeAndSave(dialog, QStringLiteral("320001")); }));
        QCOMPARE(accountCapital(usd), QStringLiteral("10000.03"));

        // USD typed for a TWD account: multiplied by 32.
        _context.displayCurrency = QStringLiteral("USD");
        _context.selectedAccount = QStringLiteral("1");
        _context.accountIds = QList<std::int64_t>{1};
        QVERIFY(capital([](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("設定本金（USD）"));
            // 100.5 × 32 = 3216. A converted amount is stored with two decimals even when they are
            // zero, unlike one stored as typed.
            typeAndSave(dialog, QStringLiteral("100.5"));
        }));
        QCOMPARE(accountCapital(1), QStringLiteral("3216.00"));
    }

    void riskBannersFollowTodaysResults()
    {
        // The texts are computed for a given moment, so a fixed afternoon keeps this test
        // independent of the clock.
        const QDateTime now(QDate(2024, 3, 14), QTime(15, 0));
        const QDate today = now.date();
        HomeContext context;
        context.dailyLossLimit = 500;
        // Zero switches the streak banner off, so the first checks see the daily loss alone.
        context.lossStreakLimit = 0;

        // Neither loss reaches 500 by itself; their sum of 550 does.
        const RiskBannerTexts daily =
            riskBannerTexts(context, QList<Trade>{todays("-300", 1, today), todays("-250", 2, today)}, now);
        QCOMPARE(optText(daily.dailyLoss),
                 QStringLiteral("今日已實現虧損 $550.00，達到你設定的上限 $500——建議今天停手"));
        QCOMPARE(optText(daily.lossStreak), QStringLiteral("<null>"));
        // Reaching the limit exactly is enough: 500 warns, 499.99 does not.
        QVERIFY(riskBannerTexts(context, QList<Trade>{todays("-500", 1, today)}, now).dailyLoss);
        QVERIFY(!riskBannerTexts(context, QList<Trade>{todays("-499.99", 1, today)}, now).dailyLoss);
        // Yesterday's losses never count, whatever the hour.
        const QDate yesterday = today.addDays(-1);
        QVERIFY(!riskBannerTexts(context, QList<Trade>{todays("-900", 86399, yesterday)}, now).dailyLoss);
        // Each trade counts at its own stored rate: 20000 TWD at 0.03125 is 625 USD.
        Trade twd = todays("-20000", 3, today);
        // The trade keeps its 20000 TWD as result and changes just the rate, so a sum without
        // conversion would show $20000 and not $625.
        twd.fxToUsd = QStringLiteral("0.03125");
        QCOMPARE(optText(riskBannerTexts(context, QList<Trade>{twd}, now).dailyLoss),
                 QStringLiteral("今日已實現虧損 $625.00，達到你設定的上限 $500——建議今天停手"));
        // A limit of zero means no limit, however large the loss.
        context.dailyLossLimit = 0;
        QVERIFY(!riskBannerTexts(context, QList<Trade>{todays("-9000", 1, today)}, now).dailyLoss);

        struct Case {
            QList<const char*> results; // oldest first
            int limit;
            std::optional<int> streak;
        };
        // The streak is counted back from the latest result. In the first case it stops at the win
        // and gives 3, not 4; in the second the win is the latest, so there is none. The third has
        // its limit off, and the fourth has 2 of the 3 needed. In the fifth a result of zero ends
        // the run like a win, which leaves 2.
        const QList<Case> cases{
            {{"-1", "2", "-1", "-1", "-1"}, 3, 3},
            {{"-1", "-1", "2"}, 3, std::nullopt},
            {{"-1", "-1", "-1", "-1"}, 0, std::nullopt},
            {{"-1", "-1"}, 3, std::nullopt},
            {{"-1", "0", "-1", "-1"}, 2, 2},
        };
        for (const Case& c : cases) {
            context.lossStreakLimit = c.limit;
            QList<Trade> trades;
            // Delivered newest first, as the watch does: the order comes from the result times.
            for (int i = 0; i < c.results.size(); ++i)
                trades.prepend(todays(c.results.at(i), i + 1, today));
            // Each result got its position as its second, so the times rise from the oldest to the
            // newest although the list runs the other way.
            const RiskBannerTexts texts = riskBannerTexts(context, trades, now);
            const QString expected =
                c.streak ? QStringLiteral("今日已連續虧損 %1 筆——休息一下，避免報復性交易").arg(*c.streak)
                         : QStringLiteral("<null>");
            QCOMPARE(optText(texts.lossStreak), expected);
        }
        // A losing trade of yesterday does not extend today's streak.
        context.lossStreakLimit = 2;
        QVERIFY(!riskBannerTexts(
                     context, QList<Trade>{todays("-1", 5, today), todays("-1", 86000, yesterday)}, now)
                     .lossStreak);
    }

    void bannersShowAboveThePanelAndHideWhenNoneApplies()
    {
        _context.dailyLossLimit = 500;
        _context.lossStreakLimit = 3;
        QList<Trade> trades;
        // Three losses of 200 make 600, above the limit of 500, and also fill the streak limit of
        // 3, so both banners show. They are dated today because setData is given no moment to
        // judge by.
        for (int i = 0; i < 3; ++i)
            trades.prepend(todays("-200", i + 1));
        _banners->setData(_context, trades);
        QVERIFY(_banners->isVisible());
        QCOMPARE(_banners->texts(),
                 (QStringList{QStringLiteral("今日已實現虧損 $600.00，達到你設定的上限 $500——建議今天停手"),
                              QStringLiteral("今日已連續虧損 3 筆——休息一下，避免報復性交易")}));
        // The watch is not running in this test, so the panel is filled by hand to have both parts
        // in the picture.
        _panel->setData(_context, await(_db->getTrades()));
        QVERIFY(saveScreen(_window.get(), QStringLiteral("risk_banners.png")));

        // The limits are switched off one after the other: first one banner must remain, then the
        // whole widget must hide and hold no texts.
        _context.dailyLossLimit = 0;
        _banners->setData(_context, trades);
        QCOMPARE(_banners->texts().size(), 1);
        _context.lossStreakLimit = 0;
        _banners->setData(_context, trades);
        QVERIFY(!_banners->isVisible());
        QVERIFY(_banners->texts().isEmpty());
    }
};

} // namespace pennaro

// The generated code included below belongs to the class with Q_OBJECT above, so it has to come
// after it.
QTEST_MAIN(pennaro::PositionsTest)
#include "positions_test.moc"

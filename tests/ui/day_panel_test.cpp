/*
 * Drives the day panel, its trade cards, the trade detail dialog and the image viewer through
 * simulated clicks, keys and drags, against a real SQLite database. Before each test, init() fills
 * a new database with six trades and shows a panel in a window; cleanup() takes both down again. A
 * test usually calls show(), which subscribes the panel to the trades, so a write travels from a
 * dialog to the database and back through the watch into the cards. Modal dialogs are handled by
 * callbacks that must be registered with onModal before the action that opens them. Expected texts
 * and sums follow from the numbers set in init(), so a change there ripples through many tests.
 */
#include "screen_test_support.h"

#include "app/main_window.h"
#include "ui/theme/theme.h"
#include "ui/widgets/image_thumbnail.h"
#include "ui/widgets/star_rating.h"
#include "ui/widgets/tag_chip.h"
#include "data/app_database.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/trade_service.h"
#include "domain/trading/trade_tags.h"
#include "ui/home/day_panel.h"
#include "ui/home/trade_card_list.h"
#include "ui/home/trade_detail_dialog.h"
#include "ui/image_viewer/image_viewer.h"
#include "ui/widgets/local_file.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Needed to take a Trade back out of a QVariant, as the editRequested test does with
// value<Trade>(). The macro specialises a Qt template, so it has to stand at global scope, before
// the namespace opens.
Q_DECLARE_METATYPE(pennaro::Trade)

namespace pennaro {

using namespace pennaro::test;

namespace {

// The fixtures are placed around these two dates: four closed or one-sided trades inside the
// month, three of them on kDay, and one trade on the last day of February.
const QDate kMonth(2024, 3, 1);
const QDate kDay(2024, 3, 14);

// Dereferences the parse result without a check, so the text must be a valid decimal. Exponents
// are accepted too: one test passes "1e20".
Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

// A local time in March 2024, the month all tests but the empty-month check look at.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// Gives a marker text when no label has that object name, so a comparison fails with a readable
// message instead of following a null pointer.
QString labelText(QWidget* parent, const char* name)
{
    auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class DayPanelTest : public QObject
{
    Q_OBJECT

private:
    // Holds the pictures and the database files. Declared first and therefore destroyed last,
    // after the database and the window that use files in it.
    QTemporaryDir _dir;
    std::unique_ptr<AppDatabase> _db;
    std::unique_ptr<MainWindow> _window;
    // Owned by its parent page, not by the test; init() points it at a new panel for each test.
    DayPanel* _panel = nullptr;
    // The watch callback in show() reads this member at delivery time, so a change made by a test
    // also applies to later deliveries.
    HomeContext _context;
    // Counts the trade lists the watch has handed over. Tests compare it with an earlier value to
    // know that a write has reached the panel.
    int _deliveries = 0;
    QString _shot; // an image file that exists
    QString _shot2;
    std::int64_t _long = 0;     // 2330, day trade, long, with every extra
    std::int64_t _swing = 0;    // BTCUSDT, short, held over midnight
    std::int64_t _buy = 0;      // AAPL, a one-sided buy without a result
    std::int64_t _intraday = 0; // ETHUSDT, crypto closed on its opening day

    // Puts the row into account 1 and waits for the write, so the returned id can be used straight
    // away.
    std::int64_t insert(TradesCompanion row)
    {
        row.accountId = std::int64_t(1);
        return await(_db->insertTrade(std::move(row)));
    }

    // Reads the trades afresh from the database on each call, independent of what the panel shows.
    // An id that was deleted gives nullopt, which is how the tests tell a real deletion from a
    // card that merely vanished.
    std::optional<Trade> stored(std::int64_t id)
    {
        for (const Trade& trade : await(_db->getTrades())) {
            if (trade.id == id)
                return trade;
        }
        return std::nullopt;
    }

    TradeCardList* list() const { return _panel->list(); }

    // What the card of a listed trade shows; null when the trade is not listed.
    const TradeCardContent* card(std::int64_t id) const
    {
        // An unlisted id has a negative row. The two helpers below skip this check, so they are
        // for listed trades; ask card() first when the trade may be gone.
        const int row = list()->rowOf(id);
        return row < 0 ? nullptr : &list()->content(row);
    }

    // In viewport coordinates, which is why clicks and drags built from it are sent to the
    // viewport and not to the list itself.
    QRect cardRect(std::int64_t id) const { return list()->cardRect(list()->rowOf(id)); }

    // 0 at rest and negative while the card is pushed to the left.
    int swipeOffset(std::int64_t id) const { return list()->swipeOffset(list()->rowOf(id)); }

    // Looks the rectangle up at the moment of the click, so the list must have been laid out since
    // its last change.
    void clickCard(std::int64_t id)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cardRect(id).center());
    }

    // The card becomes the current one of the focused list, then gets the key.
    void keyOnCard(std::int64_t id, Qt::Key key)
    {
        list()->setFocus();
        list()->setCurrentIndex(list()->model()->index(list()->rowOf(id), 0));
        QTest::keyClick(list(), key);
    }

    // The panel as the home screen drives it: a new list after every write.
    void show(std::optional<QDate> day)
    {
        // Set before subscribing, because the first delivery already passes the context on to the
        // panel.
        _context.selectedDay = day;
        // Remembered before the watch starts; taken later, it could include the very delivery that
        // is waited for.
        const int before = _deliveries;
        await(_db->getTrades()); // every statement issued so far has run
        // The parameter holds the delivered trades and hides the list() helper inside the lambda.
        _db->watchTrades(_panel, [this](const QList<Trade>& list) {
            ++_deliveries;
            _panel->setData(_context, list);
        });
        // The panel has no content of this watch until the first delivery. Laying out afterwards
        // gives the cards the rectangles that clicks rely on.
        QVERIFY(waitUntil([&] { return _deliveries > before; }));
        layOut();
    }

    // Waits for the panel to be refreshed after a write. The caller must read _deliveries before
    // the action that writes: if it is read afterwards, the refresh may already be counted and the
    // wait runs out.
    void settle(int deliveriesBefore)
    {
        QVERIFY(waitUntil([&] { return _deliveries > deliveriesBefore; }));
        layOut();
    }

private slots:
    // Run once by Qt Test, before the first init(). The pictures made here are shared by all tests
    // and are not written to again.
    void initTestCase()
    {
        // Done before any widget exists, so the windows of all tests are built with the same
        // theme.
        buildDarkTheme(*qApp);
        QVERIFY(_dir.isValid());
        _shot = _dir.filePath(QStringLiteral("chart.png"));
        _shot2 = _dir.filePath(QStringLiteral("entry.png"));
        // Two small "chart captures": a dark plot with a rising and a falling line.
        const auto capture = [](const QColor& line, bool rising) {
            QImage image(640, 400, QImage::Format_RGB32);
            image.fill(QColor(0x12, 0x16, 0x1C));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x2A, 0x31, 0x3B), 1));
            for (int y = 50; y < 400; y += 50)
                p.drawLine(0, y, 640, y);
            p.setPen(QPen(line, 4));
            QPolygonF path;
            // The line climbs by x / 4 and zigzags by 25 around that slope. With y growing
            // downwards, the rising line starts at 200 + 80 - 25 = 255 and ends at 200 - 80 - 25 =
            // 95; the falling one mirrors the slope and keeps the zigzag.
            for (int x = 0; x <= 640; x += 40)
                path << QPointF(x, 200 + (rising ? -1 : 1) * (x / 4.0 - 80) + ((x / 40) % 2 ? 25 : -25));
            p.drawPolyline(path);
            return image;
        };
        // QImage::save takes the format from the file's extension, here PNG.
        QVERIFY(capture(QColor(0x16, 0xC7, 0x84), true).save(_shot));
        QVERIFY(capture(QColor(0xF6, 0x46, 0x5D), false).save(_shot2));
    }

    // Run by Qt Test before each test function, so a test may delete or edit trades without
    // affecting the next one.
    void init()
    {
        // Static, so the number keeps rising across tests and each one opens a database file of
        // its own in the shared directory.
        static int run = 0;
        _db = std::make_unique<AppDatabase>(_dir.filePath(QStringLiteral("journal%1.sqlite").arg(++run)));
        const TaxCalculator calc;

        RoundTripArgs longTrade;
        longTrade.assetClass = AssetClass::stockTw;
        longTrade.symbol = QStringLiteral("2330");
        longTrade.direction = Direction::long_;
        longTrade.entryPrice = dec("600");
        longTrade.exitPrice = dec("610");
        longTrade.quantity = dec("1000");
        longTrade.quoteCurrency = QStringLiteral("TWD");
        longTrade.fxToTwd = dec("1");
        // 1 / 32, the counterpart of the 32 TWD per USD used by the other trades. It turns the
        // result of 10000 TWD into 312.5 USD in the month's sum.
        longTrade.fxToUsd = dec("0.03125");
        longTrade.openedAt = at(14, 9, 30);
        longTrade.closedAt = at(14, 13, 0);
        // Fixes the result at exactly 10000. The trade still gets its own fee and tax, which the
        // detail test checks to be above zero, but they do not reduce this figure.
        longTrade.realizedPnlOverride = dec("10000");
        // With the entry at 600 this is a risk of 5 per share, the base of the R multiple.
        longTrade.stopLoss = dec("595");
        longTrade.takeProfits = {dec("620"), dec("630")};
        longTrade.rating = 4;
        longTrade.strategyTags = {QStringLiteral("突破")};
        // One built-in tag and one that is neither built in nor stored as a custom tag, so the
        // dialog has to offer it just because the trade carries it.
        longTrade.mistakeTags = {QStringLiteral("追單"), QStringLiteral("我的錯")};
        // The file in the middle does not exist. Placing it between two good ones shows that a
        // broken picture keeps its position: _shot2 stays at index 2.
        longTrade.imagePaths = {_shot, _dir.filePath(QStringLiteral("gone.png")), _shot2};
        longTrade.note = QStringLiteral("開盤量大，突破前高進場。");
        longTrade.dayTrade = true;
        _long = insert(buildIntradayTradeCompanion(longTrade, calc));

        RoundTripArgs swing;
        swing.assetClass = AssetClass::crypto;
        swing.symbol = QStringLiteral("BTCUSDT");
        swing.direction = Direction::short_;
        swing.entryPrice = dec("65000");
        swing.exitPrice = dec("65500");
        swing.quantity = dec("0.1");
        swing.quoteCurrency = QStringLiteral("USDT");
        swing.fxToTwd = dec("32");
        swing.fxToUsd = dec("1");
        // Opened on the 13th and closed on the 14th, so its place in the list of the 14th depends
        // on the closing time.
        swing.openedAt = at(13, 22, 0);
        swing.closedAt = at(14, 1, 0);
        swing.leverage = dec("10");
        // Agrees with the prices: a short that loses 500 on 0.1 units. At 32 TWD it becomes
        // -1,600.
        swing.realizedPnlOverride = dec("-50");
        _swing = insert(buildIntradayTradeCompanion(swing, calc));

        OneSidedTradeArgs buy;
        buy.assetClass = AssetClass::stockUs;
        buy.symbol = QStringLiteral("AAPL");
        buy.side = Side::buy;
        // 10 shares at 170 USD and 32 TWD make 54,400 TWD before fees, hence the "NT$54," prefix
        // in the expected amounts.
        buy.price = dec("170");
        buy.quantity = dec("10");
        buy.quoteCurrency = QStringLiteral("USD");
        buy.fxToTwd = dec("32");
        buy.fxToUsd = dec("1");
        buy.openedAt = at(14, 10, 0);
        _buy = insert(buildTradeCompanion(buy, calc));

        // A copy of the swing trade, so whatever is not set again stays the same: prices,
        // quantity, currency and rates. Changing those in swing changes this trade's card as well.
        RoundTripArgs intraday = swing;
        intraday.symbol = QStringLiteral("ETHUSDT");
        intraday.direction = Direction::long_;
        // Without leverage the card's second line has no "10x" part.
        intraday.leverage.reset();
        intraday.openedAt = at(20, 9, 0);
        intraday.closedAt = at(20, 15, 0);
        // Differs on purpose from the 50 that the prices would give, so the month's sum shows that
        // the stored result is used.
        intraday.realizedPnlOverride = dec("12.5");
        _intraday = insert(buildIntradayTradeCompanion(intraday, calc));

        // Outside the panel: another month, and a position still open.
        RoundTripArgs february = swing;
        february.symbol = QStringLiteral("FEB");
        // 2024 is a leap year, so this is the day directly before kMonth and tests the edge of the
        // month.
        february.openedAt = QDateTime(QDate(2024, 2, 29), QTime(9, 0));
        february.closedAt = QDateTime(QDate(2024, 2, 29), QTime(10, 0));
        insert(buildIntradayTradeCompanion(february, calc));
        ActivePositionArgs open;
        open.symbol = QStringLiteral("OPEN");
        open.entryPrice = dec("100");
        open.quantity = dec("1");
        open.quoteCurrency = QStringLiteral("TWD");
        open.fxToTwd = dec("1");
        open.fxToUsd = dec("0.03125");
        // Falls on kDay like the others, so it is its open state that keeps this trade out of the
        // lists, not its date.
        open.openedAt = at(14, 11, 0);
        insert(buildActiveIntradayCompanion(open));

        // Starts from the defaults, as the previous test may have changed the currency, the month
        // or the day.
        _context = HomeContext{};
        // A plain pointer: the context does not keep the database alive, so _db has to outlive
        // every panel that was given it.
        _context.db = _db.get();
        _context.visibleMonth = kMonth;
        _context.selectedDay = kDay;

        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(16, 16, 16, 16);
        _panel = new DayPanel(page);
        layout->addWidget(_panel);
        _window = std::make_unique<MainWindow>(page);
        _window->resize(560, 760);
        _window->show();
        // Card rectangles and mouse positions mean something only once the window is on screen and
        // has its size.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _deliveries = 0;
    }

    // The window goes first, because its panel still holds the context with the database pointer
    // and is subscribed to the trades.
    void cleanup()
    {
        _window.reset();
        _db.reset();
    }

    void listsTheDayOrTheMonthWithItsSum()
    {
        show(kDay);
        QCOMPARE(_panel->headerText(), QStringLiteral("3/14 交易明細"));
        // Newest opening first; the open position and other days stay out.
        QList<std::int64_t> ids;
        for (const Trade& trade : _panel->trades())
            ids << trade.id;
        // The buy opened at 10:00, the long trade at 09:30 and the swing trade on the evening
        // before; the last is listed here because it closed on the 14th.
        QCOMPARE(ids, (QList<std::int64_t>{_buy, _long, _swing}));
        // 10000 TWD and -50 USDT at 32; the buy without a result adds nothing.
        QCOMPARE(_panel->sumText(), QStringLiteral("NT$8,400.00"));
        auto* month = _panel->findChild<QPushButton*>(QStringLiteral("DayPanelMonth"));
        QVERIFY(month->isVisible());
        QVERIFY(saveScreen(_window.get(), QStringLiteral("day_panel.png")));
        {
            // Beside the calendar the panel may get little room: long lines are cut, not clipped.
            DayPanel narrow;
            // Fed directly, without a watch, since nothing is written while this second panel is
            // on screen. It closes at the end of the block.
            narrow.setData(_context, await(_db->getTrades()));
            narrow.resize(340, 420);
            narrow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&narrow));
            layOut();
            QVERIFY(saveScreen(&narrow, QStringLiteral("day_panel_narrow.png")));
        }

        // The button asks through a signal. The test then takes the part of the home screen,
        // clearing the selected day and handing the panel new data.
        QSignalSpy monthRequested(_panel, &DayPanel::monthRequested);
        QTest::mouseClick(month, Qt::LeftButton);
        QCOMPARE(monthRequested.count(), 1);

        _context.displayCurrency = QStringLiteral("USD");
        _context.selectedDay.reset();
        _panel->setData(_context, await(_db->getTrades()));
        layOut();
        QCOMPARE(_panel->headerText(), QStringLiteral("本月全部交易"));
        // With the whole month on show there is nothing left to switch to, so the button goes
        // away.
        QVERIFY(!month->isVisible());
        // The day's three trades and the one of the 20th; February's trade and the open position
        // are left out here too.
        QCOMPARE(int(_panel->trades().size()), 4);
        // Each trade through its own stored USD rate: 312.5 - 50 + 12.5.
        QCOMPARE(_panel->sumText(), QStringLiteral("$275.00"));
        QVERIFY(saveScreen(_window.get(), QStringLiteral("day_panel_month.png")));

        // A day with only a trade without a result lists it and hides the sum.
        const Trade buy = *stored(_buy);
        _context.selectedDay = kDay;
        _panel->setData(_context, {buy});
        QCOMPARE(int(_panel->trades().size()), 1);
        // An empty text, not a zero amount: with no result among the trades there is nothing to
        // add up.
        QCOMPARE(_panel->sumText(), QString());

        // Earlier than all the fixtures, so the month is empty although the database is not.
        _context.visibleMonth = QDate(2024, 1, 1);
        _context.selectedDay.reset();
        _panel->setData(_context, await(_db->getTrades()));
        auto* empty = _panel->findChild<QLabel*>(QStringLiteral("DayPanelEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("這天沒有交易"));
        QCOMPARE(_panel->sumText(), QString());
        QCOMPARE(list()->count(), 0);
    }

    void cardsShowTheirLines()
    {
        _context.selectedDay.reset();
        // The whole month, because the crypto trade of the 20th is checked as well and has no card
        // on kDay.
        show(std::nullopt);

        QVERIFY(card(_long));
        const TradeCardContent& day = *card(_long);
        QCOMPARE(day.badge, QStringLiteral("多"));
        QCOMPARE(day.badgeColour, Colors::profit);
        QCOMPARE(day.title, QStringLiteral("2330  ·  台股"));
        QCOMPARE(day.line2, QStringLiteral("當沖做多 · 進 600 → 出 610"));
        QCOMPARE(day.line3, QStringLiteral("03/14 09:30 · 手動"));
        QCOMPARE(day.amount, QStringLiteral("NT$10,000.00"));
        QCOMPARE(day.amountColour, Colors::profit);
        // The caption is used where the amount is not a result, as on the buy further down.
        QCOMPARE(day.caption, QString());
        // 10000 over a risk of (600 - 595) × 1000 is 2R; then stars, tags, targets and the image.
        QCOMPARE(day.metaTexts(),
                 (QStringList{QStringLiteral("+2.0R"),
                              QStringLiteral("★4"),
                              QStringLiteral("突破"),
                              QStringLiteral("追單"),
                              QStringLiteral("我的錯"),
                              QStringLiteral("TP 620/630 · SL 595"),
                              QStringLiteral("image")}));
        // Position 0 is the R multiple and 1 the stars, so 2 is the strategy tag and 3 the first
        // mistake tag; the two kinds are told apart by colour.
        QCOMPARE(day.meta.at(2).colour, Colors::accent);
        QCOMPARE(day.meta.at(3).colour, Colors::loss);

        // Closed on the next calendar day after three hours: a swing of one day.
        const TradeCardContent& swing = *card(_swing);
        QCOMPARE(swing.badge, QStringLiteral("空"));
        QCOMPARE(swing.badgeColour, Colors::loss);
        QCOMPARE(swing.title, QStringLiteral("BTCUSDT  ·  加密貨幣"));
        QCOMPARE(swing.line2, QStringLiteral("波段做空 · 10x · 進 65000 → 出 65500"));
        QCOMPARE(swing.line3, QStringLiteral("03/13 22:00 → 03/14 01:00（持有 1 天） · 手動"));
        // -50 USDT at the trade's own rate of 32.
        QCOMPARE(swing.amount, QStringLiteral("-NT$1,600.00"));
        QCOMPARE(swing.amountColour, Colors::loss);
        // This trade has no stop to measure R by, and no rating, tags, targets or pictures either,
        // so no meta entry remains.
        QVERIFY(swing.meta.isEmpty());
        // A card without a meta row is shorter than one with it.
        QVERIFY(cardRect(_swing).height() < cardRect(_long).height());

        // Opened and closed on one day like the stock trade, but crypto is worded "日內" where the
        // stock flagged as a day trade reads "當沖".
        QCOMPARE(card(_intraday)->line2, QStringLiteral("日內做多 · 進 65000 → 出 65500"));

        const TradeCardContent& buy = *card(_buy);
        QCOMPARE(buy.badge, QStringLiteral("買"));
        QCOMPARE(buy.line2, QStringLiteral("10 @ 170 USD"));
        QCOMPARE(buy.line3, QStringLiteral("03/14 10:00 · 手動"));
        QCOMPARE(buy.caption, QStringLiteral("成交金額"));
        // The absolute cash amount of the buy (fees included) in white, not a result.
        QVERIFY(buy.amount.startsWith(QStringLiteral("NT$54,")));
        QCOMPARE(buy.amountColour, Colors::textPrimary);

        // Other kinds show the first character of their label, green only for the side "buy".
        Trade dividend = *stored(_buy);
        dividend.kind = QStringLiteral("dividend");
        dividend.side = QStringLiteral("sell");
        const TradeCardContent paid =
            TradeCardContent::of(dividend, QStringLiteral("TWD"), _context.cardTimeFormat);
        QCOMPARE(paid.badge, QStringLiteral("配"));
        QCOMPARE(paid.badgeColour, Colors::loss);
        dividend.kind = QStringLiteral("funding");
        dividend.side = QStringLiteral("buy");
        QCOMPARE(TradeCardContent::of(dividend, QStringLiteral("TWD"), _context.cardTimeFormat).badge,
                 QStringLiteral("資"));
    }

    // Changes in the dialog are written one by one as they are made, with no save step. The widget
    // is therefore checked right after a click, while the stored value is polled until the write
    // has arrived.
    void detailDialogSavesRatingAndTagsAtOnce()
    {
        // Stored before the dialog opens, so that it is among the tags on offer from the start.
        await(_db->addCustomTag(QString::fromLatin1(keys::customMistakeTags), QStringLiteral("太早進場")));
        show(kDay);
        // Registered before the click that opens the dialog, because the checks have to run while
        // it is up. The returned flag shows that they did; without testing it, a dialog that
        // failed to open would go unnoticed.
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [this](QDialog* dialog) {
            auto* detail = qobject_cast<TradeDetailDialog*>(dialog);
            QVERIFY(detail);
            QCOMPARE(detail->windowTitle(), QStringLiteral("2330  ·  台股"));
            QCOMPARE(detail->rowValue(QStringLiteral("方向")), QStringLiteral("做多"));
            QCOMPARE(detail->rowValue(QStringLiteral("進場 / 出場")), QStringLiteral("600 → 610 TWD"));
            QCOMPARE(detail->rowValue(QStringLiteral("已實現損益")), QStringLiteral("10000 TWD"));
            // Two decimals here, one on the card ("+2.0R").
            QCOMPARE(detail->rowValue(QStringLiteral("R 倍數")), QStringLiteral("+2.00R"));
            QCOMPARE(detail->rowValue(QStringLiteral("預計停利")), QStringLiteral("TP1 620   TP2 630"));
            QCOMPARE(detail->rowValue(QStringLiteral("預計停損 SL")), QStringLiteral("595"));
            QCOMPARE(detail->rowValue(QStringLiteral("換算（TWD）")), QStringLiteral("NT$10,000.00"));
            QCOMPARE(detail->rowValue(QStringLiteral("策略")), QStringLiteral("突破"));
            QCOMPARE(detail->rowValue(QStringLiteral("筆記")), QStringLiteral("開盤量大，突破前高進場。"));
            // An empty value stands for a row that has nothing to show: this trade has no
            // leverage.
            QCOMPARE(detail->rowValue(QStringLiteral("槓桿")), QString());
            // A round trip shows its costs, times and day-trade flag as a single row does.
            const Trade row = *stored(_long);
            QCOMPARE(detail->rowValue(QStringLiteral("手續費")), row.fee + QStringLiteral(" TWD"));
            QCOMPARE(detail->rowValue(QStringLiteral("稅")), row.tax + QStringLiteral(" TWD"));
            // The two comparisons above would also hold for costs of zero; this makes sure that
            // there are real amounts to show.
            QVERIFY(row.fee.decimal()->sign() > 0 && row.tax.decimal()->sign() > 0);
            QCOMPARE(detail->rowValue(QStringLiteral("進場時間")),
                     at(14, 9, 30).toString(QStringLiteral("yyyy/MM/dd HH:mm")));
            QCOMPARE(detail->rowValue(QStringLiteral("出場時間")),
                     at(14, 13, 0).toString(QStringLiteral("yyyy/MM/dd HH:mm")));
            QCOMPARE(detail->rowValue(QStringLiteral("當沖")), QStringLiteral("是（證交稅減半）"));
            // Built-in tags, the stored custom tag, then the trade's own tag that is in neither.
            QStringList offered = builtInMistakeTags();
            offered << QStringLiteral("太早進場") << QStringLiteral("我的錯");
            QCOMPARE(detail->offeredTags(), offered);
            QCOMPARE(detail->chosenTags(), (QStringList{QStringLiteral("追單"), QStringLiteral("我的錯")}));

            // In the order of imagePaths, so index 1 is the file that does not exist.
            const auto thumbs = detail->findChildren<ImageThumbnail*>();
            QCOMPARE(thumbs.size(), 3);
            QVERIFY(!thumbs.at(0)->isBroken());
            QVERIFY(thumbs.at(1)->isBroken());
            QCOMPARE(labelText(detail, "DetailImageHint"), QStringLiteral("點圖片可放大"));
            QVERIFY(saveScreen(detail, QStringLiteral("trade_detail.png")));
            // Scrolled to the end for a picture of the lower part, then back to the top before the
            // clicks that follow.
            auto* scroll = detail->findChild<QScrollArea*>(QStringLiteral("DetailScroll"));
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(saveScreen(detail, QStringLiteral("trade_detail_images.png")));
            scroll->verticalScrollBar()->setValue(0);

            // Tapping the current rating clears it; another star sets it.
            auto* stars = detail->findChild<StarRating*>(QStringLiteral("DetailStars"));
            // The trade starts with 4 stars, so this click hits the current rating.
            QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(4));
            QCOMPARE(stars->rating(), 0);
            // An empty optional, not 0: the cleared rating is stored as no value, although the
            // widget itself reports 0.
            QTRY_COMPARE(stored(_long)->rating, OptInt());
            QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(2));
            QCOMPARE(stars->rating(), 2);
            QTRY_COMPARE(stored(_long)->rating, OptInt(2));

            // Looks the chip up again at each use, so it also finds one added after the dialog
            // opened. Gives null when no chip has the text.
            const auto chip = [detail](const QString& text) -> TagChip* {
                for (TagChip* c : detail->findChildren<TagChip*>(QStringLiteral("DetailMistakeChip"))) {
                    if (c->text() == text)
                        return c;
                }
                return nullptr;
            };
            QTest::mouseClick(chip(QStringLiteral("追單")), Qt::LeftButton);
            QTest::mouseClick(chip(QStringLiteral("我的錯")), Qt::LeftButton);
            QVERIFY(!chip(QStringLiteral("追單"))->isChecked());
            // The last tag removed stores none, not an empty list.
            QTRY_COMPARE(optText(stored(_long)->mistakeTags), QStringLiteral("<null>"));
            QTest::mouseClick(chip(QStringLiteral("凹單")), Qt::LeftButton);
            QVERIFY(chip(QStringLiteral("凹單"))->isChecked());
            QTRY_COMPARE(optText(stored(_long)->mistakeTags), QStringLiteral("[\"凹單\"]"));

            // An empty new tag adds nothing; a named one is stored, offered and chosen.
            auto* add = detail->findChild<TagChip*>(QStringLiteral("DetailAddTag"));
            // A second modal level: this callback is registered from within the one for the detail
            // dialog and handles the prompt opened on top of it.
            auto emptyRan = onModal(QStringLiteral("NewTagDialog"), [](QDialog* prompt) {
                QCOMPARE(prompt->windowTitle(), QStringLiteral("新增錯誤標籤"));
                auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("TagNameField"));
                // The field has the focus on opening, so a name can be typed without clicking
                // first.
                QCOMPARE(field->window()->focusWidget(), field);
                // Blanks alone count as empty. Return closes the prompt, but no tag comes of it.
                QTest::keyClicks(field, QStringLiteral("   "));
                QTest::keyClick(field, Qt::Key_Return);
            });
            QTest::mouseClick(add, Qt::LeftButton);
            // Checked without polling, because the click on the add chip returns only after the
            // prompt has been closed.
            QVERIFY(*emptyRan);
            QCOMPARE(detail->offeredTags(), offered);
            auto namedRan = onModal(QStringLiteral("NewTagDialog"), [](QDialog* prompt) {
                // The blanks around the name are trimmed before it is stored, as the comparisons
                // below show.
                prompt->findChild<QLineEdit*>()->insert(QStringLiteral(" 盤中亂改單 "));
                for (QPushButton* button : prompt->findChildren<QPushButton*>()) {
                    if (button->text() == QStringLiteral("新增"))
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            });
            QTest::mouseClick(add, Qt::LeftButton);
            QVERIFY(*namedRan);
            QCOMPARE(detail->offeredTags().last(), QStringLiteral("盤中亂改單"));
            QVERIFY(chip(QStringLiteral("盤中亂改單"))->isChecked());
            // The new tag is appended to the one already chosen, so the stored order is the order
            // of choosing.
            QTRY_COMPARE(optText(stored(_long)->mistakeTags), QStringLiteral("[\"凹單\",\"盤中亂改單\"]"));
            // The name goes to two places: the trade's own tags and the setting from which later
            // dialogs offer it. In the setting it follows the tag added at the start of the test.
            const std::optional<QString> custom =
                await(_db->getSetting(QString::fromLatin1(keys::customMistakeTags)));
            QCOMPARE(optText(custom), QStringLiteral("[\"太早進場\",\"盤中亂改單\"]"));
            QVERIFY(saveScreen(detail, QStringLiteral("trade_detail_edited.png")));

            // Escape closes the dialog but takes nothing back; the edits are already in the
            // database.
            QTest::keyClick(detail, Qt::Key_Escape);
            QVERIFY(!detail->isVisible());
        });
        clickCard(_long);
        QTRY_VERIFY(*ran);
        // Nothing else of the trade changed.
        const Trade after = *stored(_long);
        // Guards the partial writes: saving the rating or the tags must leave the other columns
        // alone.
        QCOMPARE(after.realizedPnl, OptText(QStringLiteral("10000")));
        QCOMPARE(after.note, OptText(QStringLiteral("開盤量大，突破前高進場。")));
    }

    // A custom tag longer than the dialog is wide wraps inside its chip instead of running off the edge.
    void aLongTagWrapsInsideTheDetailDialog()
    {
        const QString longTag =
            QStringLiteral("開盤前沒看新聞就追高進場，結果遇到利空跳空開低，停損單沒掛好一路凹到收盤才出場");
        // A companion with just the tags set, so the update leaves the rest of the swing trade as
        // it is. It runs before show(), so the first list delivered already has the long tag.
        TradesCompanion tags;
        tags.mistakeTags = encodeMistakeTags({longTag, QStringLiteral("追單")});
        await(_db->updateTrade(_swing, tags));
        show(kDay);
        // Captures longTag by reference. That works because the test waits for the flag at its end
        // and does not leave before the callback has run.
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [&](QDialog* detail) {
            // Widths and wrapped heights are final only after a layout pass.
            layOut();
            QWidget* box = detail->findChild<QWidget*>(QStringLiteral("DetailMistakes"));
            TagChip* wrapped = nullptr;
            for (TagChip* chip : box->findChildren<TagChip*>()) {
                // QRect::right() is the last pixel inside the rectangle, so it has to be strictly
                // less than the box's width.
                QVERIFY2(chip->geometry().right() < box->width(), qPrintable(chip->text()));
                if (chip->text() == longTag)
                    wrapped = chip;
            }
            QVERIFY(wrapped != nullptr);
            QVERIFY(wrapped->height() > wrapped->minimumSizeHint().height()); // on more than one line
            // The chips may fit their box while the box itself is too wide, so its right edge is
            // checked against the dialog as well.
            QVERIFY(box->mapTo(detail, QPoint(box->width(), 0)).x() <= detail->width());
            auto* scroll = detail->findChild<QScrollArea*>(QStringLiteral("DetailScroll"));
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(saveScreen(detail, QStringLiteral("trade_detail_long_tag.png")));
            QTest::keyClick(detail, Qt::Key_Escape);
        });
        clickCard(_swing);
        QTRY_VERIFY(*ran);
    }

    // A buy of 1e20 shares at 99,999,999,999 (as an import may still bring one): its amount once covered
    // the symbol on the card and was cut at the detail dialog's edge.
    void aLongAmountGivesWayToTheSymbolAndWrapsInTheDialog()
    {
        OneSidedTradeArgs huge;
        huge.assetClass = AssetClass::stockTw;
        huge.symbol = QStringLiteral("2330");
        huge.side = Side::buy;
        huge.price = dec("99999999999");
        // Together with the price this makes 1e31 - 1e20 TWD before the fee, far more digits than
        // a double can hold.
        huge.quantity = dec("1e20");
        huge.quoteCurrency = QStringLiteral("TWD");
        huge.fxToTwd = dec("1");
        huge.fxToUsd = dec("0.03125");
        huge.openedAt = at(14, 10, 30);
        const std::int64_t hugeId = insert(buildTradeCompanion(huge, TaxCalculator()));
        // Gives the round trip of the same day a twelve-digit result, so both a long and an
        // extremely long amount are on screen. Only the result is set; the other columns stay.
        TradesCompanion twelve;
        twelve.realizedPnl = OptText(QStringLiteral("123456789012.34"));
        await(_db->updateTrade(_long, twelve));
        show(kDay);

        const QFont font = list()->font();
        const int width = cardRect(hugeId).width();
        const TradeCardContent& buy = *card(hugeId);
        // (1e31 - 1e20) × 1.001425, the price plus the fee, correct to the last digit. Any step
        // through floating point would show up here.
        QCOMPARE(buy.amount, QStringLiteral("NT$10,014,249,999,899,857,500,000,000,000,000.00"));
        // In full while it leaves the symbol its room, else in its short form.
        const QString title = QStringLiteral("2330  ·  台股");
        // The width of the real card depends on the font of the machine, so the head is computed
        // for at least the width at which both texts fit.
        const TradeCardHead buyHead =
            tradeCardHead(buy, std::max(width, test::roomyCardWidth(font, title, buy.amount)), font);
        QCOMPARE(buyHead.amountText, buy.amount);
        QVERIFY(!buyHead.title.intersects(buyHead.amount));
        // A fixed width at which the full amount has no room. 10,014… of 32 digits is about
        // 1.0014e31, which the short form rounds to 1.0e31.
        const TradeCardHead narrowHead = tradeCardHead(buy, 420, font);
        QCOMPARE(narrowHead.amountText, QStringLiteral("NT$1.0e31"));
        QVERIFY(!narrowHead.title.intersects(narrowHead.amount));
        QFont titleFont = font; // as the card draws its first line
        titleFont.setPixelSize(14);
        titleFont.setWeight(QFont::Bold);
        // The symbol gets its full text width, so it is the amount that gives way and not the
        // title.
        QVERIFY(narrowHead.title.width() >=
                QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("2330  ·  台股")));
        // Twelve digits fit beside the symbol in full where the card is wide enough for them.
        const TradeCardHead dayHead = tradeCardHead(
            *card(_long),
            std::max(width, test::roomyCardWidth(font, title, QStringLiteral("NT$123,456,789,012.34"))),
            font);
        QCOMPARE(dayHead.amountText, QStringLiteral("NT$123,456,789,012.34"));
        QVERIFY(!dayHead.title.intersects(dayHead.amount));
        // However narrow the card, the symbol keeps room and the amount stays inside the card.
        for (const int narrow : {360, 300, 240}) {
            const TradeCardHead head = tradeCardHead(*card(_long), narrow, font);
            QVERIFY2(!head.title.intersects(head.amount), qPrintable(QString::number(narrow)));
            // Together with the next check this keeps the amount between the title's left edge and
            // the card's right edge.
            QVERIFY(head.amount.left() >= head.title.left());
            QVERIFY(head.amount.right() <= narrow);
            QVERIFY(head.title.width() > 60);
        }
        QVERIFY(saveScreen(_window.get(), QStringLiteral("day_panel_long_amounts.png")));

        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [](QDialog* dialog) {
            layOut();
            auto* detail = qobject_cast<TradeDetailDialog*>(dialog);
            // The quantity entered as 1e20 is written out in full, not with an exponent.
            QCOMPARE(detail->rowValue(QStringLiteral("數量 @ 單價")),
                     QStringLiteral("100000000000000000000 @ 99999999999 TWD"));
            // The dialog keeps the sign of the cash flow, negative for a purchase, while the card
            // shows the absolute amount.
            QCOMPARE(detail->rowValue(QStringLiteral("換算（TWD）")),
                     QStringLiteral("-NT$10,014,249,999,899,857,500,000,000,000,000.00"));
            // Every value wraps inside the dialog instead of running past its edge.
            for (QLabel* value : dialog->findChildren<QLabel*>(QStringLiteral("DetailValue"))) {
                // The label's right edge in the dialog's coordinates, as the labels sit in nested
                // containers with origins of their own.
                const int right = value->mapTo(dialog, QPoint(value->width(), 0)).x();
                QVERIFY2(right <= dialog->width(), qPrintable(value->text()));
                QVERIFY2(value->sizeHint().width() <= value->width() ||
                             value->heightForWidth(value->width()) > 0,
                         qPrintable(value->text()));
            }
            QVERIFY(saveScreen(dialog, QStringLiteral("trade_detail_long_amounts.png")));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        clickCard(hugeId);
        QTRY_VERIFY(*ran);
    }

    void detailDeletesOnlyAfterConfirmation()
    {
        show(kDay);
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [this](QDialog* detail) {
            // Pressed twice below: the first question is cancelled, the second is confirmed.
            auto* remove = detail->findChild<QPushButton*>(QStringLiteral("DetailDelete"));
            auto cancelled = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* confirm) {
                QCOMPARE(confirm->windowTitle(), QStringLiteral("刪除交易"));
                QVERIFY(!confirm->findChildren<QLabel*>().isEmpty());
                // The dialog may hold several labels, so one of them with the exact question is
                // enough. The text names the symbol, which shows that the right trade is being
                // asked about.
                bool sawText = false;
                for (QLabel* label : confirm->findChildren<QLabel*>())
                    sawText |= label->text() == QStringLiteral("確定刪除 BTCUSDT 這筆交易？");
                QVERIFY(sawText);
                QTest::keyClick(confirm, Qt::Key_Escape);
            });
            QTest::mouseClick(remove, Qt::LeftButton);
            QVERIFY(*cancelled);
            // Cancelling returns to the still open detail dialog and leaves the trade in the
            // database.
            QVERIFY(detail->isVisible());
            QVERIFY(stored(_swing));

            auto confirmed = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* confirm) {
                for (QPushButton* button : confirm->findChildren<QPushButton*>()) {
                    if (button->text() == QStringLiteral("刪除"))
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            });
            QTest::mouseClick(remove, Qt::LeftButton);
            QVERIFY(*confirmed);
            QVERIFY(!detail->isVisible());
        });
        // Read before the click, since the deletion and the refresh that follows it happen while
        // the dialog is handled.
        const int before = _deliveries;
        clickCard(_swing);
        QTRY_VERIFY(*ran);
        settle(before);
        QVERIFY(!stored(_swing));
        QTRY_VERIFY(!card(_swing));
        // The loss of 1,600 is gone from the sum, which leaves the long trade's result alone.
        QCOMPARE(_panel->sumText(), QStringLiteral("NT$10,000.00"));
    }

    void editClosesTheDialogThenAsks()
    {
        show(kDay);
        // Created before the dialog opens, so that the signal cannot be missed.
        QSignalSpy edit(_panel, &DayPanel::editRequested);
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [&edit](QDialog* detail) {
            // Rated and tagged just now: the form must start from these, not from the card's trade.
            auto* stars = detail->findChild<StarRating*>(QStringLiteral("DetailStars"));
            QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(4));
            for (TagChip* chip : detail->findChildren<TagChip*>(QStringLiteral("DetailMistakeChip"))) {
                if (chip->text() == QStringLiteral("提前出場"))
                    QTest::mouseClick(chip, Qt::LeftButton);
            }
            // The edit button closes the dialog first; the request reaches the panel's listeners
            // afterwards, which is why the count below is polled.
            QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("DetailEdit")), Qt::LeftButton);
            QVERIFY(!detail->isVisible());
        });
        // Opens the dialog with the Return key, where the other tests click the card.
        keyOnCard(_buy, Qt::Key_Return);
        QTRY_VERIFY(*ran);
        QTRY_COMPARE(edit.count(), 1);
        // The first argument of the first signal, unpacked from the QVariant in which the spy
        // keeps it.
        const Trade edited = edit.at(0).at(0).value<Trade>();
        QCOMPARE(edited.id, _buy);
        QCOMPARE(edited.rating, OptInt(4));
        QCOMPARE(optText(edited.mistakeTags), QStringLiteral("[\"提前出場\"]"));
        // What the form is given is what is stored.
        QTRY_COMPARE(*stored(_buy), edited);
    }

    void oneSidedDetailShowsSideAndCosts()
    {
        show(kDay);
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [](QDialog* dialog) {
            auto* detail = qobject_cast<TradeDetailDialog*>(dialog);
            QCOMPARE(detail->rowValue(QStringLiteral("方向")), QStringLiteral("買進"));
            QCOMPARE(detail->rowValue(QStringLiteral("數量 @ 單價")), QStringLiteral("10 @ 170 USD"));
            QVERIFY(detail->rowValue(QStringLiteral("手續費")).endsWith(QStringLiteral(" USD")));
            QVERIFY(detail->rowValue(QStringLiteral("稅")).endsWith(QStringLiteral(" USD")));
            // A buy alone has no result, so this row is empty rather than zero.
            QCOMPARE(detail->rowValue(QStringLiteral("已實現損益")), QString());
            QVERIFY(detail->rowValue(QStringLiteral("換算（TWD）")).startsWith(QStringLiteral("-NT$54,")));
            QVERIFY(detail->findChildren<ImageThumbnail*>().isEmpty());
            QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("DetailClose")), Qt::LeftButton);
        });
        // Opened through the panel's own function, without a card, so the test depends on neither
        // the layout nor the mouse.
        _panel->openTrade(*stored(_buy));
        QTRY_VERIFY(*ran);
    }

    void swipeAsksAndOnlyConfirmationDeletes()
    {
        show(kDay);
        const QRect rect = cardRect(_long);
        // Starts near the right edge to leave the drag as much room to the left as possible.
        const QPoint from(rect.right() - 20, rect.center().y());
        // One and a half card widths to the left, less 40: on a card 500 wide that is -710, well
        // beyond its left edge.
        const QPoint swipe(40 - rect.width() * 3 / 2, 0);

        // A short drag springs back without asking.
        drag(list()->viewport(), from, from + QPoint(-40, 0));
        // Polled, because the card needs time to get back to its place.
        QTRY_COMPARE(swipeOffset(_long), 0);

        // A swipe past the threshold shows the red background, then asks; cancelling keeps the card.
        auto shown = std::make_shared<bool>(false);
        auto cancelled = onModal(QStringLiteral("ConfirmDeleteDialog"), [this, shown](QDialog* confirm) {
            *shown = swipeOffset(_long) < 0;
            QVERIFY(saveScreen(_window.get(), QStringLiteral("day_panel_swipe.png")));
            for (QPushButton* button : confirm->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("取消"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        // The start point is still right: the card is back at offset 0 and no trade has changed
        // since it was measured.
        drag(list()->viewport(), from, from + swipe);
        QTRY_VERIFY(*cancelled);
        QVERIFY(*shown);
        QTRY_COMPARE(swipeOffset(_long), 0);
        // Both sides are checked: the trade is still stored and its card still listed.
        QVERIFY(stored(_long));
        QVERIFY(card(_long));

        auto confirmed = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* confirm) {
            QTest::keyClick(confirm, Qt::Key_Return); // Enter confirms
        });
        const int before = _deliveries;
        drag(list()->viewport(), from, from + swipe);
        QTRY_VERIFY(*confirmed);
        settle(before);
        QVERIFY(!stored(_long));
        QVERIFY(!card(_long));
    }

    // The Delete key and the context menu lead to the same question as the swipe, and cancelling
    // it keeps the trade.
    void deleteKeyAndContextMenuAskTheSame()
    {
        show(kDay);
        auto cancelled = onModal(QStringLiteral("ConfirmDeleteDialog"),
                                 [](QDialog* confirm) { QTest::keyClick(confirm, Qt::Key_Escape); });
        keyOnCard(_buy, Qt::Key_Delete);
        QTRY_VERIFY(*cancelled);
        QVERIFY(stored(_buy));

        auto confirmed = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* confirm) {
            for (QPushButton* button : confirm->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("刪除"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        // The context menu's "刪除" goes through the same confirmation.
        QTimer::singleShot(50, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                // Makes the entry the current one, so that the Return key below triggers it.
                if (action->text() == QStringLiteral("刪除"))
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const int before = _deliveries;
        // A point just inside the card. The name hides the at() helper for the rest of this
        // function.
        const QPoint at = cardRect(_buy).topLeft() + QPoint(10, 10);
        // Needs the same point twice: relative to the viewport to find the card, and on the screen
        // to place the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        QTRY_VERIFY(*confirmed);
        settle(before);
        QVERIFY(!stored(_buy));
    }

    void thumbnailOpensTheViewerAtThatImage()
    {
        show(kDay);
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [](QDialog* detail) {
            auto viewed = onModal(QStringLiteral("ImageViewer"), [](QDialog* dialog) {
                auto* viewer = qobject_cast<ImageViewer*>(dialog);
                // The third thumbnail opens the third page. The broken picture before it is
                // counted and not skipped.
                QCOMPARE(viewer->index(), 2);
                QCOMPARE(viewer->counterText(), QStringLiteral("3 / 3"));
                QTest::keyClick(viewer, Qt::Key_Escape);
                QVERIFY(!viewer->isVisible());
            });
            QTest::mouseClick(detail->findChildren<ImageThumbnail*>().at(2), Qt::LeftButton);
            QVERIFY(*viewed);
            // Escape closed the viewer alone; the dialog below it stays open.
            QVERIFY(detail->isVisible());
        });
        clickCard(_long);
        QTRY_VERIFY(*ran);
    }

    // Images are opened from local disks only: a stored path naming a network share or a URL is never
    // handed to the file system (on Windows that would connect to the host with the user's
    // credentials) and shows as a picture that cannot be loaded.
    void viewerNeverOpensNetworkPaths()
    {
        const struct {
            QString path;
            bool local;
        } cases[] = {
            {_shot, true},
            {QStringLiteral("\\\\host\\share\\a.png"), false},
            {QStringLiteral("//host/share/a.png"), false},
            {QStringLiteral("\\\\?\\UNC\\host\\share\\a.png"), false},
            {QStringLiteral("http://host/a.png"), false},
            {QStringLiteral("file:///tmp/a.png"), false},
            {QStringLiteral("smb://host/share/a.png"), false},
            {QString(), false},
        };
        for (const auto& c : cases)
            QVERIFY2(isLocalFile(c.path) == c.local, qPrintable(c.path));

        // Opens on the network path itself, so the refused picture is the one on display, while
        // the local one on the other page still loads.
        ImageViewer viewer({_shot, QStringLiteral("\\\\host\\share\\a.png")}, 1, _window.get());
        viewer.setGeometry(_window->geometry());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.page(0)->isLoaded());
        QVERIFY(!viewer.page(1)->isLoaded());
        QVERIFY(saveScreen(&viewer, QStringLiteral("image_viewer_network_path.png")));
    }

    void viewerPagesZoomsAndShowsMissingFiles()
    {
        const QStringList paths{_shot, _dir.filePath(QStringLiteral("gone.png")), _shot2};
        ImageViewer viewer(paths, 0, _window.get());
        viewer.setGeometry(_window->geometry());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QCOMPARE(viewer.counterText(), QStringLiteral("1 / 3"));
        QVERIFY(viewer.page(0)->isLoaded());
        // A file that does not exist still gets a page and a number in the counter.
        QVERIFY(!viewer.page(1)->isLoaded());

        QTest::keyClick(&viewer, Qt::Key_Right);
        QCOMPARE(viewer.index(), 1);
        QCOMPARE(viewer.counterText(), QStringLiteral("2 / 3"));
        QVERIFY(saveScreen(&viewer, QStringLiteral("image_viewer_missing.png")));
        QTest::keyClick(&viewer, Qt::Key_Right);
        QTest::keyClick(&viewer, Qt::Key_Right); // stays on the last page
        QCOMPARE(viewer.index(), 2);
        QCOMPARE(viewer.counterText(), QStringLiteral("3 / 3"));
        QTest::keyClick(&viewer, Qt::Key_Left);
        QCOMPARE(viewer.index(), 1);

        // A drag to the left on an unzoomed page turns it.
        ImagePage* page = viewer.page(1);
        // 200 pixels to the left, across the middle of the page. This page has no picture and has
        // not been zoomed.
        drag(page, QPoint(page->width() / 2 + 100, 100), QPoint(page->width() / 2 - 100, 100));
        QCOMPARE(viewer.index(), 2);

        // The wheel zooms within its limits; a drag then pans instead of turning the page.
        ImagePage* image = viewer.page(2);
        // An angle delta of 240 is two notches of an ordinary wheel, as Qt counts 120 for each.
        // The event is built by hand and sent straight to the page.
        QWheelEvent wheel(QPointF(image->rect().center()),
                          QPointF(image->mapToGlobal(image->rect().center())),
                          QPoint(),
                          QPoint(0, 240),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(image, &wheel);
        QVERIFY(image->zoom() > 1.5);
        drag(image, QPoint(image->width() / 2 + 100, 100), QPoint(image->width() / 2 - 100, 100));
        QCOMPARE(viewer.index(), 2);
        QVERIFY(saveScreen(&viewer, QStringLiteral("image_viewer.png")));
        // Doubling thirty times would go far past the limit, so the zoom has to stop at exactly 8
        // and stay there.
        for (int i = 0; i < 30; ++i)
            image->zoomBy(2, image->rect().center());
        QCOMPARE(image->zoom(), 8.0);

        auto* close = viewer.findChild<QWidget*>(QStringLiteral("ViewerClose"));
        QVERIFY(close->isVisible());
        // 8 from the top and right of the content, which keeps 16 from the window's edges.
        QCOMPARE(close->geometry().right(), viewer.width() - 16 - 8 - 1);
        QCOMPARE(close->geometry().top(), 16 + 8);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!viewer.isVisible());

        // One picture needs no counter. This viewer is not shown, so isVisibleTo() asks whether
        // the label would appear with it; isVisible() would be false for any child here.
        ImageViewer single({_shot}, 0, _window.get());
        QCOMPARE(single.counterText(), QString());
        QVERIFY(!single.findChild<QWidget*>(QStringLiteral("ViewerCounter"))->isVisibleTo(&single));
        ImageViewer last(paths, 2, _window.get());
        QCOMPARE(last.index(), 2);
        QCOMPARE(last.counterText(), QStringLiteral("3 / 3"));

        // An empty list opens nothing and returns at once.
        showImageViewer(_window.get(), {}, 0);
        // No dialog may be left waiting for input after the call with the empty list.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

} // namespace pennaro

// Supplies main() with the application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(pennaro::DayPanelTest)
#include "day_panel_test.moc"

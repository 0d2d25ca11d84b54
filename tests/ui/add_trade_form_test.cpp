// The trade entry form as a desktop form: an edit keeps what the row holds, amounts are money at the
// contract's size, impossible values are refused, the wheel scrolls the page, the keyboard leaves,
// saves and tabs as a desktop user expects, and the pickers speak Chinese.

#include "add_trade_screen.h"
#include "screen_test_support.h"

#include "app/translations.h"
#include "domain/trading/trade_service.h"
#include "ui/add_trade/rating_row.h"
#include "ui/add_trade/tag_section.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"
#include "ui/theme/theme.h"
#include "ui/widgets/star_rating.h"
#include "ui/widgets/tag_chip.h"
#include "ui/widgets/popup_keys.h"
#include "ui/widgets/wheel_guard.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>

namespace pennaro {

using namespace entry_screen;

namespace {

// The parse result is dereferenced without a check, so pass only literals known to be valid
// decimals; a mistyped one would not show up as an ordinary test failure.
Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

// The shape decides which builder fullRow uses: buy and sell are one-sided trades, closedRoundTrip
// has both an entry and an exit, and pending and open share the active-position builder and differ
// only in status. A new shape needs a name in shapeName and a place in the list of the data
// function.
enum class Shape { buy, sell, closedRoundTrip, pending, open };

// The text becomes part of a data row's name, so each shape needs its own. The switch has no
// default, which lets a compiler warn when an enumerator is added but not named here; the empty
// return is reached only by a value outside the enum.
QString shapeName(Shape shape)
{
    switch (shape) {
    case Shape::buy:
        return QStringLiteral("buy");
    case Shape::sell:
        return QStringLiteral("sell");
    case Shape::closedRoundTrip:
        return QStringLiteral("round trip");
    case Shape::pending:
        return QStringLiteral("pending");
    case Shape::open:
        return QStringLiteral("open");
    }
    return {};
}

// A stored trade of the shape and asset class with every optional column filled: rating, both kinds
// of tags (one strategy tag no longer offered), targets, stop, note, screenshots, the prices after
// entry, the ETF marker and day-trade flag where they apply, leverage and the point value of futures.
TradesCompanion fullRow(AssetClass asset, Shape shape)
{
    // These two flags answer different questions: stock decides whether leverage is left empty,
    // twd decides the currency and the rates. Taiwan futures are quoted in TWD and still carry
    // leverage.
    const bool stock = asset == AssetClass::stockTw || asset == AssetClass::stockUs;
    const bool twd = asset == AssetClass::stockTw || asset == AssetClass::twFutures;
    const QString currency = twd                           ? QStringLiteral("TWD")
                             : asset == AssetClass::crypto ? QStringLiteral("USDT")
                                                           : QStringLiteral("USD");
    // The rates are those of one unit of the quote currency. A TWD trade gets 1 to TWD and 1 /
    // 31.5 = 0.0317460317 to USD; a USD or USDT trade gets 31.5 to TWD and 1 to USD.
    const Decimal toTwd = twd ? Decimal::fromInt(1) : dec("31.5");
    const Decimal toUsd = twd ? dec("0.0317460317") : Decimal::fromInt(1);
    // The time has seconds that are not zero, so an edit that cut it to whole minutes would make
    // the stored row differ.
    const QDateTime opened(QDate(2024, 3, 5), QTime(9, 30, 15));
    // 舊策略 is the tag the form no longer offers. The edit test looks for a checked chip of that
    // name, so the form has to make a chip for a tag known only from the row.
    const QStringList strategy{QStringLiteral("突破"), QStringLiteral("舊策略")};
    const QStringList mistakes{QStringLiteral("提前出場"), QStringLiteral("追單")};
    const QStringList images{QStringLiteral("/tmp/trade_1.png"), QStringLiteral("/tmp/trade_2.jpg")};
    const std::vector<Decimal> targets{dec("120.5"), dec("130")};
    const QString note = QStringLiteral("照計畫進出");
    // Stocks store no leverage at all, not a leverage of 1; the other asset classes get 5. The
    // point value below is likewise left empty for everything but Taiwan futures.
    const std::optional<Decimal> leverage = stock ? std::nullopt : std::optional(Decimal::fromInt(5));
    const std::optional<Decimal> pointValue =
        asset == AssetClass::twFutures ? std::optional(Decimal::fromInt(200)) : std::nullopt;

    TradesCompanion row;
    // One-sided trades take neither leverage nor a point value, so for futures and crypto those
    // values reach the row only through the other two branches.
    if (shape == Shape::buy || shape == Shape::sell) {
        OneSidedTradeArgs args;
        args.assetClass = asset;
        args.fxToTwd = toTwd;
        args.fxToUsd = toUsd;
        args.openedAt = opened;
        args.price = dec("100.25");
        args.quantity = dec("30");
        args.quoteCurrency = currency;
        args.side = shape == Shape::buy ? Side::buy : Side::sell;
        args.symbol = QStringLiteral("SYM");
        // Of the one-sided rows only the sell of a Taiwan stock is flagged as a day trade; the buy
        // of the same stock stays normal. The other two branches set their dayTrade argument for
        // both directions of that asset class alike.
        args.tradeFlag =
            asset == AssetClass::stockTw && shape == Shape::sell ? TradeFlag::dayTrade : TradeFlag::normal;
        args.imagePaths = images;
        args.isEtf = asset == AssetClass::stockTw;
        args.mistakeTags = mistakes;
        args.strategyTags = strategy;
        args.note = note;
        args.rating = 4;
        args.stopLoss = dec("95");
        args.takeProfits = targets;
        row = buildTradeCompanion(args, TaxCalculator());
    } else if (shape == Shape::closedRoundTrip) {
        RoundTripArgs args;
        args.assetClass = asset;
        // This is the one short among the rows: sold at 100.25 and bought back at 98, it gains
        // 2.25 a unit.
        args.direction = Direction::short_;
        args.entryPrice = dec("100.25");
        args.exitPrice = dec("98");
        args.fxToTwd = toTwd;
        args.fxToUsd = toUsd;
        args.openedAt = opened;
        args.closedAt = QDateTime(QDate(2024, 3, 7), QTime(13, 20, 45));
        args.pointValue = pointValue;
        args.quantity = dec("30");
        args.quoteCurrency = currency;
        args.symbol = QStringLiteral("SYM");
        args.dayTrade = asset == AssetClass::stockTw;
        args.imagePaths = images;
        args.isEtf = asset == AssetClass::stockTw;
        args.leverage = leverage;
        args.mistakeTags = mistakes;
        args.note = note;
        args.rating = 4;
        // The stop of a short lies above its entry, 103 against 100.25, where the long shapes have
        // theirs below it at 95.
        args.stopLoss = dec("103");
        args.strategyTags = strategy;
        args.takeProfits = targets;
        row = buildIntradayTradeCompanion(args, TaxCalculator());
    } else {
        // A position that is not closed has no exit price and no closing time, and its builder is
        // given no tax calculator. Pending and open rows are filled alike except for the status.
        ActivePositionArgs args;
        args.assetClass = asset;
        args.dayTrade = asset == AssetClass::stockTw;
        args.direction = Direction::long_;
        args.entryPrice = dec("100.25");
        args.fxToTwd = toTwd;
        args.fxToUsd = toUsd;
        args.takeProfits = targets;
        args.symbol = QStringLiteral("SYM");
        args.strategyTags = strategy;
        args.stopLoss = dec("95");
        args.status = shape == Shape::pending ? TradeStatus::pending : TradeStatus::open;
        args.rating = 4;
        args.quoteCurrency = currency;
        args.quantity = dec("30");
        args.pointValue = pointValue;
        args.openedAt = opened;
        args.note = note;
        args.mistakeTags = mistakes;
        args.leverage = leverage;
        args.isEtf = asset == AssetClass::stockTw;
        args.imagePaths = images;
        row = buildActiveIntradayCompanion(args);
    }
    // The account and the two prices after entry are not among the arguments filled above, so they
    // are written on the finished companion. Doing it after the branches gives them to every
    // shape.
    row.accountId = std::int64_t(1);
    row.mfePrice = OptText(QStringLiteral("121"));
    row.maePrice = OptText(QStringLiteral("94.5"));
    return row;
}

// Where a widget sits on the form, for comparing positions.
QRect placeOn(QWidget* form, QWidget* widget)
{
    // Positions are compared in the form's own coordinates, because the geometry of a widget is
    // relative to its direct parent and those parents differ. The widget must be a descendant of
    // the form, as mapTo requires.
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

// Turns the wheel over the middle of the widget by whole notches. Qt counts 120 for one notch and
// a negative vertical delta scrolls down, so steps = 1 sends -120 and moves a page towards its
// end. sendEvent delivers at once and passes through the application's event filters, as a real
// wheel event would.
void wheel(QWidget* widget, int steps)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at,
                      widget->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, -120 * steps),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(widget, &event);
}

// The scroll area is found by its object name, so renaming it in the form breaks the wheel test
// here.
QScrollBar* formScrollBar(const Screen& screen)
{
    return screen.child<QScrollArea>(QStringLiteral("formScroll"))->verticalScrollBar();
}

} // namespace

// Qt Test runs each private slot as a test, apart from init and the function ending in _data,
// which serve the others. Each test makes a Screen of its own, so none depends on trades or fields
// left by an earlier one.
class AddTradeFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, which it must, since Qt forgets these patterns
    // when a test function ends. A warning that mentions a stylesheet, with or without a space, or
    // a missing child, in any letter case, then fails the running test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet|no child"))); }

    // Supplies the test of the same name with every asset class in each of the five shapes. The
    // enums travel as int, which needs no meta-type registration, and the test casts them back.
    void anEditSavedUntouchedLeavesTheRowAsItWas_data()
    {
        QTest::addColumn<int>("asset");
        QTest::addColumn<int>("shape");
        for (const AssetClass asset : AssetClassX::values) {
            for (const Shape shape :
                 {Shape::buy, Shape::sell, Shape::closedRoundTrip, Shape::pending, Shape::open}) {
                // The name joins the asset's code and the shape, so a failure shows which
                // combination broke and that row can be run alone.
                const QString name = AssetClassX::code(asset) + QLatin1Char(' ') + shapeName(shape);
                QTest::newRow(qPrintable(name)) << int(asset) << int(shape);
            }
        }
    }

    // Opening a stored trade and saving it without touching anything writes the row it was. Rows
    // entered by hand only: what an edit does to an imported row's source is another matter.
    void anEditSavedUntouchedLeavesTheRowAsItWas()
    {
        QFETCH(int, asset);
        QFETCH(int, shape);
        Screen screen;
        const std::int64_t id =
            await(screen.db.insertTrade(fullRow(static_cast<AssetClass>(asset), static_cast<Shape>(shape))));
        // The reference is the row as the database returns it, not the companion that was
        // inserted, so both sides of the final comparison have been through the same storage. With
        // no row, value(0) gives a default Trade and the id check fails rather than the list
        // access.
        const Trade before = screen.trades().value(0);
        QCOMPARE(before.id, id);

        screen.open(before);
        // Everything the row holds is on the form before anything is saved.
        QCOMPARE(screen.form->rating->stars()->rating(), 4);
        // The chips are looked up by their text and must be checked, which covers a mistake tag
        // and the strategy tag that is no longer offered.
        QVERIFY(screen.form->mistakeTags->chip(QStringLiteral("提前出場"))->isChecked());
        QVERIFY(screen.form->strategyTags->chip(QStringLiteral("舊策略"))->isChecked());
        QCOMPARE(screen.form->takeProfits->texts(),
                 (QStringList{QStringLiteral("120.5"), QStringLiteral("130")}));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        // Saving must raise no question or error dialog: nothing has been changed, so there is
        // nothing to ask about.
        QVERIFY(!QApplication::activeModalWidget());

        const Trade after = screen.trades().value(0);
        // The whole trade is compared rather than chosen columns, so a column the form drops or
        // recalculates differently fails here.
        QCOMPARE(after, before);
    }

    // A TX short of 2 lots at 23000: one point is 400 TWD, so the stop 50 points away risks 20000.
    void theRiskRewardOfAFuturesTradeIsMoneyAtThePointValue()
    {
        Screen screen;
        screen.open();
        screen.chooseAsset(AssetClass::twFutures);
        // Button 1 has to be the short side: the stop typed below lies above the entry, and the
        // expected lines count it as a loss.
        Screen::click(screen.form->direction->button(1));
        screen.type(QStringLiteral("symbol"), QStringLiteral("TX"));
        // The test typed only the symbol; the 200 comes from the form, and the sums below rely on
        // it.
        QCOMPARE(screen.form->pointValue->text(), QStringLiteral("200"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("2"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("23000"));
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("23050"));
        TakeProfitFields* targets = screen.form->takeProfits;
        typeInto(targets->field(0)->edit(), QStringLiteral("22800"));
        // The second target has no field to type into until the add button is clicked, so the
        // click must come before field(1) is used.
        Screen::click(targets->addButton());
        typeInto(targets->field(1)->edit(), QStringLiteral("22700"));
        const auto rows = [&screen] { return screen.riskRewardLines(); };
        // With 2 lots at 200 TWD a point, the target 200 points away makes 200 × 400 = 80,000 and
        // the one 300 points away makes 120,000. Divided by the stop's 50 points they give ratios
        // of 4 and 6. A loss is written with the true minus sign U+2212, not a hyphen, and the
        // stop has no ratio, so its last part is empty.
        QCOMPARE(rows(),
                 (QStringList{QStringLiteral("止損 SL|\u221220,000.00 TWD|"),
                              QStringLiteral("止盈 TP1|+80,000.00 TWD|RR 4.00"),
                              QStringLiteral("止盈 TP2|+120,000.00 TWD|RR 6.00")}));
        saveScreen(screen.form->leftColumn, QStringLiteral("add_trade_futures_risk_reward.png"));

        // Without a quantity the rows are distances in points, with no currency to mislead.
        screen.edit(QStringLiteral("quantity"))->clear();
        // The distance is the plain difference of prices, 23050 - 23000 = 50.
        QCOMPARE(rows().value(0), QStringLiteral("止損 SL|距 50.00|"));
        // A small contract changes the money, never the ratios.
        screen.type(QStringLiteral("quantity"), QStringLiteral("2"));
        screen.type(QStringLiteral("pointValue"), QStringLiteral("10"));
        // At 10 TWD a point, 200 points on 2 lots come to 200 × 2 × 10 = 4,000. The ratio stays
        // 200 / 50 = 4, as the point value cancels out.
        QCOMPARE(rows().value(1), QStringLiteral("止盈 TP1|+4,000.00 TWD|RR 4.00"));
    }

    void impossibleValuesAreRefusedUnderTheirFields()
    {
        Screen screen;
        screen.open();
        screen.chooseAsset(AssetClass::stockUs);
        screen.type(QStringLiteral("symbol"), QStringLiteral("AAPL"));
        // Four fields are wrong at once and a single save must mark them all, so the form may not
        // stop at the first bad value it meets.
        screen.type(QStringLiteral("quantity"), QStringLiteral("0"));
        screen.type(QStringLiteral("price"), QStringLiteral("-180"));
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("17O")); // a letter O for a zero
        typeInto(screen.form->takeProfits->field(0)->edit(), QStringLiteral("two hundred"));
        Screen::click(screen.form->save);
        screen.settle();
        QCOMPARE(screen.form->quantity->error(), QStringLiteral("數量必須大於 0"));
        QCOMPARE(screen.form->price->error(), QStringLiteral("價格不可為負數"));
        QCOMPARE(screen.form->stopLoss->error(), QStringLiteral("請輸入有效數字"));
        QCOMPARE(screen.form->takeProfits->field(0)->error(), QStringLiteral("請輸入有效數字"));
        QCOMPARE(screen.window.focusWidget(), screen.form->quantity->edit()); // the first one to mend
        QVERIFY(!QApplication::activeModalWidget());
        saveScreen(&screen.window, QStringLiteral("add_trade_refused_values.png"));

        // A negative quantity gets the same message as zero, since the rule is "greater than 0";
        // prices have a different one, "not negative".
        screen.type(QStringLiteral("quantity"), QStringLiteral("-5"));
        Screen::click(screen.form->save);
        QCOMPARE(screen.form->quantity->error(), QStringLiteral("數量必須大於 0"));

        // The round trip's prices are held to the same rule.
        Screen::tick(screen.form->roundTrip);
        // The quantity is made valid so that the next save must clear its error while the two
        // price fields gain theirs.
        screen.type(QStringLiteral("quantity"), QStringLiteral("10"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("-1"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("-2"));
        Screen::click(screen.form->save);
        QVERIFY(screen.form->quantity->error().isEmpty());
        QCOMPARE(screen.form->entryPrice->error(), QStringLiteral("價格不可為負數"));
        QCOMPARE(screen.form->exitPrice->error(), QStringLiteral("價格不可為負數"));
        screen.settle();
        // Read once after all the refused saves, this shows that none of the three clicks stored a
        // trade.
        QVERIFY(screen.trades().isEmpty());
    }

    // A buy of 1e20 shares at 99,999,999,999 once saved, and its amount covered the day card.
    void quantitiesAndPricesPastTenToTheTwelfthAreRefused()
    {
        Screen screen;
        screen.open();
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        // Exponent notation is accepted as a number, so 1e20 is refused for its size and not as
        // unreadable text.
        screen.type(QStringLiteral("quantity"), QStringLiteral("1e20"));
        screen.type(QStringLiteral("price"), QStringLiteral("99999999999"));
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("2e12"));
        // The limit applies to the magnitude: this value is negative and 0.01 past 10^12, and the
        // message is still the one for a number that is too large.
        typeInto(screen.form->takeProfits->field(0)->edit(), QStringLiteral("-1000000000000.01"));
        Screen::click(screen.form->save);
        screen.settle();
        const QString tooLarge = QStringLiteral("數值過大");
        QCOMPARE(screen.form->quantity->error(), tooLarge);
        // A price of 99,999,999,999 is just under 10^11 and passes. Each field is judged by
        // itself, not by the product of quantity and price.
        QVERIFY(screen.form->price->error().isEmpty());
        QCOMPARE(screen.form->stopLoss->error(), tooLarge);
        QCOMPARE(screen.form->takeProfits->field(0)->error(), tooLarge);
        QCOMPARE(screen.window.focusWidget(), screen.form->quantity->edit());
        saveScreen(&screen.window, QStringLiteral("add_trade_too_large.png"));

        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        // Half a unit over 10^12 is enough to be refused, so the bound is exact and not a count of
        // digits rounded down.
        screen.type(QStringLiteral("price"), QStringLiteral("1000000000000.5"));
        Screen::click(screen.form->save);
        QVERIFY(screen.form->quantity->error().isEmpty());
        QCOMPARE(screen.form->price->error(), tooLarge);

        // A closed round trip holds its prices, and the prices after entry, to the same limit.
        Screen::tick(screen.form->roundTrip);
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("1e13"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("100"));
        screen.type(QStringLiteral("highestPrice"), QStringLiteral("1e15"));
        Screen::click(screen.form->save);
        QCOMPARE(screen.form->entryPrice->error(), tooLarge);
        QVERIFY(screen.form->exitPrice->error().isEmpty());
        QCOMPARE(screen.form->highestPrice->error(), tooLarge);
        screen.settle();
        QVERIFY(screen.trades().isEmpty());

        // 10^12 itself is allowed.
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000000000000"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("99999999999"));
        screen.type(QStringLiteral("highestPrice"), QStringLiteral("100000000000"));
        // The stop and the first target still hold the oversized values typed at the start; unless
        // both are emptied, the save would be refused because of them. The exit price of 100 stays
        // from the step above.
        screen.type(QStringLiteral("stopLoss"), QString());
        screen.form->takeProfits->field(0)->edit()->clear();
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        // The quantity is stored as text, and all thirteen digits must come back without an
        // exponent or rounding.
        QCOMPARE(screen.trades().value(0).quantity, QStringLiteral("1000000000000"));
    }

    void anExitBeforeTheEntryIsRefused()
    {
        // The faulty row is put straight into the database, so the form meets the wrong order of
        // times by loading it and not by having it picked.
        Screen screen;
        RoundTripArgs args;
        args.assetClass = AssetClass::crypto;
        args.entryPrice = dec("60000");
        args.exitPrice = dec("61000");
        args.fxToTwd = dec("31.5");
        args.fxToUsd = Decimal::fromInt(1);
        args.openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        args.closedAt = QDateTime(QDate(2024, 3, 4), QTime(22, 0)); // a day before it opened
        args.quantity = dec("0.1");
        args.quoteCurrency = QStringLiteral("USDT");
        args.symbol = QStringLiteral("BTC-USDT");
        await(screen.db.insertTrade(buildIntradayTradeCompanion(args, TaxCalculator())));
        const Trade stored = screen.trades().value(0);
        screen.open(stored);
        Screen::click(screen.form->save);
        screen.settle();
        // This error has a label of its own beside the time row, so the test checks that it is
        // visible as well as what it says.
        QVERIFY(screen.form->closedAtError->isVisible());
        QCOMPARE(screen.form->closedAtError->text(), QStringLiteral("出場時間不可早於進場時間"));
        QVERIFY(!screen.saved);
        saveScreen(screen.form->rightColumn, QStringLiteral("add_trade_exit_before_entry.png"));

        // Back to "same day as the entry", it saves.
        Screen::click(screen.form->closedAt->clearButton());
        // The message must go as soon as the exit time is cleared, without waiting for another
        // save.
        QVERIFY(!screen.form->closedAtError->isVisible());
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        // "Same day as the entry" is stored as no closing time at all, not as a copy of the
        // opening time.
        QVERIFY(!screen.trades().value(0).closedAt.has_value());
    }

    // Scrolling a long form over a drop-down must not change it (台股 became 台指期 before).
    void theWheelScrollsTheFormPastADropDown()
    {
        Screen screen;
        // The window is made small so that the form is longer than its viewport. The check of the
        // maximum below guards this: with nothing to scroll, the later checks of the bar's
        // position would mean nothing.
        screen.open(std::nullopt, std::nullopt, QSize(760, 520));
        QScrollBar* bar = formScrollBar(screen);
        QVERIFY(bar->maximum() > 0);
        QComboBox* assets = screen.form->assetClass;
        // Focus is put elsewhere first, so that this part tests a drop-down without focus; the
        // second half tests the same one with it.
        screen.form->symbol->edit()->setFocus();
        QVERIFY(!assets->hasFocus());
        // StrongFocus takes focus by Tab and by click but not by the wheel. Qt's usual policy for
        // a combo box includes the wheel, so merely scrolling over it would move the focus there.
        QCOMPARE(assets->focusPolicy(), Qt::StrongFocus);
        wheel(assets, 1);
        QCOMPARE(assets->currentIndex(), 0);
        // The point value field belongs to the futures form, so its absence shows that the asset
        // class did not change behind an unchanged index.
        QCOMPARE(screen.form->pointValue->isVisible(), false);
        QVERIFY(bar->value() > 0);

        // Focused after a choice, it still lets the page scroll: a closed drop-down never takes the
        // wheel.
        const int scrolled = bar->value();
        // Starting again from the top makes the two runs comparable: the same single notch must
        // move the page exactly as far with focus as without it.
        bar->setValue(0);
        assets->setFocus();
        QVERIFY(assets->hasFocus());
        wheel(assets, 1);
        QCOMPARE(assets->currentIndex(), 0);
        QCOMPARE(bar->value(), scrolled);
    }

    // Esc while a drop-down's list is open closes only the list; the next Esc leaves the form.
    void escapeClosesAnOpenListBeforeTheForm()
    {
        Screen screen;
        screen.open();
        QComboBox* assets = screen.form->assetClass;
        assets->setFocus();
        assets->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        // The key goes to whatever holds the focus inside the pop-up, where a real key press would
        // land, or to the pop-up itself if nothing inside has it.
        QWidget* list = QApplication::activePopupWidget()->focusWidget();
        QTest::keyClick(list != nullptr ? list : QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        layOut();
        // A depth of 2 means the form is still open over the page beneath; leaving it brings the
        // depth down to 1.
        QCOMPARE(screen.window.depth(), 2);
        QVERIFY(!screen.page.isNull());
        // Esc must close the list without choosing an entry.
        QCOMPARE(assets->currentIndex(), 0);

        // The offscreen platform leaves giving the window the keyboard back to the test.
        QApplication::setActiveWindow(&screen.window);
        assets->setFocus();
        QTRY_VERIFY(assets->hasFocus());
        QTest::keyClick(assets, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return screen.window.depth() == 1; }));
    }

    void leavingAsksOnlyWhenSomethingWouldBeLost()
    {
        // An untouched new form leaves at once, by Esc.
        {
            // Each case stands in a block of its own, so its Screen and window are gone before the
            // next one opens.
            Screen screen;
            screen.open();
            QTest::keyClick(screen.form->symbol->edit(), Qt::Key_Escape);
            QVERIFY(waitUntil([&] { return screen.window.depth() == 1; }));
            QCOMPARE(screen.window.depth(), 1);
        }
        // An untouched edit leaves too: the accounts loading in behind it change nothing.
        {
            Screen screen;
            await(screen.db.insertTrade(fullRow(AssetClass::stockTw, Shape::buy)));
            AccountsCompanion second = AccountsCompanion::insert(QStringLiteral("第二帳戶"));
            await(screen.db.insertAccount(second));
            screen.open(screen.trades().value(0));
            Screen::click(screen.child<QToolButton>(QStringLiteral("backButton")));
            QVERIFY(waitUntil([&] { return screen.window.depth() == 1; }));
        }
        // A changed edit asks about its changes: the stored trade itself is not lost.
        {
            Screen screen;
            await(screen.db.insertTrade(fullRow(AssetClass::stockTw, Shape::buy)));
            const QString stored = screen.trades().value(0).symbol;
            screen.open(screen.trades().value(0));
            screen.type(QStringLiteral("symbol"), QStringLiteral("9999"));
            QString text;
            // The handler has to be set up before the click that opens the dialog, because the
            // dialog is modal and must be answered before the test can go on. The returned flag
            // tells afterwards whether the dialog appeared at all.
            const auto asked = onModal(QStringLiteral("discardDialog"), [&](QDialog* dialog) {
                text = dialog->findChild<QLabel*>(QStringLiteral("discardText"))->text();
                Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("discardLeave")));
            });
            Screen::click(screen.child<QToolButton>(QStringLiteral("backButton")));
            QVERIFY(*asked);
            // An edit and a new entry get different texts: here only the changes are lost, while
            // the new entry below loses everything that was filled in.
            QCOMPARE(text, QStringLiteral("這筆交易的變更還沒儲存，離開後剛才的修改不會保留。"));
            QVERIFY(waitUntil([&] { return screen.window.depth() == 1; }));
            QCOMPARE(screen.trades().value(0).symbol, stored);
        }
        // Typed and not saved: the back arrow and Esc ask first; keeping on stays, discarding leaves.
        Screen screen;
        screen.open();
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        const auto stayed = onModal(QStringLiteral("discardDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                     QStringLiteral("放棄未儲存的變更？"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("discardText"))->text(),
                     QStringLiteral("這筆交易還沒儲存，離開後剛才填寫的內容不會保留。"));
            saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_discard_dialog.png"));
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("discardStay")));
        });
        Screen::click(screen.child<QToolButton>(QStringLiteral("backButton")));
        QVERIFY(*stayed);
        QVERIFY(!screen.page.isNull());
        // Staying must keep the very same page with its text, not open a fresh form in its place.
        QCOMPARE(screen.window.currentPage(), screen.page.data());
        QCOMPARE(screen.form->symbol->text(), QStringLiteral("2330"));

        // The window gets the keyboard back from the closed dialog (the offscreen platform leaves
        // that to the test).
        screen.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        const auto left = onModal(QStringLiteral("discardDialog"), [](QDialog* dialog) {
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("discardLeave")));
        });
        QTest::keyClick(screen.form->symbol->edit(), Qt::Key_Escape);
        QVERIFY(*left);
        QVERIFY(waitUntil([&] { return screen.window.depth() == 1; }));
        // Discarding a new entry leaves nothing behind in the database.
        QVERIFY(screen.trades().isEmpty());
    }

    void ctrlSAndCtrlEnterSave()
    {
        const QKeySequence save(Qt::CTRL | Qt::Key_S);
        // Key_Return is the main Enter key; the one on the number pad is a separate key,
        // Key_Enter, which this test does not press.
        const QKeySequence saveFromAnywhere(Qt::CTRL | Qt::Key_Return);
        for (const QKeySequence& keys : {save, saveFromAnywhere}) {
            Screen screen;
            screen.open();
            QCOMPARE(screen.form->save->toolTip(), QStringLiteral("儲存（Ctrl+S）"));
            screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
            screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
            screen.type(QStringLiteral("price"), QStringLiteral("50"));
            typeInto(screen.form->note, QStringLiteral("鍵盤存檔"));
            // From the note too, where a plain Enter is a new line.
            QTest::keySequence(screen.form->note, keys);
            QVERIFY(waitUntil([&] { return screen.saved; }));
            // The note must match to the letter, so the shortcut may not slip a line break into it
            // before saving.
            QCOMPARE(opt(screen.trades().value(0).note), QStringLiteral("鍵盤存檔"));
        }
    }

    // Tab walks the form as it reads: the left column top to bottom, each row left to right, then
    // the right column, whatever order the fields were made or moved between the modes in.
    void tabFollowsTheFieldsInTheirVisualOrder()
    {
        // The first pass walks the form as it opens, with a single price; the second chooses
        // Taiwan futures, whose form has leverage and a point value.
        for (const bool roundTrip : {false, true}) {
            Screen screen;
            screen.open();
            if (roundTrip)
                screen.chooseAsset(AssetClass::twFutures);
            layOut();
            QWidget* first = screen.form->assetClass;
            first->setFocus();
            QList<QWidget*> visited{first};
            // The count is only a stop against an endless walk. The loop normally ends when the
            // focus leaves the form, is lost, or returns to a widget already visited.
            for (int i = 0; i < 200; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                // Past the save button Tab leaves the form (for the back arrow at the top).
                if (now == nullptr || !screen.form->isAncestorOf(now) || visited.contains(now))
                    break;
                visited << now;
            }
            const auto inColumn = [&](QWidget* w, QWidget* column) { return column->isAncestorOf(w); };
            QWidget* left = screen.form->leftColumn;
            QWidget* right = screen.form->rightColumn;
            bool reachedRight = false;
            // Only neighbours in the Tab order are compared. If each step goes down or to the
            // right within its column, the column as a whole is in reading order.
            for (int i = 1; i < visited.size(); ++i) {
                QWidget* a = visited.at(i - 1);
                QWidget* b = visited.at(i);
                if (inColumn(b, right))
                    reachedRight = true;
                // Once the focus has reached the right column, it may not go back to the left one.
                QVERIFY2(!(reachedRight && inColumn(b, left)), qPrintable(b->objectName()));
                // When the step crosses into or out of the right column, the two positions are not
                // comparable: the top of the right column lies higher than the end of the left.
                if (inColumn(a, right) != inColumn(b, right))
                    continue;
                const QRect pa = placeOn(screen.form, a);
                const QRect pb = placeOn(screen.form, b);
                const bool below = pb.top() > pa.top() + 2;
                // Tops within 2 pixels count as one row, so 100 and 102 are side by side and must
                // run left to right, while 100 and 103 count as one below the other.
                const bool besideRight = std::abs(pb.top() - pa.top()) <= 2 && pb.left() > pa.left();
                // A button beside a field sits a little lower, but to its right.
                const bool besideLower = pb.top() > pa.top() && pb.left() >= pa.right();
                QVERIFY2(below || besideRight || besideLower,
                         qPrintable(a->objectName() + QStringLiteral(" → ") + b->objectName()));
            }
            // A widget Tab never reached has the index -1. As the symbol must be above 0 and every
            // later field above the one before it, a missing field fails the chain of checks
            // below.
            const auto order = [&](QWidget* w) { return visited.indexOf(w); };
            QWidget* quantity = screen.form->quantity->edit();
            QWidget* afterQuantity = roundTrip ? screen.form->leverage->edit() : screen.form->price->edit();
            QVERIFY(order(screen.form->symbol->edit()) > 0);
            QVERIFY(order(quantity) > order(screen.form->symbol->edit()));
            // The field right after the quantity depends on the mode: leverage in the futures
            // form, the price otherwise. It must be the very next stop, with nothing in between.
            QCOMPARE(order(afterQuantity), order(quantity) + 1);
            QVERIFY(order(screen.form->stopLoss->edit()) > order(afterQuantity));
            QVERIFY(order(screen.form->openedAt) > order(screen.form->stopLoss->edit()));
            QVERIFY(order(screen.form->note) > order(screen.form->openedAt));
            QCOMPARE(visited.last(), screen.form->save);
            if (roundTrip)
                QVERIFY(order(screen.form->pointValue->edit()) > order(screen.form->assetClass));
        }
    }

    // A section of tag chips is one Tab stop: the arrow keys walk its chips, Space toggles the one in
    // focus, and Tab goes on to what follows the section.
    void aGroupOfTagChipsIsOneTabStop()
    {
        Screen screen;
        screen.open();
        layOut();
        TagSection* strategies = screen.form->strategyTags;
        QList<TagChip*> chips = strategies->chips();
        QVERIFY(chips.size() >= 3);
        // The add chip belongs to the group: it is counted with the rest and reached by the same
        // keys.
        chips.append(strategies->addChip());
        // Counts the chips whose focus policy lets Tab in. It must come to one at any moment,
        // whichever chip holds the focus.
        const auto tabStops = [&] {
            int stops = 0;
            for (TagChip* chip : chips)
                stops += (chip->focusPolicy() & Qt::TabFocus) != 0 ? 1 : 0;
            return stops;
        };
        QCOMPARE(tabStops(), 1);
        QVERIFY(chips.first()->focusPolicy() & Qt::TabFocus);

        // The group starts with its first chip as the Tab stop, so the walk begins there as if the
        // user had tabbed in.
        chips.first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chips.first(), Qt::Key_Right);
        QVERIFY(chips.at(1)->hasFocus());
        QTest::keyClick(chips.at(1), Qt::Key_Right);
        QVERIFY(chips.at(2)->hasFocus());
        QTest::keyClick(chips.at(2), Qt::Key_Left);
        QVERIFY(chips.at(1)->hasFocus());
        QTest::keyClick(chips.at(1), Qt::Key_Space);
        QTRY_VERIFY(chips.at(1)->isChecked());
        // End goes to the add chip and not to the last tag, as the add chip closes the row.
        QTest::keyClick(chips.at(1), Qt::Key_End);
        QVERIFY(strategies->addChip()->hasFocus());
        QTest::keyClick(strategies->addChip(), Qt::Key_Home);
        QVERIFY(chips.first()->hasFocus());
        QTest::keyClick(chips.first(), Qt::Key_Right);
        // The chip last in focus is the group's stop; the rest are passed by Tab.
        QCOMPARE(tabStops(), 1);
        // The Tab stop has moved with the arrow keys from the first chip to the second.
        QVERIFY(chips.at(1)->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(chips.at(1), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != nullptr);
        QVERIFY2(!strategies->isAncestorOf(next), qPrintable(next->objectName()));
        // Going back must land on the chip that was left, not on the first, so the group keeps its
        // place while the focus is elsewhere.
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), chips.at(1));
        saveScreen(screen.form->leftColumn, QStringLiteral("add_trade_tag_chip_focus.png"));
    }

    // In the futures form the asset class, which decides the rest, comes before the point value.
    void theAssetClassComesBeforeThePointValue()
    {
        Screen screen;
        screen.open();
        screen.chooseAsset(AssetClass::twFutures);
        layOut();
        QVERIFY(screen.form->pointValue->isVisible());
        // The bottom edge of one must lie above the top edge of the other, so two fields sharing a
        // row would fail too.
        QVERIFY(placeOn(screen.form, screen.form->assetClass).bottom() <
                placeOn(screen.form, screen.form->pointValue).top());
    }

    void thePickersSpeakChinese()
    {
        // Qt's own texts come from its Traditional Chinese translations, and its own formats from
        // Taiwan's locale, the program's default.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::Taiwan);
        QCOMPARE(QLocale().monthName(1), QStringLiteral("1月"));
        Screen screen;
        screen.open();
        bool sawDate = false;
        const auto date = onModal(QStringLiteral("datePickerDialog"), [&](QDialog* dialog) {
            // Titles are labels and actions are buttons, so the name is tried as a button first
            // and then as a label. A name that is neither would end in a null pointer.
            const auto text = [dialog](const char* name) {
                const QString objectName = QString::fromLatin1(name);
                if (auto* button = dialog->findChild<QPushButton*>(objectName))
                    return button->text();
                return dialog->findChild<QLabel*>(objectName)->text();
            };
            QCOMPARE(text("dialogTitle"), QStringLiteral("選擇日期"));
            QCOMPARE(text("pickerCancel"), QStringLiteral("取消"));
            QCOMPARE(text("pickerOk"), QStringLiteral("確定"));
            auto* calendar = dialog->findChild<QCalendarWidget*>();
            // A fixed date and page make the month shown independent of the day the test runs.
            calendar->setSelectedDate(QDate(2024, 12, 16));
            calendar->setCurrentPage(2024, 12);
            // The names beginning with qt_calendar_ are set inside Qt's calendar widget and are
            // not part of its documented interface, so a Qt upgrade could break these lookups.
            const auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            QCOMPARE(month->text(), QStringLiteral("12月"));
            const QAbstractItemModel* days =
                calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))->model();
            QStringList header;
            // Row 0 of the calendar's model holds the names of the weekdays. Exactly seven are
            // expected, beginning with Sunday, so a column of week numbers or a Monday start would
            // fail.
            for (int column = 0; column < days->columnCount(); ++column)
                header << days->data(days->index(0, column)).toString();
            QCOMPARE(header,
                     (QStringList{QStringLiteral("日"),
                                  QStringLiteral("一"),
                                  QStringLiteral("二"),
                                  QStringLiteral("三"),
                                  QStringLiteral("四"),
                                  QStringLiteral("五"),
                                  QStringLiteral("六")}));
            saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_date_picker_chinese.png"));
            // Set only after all the checks: a failed comparison returns from this lambda alone,
            // and the flag left false then fails the test itself.
            sawDate = true;
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("pickerCancel")));
        });
        Screen::click(screen.form->openedAt);
        QVERIFY(*date);
        QVERIFY(sawDate);
    }
};

} // namespace pennaro

int main(int argc, char** argv)
{
    // As the program starts: Qt's texts in Chinese, the wheel held back from idle controls and Esc
    // left to an open pop-up.
    const auto startUp = [](QApplication& app) {
        // All three calls need a QApplication that exists, so they are handed over as a function
        // of it instead of being called directly in main. The wheel, Esc and Chinese picker tests
        // depend on them.
        pennaro::installChineseTranslations(app);
        pennaro::WheelGuard::install(app);
        pennaro::PopupKeys::install(app);
    };
    return pennaro::test::runInThrowAwayHome<pennaro::AddTradeFormTest>(argc, argv, startUp);
}

#include "add_trade_form_test.moc"

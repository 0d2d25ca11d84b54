/*
 * Drives the add-trade page through its widgets, inside a main window with a database behind it,
 * and checks both what the form shows and the row that ends up stored. A test typically builds a
 * Screen, opens the page empty or on a stored trade, settles asset class and mode before typing,
 * clicks save, waits for the outcome and reads the trades back. Modal dialogs are answered by
 * handlers registered before the action that leads to them. Without a rates server the save takes
 * an offline path, which uses fixed rates or asks for one by hand. The tests run in one throw-away
 * home folder, so files that one leaves there can be met by a later one.
 */
#include "app/main_window.h"
#include "data/documents.h"
#include "ui/theme/theme.h"
#include "ui/widgets/image_thumbnail.h"
#include "ui/widgets/menu_popup.h"
#include "ui/widgets/star_rating.h"
#include "ui/widgets/tag_chip.h"
#include "data/app_database.h"
#include "data/import_run.h"
#include "domain/csv/import_rows.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/trade_service.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/add_trade/choice_toggle.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/preview_card.h"
#include "ui/add_trade/rating_row.h"
#include "ui/add_trade/screenshot_section.h"
#include "ui/add_trade/tag_section.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"
#include "ui/add_trade/trade_form_view.h"
#include "ui/image_viewer/image_viewer.h"

#include "add_trade_screen.h"
#include "screen_test_support.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QAbstractItemView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace pennaro {

using namespace entry_screen;

namespace {

QString pngFile(const QString& path, QColor colour)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(colour);
    // The format is named because the path cannot be relied on for it: the tests also ask for
    // "two.JPG" and for "three", which has no suffix. Left to the suffix, the first would be
    // written as a JPEG and the second could not be written at all.
    image.save(path, "PNG");
    return path;
}

// One Taiwan stock row of a broker's file, imported as the import screen does: a single sale
// (time, code, side, shares, price, fee) or a round trip (time, code, side, shares, entry, exit,
// realised result, fee).
void importBrokerRow(AppDatabase& db, bool roundTrip, const QString& line)
{
    // Mode and field list must agree: the same column position means different things in the two
    // layouts. Column 4 is the price of a single sale but the entry of a round trip, and column 5
    // is the fee of the one but the exit of the other.
    ImportSettings settings;
    settings.mode = roundTrip ? ImportMode::roundTrip : ImportMode::single;
    settings.assetClass = AssetClass::stockTw;
    settings.quoteCurrency = QStringLiteral("TWD");
    // The order here is the column order of the line passed in, since the loop below maps a name
    // to its index in this list. A column added to a test's line therefore needs its name inserted
    // at the same place here.
    const QStringList fields = roundTrip ? QStringList{QStringLiteral("datetime"),
                                                       QStringLiteral("symbol"),
                                                       QStringLiteral("direction"),
                                                       QStringLiteral("quantity"),
                                                       QStringLiteral("entry"),
                                                       QStringLiteral("exit"),
                                                       QStringLiteral("realizedPnl"),
                                                       QStringLiteral("fee")}
                                         : QStringList{QStringLiteral("datetime"),
                                                       QStringLiteral("symbol"),
                                                       QStringLiteral("side"),
                                                       QStringLiteral("quantity"),
                                                       QStringLiteral("price"),
                                                       QStringLiteral("fee")};
    for (int i = 0; i < fields.size(); ++i)
        settings.mapping.insert(fields.at(i), i);
    // The line is split at commas, so a value must not contain one. The empty ImportRates suffice
    // because the row is in Taiwan dollars. The leading 1 in the counts is the stored row; a
    // mismatch fails the running test, but as QCOMPARE merely returns, it leaves this helper and
    // not its caller.
    QCOMPARE(await(runImport(db, {line.split(u',')}, settings, ImportRates{}, std::nullopt)),
             (ImportCounts{1, 0, 0, {}, {}}));
}

} // namespace

// Qt Test calls the private slots by name, so a new slot is a new test without further
// registration. A slot ending in _data fills the table for the slot named like it, which then runs
// once per row. The Q_OBJECT macro sits in a source file, which is why the generated moc file is
// included at the very end.
class AddTradePageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt reports a broken style sheet or a failed child lookup merely as a warning, which would
    // leave a test green; this turns such a warning into a failure. The pattern lasts for one test
    // function, so it is set in init(), which runs before every one of them, and before every row
    // of a table.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet|no child"))); }

    // Pins the state of an untouched form: one-execution mode, the ETF box offered, and the
    // round-trip fields, exit time, point value and preview hidden. Later tests build on these
    // defaults, for instance by ticking the round-trip box exactly once to reach the other mode.
    void aNewTradeStartsAsOneExecutionOfATaiwanStock()
    {
        Screen screen;
        screen.open();
        QCOMPARE(screen.title(), QStringLiteral("新增交易"));
        QCOMPARE(screen.form->save->text(), QStringLiteral("儲存交易"));
        QCOMPARE(screen.form->openedAt->title(), QStringLiteral("成交時間"));
        // The value is the current time and cannot be compared with a constant, so the check is
        // that the text parses in the form's own format. A changed format would give an invalid
        // date here.
        QVERIFY(QDateTime::fromString(screen.form->openedAt->value(), QStringLiteral("yyyy/MM/dd HH:mm"))
                    .isValid());
        QCOMPARE(screen.form->roundTrip->title(), QStringLiteral("一趟進出（當沖／波段，一次填進出場）"));
        QCOMPARE(screen.form->roundTrip->subtitle(),
                 QStringLiteral("勾選＝進出場一次填完，自動算損益進統計。不勾選＝單筆買賣（只記現金流）"));
        QVERIFY(!screen.form->roundTrip->isChecked());
        QVERIFY(screen.form->etf->isVisible());
        QVERIFY(!screen.form->pointValue->isVisible());
        QVERIFY(!screen.form->accountBox->isVisible()); // a single account needs no choice
        QVERIFY(screen.form->executionBox->isVisible());
        QVERIFY(!screen.form->roundTripBox->isVisible());
        QVERIFY(!screen.form->closedAt->isVisible());
        QVERIFY(!screen.form->preview->isVisible());
        QCOMPARE(screen.form->quantity->label(), QStringLiteral("數量"));
        QCOMPARE(screen.form->strategyTags->chips().size(), 6);
        QCOMPARE(screen.form->mistakeTags->chips().size(), 8);
        QCOMPARE(screen.form->takeProfits->count(), 1);
        QCOMPARE(screen.form->takeProfits->field(0)->label(), QStringLiteral("預計停利 TP1（選填）"));
        QVERIFY(!screen.form->takeProfits->removeButton(0)->isVisible());
        QCOMPARE(screen.child<QLabel>(QStringLiteral("screenshotsTitle"))->text(),
                 QStringLiteral("交易截圖（可多張）"));
        // Two columns side by side: the right one starts further right and at the same height. The
        // same two positions are compared the other way round for the narrow window in
        // theColumnsStackOnANarrowWindow.
        QVERIFY(screen.form->isWide());
        QVERIFY(screen.form->rightColumn->x() > screen.form->leftColumn->x());
        QCOMPARE(screen.form->rightColumn->y(), screen.form->leftColumn->y());
    }

    // One side of a Taiwan stock buy of 1000 shares at 50: fee 71.25, no tax, cash out 50071.25.
    void aTaiwanStockBuyIsStoredOfflineWithoutAskingForARate()
    {
        // The fee is 50000 × 0.1425 % = 71.25. The spaces around the symbol and the note are typed
        // on purpose: the stored row must hold both trimmed.
        Screen screen;
        screen.open();
        screen.type(QStringLiteral("symbol"), QStringLiteral(" 2330 "));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        screen.type(QStringLiteral("price"), QStringLiteral("50"));
        QCOMPARE(screen.form->preview->title(), QStringLiteral("稅費預覽（TWD）"));
        // Two lines are the complete preview of a single execution. A buy still shows its tax
        // line, with 0, whereas round trips without tax drop that line.
        QCOMPARE(screen.previewLines(),
                 (QStringList{QStringLiteral("手續費：71.25"), QStringLiteral("稅：0")}));
        typeInto(screen.form->note, QStringLiteral("  突破買進 "));
        saveScreen(&screen.window, QStringLiteral("add_trade_normal_wide.png"));
        saveScreen(screen.form, QStringLiteral("add_trade_normal_wide_full.png"));

        // Offline a Taiwan-dollar trade needs no rate by hand: its TWD value is itself and its USD
        // view takes the fixed rate, without a word and without marking the note.
        QVERIFY(!screen.saveOffline());
        QVERIFY(screen.saved);
        // The page is held by a guarded pointer, so isNull() becomes true once the page object has
        // really been destroyed. That happens some time after the save has been reported, hence
        // the wait before the window's depth is checked.
        QVERIFY(waitUntil([&] { return screen.page.isNull(); })); // the page closed itself
        QCOMPARE(screen.window.depth(), 1);

        const QList<Trade> trades = screen.trades();
        QCOMPARE(trades.size(), 1);
        const Trade& t = trades.first();
        QCOMPARE(t.assetClass, QStringLiteral("stock_tw"));
        QCOMPARE(t.symbol, QStringLiteral("2330"));
        QCOMPARE(t.kind, QStringLiteral("trade"));
        QCOMPARE(opt(t.side), QStringLiteral("buy"));
        QCOMPARE(t.tradeFlag, QStringLiteral("normal"));
        QCOMPARE(t.grossAmount, QStringLiteral("50000"));
        QCOMPARE(t.fee, QStringLiteral("71.25"));
        QCOMPARE(t.tax, QStringLiteral("0"));
        QCOMPARE(t.quoteCurrency, QStringLiteral("TWD"));
        QCOMPARE(t.fxToTwd, QStringLiteral("1"));
        // The fixed rate is 32 Taiwan dollars to the US dollar: 1 ÷ 32 = 0.03125. Other offline
        // tests derive their dollar view from the same 32.
        QCOMPARE(t.fxToUsd, QStringLiteral("0.03125"));
        QCOMPARE(opt(t.note), QStringLiteral("突破買進"));
        QCOMPARE(t.status, QStringLiteral("closed"));
        QCOMPARE(t.source, QStringLiteral("manual"));
        QCOMPARE(t.accountId, std::int64_t(1));
        // opt() renders a missing value as "<null>", so these checks tell a column that was never
        // set from one holding an empty text. A single execution has no direction, result, extras
        // or tags, and must not store blanks for them.
        QCOMPARE(opt(t.direction), QStringLiteral("<null>"));
        QCOMPARE(opt(t.realizedPnl), QStringLiteral("<null>"));
        QCOMPARE(opt(t.extras), QStringLiteral("<null>"));
        QCOMPARE(opt(t.strategyTag), QStringLiteral("<null>"));
        // The sign is that of the cash flow: a buy pays the gross amount and its costs, −(50000 +
        // 71.25 + 0) = −50071.25.
        QCOMPARE(TradeMath::signedQuoteAmount(t).toString(), QStringLiteral("-50071.25"));
    }

    // Gross is the entry side alone, price × quantity × point value, and realized is the price
    // difference less both costs. For the futures row that is 20000 × 1 × 200 = 4000000 gross, and
    // 100 points × 200 = 20000, less 100 and 160.4, gives 19739.6. The preview column lists the
    // same figures in display order, without a tax line where no tax is due.
    void roundTripsAreStoredAsTheRulesComputeThem_data()
    {
        QTest::addColumn<int>("asset");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("exit");
        QTest::addColumn<QString>("pointValue");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("realized");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("fxToTwd");
        QTest::addColumn<QString>("fxToUsd");
        QTest::addColumn<QStringList>("preview");

        // clang-format off
        // Both sides' fees 142.5 + 156.75. Out on the day of entry (no exit time) it is a day trade
        // without ticking the box: the tax is 0.15 % of the sale.
        QTest::newRow("tw stock out on its entry day")
            << int(AssetClass::stockTw) << "2330" << "1000" << "100" << "110" << QString()
            << "100000" << "299.25" << "165" << "9535.75" << "day_trade" << "1" << "0.03125"
            << QStringList{"毛損益：10000", "來回手續費：299.25", "證交稅（賣出）：165",
                           "已實現損益：9535.75"};
        // The regulatory fee is taken on the exit amount of 10000.
        QTest::newRow("us stock")
            << int(AssetClass::stockUs) << "AAPL" << "100" << "90" << "100" << QString()
            << "9000" << "0.278" << "0" << "999.722" << "normal" << "32" << "1"
            << QStringList{"毛損益：1000", "來回手續費：0.278", "已實現損益：999.722"};
        // One TX lot from 20000 to 20100 at 200 per point: 100 in fees, 160.4 in tax.
        QTest::newRow("tw futures")
            << int(AssetClass::twFutures) << " tx " << "1" << "20000" << "20100" << "200"
            << "4000000" << "100" << "160.4" << "19739.6" << "day_trade" << "1" << "0.03125"
            << QStringList{"毛損益：20000", "來回手續費：100", "交易稅：160.4", "已實現損益：19739.6"};
        // The contract rate on both notionals of 1000.
        QTest::newRow("crypto")
            << int(AssetClass::crypto) << "BTC-USDT" << "1" << "1000" << "1000" << QString()
            << "1000" << "1.1" << "0" << "-1.1" << "day_trade" << "32" << "1"
            << QStringList{"毛損益：0", "來回手續費：1.1", "已實現損益：-1.1"};
        // clang-format on
    }

    // Types one table row into the form, compares the preview while the form is still open, then
    // saves and compares the stored trade. Preview and row are checked against the same expected
    // result, so the two calculations cannot drift apart unnoticed.
    void roundTripsAreStoredAsTheRulesComputeThem()
    {
        // The columns fetched here are those used as input or in more than one place. Gross, fee,
        // tax, flag and the two rates are read straight from the table by QTEST further down.
        QFETCH(int, asset);
        QFETCH(QString, symbol);
        QFETCH(QString, quantity);
        QFETCH(QString, entry);
        QFETCH(QString, exit);
        QFETCH(QString, pointValue);
        QFETCH(QStringList, preview);
        QFETCH(QString, realized);

        Screen screen;
        screen.open();
        // The asset class travels through the table as an int and is cast back here, which spares
        // the enum a registration as a metatype.
        const auto assetClass = static_cast<AssetClass>(asset);
        screen.chooseAsset(assetClass);
        const bool stock = assetClass == AssetClass::stockTw || assetClass == AssetClass::stockUs;
        // Stocks start as a single execution, while futures and crypto already start as a round
        // trip. Ticking toggles the box, so doing it for the latter would switch the wanted mode
        // off.
        if (stock) {
            QVERIFY(!screen.form->roundTrip->isChecked());
            Screen::tick(screen.form->roundTrip);
        }
        QVERIFY(screen.form->roundTrip->isChecked());
        QVERIFY(screen.form->roundTripBox->isVisible());
        // The symbol comes before the point value is checked because it triggers the lookup: " tx
        // " with its spaces and lower case must already give 200.
        screen.type(QStringLiteral("symbol"), symbol);
        if (!pointValue.isEmpty())
            QCOMPARE(screen.form->pointValue->text(), pointValue); // looked up from the symbol
        screen.type(QStringLiteral("quantity"), quantity);
        screen.type(QStringLiteral("entryPrice"), entry);
        screen.type(QStringLiteral("exitPrice"), exit);
        QCOMPARE(screen.previewLines(), preview);
        // The colour follows the net result and not the price difference. The crypto row shows why
        // this matters: it enters and leaves at 1000, a gross result of 0, but the fee of 1.1
        // makes it −1.1 and so a loss.
        QCOMPARE(screen.form->preview->netColour(),
                 realized.startsWith(u'-') ? Colors::loss : Colors::profit);
        if (assetClass == AssetClass::stockTw) {
            // The exit's day decides: the box shows the day trade and cannot be unticked.
            QVERIFY(screen.form->roundTripDayTrade->isChecked());
            QVERIFY(!screen.form->roundTripDayTrade->isEnabled());
        }
        if (assetClass == AssetClass::twFutures) {
            saveScreen(&screen.window, QStringLiteral("add_trade_round_trip_wide.png"));
            saveScreen(screen.form, QStringLiteral("add_trade_round_trip_wide_full.png"));
        }
        const bool twd = assetClass == AssetClass::stockTw || assetClass == AssetClass::twFutures;
        // saveOffline() is expected to report true where a rate had to be asked for: for the US
        // stock and the crypto trade, but not for the two classes quoted in Taiwan dollars.
        QCOMPARE(screen.saveOffline(), !twd);
        QVERIFY(screen.saved);

        const QList<Trade> trades = screen.trades();
        QCOMPARE(trades.size(), 1);
        const Trade& t = trades.first();
        QCOMPARE(t.assetClass, AssetClassX::code(assetClass));
        // The symbol is stored trimmed but with its letters as typed, so " tx " becomes "tx" even
        // though the point value lookup ignored the case.
        QCOMPARE(t.symbol, symbol.trimmed());
        QCOMPARE(opt(t.direction), QStringLiteral("long"));
        QCOMPARE(opt(t.side), QStringLiteral("buy"));
        QCOMPARE(t.price, entry);
        QCOMPARE(opt(t.exitPrice), exit);
        QTEST(t.grossAmount.toString(), "gross");
        QTEST(t.fee.toString(), "fee");
        QTEST(t.tax.toString(), "tax");
        QCOMPARE(opt(t.realizedPnl), realized);
        QTEST(t.tradeFlag.text(), "flag");
        QTEST(t.fxToTwd.toString(), "fxToTwd");
        QTEST(t.fxToUsd.toString(), "fxToUsd");
        QCOMPARE(t.status, QStringLiteral("closed"));
        // No exit time was entered and none is made up. The trip counts as ending on the day of
        // its entry, which is also what gives the Taiwan stock its day trade flag.
        QVERIFY(!t.closedAt.has_value());
        // A rate taken by hand leaves its mark in the note even when the note was empty.
        // Taiwan-dollar rows used no such rate and keep a null note.
        QCOMPARE(opt(t.note), twd ? QStringLiteral("<null>") : QStringLiteral("（備援匯率）"));
    }

    // The two rows cover both unfinished states and both ways into the round-trip form. Gross is
    // still the planned or entered amount: 20 × 100 = 2000 for the stock, and 1 × 20000 × 200 =
    // 4000000 for the futures lot.
    void pendingAndOpenTradesAreStoredWithoutAResult_data()
    {
        QTest::addColumn<int>("asset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("entryLabel");
        QTest::addColumn<QString>("gross");
        QTest::newRow("pending us stock") << int(AssetClass::stockUs) << int(TradeStatus::pending)
                                          << QStringLiteral("計畫進場價") << QStringLiteral("2000");
        QTest::newRow("open tx position") << int(AssetClass::twFutures) << int(TradeStatus::open)
                                          << QStringLiteral("進場價") << QStringLiteral("4000000");
    }

    // A trade without an exit must be stored with zero costs and no result, whatever its state.
    // The exit price, the exit time and the highest and lowest price fields have to disappear for
    // it, since nothing could be computed from them yet.
    void pendingAndOpenTradesAreStoredWithoutAResult()
    {
        QFETCH(int, asset);
        QFETCH(int, status);
        Screen screen;
        screen.open();
        const auto assetClass = static_cast<AssetClass>(asset);
        screen.chooseAsset(assetClass);
        // Only the stock needs the tick; the futures form is in this mode from the start and would
        // leave it.
        if (assetClass == AssetClass::stockUs)
            Screen::tick(screen.form->roundTrip);
        // The status value doubles as the index of its button, so the buttons have to stand in the
        // order of the TradeStatus enum.
        Screen::click(screen.form->statusButtons.at(status));
        QTEST(screen.form->entryPrice->label(), "entryLabel");
        QVERIFY(!screen.form->exitPrice->isVisible());
        QVERIFY(!screen.form->closedAt->isVisible());
        QVERIFY(!screen.form->excursionBox->isVisible());
        // Button 1 is the short side. The row has to follow with direction "short" and side
        // "sell", because the side of a round trip is the side of its entry.
        Screen::click(screen.form->direction->button(1));
        screen.type(QStringLiteral("symbol"),
                    assetClass == AssetClass::stockUs ? QStringLiteral("NVDA") : QStringLiteral("TX"));
        screen.type(QStringLiteral("quantity"),
                    assetClass == AssetClass::stockUs ? QStringLiteral("20") : QStringLiteral("1"));
        screen.type(QStringLiteral("entryPrice"),
                    assetClass == AssetClass::stockUs ? QStringLiteral("100") : QStringLiteral("20000"));
        QVERIFY(!screen.form->preview->isVisible()); // no result before the exit
        QCOMPARE(screen.saveOffline(), assetClass == AssetClass::stockUs);
        QVERIFY(screen.saved);

        const QList<Trade> trades = screen.trades();
        QCOMPARE(trades.size(), 1);
        const Trade& t = trades.first();
        QCOMPARE(t.status, TradeStatusX::code(static_cast<TradeStatus>(status)));
        QCOMPARE(opt(t.direction), QStringLiteral("short"));
        QCOMPARE(opt(t.side), QStringLiteral("sell"));
        QTEST(t.grossAmount.toString(), "gross");
        QCOMPARE(t.fee, QStringLiteral("0"));
        QCOMPARE(t.tax, QStringLiteral("0"));
        QCOMPARE(opt(t.realizedPnl), QStringLiteral("<null>"));
        QCOMPARE(opt(t.exitPrice), QStringLiteral("<null>"));
        QVERIFY(!t.closedAt.has_value());
    }

    // Goes from a Taiwan stock to crypto and back to show that flags set for one class do not
    // survive into another. The request count is followed along the way: one request on opening, a
    // second for crypto, and none for the return or the save.
    void switchingTheAssetClassResetsCurrencyModeAndFlagsAndFetchesRates()
    {
        // The server is declared before the screen. Locals are destroyed in reverse order, so it
        // is still there while the page that talks to it is being torn down.
        FakeRates rates;
        Screen screen(rates.url());
        screen.open();
        // Waiting for the opening request first keeps the count below meaningful: the second
        // request can then only come from the switch to crypto.
        QVERIFY(waitUntil([&] { return rates.paths.contains(QStringLiteral("/v6/latest/USD")); }));
        // Both boxes are ticked merely to be lost. If the switch failed to reset them, the 0050
        // trade saved at the end would carry extras or a day trade flag.
        Screen::tick(screen.form->etf);
        Screen::tick(screen.form->executionDayTrade);
        QVERIFY(screen.form->etf->isChecked());

        screen.chooseAsset(AssetClass::crypto);
        QCOMPARE(screen.title(), QStringLiteral("新增日內單"));
        QVERIFY(screen.form->roundTrip->isChecked());
        QCOMPARE(screen.form->roundTrip->title(), QStringLiteral("日內單（合約／當沖，一次填進出場）"));
        QCOMPARE(screen.form->roundTrip->subtitle(), QStringLiteral("不勾選＝現貨買賣單"));
        QVERIFY(!screen.form->etf->isVisible());
        QVERIFY(!screen.form->roundTripDayTrade->isVisible());
        QCOMPARE(screen.form->quantity->label(), QStringLiteral("數量 / 口數"));
        QVERIFY(screen.form->leverage->isVisible());
        screen.type(QStringLiteral("quantity"), QStringLiteral("2"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("100"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("110"));
        QCOMPARE(screen.form->preview->title(), QStringLiteral("損益預覽（USDT）"));
        QVERIFY(waitUntil([&] { return rates.paths.size() == 2; })); // USDT is priced as the dollar

        screen.chooseAsset(AssetClass::stockTw);
        QCOMPARE(screen.title(), QStringLiteral("新增交易"));
        // Back on the Taiwan stock the form is in its starting state again: single execution, no
        // ETF, no day trade. The title changes with the mode, which is why it is checked together
        // with the boxes.
        QVERIFY(!screen.form->roundTrip->isChecked());
        QVERIFY(!screen.form->etf->isChecked());
        QVERIFY(!screen.form->executionDayTrade->isChecked());

        // With live rates the save asks nothing and leaves the note alone.
        screen.type(QStringLiteral("symbol"), QStringLiteral("0050"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("10"));
        screen.type(QStringLiteral("price"), QStringLiteral("150"));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        // value(0) gives a default trade when nothing was stored, so a missing row shows up as a
        // failed comparison below and not as an access past the end of the list. The other tests
        // read their row the same way.
        const Trade t = screen.trades().value(0);
        QCOMPARE(t.fxToTwd, QStringLiteral("1"));
        QCOMPARE(t.fxToUsd, QStringLiteral("0.0317460317")); // 1 ÷ 31.5, cut after 10 places
        QCOMPARE(rates.paths.size(), 2);                     // the TWD rates came from the cache
        QCOMPARE(opt(t.note), QStringLiteral("<null>"));
        QCOMPARE(opt(t.extras), QStringLiteral("<null>"));
        QCOMPARE(t.tradeFlag, QStringLiteral("normal"));
    }

    // The two modes have a price field each, and switching carries the price over only where the
    // target is empty. Traced: 50 fills the empty entry price; the entry becomes 60; back in the
    // other mode the 50 stays, as that field is not empty.
    void theModeSwitchCopiesAPriceOnlyIntoAnEmptyField()
    {
        Screen screen;
        screen.open();
        screen.type(QStringLiteral("price"), QStringLiteral("50"));
        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.title(), QStringLiteral("新增一趟進出"));
        QCOMPARE(screen.form->entryPrice->text(), QStringLiteral("50"));
        QCOMPARE(screen.form->quantity->label(), QStringLiteral("股數"));
        QVERIFY(!screen.form->leverage->isVisible());
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("60"));
        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.form->price->text(), QStringLiteral("50"));
        // With the unit price emptied, the next switch has nothing to copy and must not wipe the
        // 60 in the entry field. The switch after it finds the unit price empty and fills it with
        // 60.
        screen.edit(QStringLiteral("price"))->clear();
        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.form->entryPrice->text(), QStringLiteral("60"));
        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.form->price->text(), QStringLiteral("60"));
    }

    // A known symbol sets the point value, an unknown one leaves it as it stands. So " mtx " turns
    // the initial 1 into 50, and "ABC" afterwards keeps the 50 rather than going back to 1.
    void aFuturesSymbolFillsThePointValueAndABadOneBlocksTheSave()
    {
        Screen screen;
        screen.open();
        screen.chooseAsset(AssetClass::twFutures);
        QVERIFY(screen.form->pointValue->isVisible());
        QCOMPARE(screen.form->pointValue->text(), QStringLiteral("1"));
        screen.type(QStringLiteral("symbol"), QStringLiteral(" mtx "));
        QCOMPARE(screen.form->pointValue->text(), QStringLiteral("50"));
        screen.type(QStringLiteral("symbol"), QStringLiteral("ABC"));
        QCOMPARE(screen.form->pointValue->text(), QStringLiteral("50"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("2"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("20000"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("20010"));
        // Two lots × 10 points × 50 per point = 1000, which shows that the value looked up for the
        // earlier symbol is the one in use.
        QCOMPARE(screen.previewLines().value(0), QStringLiteral("毛損益：1000"));

        // Zero, a negative number and text are refused with the same message. A point value of 0
        // would otherwise turn any price difference into no result at all.
        for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-50"), QStringLiteral("abc")}) {
            screen.type(QStringLiteral("pointValue"), bad);
            Screen::click(screen.form->save);
            QCOMPARE(screen.form->pointValue->error(), QStringLiteral("請輸入大於 0 的每點價值"));
        }
        // Absence can be checked only after pending work has had its chance to run. Without this
        // step a save started by mistake might open its dialog or write its row just after the
        // checks had passed.
        screen.settle();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(screen.trades().isEmpty());
        screen.type(QStringLiteral("pointValue"), QStringLiteral("50"));
        QVERIFY(screen.form->pointValue->error().isEmpty()); // typing takes the message away
    }

    // An empty form marks its missing fields together and not one after the other. The steps that
    // follow correct the fields one at a time and then change mode and status, because the set of
    // required fields depends on both.
    void requiredFieldsShowTheirMessagesAndNothingIsWritten()
    {
        Screen screen;
        screen.open();
        Screen::click(screen.form->save);
        QCOMPARE(screen.field(QStringLiteral("symbol"))->error(), QStringLiteral("請輸入商品代碼"));
        QCOMPARE(screen.form->quantity->error(), QStringLiteral("請輸入有效數字"));
        QCOMPARE(screen.form->price->error(), QStringLiteral("請輸入有效數字"));
        saveScreen(&screen.window, QStringLiteral("add_trade_validation.png"));

        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1,000")); // grouping is not a number
        screen.type(QStringLiteral("price"), QStringLiteral("-0"));       // zero is a price
        Screen::click(screen.form->save);
        QCOMPARE(screen.form->quantity->error(), QStringLiteral("請輸入有效數字"));
        QVERIFY(screen.form->price->error().isEmpty());

        // In the new mode the unit price is no longer asked for. The "-0" typed there is carried
        // into the empty entry price, so the exit price is the field left to complain.
        Screen::tick(screen.form->roundTrip);
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        Screen::click(screen.form->save);
        QVERIFY(screen.form->entryPrice->error().isEmpty()); // copied from the unit price
        QCOMPARE(screen.form->exitPrice->error(), QStringLiteral("請輸入有效數字"));
        Screen::click(screen.form->statusButtons.at(0)); // pending: no exit price asked for
        QVERIFY(!screen.form->exitPrice->isVisible());
        screen.settle();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(screen.trades().isEmpty());
    }

    // With entry 100, stop 95 and 10 shares the risk is 5 × 10 = 50. The target 110 earns 10 × 10
    // = 100, a ratio of 10 ÷ 5 = 2.00, and 120 earns 200, a ratio of 4.00.
    void theRiskRewardPreviewFollowsStopAndTargets()
    {
        Screen screen;
        screen.open();
        Screen::tick(screen.form->roundTrip);
        screen.type(QStringLiteral("quantity"), QStringLiteral("10"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("100"));
        QVERIFY(!screen.form->riskReward->isVisible());
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("95"));
        TakeProfitFields* targets = screen.form->takeProfits;
        typeInto(targets->field(0)->edit(), QStringLiteral("110"));
        Screen::click(targets->addButton());
        // The middle target is not a number and gets no row. The rows are numbered by what they
        // show, so the 120 appears as TP2 in the preview although its field is labelled TP3.
        typeInto(targets->field(1)->edit(), QStringLiteral("abc"));
        Screen::click(targets->addButton());
        typeInto(targets->field(2)->edit(), QStringLiteral("120"));
        QCOMPARE(targets->field(2)->label(), QStringLiteral("預計停利 TP3（選填）"));
        QVERIFY(screen.form->riskReward->isVisible());
        const auto texts = [&screen] { return screen.riskRewardLines(); };
        // A line is label, amount and ratio joined by bars, so the stop's line ends in an empty
        // ratio. The minus is the typographic U+2212 and not the hyphen of the keyboard; a
        // comparison with a plain "-" would fail.
        QCOMPARE(texts(),
                 (QStringList{QStringLiteral("止損 SL|\u221250.00 TWD|"),
                              QStringLiteral("止盈 TP1|+100.00 TWD|RR 2.00"),
                              QStringLiteral("止盈 TP2|+200.00 TWD|RR 4.00")}));
        saveScreen(screen.form->leftColumn, QStringLiteral("add_trade_risk_reward.png"));

        // Without a quantity no money amount exists, but the distances to the entry price and
        // their ratios still do. An empty quantity is thus treated differently from an invalid
        // one, which hides the rows altogether further down.
        screen.edit(QStringLiteral("quantity"))->clear();
        QCOMPARE(texts(),
                 (QStringList{QStringLiteral("止損 SL|距 5.00|"),
                              QStringLiteral("止盈 TP1|距 10.00|RR 2.00"),
                              QStringLiteral("止盈 TP2|距 20.00|RR 4.00")}));
        // A stop at the entry price leaves a risk of 0, and no ratio can be formed by dividing
        // through it. The target keeps its distance of 10.00 and its ratio column stays empty.
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("100"));
        QCOMPARE(texts().value(1), QStringLiteral("止盈 TP1|距 10.00|"));

        // A quantity that can never be saved hides the rows built on it, and no amount ever carries
        // two signs; the preview card goes with them.
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("95"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("110"));
        for (const QString& quantity : {QStringLiteral("-1000"), QStringLiteral("0"), QStringLiteral("1x")}) {
            screen.type(QStringLiteral("quantity"), quantity);
            QVERIFY2(texts().isEmpty(), qPrintable(quantity));
            QVERIFY2(screen.form->preview->lines().isEmpty(), qPrintable(quantity));
        }
        screen.type(QStringLiteral("quantity"),
                    QStringLiteral("１０")); // full width, as an input method types it
        QCOMPARE(texts().value(0), QStringLiteral("止損 SL|\u221250.00 TWD|"));
        QVERIFY(!screen.form->preview->lines().isEmpty());
        // The quantity is valid again at this point, so the negative entry price alone has to hide
        // the rows and the preview.
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("-100"));
        QVERIFY(texts().isEmpty());
        QVERIFY(screen.form->preview->lines().isEmpty());
    }

    // Removing a field closes the gap: of 110, 115 and 120 the middle one goes, and 120 moves up
    // to index 1 with its label renumbered to TP2. With a single field left its remove button is
    // hidden.
    void takeProfitFieldsAreAddedAndRemovedButNeverFewerThanOne()
    {
        Screen screen;
        screen.open();
        TakeProfitFields* targets = screen.form->takeProfits;
        Screen::click(targets->addButton());
        Screen::click(targets->addButton());
        QCOMPARE(targets->count(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(targets->removeButton(i)->isVisible());
        typeInto(targets->field(0)->edit(), QStringLiteral("110"));
        typeInto(targets->field(1)->edit(), QStringLiteral("115"));
        typeInto(targets->field(2)->edit(), QStringLiteral("120"));
        Screen::click(targets->removeButton(1));
        QCOMPARE(targets->texts(), (QStringList{QStringLiteral("110"), QStringLiteral("120")}));
        QCOMPARE(targets->field(1)->label(), QStringLiteral("預計停利 TP2（選填）"));
        Screen::click(targets->removeButton(0));
        QCOMPARE(targets->count(), 1);
        QVERIFY(!targets->removeButton(0)->isVisible());
        // The hidden button cannot be clicked, so the method is called directly. It must hold the
        // minimum of one field by itself and not rely on the button being out of reach.
        targets->removeField(0);
        QCOMPARE(targets->count(), 1);

        Screen::click(targets->addButton());
        typeInto(targets->field(1)->edit(), QStringLiteral("x"));
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1"));
        screen.type(QStringLiteral("price"), QStringLiteral("100"));
        screen.type(QStringLiteral("stopLoss"), QStringLiteral("95.50"));
        // A target that is not a number is not dropped without a word: it stops the save.
        Screen::click(screen.form->save);
        screen.settle();
        QCOMPARE(targets->field(1)->error(), QStringLiteral("請輸入有效數字"));
        QVERIFY(screen.trades().isEmpty());
        // Emptying the field is a valid way out of the error: the message goes at once and the
        // save is accepted.
        targets->field(1)->edit()->clear();
        QVERIFY(targets->field(1)->error().isEmpty());
        QVERIFY(!screen.saveOffline());
        const Trade t = screen.trades().value(0);
        QCOMPARE(opt(t.takeProfit), QStringLiteral("[\"120\"]")); // the empty target is no target
        // Numbers are stored in their shortest form, so the typed 95.50 becomes 95.5.
        QCOMPARE(opt(t.stopLoss), QStringLiteral("95.5"));
    }

    // Follows tags, rating and screenshots from the widgets into one stored row. The order of the
    // steps matters to the expectations at the end: tags are stored in the order they were chosen
    // and paths in the order they were added.
    void tagsRatingAndScreenshotsAreStoredInTheirOrder()
    {
        Screen screen;
        screen.open();
        TagSection* strategies = screen.form->strategyTags;
        Screen::click(strategies->chip(QStringLiteral("順勢")));
        Screen::click(strategies->chip(QStringLiteral("突破")));
        Screen::click(strategies->chip(QStringLiteral("區間")));
        Screen::click(strategies->chip(QStringLiteral("區間"))); // a second tap takes it back
        QVERIFY(strategies->chip(QStringLiteral("順勢"))->isChecked());
        QVERIFY(!strategies->chip(QStringLiteral("區間"))->isChecked());

        // Opens the name dialog from a section's add chip, checks its title and confirms the name.
        // The handler is registered before the click and may hold references to the arguments,
        // because the dialog is over before this lambda returns; the check of *ran proves that it
        // did open.
        const auto addTag = [&](TagSection* section, const QString& title, const QString& name) {
            const auto ran = onModal(QStringLiteral("tagNameDialog"), [&](QDialog* dialog) {
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), title);
                typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("tagNameEdit")), name);
                Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("tagNameAdd")));
            });
            Screen::click(section->addChip());
            QVERIFY(*ran);
            screen.settle();
        };
        addTag(strategies, QStringLiteral("新增策略標籤"), QStringLiteral(" 開盤八法 "));
        addTag(strategies, QStringLiteral("新增策略標籤"), QStringLiteral("回踩")); // already offered
        addTag(strategies, QStringLiteral("新增策略標籤"), QStringLiteral("   "));  // blank adds nothing
        // Seven chips are the six offered ones and one new one. "回踩" was on offer already, so
        // adding it must tick the existing chip and not create a twin, and the blank name must do
        // neither.
        QCOMPARE(strategies->chips().size(), 7);
        QVERIFY(strategies->chip(QStringLiteral("開盤八法"))->isChecked());
        QVERIFY(strategies->chip(QStringLiteral("回踩"))->isChecked());
        addTag(screen.form->mistakeTags, QStringLiteral("新增錯誤標籤"), QStringLiteral("太早進場"));
        // Chosen after the new tag, although it was on offer before it. The stored list keeps this
        // order of choosing, "太早進場" first.
        Screen::click(screen.form->mistakeTags->chip(QStringLiteral("追單")));
        // The new chip takes its place in the flow and "新增" moves on after it.
        QTRY_VERIFY(!screen.form->mistakeTags->addChip()->geometry().intersects(
            screen.form->mistakeTags->chip(QStringLiteral("太早進場"))->geometry()));
        // The added names are in the settings before any trade has been saved, so they outlive a
        // form that is abandoned. The list also holds "回踩", which was typed as a name although its
        // chip existed.
        QCOMPARE(await(screen.db.getTagList(QString::fromLatin1(keys::customStrategyTags), {})),
                 (QStringList{QStringLiteral("開盤八法"), QStringLiteral("回踩")}));

        StarRating* stars = screen.form->rating->stars();
        // Clicking the star that is already the rating takes it back to 0. The clear button is the
        // second way to 0 and is shown only while there is something to clear.
        QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(3));
        QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(3));
        QCOMPARE(stars->rating(), 0);
        QVERIFY(!screen.form->rating->clearButton()->isVisible());
        QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(5));
        QVERIFY(screen.form->rating->clearButton()->isVisible());
        Screen::click(screen.form->rating->clearButton());
        QCOMPARE(stars->rating(), 0);
        QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starCentre(4));
        QCOMPARE(stars->rating(), 4);

        // Three files picked at once are copied as trade_T, trade_T+1 and trade_T+2.
        QTemporaryDir pictures;
        pngFile(pictures.filePath(QStringLiteral("one.png")), Qt::darkCyan);
        pngFile(pictures.filePath(QStringLiteral("two.JPG")), Qt::darkMagenta);
        pngFile(pictures.filePath(QStringLiteral("three")), Qt::darkYellow);
        ScreenshotSection* shots = screen.form->screenshots;
        // Several names are typed in quotes into the name field of Qt's own dialog, found by its
        // object name. One file has an upper-case suffix and one has none, so that both cases pass
        // through the copying.
        const auto picked = onModal(QStringLiteral("imageFileDialog"), [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->setDirectory(pictures.path());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("\"one.png\" \"two.JPG\" \"three\""));
            dialog->accept(); // public on QDialog, dispatched to the file dialog
        });
        // Taken before the pick, this is the lower bound for the time in the file names. The names
        // cannot be predicted exactly, only that their number is not older than this moment.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        Screen::click(shots->addTile());
        QVERIFY(shots->addMenu()->isVisible());
        QTest::mouseClick(shots->addMenu(),
                          Qt::LeftButton,
                          {},
                          shots->addMenu()->entryRect(QStringLiteral("pick")).center());
        QTRY_VERIFY(*picked);
        QStringList paths = shots->paths();
        QCOMPARE(paths.size(), 3);
        const QString folder = QDir(documentsDir()).filePath(QStringLiteral("images"));
        // Checked before the copies are looked at: the documents folder must lie inside the
        // throw-away home, so that the test does not fill the real one.
        QVERIFY(folder.startsWith(test::throwAwayHome()));
        const QString first = QFileInfo(paths.at(0)).completeBaseName();
        QVERIFY(first.startsWith(QStringLiteral("trade_")));
        // "trade_" is six characters long and the rest of the base name is the time in
        // milliseconds. Counting up from it, t, t + 1 and t + 2, keeps three files picked within
        // one millisecond from sharing a name.
        const qint64 t = first.mid(6).toLongLong();
        QVERIFY(t >= before);
        QCOMPARE(paths,
                 (QStringList{folder + QStringLiteral("/trade_%1.png").arg(t),
                              folder + QStringLiteral("/trade_%1.JPG").arg(t + 1),
                              folder + QStringLiteral("/trade_%1").arg(t + 2)}));
        for (const QString& path : paths)
            QVERIFY(QFile::exists(path));

        // A pasted image is always a PNG file, written byte for byte.
        QByteArray png;
        {
            // The inner scope destroys the buffer before its byte array is used, so the array
            // holds the finished PNG when it goes to the clipboard.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(QColor(0x16, 0xC7, 0x84));
            image.save(&buffer, "PNG");
        }
        // The clipboard takes ownership of the mime data, so it is not deleted here. The bytes are
        // offered as image/png and not as an image object, which is what allows the byte for byte
        // comparison with the written file.
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(mime);
        shots->pasteImage();
        QCOMPARE(shots->paths().size(), 4);
        QVERIFY(shots->paths().last().endsWith(QStringLiteral(".png")));
        QFile pasted(shots->paths().last());
        QVERIFY(pasted.open(QIODevice::ReadOnly));
        QCOMPARE(pasted.readAll(), png);
        // An empty clipboard must give a message and leave the list at four. A paste that added a
        // path regardless would leave a screenshot without a file.
        QGuiApplication::clipboard()->clear();
        shots->pasteImage();
        QCOMPARE(screen.snackText(), QStringLiteral("剪貼簿裡沒有圖片（先截圖再按貼上）"));
        QCOMPARE(shots->paths().size(), 4);
        QCOMPARE(screen.child<QLabel>(QStringLiteral("screenshotsTitle"))->text(),
                 QStringLiteral("交易截圖（4）"));

        // A tap on a thumbnail opens the viewer on all screenshots, at that one.
        const auto viewed = onModal(QStringLiteral("ImageViewer"), [](QDialog* dialog) {
            auto* viewer = qobject_cast<ImageViewer*>(dialog);
            QCOMPARE(viewer->count(), 4);
            QCOMPARE(viewer->index(), 1);
            QCOMPARE(viewer->counterText(), QStringLiteral("2 / 4"));
            dialog->reject();
        });
        // The thumbnails follow the list of paths with some delay, so their number is awaited
        // before one of them is picked by index.
        QTRY_COMPARE(shots->findChildren<ImageThumbnail*>(QStringLiteral("screenshotImage")).size(), 4);
        const auto thumbs = shots->findChildren<ImageThumbnail*>(QStringLiteral("screenshotImage"));
        // Index 2 is the file without a suffix. It has to load as well, which it can only do if
        // the image is recognised by its content.
        QVERIFY(!thumbs.at(2)->isBroken());
        Screen::click(thumbs.at(1));
        QVERIFY(*viewed);

        // The badge removes the path from the trade and leaves the file.
        saveScreen(screen.form->rightColumn, QStringLiteral("add_trade_tags_and_images.png"));
        const QString removed = shots->paths().at(1);
        Screen::click(shots->findChildren<QToolButton*>(QStringLiteral("screenshotRemove")).at(1));
        QCOMPARE(shots->paths().size(), 3);
        QVERIFY(!shots->paths().contains(removed));
        QVERIFY(QFile::exists(removed));
        // The list is read again after the removal, because the stored row is compared with these
        // three remaining paths further down.
        paths = shots->paths();

        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1"));
        screen.type(QStringLiteral("price"), QStringLiteral("600"));
        QVERIFY(!screen.saveOffline());
        const Trade row = screen.trades().value(0);
        QCOMPARE(opt(row.strategyTag), QStringLiteral("[\"順勢\",\"突破\",\"開盤八法\",\"回踩\"]"));
        QCOMPARE(opt(row.mistakeTags), QStringLiteral("[\"太早進場\",\"追單\"]"));
        QCOMPARE(row.rating, std::optional<std::int64_t>(4));
        QCOMPARE(parseImagePaths(row.imagePath), paths);
    }

    // The image dialog opens in the folder it was last used in while that still exists, else in the
    // pictures folder; Qt's own dialog (Linux without a desktop's dialog) names folders and dates as
    // the program does, not in the system's English.
    void theImageDialogOpensWhereItWasLastUsed()
    {
        Screen screen;
        screen.open();
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QVERIFY(QDir().mkpath(pictures));
        QTemporaryDir chosenFolder;
        QVERIFY(QDir(chosenFolder.path()).mkdir(QStringLiteral("subfolder")));
        pngFile(QDir(chosenFolder.path()).filePath(QStringLiteral("shot.png")), Qt::darkCyan);
        // Opens the dialog once, notes the folder it starts in, lets act() work in it and returns
        // that folder. The folder has to be read before act(), which may itself move the dialog
        // elsewhere.
        const auto pick = [&](const std::function<void(QFileDialog*)>& act) {
            QString opened;
            const auto asked = onModal(QStringLiteral("imageFileDialog"), [&](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                opened = QDir(files->directory()).absolutePath();
                act(files);
            });
            screen.form->screenshots->pickImages();
            // QTRY_VERIFY contains a bare return on failure, which does not compile in a lambda
            // that returns a string. Wrapping it in a lambda without a result solves this and
            // still lets the wait run.
            [&] { QTRY_VERIFY(*asked); }();
            return opened;
        };
        const QString folderKey = QString::fromLatin1(keys::folderImages);

        QCOMPARE(pick([&](QFileDialog* files) {
                     files->setDirectory(chosenFolder.path());
                     auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView"));
                     QVERIFY(list != nullptr);
                     const auto* model = list->model();
                     // The file model reads a folder in the background, so its rows appear a
                     // little after the folder was set. Two are expected: the picture and the
                     // subfolder.
                     QTRY_VERIFY(model->rowCount(list->rootIndex()) >= 2);
                     QStringList types;
                     QStringList dates;
                     for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                         // Columns 2 and 3 of the file model are the type and the date of change;
                         // these are the texts that Qt would otherwise supply in its own wording.
                         types << model->index(row, 2, list->rootIndex()).data().toString();
                         dates << model->index(row, 3, list->rootIndex()).data().toString();
                     }
                     // Sorted, so that the check does not depend on how the dialog orders files
                     // and folders.
                     types.sort();
                     QCOMPARE(types, (QStringList{QStringLiteral("PNG 檔案"), QStringLiteral("資料夾")}));
                     for (const QString& date : dates)
                         QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$"))
                                      .match(date)
                                      .hasMatch(),
                                  qPrintable(date));
                     files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                         ->setText(QStringLiteral("shot.png"));
                     static_cast<QDialog*>(files)->accept(); // public on QDialog
                 }),
                 QDir(pictures).absolutePath());
        QTRY_COMPARE(screen.form->screenshots->paths().size(), 1);
        // The folder is remembered as part of handling the pick, not by the dialog itself, so the
        // setting is read again until it has arrived. It is what the next call of pick() must
        // start from.
        QTRY_COMPARE(await(screen.db.getSetting(folderKey)), std::optional<QString>(chosenFolder.path()));

        // Rejecting the dialog picks nothing, so the remembered folder is still the same when the
        // next case replaces it.
        QCOMPARE(pick([](QFileDialog* files) { static_cast<QDialog*>(files)->reject(); }),
                 QDir(chosenFolder.path()).absolutePath());
        // A remembered folder that has gone (a removed USB stick) falls back to the pictures folder.
        await(screen.db.setSetting(folderKey, QDir(chosenFolder.path()).filePath(QStringLiteral("gone"))));
        QCOMPARE(pick([](QFileDialog* files) { static_cast<QDialog*>(files)->reject(); }),
                 QDir(pictures).absolutePath());
    }

    // Both ways of adding a screenshot must report their failure and leave the list of paths
    // empty. They have separate messages, so it can be told which of the two was reported.
    void aFailingPasteOrPickLeavesTheScreenshotsAlone()
    {
        Screen screen;
        screen.open();
        // A file where the images folder should be makes every copy fail.
        QDir().mkpath(documentsDir());
        // An earlier test may have left a real images folder with copies in it, so it is removed
        // before the plain file takes its name.
        const QString folder = QDir(documentsDir()).filePath(QStringLiteral("images"));
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTemporaryDir pictures;
        pngFile(pictures.filePath(QStringLiteral("a.png")), Qt::red);
        const auto picked = onModal(QStringLiteral("imageFileDialog"), [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->setDirectory(pictures.path());
            files->selectFile(QStringLiteral("a.png"));
            dialog->accept(); // public on QDialog, dispatched to the file dialog
        });
        screen.form->screenshots->pickImages();
        QTRY_VERIFY(*picked);
        // The pick finishes after its dialog has closed, so its message is awaited. The paste
        // below reports within the call and can be checked right away.
        QTRY_COMPARE(screen.snackText(), QStringLiteral("圖片上傳失敗"));
        QGuiApplication::clipboard()->setImage(QImage(10, 10, QImage::Format_RGB32));
        screen.form->screenshots->pasteImage();
        QCOMPARE(screen.snackText(), QStringLiteral("貼上圖片失敗"));
        QVERIFY(screen.form->screenshots->paths().isEmpty());
        // The file has to go again, since the home folder is shared: with it in place, later
        // copies of screenshots would fail too.
        QVERIFY(QFile::remove(folder));
    }

    // First turns the rate question down and checks that page, button and database are as before,
    // then saves the same form with a rate of 30. The second save proves that cancelling left the
    // form usable.
    void aCancelledFallbackWritesNothingAndTheNoteIsMarkedOnce()
    {
        Screen screen;
        screen.open();
        screen.chooseAsset(AssetClass::stockUs);
        screen.type(QStringLiteral("symbol"), QStringLiteral("AAPL"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1"));
        screen.type(QStringLiteral("price"), QStringLiteral("600"));
        // A price in US dollars can be worked with offline only by an approximate rate, so the
        // dialog proposes 32 and can be confirmed as it stands. For a currency without such a rate
        // the same dialog starts empty, see anEditWithoutUsableRatesAsksForThemByHand.
        const auto cancelled = onModal(QStringLiteral("fallbackRateDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                     QStringLiteral("無法取得即時匯率"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("fallbackMessage"))->text(),
                     QStringLiteral(
                         "目前無法連線匯率服務。將以近似匯率換算，此筆的台幣金額僅供參考，可在下方調整。"));
            auto* rate = dialog->findChild<LabeledField*>(QStringLiteral("fallbackRateField"));
            QCOMPARE(rate->label(), QStringLiteral("1 USD = ? TWD"));
            QCOMPARE(rate->text(), QStringLiteral("32"));
            QVERIFY(rate->error().isEmpty());
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("fallbackNote"))->text(),
                     QStringLiteral("此筆交易的筆記會自動標記「（備援匯率）」，方便日後查核。"));
            QCOMPARE(dialog->width(), 380);
            auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("fallbackConfirm"));
            QCOMPARE(confirm->text(), QStringLiteral("確認儲存"));
            QVERIFY(confirm->isEnabled());
            saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_fallback_dialog.png"));
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("fallbackCancel")));
        });
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return *cancelled; }));
        screen.settle();
        QVERIFY(screen.trades().isEmpty());
        QVERIFY(!screen.page.isNull());
        QCOMPARE(screen.window.currentPage(), screen.page.data());
        QVERIFY(screen.form->save->isEnabled());
        QCOMPARE(screen.form->save->text(), QStringLiteral("儲存交易"));

        // The note already carries the mark that the fallback save would append. It must come out
        // with exactly one.
        typeInto(screen.form->note, QStringLiteral("已標記（備援匯率）"));
        screen.saveThroughFallback(QStringLiteral("30"));
        const Trade t = screen.trades().value(0);
        QCOMPARE(t.fxToTwd, QStringLiteral("30"));
        // Only the Taiwan rate is entered by hand. The dollar view is derived from it with the
        // fixed rate: 30 ÷ 32 = 0.9375.
        QCOMPARE(t.fxToUsd, QStringLiteral("0.9375"));
        QCOMPARE(opt(t.note), QStringLiteral("已標記（備援匯率）"));
    }

    // Lets the insert fail, checks that every input is still in the form, then removes the cause
    // and saves once more without retyping. One row at the end shows that the failed attempt left
    // nothing behind.
    void aFailingWriteKeepsTheFormAndCanBeSavedAgain()
    {
        Screen screen;
        screen.open();
        // A temporary trigger belongs to the connection that created it, so it is made through the
        // page's own database object. It aborts each insert into trades with a text of its own, by
        // which the detail shown in the form can be recognised.
        await(screen.db.run([](SQLite::Database& db) {
            db.exec("CREATE TEMP TRIGGER refuse_trades BEFORE INSERT ON trades "
                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
        }));
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        screen.type(QStringLiteral("price"), QStringLiteral("50"));
        typeInto(screen.form->note, QStringLiteral("第一筆"));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.form->saveError->isVisible(); }));
        // The short message goes to the snack bar, while the line in the form adds the cause after
        // a colon. The cause comes from the database, so only its fixed part is compared.
        QCOMPARE(screen.snackText(), QStringLiteral("儲存失敗，這筆交易沒有寫入"));
        QVERIFY(screen.form->saveError->text().startsWith(QStringLiteral("儲存失敗，這筆交易沒有寫入：")));
        QVERIFY(screen.form->saveError->text().contains(QStringLiteral("disk is full")));
        QVERIFY(screen.form->save->isEnabled());
        QCOMPARE(screen.form->save->text(), QStringLiteral("儲存交易"));
        QCOMPARE(screen.window.currentPage(), screen.page.data());
        QVERIFY(!screen.saved);
        QCOMPARE(screen.form->quantity->text(), QStringLiteral("1000"));
        QCOMPARE(screen.form->note->toPlainText(), QStringLiteral("第一筆"));
        QVERIFY(screen.trades().isEmpty());
        saveScreen(&screen.window, QStringLiteral("add_trade_write_failed.png"));

        await(screen.db.run([](SQLite::Database& db) { db.exec("DROP TRIGGER refuse_trades"); }));
        QVERIFY(!screen.saveOffline());
        const QList<Trade> trades = screen.trades();
        QCOMPARE(trades.size(), 1);
        QCOMPARE(opt(trades.first().note), QStringLiteral("第一筆"));
        QCOMPARE(trades.first().fee, QStringLiteral("71.25"));
    }

    // Two failures get a message of their own in place of the general one with the database's
    // text. They are produced in turn on the same form, which at the end saves normally.
    void aFullDiskAndABusyJournalAreSaidAsTheyAre()
    {
        Screen screen;
        screen.open();
        // The page limit stands for a disk without room: the note's pages do not fit.
        await(screen.db.run([](SQLite::Database& db) {
            // The limit is set to the number of pages the file has now, so it cannot grow. A short
            // row might still fit into a page that is partly filled; the 6000 characters of the
            // note need new ones.
            db.exec("PRAGMA max_page_count = " +
                    std::to_string(db.execAndGet("PRAGMA page_count").getInt64()));
        }));
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        screen.type(QStringLiteral("price"), QStringLiteral("50"));
        typeInto(screen.form->note, QString(6000, QLatin1Char('n')));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.form->saveError->isVisible(); }));
        QCOMPARE(screen.snackText(), QStringLiteral("磁碟空間不足，這次的變更沒有寫入"));
        QCOMPARE(screen.form->saveError->text(), QStringLiteral("磁碟空間不足，這次的變更沒有寫入"));
        QVERIFY(screen.trades().isEmpty());
        saveScreen(&screen.window, QStringLiteral("add_trade_disk_full.png"));

        // Another program holds the journal past the five seconds every write waits.
        await(screen.db.run([](SQLite::Database& db) { db.exec("PRAGMA max_page_count = 1073741823"); }));
        // The second connection has to lock the very file the page writes to, so its name is asked
        // from the open database.
        const std::string path = await(screen.db.run([](SQLite::Database& db) { return db.getFilename(); }));
        SQLite::Database other(path, SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        Screen::click(screen.form->save);
        // Waits for the text and not for the error line to be visible: after the first failure the
        // line may be showing already, and the wait would end before the second save had run into
        // the lock.
        QVERIFY(waitUntil(
            [&] { return screen.snackText() == QStringLiteral("交易紀錄正被另一個程式使用，請稍後再試"); }));
        QCOMPARE(screen.form->saveError->text(), QStringLiteral("交易紀錄正被另一個程式使用，請稍後再試"));
        // The lock is given up before the trades are read and the save is repeated, since both
        // would otherwise meet it.
        other.exec("ROLLBACK");
        QVERIFY(screen.trades().isEmpty());
        QVERIFY(!screen.saveOffline());
        QCOMPARE(screen.trades().size(), 1);
    }

    // Stores a finished swing trade with as many fields filled as possible, checks that the edit
    // form shows them, and then unticks the round trip. What belongs to a round trip must be
    // emptied in the row, and what belongs to any trade must stay.
    void editingAClosedRoundTripIntoOneExecutionClearsItsRoundTripColumns()
    {
        Screen screen;
        RoundTripArgs args;
        args.assetClass = AssetClass::stockTw;
        args.direction = Direction::long_;
        args.entryPrice = *Decimal::parse(std::string_view("100"));
        args.exitPrice = *Decimal::parse(std::string_view("110"));
        args.fxToTwd = Decimal::fromInt(1);
        args.fxToUsd = *Decimal::parse(std::string_view("0.03125"));
        args.openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        args.closedAt = QDateTime(QDate(2024, 3, 8), QTime(13, 0));
        args.quantity = Decimal::fromInt(1000);
        args.quoteCurrency = QStringLiteral("TWD");
        args.symbol = QStringLiteral("2330");
        args.dayTrade = true;
        args.leverage = Decimal::fromInt(2);
        args.strategyTags = {QStringLiteral("突破"), QStringLiteral("舊策略")};
        args.mistakeTags = {QStringLiteral("凹單")};
        args.rating = 3;
        args.note = QStringLiteral("波段");
        args.stopLoss = Decimal::fromInt(95);
        args.takeProfits = {Decimal::fromInt(120), Decimal::fromInt(130)};
        TradesCompanion row = buildIntradayTradeCompanion(args, TaxCalculator());
        // The highest price is not among the arguments used here, so it is put on the finished
        // row. It serves to show that this column survives the change of mode.
        row.mfePrice = OptText(QStringLiteral("115"));
        const std::int64_t id = await(screen.db.insertTrade(row));
        const Trade stored = screen.trades().value(0);

        screen.open(stored);
        QCOMPARE(screen.title(), QStringLiteral("編輯交易"));
        QCOMPARE(screen.form->save->text(), QStringLiteral("更新交易"));
        QVERIFY(screen.form->roundTrip->isChecked());
        // Entry and exit are three days apart, so the dates alone would not make this a day trade.
        // The tick comes from the stored flag and has to be taken over from there.
        QVERIFY(screen.form->roundTripDayTrade->isChecked());
        QCOMPARE(screen.form->quantity->text(), QStringLiteral("1000"));
        QCOMPARE(screen.form->entryPrice->text(), QStringLiteral("100"));
        QCOMPARE(screen.form->exitPrice->text(), QStringLiteral("110"));
        QCOMPARE(screen.form->highestPrice->text(), QStringLiteral("115"));
        QCOMPARE(screen.form->takeProfits->texts(),
                 (QStringList{QStringLiteral("120"), QStringLiteral("130")}));
        QCOMPARE(screen.form->openedAt->value(), QStringLiteral("2024/03/05 09:30"));
        QCOMPARE(screen.form->closedAt->value(), QStringLiteral("2024/03/08 13:00"));
        QVERIFY(screen.form->closedAt->clearButton()->isVisible());
        QCOMPARE(screen.form->closedAt->clearButton()->toolTip(), QStringLiteral("清除（改回與進場同日）"));
        // "舊策略" is not among the offered tags. If the form built its chips from the offer alone,
        // saving an old trade would drop the tag silently.
        QVERIFY(screen.form->strategyTags->chip(QStringLiteral("舊策略"))
                    ->isChecked()); // kept though not offered
        QVERIFY(screen.form->mistakeTags->chip(QStringLiteral("凹單"))->isChecked());
        QCOMPARE(screen.form->rating->stars()->rating(), 3);
        QCOMPARE(screen.form->note->toPlainText(), QStringLiteral("波段"));
        QCOMPARE(screen.previewLines().value(0), QStringLiteral("毛損益：10000"));
        saveScreen(&screen.window, QStringLiteral("add_trade_edit_round_trip.png"));

        // The tick takes the trade out of round-trip mode, and the entry price of 100 fills the
        // empty unit price by the rule tested in theModeSwitchCopiesAPriceOnlyIntoAnEmptyField.
        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.form->price->text(), QStringLiteral("100"));
        Screen::click(screen.form->save); // the stored rates serve: no dialog
        QVERIFY(waitUntil([&] { return screen.saved; }));
        const QList<Trade> trades = screen.trades();
        QCOMPARE(trades.size(), 1);
        const Trade& t = trades.first();
        // The same id and a single row show that the save updated the trade in place.
        QCOMPARE(t.id, id);
        QCOMPARE(opt(t.direction), QStringLiteral("<null>"));
        QCOMPARE(opt(t.exitPrice), QStringLiteral("<null>"));
        QCOMPARE(opt(t.realizedPnl), QStringLiteral("<null>"));
        QCOMPARE(opt(t.leverage), QStringLiteral("<null>"));
        QVERIFY(!t.closedAt.has_value());
        QCOMPARE(opt(t.side), QStringLiteral("buy"));
        QCOMPARE(t.tradeFlag, QStringLiteral("day_trade"));
        QCOMPARE(t.grossAmount, QStringLiteral("100000"));
        // One side is left, so its fee is 100000 × 0.1425 % = 142.5 in place of the fees on entry
        // and exit together.
        QCOMPARE(t.fee, QStringLiteral("142.5"));
        QCOMPARE(opt(t.note), QStringLiteral("波段"));
        QCOMPARE(opt(t.strategyTag), QStringLiteral("[\"突破\",\"舊策略\"]"));
        QCOMPARE(opt(t.mfePrice), QStringLiteral("115"));
        QCOMPARE(t.openedAt, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    }

    // The row's hash is its identity for the import. It is taken from the file's values and must
    // stay as it was when the trade is edited, even though the stored quantity no longer matches
    // the file.
    void anEditedImportIsStillADuplicateOfItsFileRow()
    {
        Screen screen;
        // A Taiwanese broker's realised P&L line, with its order number, as the import reads it.
        const QList<QStringList> rows{
            QStringLiteral("2024/03/04 09:12:00,2330,買進,1000,690,712,17866,B1203").split(u',')};
        ImportSettings settings;
        settings.mapping = {{QStringLiteral("datetime"), 0},
                            {QStringLiteral("symbol"), 1},
                            {QStringLiteral("direction"), 2},
                            {QStringLiteral("quantity"), 3},
                            {QStringLiteral("entry"), 4},
                            {QStringLiteral("exit"), 5},
                            {QStringLiteral("realizedPnl"), 6},
                            {QStringLiteral("orderId"), 7}};
        settings.assetClass = AssetClass::stockTw;
        settings.quoteCurrency = QStringLiteral("TWD");
        const ImportRates fx;
        QCOMPARE(await(runImport(screen.db, rows, settings, fx, std::nullopt)),
                 (ImportCounts{1, 0, 0, {}, {}}));
        const Trade imported = screen.trades().value(0);

        // The trader corrects the quantity and adds a note.
        screen.open(imported);
        screen.type(QStringLiteral("quantity"), QStringLiteral("900"));
        typeInto(screen.form->note, QStringLiteral("分批出場"));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        const Trade edited = screen.trades().value(0);
        QCOMPARE(edited.quantity, QStringLiteral("900"));
        QCOMPARE(edited.note, OptText(QStringLiteral("分批出場")));
        QCOMPARE(edited.source, QStringLiteral("csv"));
        QCOMPARE(edited.sourceRef, OptText(QStringLiteral("B1203")));
        // The decisive check: a hash computed anew from a quantity of 900 would no longer match
        // the file's row, and the second import would store the trade twice.
        QCOMPARE(edited.rowHash, imported.rowHash);

        // The same file again finds the edited trade and stores nothing.
        QCOMPARE(await(runImport(screen.db, rows, settings, fx, std::nullopt)),
                 (ImportCounts{0, 1, 0, {}, {}}));
        QCOMPARE(screen.trades().size(), 1);
    }

    // Both lines carry a fee unlike the one the settings would give, so any recalculation becomes
    // visible. In the round trip the result of 9200 is not even 10000 − 602 = 9398; it has to be
    // taken over as the broker states it, not derived from the other two figures.
    void anImportedTradeKeepsItsBrokersAmountsWhenOnlyItsNoteChanges_data()
    {
        QTest::addColumn<bool>("roundTrip");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("realized");
        QTest::addColumn<QStringList>("preview");
        // The fee settings would charge this sale 293.55 and tax it 618.
        QTest::newRow("one sale") << false << QStringLiteral("2024/03/04 10:12:00,2330,賣出,1000,206,602")
                                  << QStringLiteral("<null>")
                                  << QStringList{QStringLiteral("手續費：602"), QStringLiteral("稅：0")};
        // The settings would give 299.25 in fees, 165 in tax and a result of 9535.75.
        QTest::newRow("a round trip")
            << true << QStringLiteral("2024/03/05 09:12:00,2317,買進,1000,100,110,9200,602")
            << QStringLiteral("9200")
            << QStringList{QStringLiteral("毛損益：10000"),
                           QStringLiteral("來回手續費：602"),
                           QStringLiteral("已實現損益：9200")};
    }

    // Changing the note must leave fee, tax, result, gross amount and flag as imported, and must
    // not raise the question about recomputing. The opposite case, a change the costs depend on,
    // is in changingThePriceOfAnImportedSaleAsksWhetherToRecomputeItsCosts.
    void anImportedTradeKeepsItsBrokersAmountsWhenOnlyItsNoteChanges()
    {
        QFETCH(bool, roundTrip);
        QFETCH(QString, line);
        QFETCH(QString, realized);
        QFETCH(QStringList, preview);
        Screen screen;
        importBrokerRow(screen.db, roundTrip, line);
        const Trade imported = screen.trades().value(0);
        QCOMPARE(imported.fee, QStringLiteral("602"));
        QCOMPARE(imported.tax, QStringLiteral("0"));

        screen.open(imported);
        // A question would be answered by nobody: notice it and turn it down.
        bool asked = false;
        // A modal dialog runs an event loop of its own in which the timer keeps firing, so the
        // dialog is found and rejected from there. Without this, an unexpected question would
        // block the test instead of failing it.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&asked] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->objectName() == QLatin1String("recomputeCostsDialog")) {
                asked = true;
                dialog->reject();
            }
        });
        watch.start();
        typeInto(screen.form->note, QStringLiteral("對帳單"));
        QCOMPARE(screen.previewLines(), preview); // what the save keeps
        if (!roundTrip)
            saveScreen(&screen.window, QStringLiteral("add_trade_edit_imported_sale.png"));
        Screen::click(screen.form->save);
        // Either outcome ends the wait. If the question did appear, the test fails at once on the
        // next line and not by running out of time.
        QVERIFY(waitUntil([&] { return screen.saved || asked; }));
        QVERIFY(!asked); // nothing the costs depend on changed: no question
        const Trade edited = screen.trades().value(0);
        QCOMPARE(opt(edited.note), QStringLiteral("對帳單"));
        QCOMPARE(edited.fee, QStringLiteral("602"));
        QCOMPARE(edited.tax, QStringLiteral("0"));
        QCOMPARE(opt(edited.realizedPnl), realized);
        QCOMPARE(edited.grossAmount, imported.grossAmount);
        QCOMPARE(edited.tradeFlag, imported.tradeFlag);
        QCOMPARE(edited.source, QStringLiteral("csv"));
    }

    // Walks through the three answers on one trade: cancel, keep, recompute. The second and third
    // each start from the result of the one before, so the expected figures follow on from each
    // other.
    void changingThePriceOfAnImportedSaleAsksWhetherToRecomputeItsCosts()
    {
        Screen screen;
        importBrokerRow(screen.db, false, QStringLiteral("2024/03/04 10:12:00,2330,賣出,1000,206,602"));
        const Trade imported = screen.trades().value(0);
        screen.open(imported);
        screen.type(QStringLiteral("price"), QStringLiteral("210")); // 210000: 299.25 and 630 by the settings

        // Cancelled: nothing is written and the form stays open.
        const auto cancelled = onModal(QStringLiteral("recomputeCostsDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("要依目前的手續費設定重新計算手續費與稅嗎？"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                     QStringLiteral("要依目前的手續費設定重新計算手續費與稅嗎？"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("storedCosts"))->text(),
                     QStringLiteral("原本：手續費 602、稅 0 TWD"));
            // On the new amount of 210 × 1000 = 210000 the settings give 0.1425 % = 299.25 as the
            // fee and 0.3 % = 630 as the tax. The dialog sets them beside the stored amounts, so
            // both are checked as text.
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("recomputedCosts"))->text(),
                     QStringLiteral("依設定重算：手續費 299.25、稅 630 TWD"));
            saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_recompute_costs.png"));
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("recomputeCancel")));
        });
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return *cancelled; }));
        screen.settle();
        QVERIFY(!screen.saved);
        // The whole row is compared, so a cancelled question may not change even a single column.
        QCOMPARE(screen.trades().value(0), imported);
        QVERIFY(screen.form->save->isEnabled());
        QCOMPARE(screen.form->save->text(), QStringLiteral("更新交易"));

        // Kept: the broker's amounts stay with the new price.
        const auto kept = onModal(QStringLiteral("recomputeCostsDialog"), [](QDialog* dialog) {
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("recomputeKeep")));
        });
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return *kept && screen.saved; }));
        const Trade repriced = screen.trades().value(0);
        QCOMPARE(repriced.price, QStringLiteral("210"));
        QCOMPARE(repriced.grossAmount, QStringLiteral("210000"));
        QCOMPARE(repriced.fee, QStringLiteral("602"));
        QCOMPARE(repriced.tax, QStringLiteral("0"));
        QCOMPARE(repriced.rowHash, imported.rowHash);

        // Recomputed, on a later edit of the quantity: 105000 costs 149.625 and 315.
        screen.saved = false;
        screen.open(repriced);
        screen.type(QStringLiteral("quantity"), QStringLiteral("500"));
        const auto recomputed = onModal(QStringLiteral("recomputeCostsDialog"), [](QDialog* dialog) {
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("recomputeYes")));
        });
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return *recomputed && screen.saved; }));
        const Trade resized = screen.trades().value(0);
        QCOMPARE(resized.quantity, QStringLiteral("500"));
        // Now the stored 602 is replaced: 210 × 500 = 105000, of which 0.1425 % is 149.625 and 0.3
        // % is 315.
        QCOMPARE(resized.fee, QStringLiteral("149.625"));
        QCOMPARE(resized.tax, QStringLiteral("315"));
    }

    // Opens a swing trade of three days and removes its exit time. The box, its explanation, the
    // tax and the result must change together, as they all depend on whether entry and exit fall
    // on the same day.
    void aTaiwanTripOutOnItsEntryDayIsADayTrade()
    {
        Screen screen;
        RoundTripArgs args;
        args.assetClass = AssetClass::stockTw;
        args.entryPrice = Decimal::fromInt(100);
        args.exitPrice = Decimal::fromInt(110);
        args.fxToTwd = Decimal::fromInt(1);
        args.fxToUsd = *Decimal::parse(std::string_view("0.03125"));
        args.openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        args.closedAt = QDateTime(QDate(2024, 3, 8), QTime(13, 0));
        args.quantity = Decimal::fromInt(1000);
        args.quoteCurrency = QStringLiteral("TWD");
        args.symbol = QStringLiteral("2330");
        await(screen.db.insertTrade(buildIntradayTradeCompanion(args, TaxCalculator())));
        screen.open(screen.trades().value(0));
        CheckRow* dayTrade = screen.form->roundTripDayTrade;
        QVERIFY(!dayTrade->isChecked());
        QVERIFY(dayTrade->isEnabled());
        QCOMPARE(dayTrade->subtitle(), QStringLiteral("波段不勾，賣出課 0.3%"));
        // The sale of 110000 is taxed at 0.3 %, which is 330. After the exit time is cleared the
        // same line shows half of it, 165, at the day trade's 0.15 %.
        QCOMPARE(screen.previewLines().value(2), QStringLiteral("證交稅（賣出）：330"));

        // Without an exit time the trip ends on its entry's day.
        Screen::click(screen.form->closedAt->clearButton());
        // The box is ticked and locked in one go: with both ends on one day the flag follows from
        // the dates and is no longer a choice.
        QVERIFY(dayTrade->isChecked());
        QVERIFY(!dayTrade->isEnabled());
        QCOMPARE(dayTrade->subtitle(), QStringLiteral("進出場在同一天，自動以當沖計稅；波段單請填出場時間"));
        QCOMPARE(screen.previewLines(),
                 (QStringList{QStringLiteral("毛損益：10000"),
                              QStringLiteral("來回手續費：299.25"),
                              QStringLiteral("證交稅（賣出）：165"),
                              QStringLiteral("已實現損益：9535.75")}));
        saveScreen(&screen.window, QStringLiteral("add_trade_same_day_round_trip.png"));
        Screen::click(screen.form->save); // entered here: its costs are the settings', no question
        QVERIFY(waitUntil([&] { return screen.saved; }));
        const Trade t = screen.trades().value(0);
        QCOMPARE(t.tradeFlag, QStringLiteral("day_trade"));
        QCOMPARE(t.tax, QStringLiteral("165"));
        QCOMPARE(opt(t.realizedPnl), QStringLiteral("9535.75"));
        QVERIFY(!t.closedAt.has_value());
    }

    // Saves a futures trade unchanged and expects the same result. The point value multiplies
    // everything: with the form's initial 1 in place of 200, the 100 points would be worth 100 and
    // not 20000 before costs.
    void editingAFuturesRoundTripKeepsItsPointValue()
    {
        Screen screen;
        RoundTripArgs args;
        args.assetClass = AssetClass::twFutures;
        args.entryPrice = Decimal::fromInt(20000);
        args.exitPrice = Decimal::fromInt(20100);
        args.fxToTwd = Decimal::fromInt(1);
        args.fxToUsd = *Decimal::parse(std::string_view("0.03125"));
        args.openedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        args.pointValue = Decimal::fromInt(200);
        args.quantity = Decimal::fromInt(1);
        args.quoteCurrency = QStringLiteral("TWD");
        args.symbol = QStringLiteral("TX");
        await(screen.db.insertTrade(buildIntradayTradeCompanion(args, TaxCalculator())));
        screen.open(screen.trades().value(0));
        QCOMPARE(screen.form->pointValue->text(), QStringLiteral("200"));
        QCOMPARE(screen.previewLines().value(3), QStringLiteral("已實現損益：19739.6"));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.saved; }));
        QCOMPARE(opt(screen.trades().value(0).realizedPnl), QStringLiteral("19739.6"));
    }

    // The row is written directly, with "n/a" where a rate belongs, so the edit has no usable
    // stored rate to fall back on. The yen has no default either, which makes the typed rate
    // compulsory.
    void anEditWithoutUsableRatesAsksForThemByHand()
    {
        Screen screen;
        TradesCompanion row = TradesCompanion::insert(QStringLiteral("forex"),
                                                      QStringLiteral("USDJPY"),
                                                      QStringLiteral("1000"),
                                                      QStringLiteral("150"),
                                                      QStringLiteral("JPY"),
                                                      QStringLiteral("150000"),
                                                      QStringLiteral("JPY"),
                                                      QDateTime(QDate(2024, 1, 2), QTime(8, 0)),
                                                      QStringLiteral("n/a"),
                                                      QString(),
                                                      QStringLiteral("hash"));
        await(screen.db.insertTrade(row));
        screen.open(screen.trades().value(0));
        QCOMPARE(screen.form->price->text(), QStringLiteral("150"));
        const auto ran = onModal(QStringLiteral("fallbackRateDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("fallbackMessage"))->text(),
                     QStringLiteral("目前無法連線匯率服務，而 JPY 沒有可靠的預設匯率。\n"
                                    "請手動輸入 1 JPY 等於多少 TWD，否則統計金額會嚴重失真。"));
            auto* rate = dialog->findChild<LabeledField*>(QStringLiteral("fallbackRateField"));
            auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("fallbackConfirm"));
            QCOMPARE(rate->label(), QStringLiteral("1 JPY = ? TWD"));
            QVERIFY(rate->text().isEmpty());
            // The message stands there before anything was typed and the button is disabled, so an
            // empty rate cannot be confirmed. A 0 keeps it disabled as well, since it would value
            // the trade at nothing.
            QCOMPARE(rate->error(), QStringLiteral("請輸入大於 0 的數字"));
            QVERIFY(!confirm->isEnabled());
            saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_fallback_no_default.png"));
            typeInto(rate->edit(), QStringLiteral("0"));
            QVERIFY(!confirm->isEnabled());
            rate->edit()->clear();
            typeInto(rate->edit(), QStringLiteral("0.21"));
            QVERIFY(confirm->isEnabled());
            QVERIFY(rate->error().isEmpty());
            Screen::click(confirm);
        });
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return *ran && screen.saved; }));
        const Trade t = screen.trades().value(0);
        QCOMPARE(t.fxToTwd, QStringLiteral("0.21"));
        // As with other rates by hand, the dollar view is the Taiwan rate divided by the fixed 32:
        // 0.21 ÷ 32 = 0.0065625.
        QCOMPARE(t.fxToUsd, QStringLiteral("0.0065625"));
        QCOMPARE(opt(t.note), QStringLiteral("（備援匯率）"));
        QCOMPARE(t.quoteCurrency, QStringLiteral("JPY"));
    }

    // The trade disappears while its form is open. The update must notice that it changed no row
    // and say so, and must not bring the trade back by inserting it.
    void anEditOfADeletedTradeIsReported()
    {
        Screen screen;
        OneSidedTradeArgs args;
        args.fxToTwd = Decimal::fromInt(1);
        args.fxToUsd = *Decimal::parse(std::string_view("0.03125"));
        args.openedAt = QDateTime(QDate(2024, 1, 2), QTime(9, 0));
        args.price = Decimal::fromInt(50);
        args.quantity = Decimal::fromInt(10);
        args.quoteCurrency = QStringLiteral("TWD");
        args.symbol = QStringLiteral("2330");
        const std::int64_t id = await(screen.db.insertTrade(buildTradeCompanion(args, TaxCalculator())));
        screen.open(screen.trades().value(0));
        await(screen.db.deleteTrade(id));
        Screen::click(screen.form->save);
        QVERIFY(waitUntil([&] { return screen.form->saveError->isVisible(); }));
        QVERIFY(screen.form->saveError->text().contains(QStringLiteral("找不到這筆交易")));
        QVERIFY(screen.form->save->isEnabled());
        QVERIFY(screen.trades().isEmpty());
    }

    // One click on a time row asks for the date and then for the time. The test sets the entry
    // time, cancels each of the two steps once, and then sets, clears and sets again the exit time
    // before saving.
    void thePickersSetTheEntryAndExitTimes()
    {
        Screen screen;
        screen.open();
        // Registers the answers for both dialogs and returns their flags, to be checked after the
        // click. Date and time are captured by value, because the handlers run only after this
        // lambda has returned and its parameters are gone; without a time the second dialog is
        // cancelled.
        const auto pick = [&screen](QDate date, std::optional<QTime> time) {
            const auto dated = onModal(QStringLiteral("datePickerDialog"), [&screen, date](QDialog* dialog) {
                auto* calendar = dialog->findChild<QCalendarWidget*>();
                saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_date_picker.png"));
                QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
                QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
                calendar->setSelectedDate(date);
                Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("pickerOk")));
            });
            const auto timed = onModal(QStringLiteral("timePickerDialog"), [&screen, time](QDialog* dialog) {
                saveDialogScreen(&screen.window, dialog, QStringLiteral("add_trade_time_picker.png"));
                if (!time) {
                    Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("pickerCancel")));
                    return;
                }
                dialog->findChild<QTimeEdit*>()->setTime(*time);
                Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("pickerOk")));
            });
            return std::make_pair(dated, timed);
        };
        auto shown = pick(QDate(2024, 3, 5), QTime(9, 30));
        Screen::click(screen.form->openedAt);
        QVERIFY(*shown.first && *shown.second);
        QCOMPARE(screen.form->openedAt->value(), QStringLiteral("2024/03/05 09:30"));

        // A cancelled time keeps the hour and minute it had.
        shown = pick(QDate(2024, 3, 6), std::nullopt);
        Screen::click(screen.form->openedAt);
        QVERIFY(*shown.first && *shown.second);
        QCOMPARE(screen.form->openedAt->value(), QStringLiteral("2024/03/06 09:30"));

        // A cancelled date changes nothing.
        const auto cancelled = onModal(QStringLiteral("datePickerDialog"), [](QDialog* dialog) {
            Screen::click(dialog->findChild<QPushButton*>(QStringLiteral("pickerCancel")));
        });
        Screen::click(screen.form->openedAt);
        QVERIFY(*cancelled);
        QCOMPARE(screen.form->openedAt->value(), QStringLiteral("2024/03/06 09:30"));

        Screen::tick(screen.form->roundTrip);
        QCOMPARE(screen.form->openedAt->title(), QStringLiteral("進場時間"));
        QVERIFY(screen.form->closedAt->isVisible());
        QCOMPARE(screen.form->closedAt->title(), QStringLiteral("出場時間（選填）"));
        QCOMPARE(screen.form->closedAt->value(),
                 QStringLiteral("未填＝與進場同日（當沖）。波段單請填，損益會記在出場那天"));
        QVERIFY(!screen.form->closedAt->clearButton()->isVisible());
        shown = pick(QDate(2024, 3, 8), QTime(13, 25));
        Screen::click(screen.form->closedAt);
        QVERIFY(*shown.first && *shown.second);
        QCOMPARE(screen.form->closedAt->value(), QStringLiteral("2024/03/08 13:25"));
        Screen::click(screen.form->closedAt->clearButton());
        QVERIFY(screen.form->closedAt->value().startsWith(QStringLiteral("未填")));
        shown = pick(QDate(2024, 3, 9), QTime(10, 5));
        Screen::click(screen.form->closedAt);
        QVERIFY(*shown.first && *shown.second);

        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
        screen.type(QStringLiteral("entryPrice"), QStringLiteral("100"));
        screen.type(QStringLiteral("exitPrice"), QStringLiteral("110"));
        screen.type(QStringLiteral("highestPrice"), QStringLiteral(" 112 "));
        QVERIFY(!screen.saveOffline());
        const Trade t = screen.trades().value(0);
        QCOMPARE(t.openedAt, QDateTime(QDate(2024, 3, 6), QTime(9, 30)));
        QCOMPARE(t.closedAt, std::optional(QDateTime(QDate(2024, 3, 9), QTime(10, 5))));
        QCOMPARE(opt(t.mfePrice), QStringLiteral("112"));
        QCOMPARE(opt(t.maePrice), QStringLiteral("<null>"));
        // Entry on the 6th and exit on the 9th: 110000 × 0.3 % = 330. The exit time set last is
        // thus used for the tax as well as stored.
        QCOMPARE(t.tax, QStringLiteral("330")); // a swing trade pays the full sale tax
    }

    // The page is opened for the second account, but the first is then chosen in the box. The
    // trade must go to the one chosen, so the account passed in is no more than a preselection.
    void theChosenAccountOwnsTheTrade()
    {
        Screen screen;
        AccountsCompanion second = AccountsCompanion::insert(QStringLiteral("美股帳戶"));
        second.currency = QStringLiteral("USD");
        const std::int64_t secondId = await(screen.db.insertAccount(second));
        screen.open(std::nullopt, secondId);
        QVERIFY(screen.form->accountBox->isVisible());
        QCOMPARE(screen.form->account->count(), 2);
        QCOMPARE(screen.form->account->currentText(), QStringLiteral("美股帳戶（USD）"));
        QCOMPARE(screen.form->account->itemText(0), QStringLiteral("預設帳戶（TWD）"));
        screen.choose(screen.form->account, 0);
        screen.type(QStringLiteral("symbol"), QStringLiteral("2330"));
        screen.type(QStringLiteral("quantity"), QStringLiteral("1"));
        screen.type(QStringLiteral("price"), QStringLiteral("600"));
        QVERIFY(!screen.saveOffline());
        QCOMPARE(screen.trades().value(0).accountId, std::int64_t(1));
    }

    // Measures positions before and after typing. Each baseline is taken anew when the mode
    // changes or an error appears, since those steps may move things; the typing in between may
    // not.
    void typingMovesNothingBelowIt()
    {
        // The save button and the fields below the previews keep their place while previews fill in,
        // change their number of lines or empty again, and while a message under a field goes away
        // because the text was corrected: in one column and in two.
        for (const QSize size : {QSize(760, 900), QSize(1280, 900)}) {
            Screen screen;
            screen.open(std::nullopt, std::nullopt, size);
            // Gives the upper edge of a widget within the form, so scrolling the page does not
            // count as a move. The layout is brought up to date first; otherwise the old position
            // could be read and a shift go unnoticed.
            const auto top = [&screen](QWidget* widget) {
                test::layOut();
                return widget->mapTo(screen.form, QPoint()).y();
            };
            const int save = top(screen.form->save);
            screen.type(QStringLiteral("quantity"), QStringLiteral("1000"));
            screen.type(QStringLiteral("price"), QStringLiteral("600"));
            QCOMPARE(screen.previewLines().size(), 2);
            QCOMPARE(top(screen.form->save), save);
            screen.edit(QStringLiteral("price"))->clear();
            QVERIFY(screen.previewLines().isEmpty());
            QCOMPARE(top(screen.form->save), save);

            Screen::tick(screen.form->roundTrip);
            Screen::click(screen.child<QPushButton>(QStringLiteral("status_closed")));
            const int roundTripSave = top(screen.form->save);
            const int excursion = top(screen.form->excursionBox);
            screen.type(QStringLiteral("entryPrice"), QStringLiteral("100"));
            screen.type(QStringLiteral("stopLoss"), QStringLiteral("95"));
            // A stop alone gives one row, and the target typed next adds a second. The fields
            // below must stay put through both, and also while the result preview fills.
            QCOMPARE(screen.riskRewardLines().size(), 1);
            QCOMPARE(top(screen.form->excursionBox), excursion);
            typeInto(screen.form->takeProfits->field(0)->edit(), QStringLiteral("110"));
            QCOMPARE(screen.riskRewardLines().size(), 2);
            screen.type(QStringLiteral("exitPrice"), QStringLiteral("108"));
            QVERIFY(screen.previewLines().size() >= 3);
            QCOMPARE(top(screen.form->excursionBox), excursion);
            QCOMPARE(top(screen.form->save), roundTripSave);
            saveScreen(&screen.window, QStringLiteral("add_trade_previews_%1.png").arg(size.width()));

            // A failed save marks the quantity; correcting it takes the message, not its room.
            screen.edit(QStringLiteral("quantity"))->clear();
            Screen::click(screen.form->save);
            QCOMPARE(screen.form->quantity->error(), QStringLiteral("請輸入有效數字"));
            // The baseline is taken with the message showing, because making room for it is
            // allowed. What is ruled out is that this room closes again while the user is typing
            // the correction.
            const int marked = top(screen.form->save);
            const int markedExcursion = top(screen.form->excursionBox);
            typeInto(screen.edit(QStringLiteral("quantity")), QStringLiteral("10"));
            QVERIFY(screen.form->quantity->error().isEmpty());
            QCOMPARE(top(screen.form->save), marked);
            QCOMPARE(top(screen.form->excursionBox), markedExcursion);
            screen.edit(QStringLiteral("exitPrice"))->clear();
            QCOMPARE(top(screen.form->save), marked);
        }
    }

    // Runs both modes in a window 760 wide, where the columns lie below each other, then widens it
    // to 1280 and expects two columns again. The pictures saved on the way show both arrangements
    // of the narrow form.
    void theColumnsStackOnANarrowWindow()
    {
        for (const bool roundTrip : {false, true}) {
            Screen screen;
            screen.open(std::nullopt, std::nullopt, QSize(760, 900));
            QVERIFY(!screen.form->isWide());
            // The left column's last row of pixels is y + height − 1, so the right column has to
            // begin below it. Equal x positions then show that it really is stacked and not merely
            // shifted down.
            QVERIFY(screen.form->rightColumn->y() >
                    screen.form->leftColumn->y() + screen.form->leftColumn->height() - 1);
            QCOMPARE(screen.form->rightColumn->x(), screen.form->leftColumn->x());
            QVERIFY(screen.form->leftColumn->width() <= 560);
            if (roundTrip) {
                screen.chooseAsset(AssetClass::twFutures);
                screen.type(QStringLiteral("symbol"), QStringLiteral("TX"));
                screen.type(QStringLiteral("quantity"), QStringLiteral("1"));
                screen.type(QStringLiteral("entryPrice"), QStringLiteral("20000"));
                screen.type(QStringLiteral("exitPrice"), QStringLiteral("19950"));
                screen.type(QStringLiteral("stopLoss"), QStringLiteral("19900"));
                typeInto(screen.form->takeProfits->field(0)->edit(), QStringLiteral("20200"));
                // A fall of 50 points × 200 is −10000. With 100 in fees and 159.8 in tax on both
                // sides it becomes −10259.8: costs enlarge a loss just as they reduce a profit.
                QCOMPARE(screen.previewLines().last(), QStringLiteral("已實現損益：-10259.8"));
                QCOMPARE(screen.form->preview->netColour(), Colors::loss);
            } else {
                screen.type(QStringLiteral("symbol"), QStringLiteral("0056"));
                screen.type(QStringLiteral("quantity"), QStringLiteral("2000"));
                screen.type(QStringLiteral("price"), QStringLiteral("36.5"));
                Screen::click(screen.form->side->button(1));
                Screen::tick(screen.form->etf);
                // 2000 × 36.5 = 73000. The fee is 0.1425 % of it, 104.025, and the tax 0.1 %, 73:
                // the ETF box lowers the rate of 0.3 % that applies to other stocks.
                QCOMPARE(screen.previewLines(),
                         (QStringList{QStringLiteral("手續費：104.025"), QStringLiteral("稅：73")}));
            }
            const QString name = roundTrip ? QStringLiteral("round_trip") : QStringLiteral("normal");
            saveScreen(&screen.window, QStringLiteral("add_trade_%1_narrow.png").arg(name));
            saveScreen(screen.form, QStringLiteral("add_trade_%1_narrow_full.png").arg(name));
            screen.window.resize(1280, 900);
            // The new size reaches the form through the event loop, so the change to two columns
            // is awaited.
            QTRY_VERIFY(screen.form->isWide());
        }
    }
};

} // namespace pennaro

int main(int argc, char** argv)
{
    // The home folder is replaced before any test runs, because the tests write settings and
    // images into the user's folders and delete the images folder.
    return pennaro::test::runInThrowAwayHome<pennaro::AddTradePageTest>(argc, argv);
}

#include "add_trade_page_test.moc"

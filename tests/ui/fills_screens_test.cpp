// Trades built from fills on the screens: the detail dialog's list of fills and its delete, the entry
// form that edits only what the trader wrote, and the open position closed with a fill of its own.
#include "add_trade_screen.h"
#include "screen_test_support.h"

#include "app/main_window.h"
#include "data/app_database.h"
#include "domain/trading/fills.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/time_row.h"
#include "ui/add_trade/trade_form_view.h"
#include "ui/home/open_positions_panel.h"
#include "ui/home/trade_detail_dialog.h"
#include "ui/theme/theme.h"

#include <SQLiteCpp/Database.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace pennaro {

using namespace pennaro::test;

namespace {

// Day of March 2024 in the machine's local time. The detail test expects the same digits back:
// at(4, 9, 5) reads "2024/03/04 09:05:00".
TradeTime at(int day, int hour, int minute)
{
    return TradeTime(QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime));
}

// Sets no fee or tax; the amounts the tests expect are worked out from price and quantity. Only
// futures get a point value: at 200 TWD a point, 45 points on 2 lots make 18000.
Fill fill(const char* symbol, AssetClass asset, Side side, const char* quantity, const char* price,
          TradeTime time)
{
    Fill f;
    f.assetClass = asset;
    f.symbol = QString::fromLatin1(symbol);
    f.side = side;
    f.quantity = QString::fromLatin1(quantity);
    f.price = QString::fromLatin1(price);
    f.executedAt = time;
    f.quoteCurrency = QStringLiteral("TWD");
    f.fxToUsd = QStringLiteral("0.03125");
    if (asset == AssetClass::twFutures)
        f.pointValue = QStringLiteral("200");
    return f;
}

// Matches the whole caption and returns the first hit, or null when there is none. The tests pass
// the result straight to mouseClick, so a changed caption has to be changed here too.
QPushButton* buttonNamed(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class FillsScreensTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the window goes before the database and the
    // database before the directory holding its file.
    QTemporaryDir _dir;
    std::unique_ptr<AppDatabase> _db;
    std::unique_ptr<MainWindow> _window;

    // Reads the database again on each call, which lets the QTRY macros poll it for a change. It
    // returns the first match, so a symbol should have one trade, and a default Trade when there
    // is none.
    Trade tradeOf(const QString& symbol)
    {
        for (const Trade& trade : await(_db->getTrades()))
            if (trade.symbol == symbol)
                return trade;
        return {};
    }

    // The statement must yield a single number. The pointer is captured as it is, which works
    // because await holds this call until the query is done.
    std::int64_t count(const char* sql)
    {
        return await(_db->run([sql](SQLite::Database& c) { return c.execAndGet(sql).getInt64(); }));
    }

    // The month matches the March fills. The database pointer is valid only until cleanup() resets
    // _db.
    HomeContext context()
    {
        HomeContext c;
        c.db = _db.get();
        c.visibleMonth = QDate(2024, 3, 1);
        return c;
    }

private slots:
    void initTestCase()
    {
        buildDarkTheme(*qApp);
        QVERIFY(_dir.isValid());
    }

    void init()
    {
        // The counter outlives each test, so every one starts on a new file (journal1, journal2
        // and so on) and sees nothing of the trades changed before it.
        static int run = 0;
        _db = std::make_unique<AppDatabase>(_dir.filePath(QStringLiteral("journal%1.sqlite").arg(++run)));
        // The 2330 fills buy 1000 twice and sell 2000, which nets to zero and makes a closed
        // trade. The two TX buys have no sale and leave 2 lots open.
        std::vector<Fill> fills{fill("2330", AssetClass::stockTw, Side::buy, "1000", "600", at(4, 9, 5)),
                                fill("2330", AssetClass::stockTw, Side::buy, "1000", "605", at(4, 9, 30)),
                                fill("2330", AssetClass::stockTw, Side::sell, "2000", "610", at(4, 13, 0)),
                                fill("TX", AssetClass::twFutures, Side::buy, "1", "20000", at(5, 9, 0)),
                                fill("TX", AssetClass::twFutures, Side::buy, "1", "20010", at(5, 9, 1))};
        // Keys and ranks are set on the complete list before it is stored. No trade is inserted by
        // hand: the tests rely on addFills having produced them by the time the await returns.
        assignFillKeys(fills);
        rankEqualTimes(fills);
        await(_db->addFills(fills));
        _window = std::make_unique<MainWindow>(new QWidget);
        _window->resize(900, 760);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        // The window goes first because its pages are given the database and must not outlive it.
        _window.reset();
        _db.reset();
    }

    void detailListsTheFillsAndDeletesTheTradeWithThem()
    {
        const Trade trade = tradeOf(QStringLiteral("2330"));
        // Bought for 600000 + 605000 and sold for 1220000, a gain of 15000. Fees of 855 + 862.125
        // + 1738.5 and the tax of 1830 leave 9714.375.
        QCOMPARE(trade.realizedPnl, OptText(QStringLiteral("9714.375")));
        // Stays null until the outer handler registers the inner one, which is why the check at
        // the end tests the pointer before the flag.
        std::shared_ptr<bool> confirmed;
        const auto ran = onModal(QStringLiteral("TradeDetailDialog"), [&](QDialog* dialog) {
            auto* detail = qobject_cast<TradeDetailDialog*>(dialog);
            QVERIFY(detail);
            // Both buys are of equal size, so the average entry is (600 + 605) / 2 = 602.5.
            QCOMPARE(detail->rowValue(QStringLiteral("均價 進 / 出")), QStringLiteral("602.5 → 610 TWD"));
            QCOMPARE(detail->rowValue(QStringLiteral("已實現損益")), QStringLiteral("9714.375 TWD"));
            QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("DetailFillsTitle"))->text(),
                     QStringLiteral("成交明細（3 筆）"));
            QStringList cells;
            for (QLabel* cell : detail->findChildren<QLabel*>(QStringLiteral("DetailFillCell")))
                cells << cell->text();
            // Three fills of four cells each: time, side, quantity with price, and costs. The
            // first buy is cells 0 to 3 and the sale is cells 8 to 11.
            QCOMPARE(cells.size(), 12);
            // The last cell is the fee alone, since a purchase carries no tax here: 600000 *
            // 0.1425 % = 855.
            QCOMPARE(cells.mid(0, 4),
                     (QStringList{QStringLiteral("2024/03/04 09:05:00"),
                                  QStringLiteral("買進"),
                                  QStringLiteral("1,000 @ 600"),
                                  QStringLiteral("855")}));
            // The sale: fee 1738.5 and the day-trade tax 1830.
            QCOMPARE(cells.mid(8, 4),
                     (QStringList{QStringLiteral("2024/03/04 13:00:00"),
                                  QStringLiteral("賣出"),
                                  QStringLiteral("2,000 @ 610"),
                                  QStringLiteral("3,568.5")}));
            QVERIFY(saveScreen(detail, QStringLiteral("fills_trade_detail.png")));
            // Registered before the click on delete, because that click brings up the question
            // this handler has to answer.
            confirmed = onModal(QStringLiteral("ConfirmDeleteDialog"), [](QDialog* question) {
                QStringList texts;
                for (QLabel* label : question->findChildren<QLabel*>())
                    texts << label->text();
                QVERIFY(texts.contains(QStringLiteral("刪除這筆交易與它的 3 筆成交？")));
                QVERIFY(saveScreen(question, QStringLiteral("fills_confirm_delete.png")));
                QTest::mouseClick(buttonNamed(question, QStringLiteral("刪除")), Qt::LeftButton);
            });
            QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("DetailDelete")),
                              Qt::LeftButton);
        });
        showTradeDetail(_window.get(), context(), trade, {});
        QTRY_VERIFY(*ran);
        QVERIFY(confirmed && *confirmed);
        // Polls until the trade is gone. The fills are then counted without a retry, so they must
        // have been removed by that same moment; the TX count shows that the delete stays within
        // its own trade.
        QTRY_COMPARE(count("SELECT COUNT(*) FROM trades WHERE symbol = '2330'"), std::int64_t(0));
        QCOMPARE(count("SELECT COUNT(*) FROM fills WHERE symbol = '2330'"), std::int64_t(0));
        QCOMPARE(count("SELECT COUNT(*) FROM fills WHERE symbol = 'TX'"), std::int64_t(2));
    }

    void theFormShowsTheFillsFiguresReadOnlyAndSavesOnlyTheTradersColumns()
    {
        const Trade trade = tradeOf(QStringLiteral("2330"));
        FxService fx(entry_screen::unreachable(), std::chrono::milliseconds(200));
        _window->setRootPage(new QWidget);
        auto* page = new AddTradePage(*_db, fx, trade, std::nullopt);
        _window->pushPage(page);
        auto* form = page->findChild<TradeFormView*>();
        // isVisible() is true only when all parents are shown too, so the page has to be pushed
        // first and the check is repeated until it appears.
        QTRY_VERIFY(form->fillsNote->isVisible());
        QCOMPARE(form->fillsNote->text(), QStringLiteral("由 3 筆成交組成，價格與數量來自成交明細"));
        // What comes from the fills is locked, while the stop loss and the note stay open to
        // editing.
        QVERIFY(!form->quantity->edit()->isEnabled());
        QVERIFY(!form->entryPrice->edit()->isEnabled());
        QVERIFY(!form->exitPrice->edit()->isEnabled());
        QVERIFY(!form->symbol->edit()->isEnabled());
        QVERIFY(!form->assetClass->isEnabled());
        QVERIFY(!form->direction->isEnabled());
        QVERIFY(!form->openedAt->isEnabled());
        QVERIFY(form->stopLoss->edit()->isEnabled());
        QVERIFY(form->note->isEnabled());
        layOut();
        QVERIFY(saveScreen(_window.get(), QStringLiteral("fills_trade_form.png")));

        form->note->setPlainText(QStringLiteral("兩筆分批買進，尾盤出清"));
        form->stopLoss->edit()->setText(QStringLiteral("595"));
        QTest::mouseClick(form->save, Qt::LeftButton);
        // The fixture's trade has no note, so its appearance marks the end of the save. The stop
        // loss is read once right after, which requires both to be written together.
        QTRY_VERIFY(tradeOf(QStringLiteral("2330")).note.has_value());
        const Trade saved = tradeOf(QStringLiteral("2330"));
        QCOMPARE(saved.note, OptText(QStringLiteral("兩筆分批買進，尾盤出清")));
        QCOMPARE(saved.stopLoss, OptText(QStringLiteral("595")));
        // The figures are still the fills'.
        QCOMPARE(saved.realizedPnl, trade.realizedPnl);
        // Compared with the trade as read before the form opened, so a save that recalculated or
        // rewrote these columns would show up here.
        QCOMPARE(saved.fee, trade.fee);
        QCOMPARE(saved.price, trade.price);
        QCOMPARE(saved.rowHash, trade.rowHash);
        QCOMPARE(saved.source, trade.source);
    }

    void closingAnOpenPositionAddsAClosingFill()
    {
        const Trade open = tradeOf(QStringLiteral("TX"));
        QCOMPARE(open.status, QStringLiteral("open"));
        QCOMPARE(open.quantity, QStringLiteral("2"));
        // The average of the two buys: (20000 + 20010) / 2.
        QCOMPARE(open.price, QStringLiteral("20005"));
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* panel = new OpenPositionsPanel(page);
        layout->addWidget(panel);
        _window->setRootPage(page);
        HomeContext c = context();
        panel->setData(c, QList<Trade>{open});
        layOut();
        QVERIFY(saveScreen(_window.get(), QStringLiteral("fills_open_position.png")));

        const auto ran = onModal(QStringLiteral("CloseAtPriceDialog"), [](QDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PriceField"));
            auto* estimate = dialog->findChild<QLabel*>(QStringLiteral("CloseEstimate"));
            // Typed key by key, as a user would, so that the field's edit signals fire. The
            // estimate may follow a little later, hence the retry below.
            QTest::keyClicks(field, QStringLiteral("20050"));
            // 2 lots from 20000 and 20010 out at 20050: 18000, fees 200, taxes 80 + 80.04 + 160.4.
            QTRY_COMPARE(estimate->text(), QStringLiteral("預估已實現損益：17479.56 TWD"));
            QVERIFY(saveScreen(dialog, QStringLiteral("fills_close_dialog.png")));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("確認平倉")), Qt::LeftButton);
        });
        // The handler above must already be waiting, since this call opens the dialog that it
        // fills in and confirms.
        panel->closeAtPrice(open, std::nullopt, QStringLiteral("平倉"));
        QTRY_VERIFY(*ran);
        QTRY_COMPARE(tradeOf(QStringLiteral("TX")).status, QStringLiteral("closed"));
        const Trade closed = tradeOf(QStringLiteral("TX"));
        // Closing updates the same trade row instead of adding a second one, and the quantity
        // remains the 2 lots traded, not the 0 still held.
        QCOMPARE(closed.id, open.id);
        QCOMPARE(closed.realizedPnl, OptText(QStringLiteral("17479.56")));
        QCOMPARE(closed.quantity, QStringLiteral("2"));
        // Exactly one manual fill: the sale of both lots is a single fill, and the two opening
        // buys are not counted as manual.
        QCOMPARE(count("SELECT COUNT(*) FROM fills WHERE symbol = 'TX' AND source = 'manual'"),
                 std::int64_t(1));
    }
};

} // namespace pennaro

PENNARO_SCREEN_TEST_MAIN(pennaro::FillsScreensTest)
#include "fills_screens_test.moc"

/*
 * Runs the trade search screen inside a main window over a temporary journal and checks its rows,
 * count, total, chips, empty state and keyboard paths. Each test builds its own Harness, so no
 * test sees another's trades. A Spec goes through add() into the database, open() pushes the page,
 * and the rows arrive some time later; that is why each test first waits with a QTRY macro and
 * then checks typing and chip clicks at once. The expected numbers are worked out from the
 * amounts, rates and ages in fill(), so a change to one trade there shifts results in several
 * tests.
 */
#include "app/main_window.h"
#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/search/search_page.h"
#include "ui/search/search_results.h"
#include "ui/theme/theme.h"
#include "ui/widgets/tag_chip.h"

#include "screen_test_support.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace pennaro {
namespace {

using test::await;
using test::saveScreen;

// One trade as the journal stores it; times are relative to now so that the time chips have
// something to keep and something to drop.
struct Spec {
    const char* asset;
    const char* symbol;
    // Counted back from the moment add() runs. 168 hours are 7 days, 720 are 30 and 2160 are 90,
    // so a value near one of these would make a time chip test depend on how fast it runs.
    qint64 hoursAgo;
    const char* status;
    // Null means the trade has no result; add() then leaves the closing time empty as well,
    // whatever the status says.
    const char* pnl = nullptr; // in the quote currency
    // The two stored rates default to a trade in TWD: one to itself, and 1/32 = 0.03125 to US
    // dollars. Trades in US dollars pass "32" and "1" instead.
    const char* toTwd = "1";
    const char* toUsd = "0.03125";
    const char* note = nullptr;
    const char* strategies = nullptr; // stored JSON
    const char* mistakes = nullptr;
    std::int64_t account = 1;
    // A single buy or sell names its side; a payment its kind. Neither has a result.
    const char* side = nullptr;
    // The designated initialisers further down must name the fields in the order they are declared
    // here, so moving one means reordering those calls too.
    const char* kind = nullptr;
    const char* gross = "100";
    const char* fee = nullptr;
};

struct Harness {
    // Declared first and therefore destroyed last: the window goes before the services its pages
    // were given, and the folder is removed after the database in it has closed.
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("journal.sqlite"))};
    // Points at the local machine, so the results do not hang on an outside rate service. The
    // totals are worked out from the rates stored with each trade.
    FxService fx{QUrl(QStringLiteral("http://127.0.0.1:1")), std::chrono::milliseconds(200)};
    // The plain widget is the first page, so the depth is 1 before a search is pushed and again
    // after it is left.
    MainWindow window{new QWidget};
    int hashes = 0;

    Harness()
    {
        window.resize(960, 720);
        window.show();
    }

    // Stores one trade, waits for the insert to finish and returns its result. Side, kind and fee
    // are set just when the Spec names them; otherwise the companion keeps what insert() gave it.
    std::int64_t add(const Spec& s)
    {
        const QDateTime opened = QDateTime::currentDateTime().addSecs(-s.hoursAgo * 3600);
        // The arguments are told apart by position alone, and many are strings, so a swapped pair
        // would still compile.
        TradesCompanion trade =
            TradesCompanion::insert(QString::fromLatin1(s.asset),
                                    QString::fromUtf8(s.symbol),
                                    QStringLiteral("1"),
                                    QStringLiteral("100"),
                                    QStringLiteral("TWD"),
                                    QString::fromLatin1(s.gross),
                                    QStringLiteral("TWD"),
                                    opened,
                                    QString::fromLatin1(s.toTwd),
                                    QString::fromLatin1(s.toUsd),
                                    QString::number(++hashes).rightJustified(64, QLatin1Char('0')));
        trade.status = QString::fromLatin1(s.status);
        trade.realizedPnl = s.pnl ? OptText(QString::fromLatin1(s.pnl)) : OptText();
        // Half an hour after the opening. A closed buy, sell or dividend has no result here and so
        // gets no closing time.
        trade.closedAt = s.pnl ? OptDateTime(opened.addSecs(1800)) : OptDateTime();
        trade.note = s.note ? OptText(QString::fromUtf8(s.note)) : OptText();
        trade.strategyTag = s.strategies ? OptText(QString::fromUtf8(s.strategies)) : OptText();
        trade.mistakeTags = s.mistakes ? OptText(QString::fromUtf8(s.mistakes)) : OptText();
        trade.accountId = s.account;
        if (s.side)
            trade.side = OptText(QString::fromLatin1(s.side));
        if (s.kind)
            trade.kind = QString::fromLatin1(s.kind);
        if (s.fee)
            trade.fee = QString::fromLatin1(s.fee);
        return await(db.insertTrade(trade));
    }

    // Eight trades over four months, every kind of asset class, status and list column.
    void fill()
    {
        // Comes before the trades because 0050 is booked to account 2, which has to exist by then.
        await(db.insertAccount(AccountsCompanion::insert(QStringLiteral("第二帳戶"))));
        add({"stock_tw", "2330", 2, "closed", "1500", "1", "0.03125", "法說會前佈局", R"(["突破","順勢"])"});
        add({"stock_tw", "0050", 24, "closed", "200", "1", "0.03125", nullptr, nullptr, nullptr, 2});
        add({"crypto", "BTCUSDT", 72, "closed", "-50", "32", "1", "追高被套", nullptr, R"(["追單","凹單"])"});
        // "bond" has no chip of its own. The row is there to show what the page does with an asset
        // code it does not know.
        add({"bond", "ODD", 120, "closed", "100"});
        // The symbol does not contain BTC but the note does, which lets one query match by symbol
        // and by note.
        add({"stock_us", "AAPL", 240, "open", nullptr, "32", "1", "看好 BTC ETF"});
        add({"tw_futures", "TXF", 480, "pending"});
        add({"forex", "EURUSD", 960, "closed", "30", "32", "1"});
        add({"metal", "XAUUSD", 2400, "closed", "-10", "32", "1"});
    }

    // Returns before the rows are loaded, so a caller has to wait for the expected row count
    // before it reads the model.
    SearchPage* open(const QString& currency = QStringLiteral("TWD"),
                     const QString& account = QStringLiteral("all"))
    {
        auto* page = new SearchPage(db, fx, currency, account);
        window.pushPage(page);
        return page;
    }
};

// Reads the model from top to bottom, so comparing the list checks the order of the rows as well
// as which ones are there.
QStringList symbols(const SearchPage* page)
{
    QStringList out;
    const SearchResultsModel* model = page->results();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->trade(row).symbol;
    return out;
}

// Compares the whole label, so "全部" does not find "全部時間". Gives null for an unknown label, and the
// tests use the result without checking it.
TagChip* chip(SearchPage* page, const QString& label)
{
    for (TagChip* c : page->chips()) {
        if (c->text() == label)
            return c;
    }
    return nullptr;
}

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void type(SearchPage* page, const QString& text)
{
    // Without the clear, insert() would add the text at the cursor to whatever the previous query
    // left in the field.
    page->queryField()->clear();
    page->queryField()->insert(text);
}

// isVisible() is true only when the parents are shown too, so this needs the window that the
// Harness shows.
bool showsNoResults(SearchPage* page)
{
    return page->findChild<QLabel*>(QStringLiteral("noResults"))->isVisible();
}

} // namespace

class SearchPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before the theme is built, so that a style sheet warning from the build itself
        // counts as a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
        buildDarkTheme(*qApp);
    }

    void anEmptyQueryListsEveryTradeNewestFirst()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 8);
        QCOMPARE(symbols(page),
                 (QStringList{"2330", "0050", "BTCUSDT", "ODD", "AAPL", "TXF", "EURUSD", "XAUUSD"}));
        QCOMPARE(page->countText(), QStringLiteral("8 筆結果"));
        // 1500 + 200 − 50 × 32 + 100 + 30 × 32 − 10 × 32; the open and pending trades add nothing.
        QCOMPARE(page->totalText(), QStringLiteral("合計 NT$840.00"));
        QCOMPARE(
            page->findChild<QLabel*>(QStringLiteral("resultTotal"))->palette().color(QPalette::WindowText),
            QColor(Colors::profit));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("搜尋交易"));
        QCOMPARE(page->queryField()->placeholderText(),
                 QStringLiteral("搜尋商品代碼、策略、錯誤標籤、筆記…"));
        // Awaited because the keyboard focus may arrive only once the window has become active.
        QTRY_COMPARE(QApplication::focusWidget(), page->queryField());
        // The two groups each have their own checked chip from the start: one for the asset class,
        // one for the time.
        QVERIFY(chip(page, QStringLiteral("全部"))->isChecked());
        QVERIFY(chip(page, QStringLiteral("全部時間"))->isChecked());
        QStringList labels;
        for (TagChip* c : page->chips())
            labels << c->text();
        QCOMPARE(labels,
                 (QStringList{"全部",
                              "台股",
                              "台指期",
                              "美股",
                              "加密貨幣",
                              "外匯",
                              "貴金屬",
                              "全部時間",
                              "近 7 天",
                              "近 30 天",
                              "近 90 天"}));

        // Each row: its second line, its result or status, and the asset label (an unknown code reads
        // as crypto).
        const SearchResultsModel* rows = page->results();
        // Taken from the row itself. A time worked out again here could fall into the next minute
        // and fail for no reason.
        const QString time = rows->trade(0).openedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        QCOMPARE(rows->secondLine(0), time + QStringLiteral(" · 突破/順勢"));
        // Mistakes follow a warning sign, strategies stand bare. This trade also has a note, and
        // the line ends with the mistakes all the same.
        QVERIFY(rows->secondLine(2).endsWith(QStringLiteral(" · ⚠追單/凹單")));
        // Exactly the length of "yyyy/MM/dd HH:mm": with no strategy and no mistake there is no
        // separator left behind.
        QCOMPARE(rows->secondLine(1).size(), 16);
        QCOMPARE(rows->trailingText(0), QStringLiteral("NT$1,500.00"));
        // The result is shown in the chosen currency: −50 at the stored rate of 32 is −1,600.
        QCOMPARE(rows->trailingText(2), QStringLiteral("-NT$1,600.00"));
        QCOMPARE(rows->trailingColour(2), QColor(Colors::loss));
        QCOMPARE(rows->trailingText(4), QStringLiteral("持倉中"));
        QCOMPARE(rows->trailingText(5), QStringLiteral("掛單中"));
        QCOMPARE(rows->assetLabel(3), QStringLiteral("加密貨幣"));
        QCOMPARE(rows->assetLabel(5), QStringLiteral("台指期"));
        QVERIFY(!page->findChild<QAction*>(QStringLiteral("clearSearch"))->isVisible());
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_empty_query.png")));
    }

    void theQueryFindsSymbolsNotesAndTagsAndClears()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 8);
        QTest::keyClicks(page->queryField(), QStringLiteral("BTC"));
        // Checked without waiting, so the filter has to run within the key press. BTCUSDT matches
        // by symbol, AAPL by its note.
        QCOMPARE(symbols(page), (QStringList{"BTCUSDT", "AAPL"}));
        QCOMPARE(page->countText(), QStringLiteral("2 筆結果"));
        QCOMPARE(page->totalText(), QStringLiteral("合計 -NT$1,600.00"));
        QCOMPARE(
            page->findChild<QLabel*>(QStringLiteral("resultTotal"))->palette().color(QPalette::WindowText),
            QColor(Colors::loss));
        QAction* clear = page->findChild<QAction*>(QStringLiteral("clearSearch"));
        QVERIFY(clear->isVisible());
        QCOMPARE(clear->toolTip(), QStringLiteral("清除"));
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_query.png")));
        // Occurs in the mistake tags of BTCUSDT alone; that trade's note shares just the first
        // character.
        type(page, QStringLiteral("追單"));
        QCOMPARE(symbols(page), (QStringList{"BTCUSDT"}));
        clear->trigger();
        QCOMPARE(page->queryField()->text(), QString());
        QCOMPARE(page->results()->rowCount(), 8);
        QVERIFY(!clear->isVisible());
    }

    void chipsNarrowByAssetClassAndTime()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 8);
        click(chip(page, QStringLiteral("加密貨幣")));
        // The unknown code shows as crypto, yet only the exact code passes the chip.
        QCOMPARE(symbols(page), (QStringList{"BTCUSDT"}));
        QVERIFY(chip(page, QStringLiteral("加密貨幣"))->isChecked());
        QVERIFY(!chip(page, QStringLiteral("全部"))->isChecked());
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_chip_asset.png")));
        click(chip(page, QStringLiteral("加密貨幣"))); // choosing it again keeps it
        QVERIFY(chip(page, QStringLiteral("加密貨幣"))->isChecked());
        QCOMPARE(symbols(page), (QStringList{"BTCUSDT"}));

        click(chip(page, QStringLiteral("全部")));
        // The chosen class has to go back to "全部" first, since the two groups narrow together.
        // Within 168 hours lie the trades aged 2, 24, 72 and 120 hours.
        click(chip(page, QStringLiteral("近 7 天")));
        QCOMPARE(symbols(page), (QStringList{"2330", "0050", "BTCUSDT", "ODD"}));
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_chip_time.png")));
        click(chip(page, QStringLiteral("近 30 天")));
        // The trades aged 240 and 480 hours join the four, both inside 720. With 90 days the one
        // aged 960 joins as well, while 2400 is still beyond 2160.
        QCOMPARE(page->results()->rowCount(), 6);
        click(chip(page, QStringLiteral("近 90 天")));
        QCOMPARE(page->results()->rowCount(), 7);
        click(chip(page, QStringLiteral("台股")));
        QCOMPARE(symbols(page), (QStringList{"2330", "0050"}));
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_chip_both.png")));
        // XAUUSD is 100 days old, so it can show up only after the 90 day limit is lifted.
        click(chip(page, QStringLiteral("全部時間")));
        click(chip(page, QStringLiteral("貴金屬")));
        QCOMPARE(symbols(page), (QStringList{"XAUUSD"}));
    }

    void nothingFoundSaysSo()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 8);
        QTest::keyClicks(page->queryField(), QStringLiteral("zzz"));
        QVERIFY(showsNoResults(page));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("noResults"))->text(),
                 QStringLiteral("沒有符合的交易"));
        QVERIFY(!page->resultList()->isVisible());
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_no_results.png")));
    }

    void onlyOpenTradesCountWithAZeroTotalInGreen()
    {
        Harness h;
        h.fill();
        // Opened 30 hours ago, so it sorts above AAPL, which is 240 hours old.
        h.add({"stock_us", "TSLA", 30, "open", nullptr, "32", "1"});
        SearchPage* page = h.open(QStringLiteral("USD"));
        QTRY_COMPARE(page->results()->rowCount(), 9);
        click(chip(page, QStringLiteral("美股")));
        QCOMPARE(symbols(page), (QStringList{"TSLA", "AAPL"}));
        QCOMPARE(page->countText(), QStringLiteral("2 筆結果"));
        QCOMPARE(page->totalText(), QStringLiteral("合計 $0.00"));
        QCOMPARE(
            page->findChild<QLabel*>(QStringLiteral("resultTotal"))->palette().color(QPalette::WindowText),
            QColor(Colors::profit));
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_only_open.png")));
        // In US dollars each closed trade goes through its own stored rate.
        click(chip(page, QStringLiteral("全部")));
        // 46.875 + 6.25 − 50 + 3.125 + 30 − 10 = 26.25. The TWD trades are multiplied by 0.03125,
        // those in US dollars by 1.
        QCOMPARE(page->totalText(), QStringLiteral("合計 $26.25"));
    }

    void aDamagedAmountShowsADashInsteadOfAWrongTotal()
    {
        Harness h;
        h.add({"stock_tw", "2330", 2, "closed", "1500"});
        // The comma makes the amount unreadable as a number. The row shows a dash, and so does the
        // total of any list that contains it.
        h.add({"stock_tw", "2317", 3, "closed", "12,5"});
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 2);
        QCOMPARE(page->results()->trailingText(1), QStringLiteral("—"));
        QCOMPARE(page->totalText(), QStringLiteral("合計 —"));
        // The total covers the rows that pass the query, so it is a number again once the damaged
        // trade is filtered out.
        type(page, QStringLiteral("2330"));
        QCOMPARE(page->totalText(), QStringLiteral("合計 NT$1,500.00"));
    }

    void singleBuysAndSellsShowTheirCashButStayOutOfTheTotal()
    {
        Harness h;
        h.fill();
        // A buy shows what was paid, fee included: 50,000 + 71.25 = 50,071.25. The sell below
        // shows what was received, fee taken off: 52,000,000 − 74.10 = 51,999,925.90.
        h.add({.asset = "stock_tw",
               .symbol = "2603",
               .hoursAgo = 1,
               .status = "closed",
               .side = "buy",
               .gross = "50000",
               .fee = "71.25"});
        h.add({.asset = "stock_tw",
               .symbol = "2603",
               .hoursAgo = 3,
               .status = "closed",
               .side = "sell",
               .gross = "52000000",
               .fee = "74.1"});
        // A payment in US dollars shown in TWD: 12 × 32 = 384. It has a kind but no side.
        h.add({.asset = "stock_us",
               .symbol = "AAPL",
               .hoursAgo = 4,
               .status = "closed",
               .toTwd = "32",
               .toUsd = "1",
               .kind = "dividend",
               .gross = "12"});
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 11);
        QCOMPARE(page->countText(), QStringLiteral("11 筆結果"));
        // The round trips' results only, as without the single rows.
        QCOMPARE(page->totalText(), QStringLiteral("合計 NT$840.00"));
        const SearchResultsModel* rows = page->results();
        // The three were inserted last yet sit between the older rows at 1, 3 and 4 hours, so the
        // order follows the opening time and not the insertion.
        QCOMPARE(symbols(page).mid(0, 5), (QStringList{"2603", "2330", "2603", "AAPL", "0050"}));
        QCOMPARE(rows->trailingText(0), QStringLiteral("買進 NT$50,071.25"));
        QCOMPARE(rows->trailingText(2), QStringLiteral("賣出 NT$51,999,925.90"));
        QCOMPARE(rows->trailingText(3), QStringLiteral("配息 NT$384.00"));
        // Cash that changed hands is neither profit nor loss, so these rows keep the plain text
        // colour.
        for (const int row : {0, 2, 3})
            QCOMPARE(rows->trailingColour(row), QColor(Colors::textPrimary));
        QCOMPARE(rows->trailingText(1), QStringLiteral("NT$1,500.00"));
        test::layOut();
        QVERIFY(saveScreen(&h.window, QStringLiteral("search_single_rows.png")));

        // Narrowed to the single rows alone, nothing is realised.
        type(page, QStringLiteral("2603"));
        QCOMPARE(page->countText(), QStringLiteral("2 筆結果"));
        QCOMPARE(page->totalText(), QStringLiteral("合計 NT$0.00"));
        QCOMPARE(
            page->findChild<QLabel*>(QStringLiteral("resultTotal"))->palette().color(QPalette::WindowText),
            QColor(Colors::profit));
    }

    void theAccountFilterComesFromTheOpener()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open(QStringLiteral("TWD"), QStringLiteral("2"));
        QTRY_COMPARE(symbols(page), (QStringList{"0050"}));
        QCOMPARE(page->totalText(), QStringLiteral("合計 NT$200.00"));
    }

    void aRowOpensTheTradeAndTheListFollowsTheTable()
    {
        Harness h;
        h.fill();
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 8);
        QTest::keyClicks(page->queryField(), QStringLiteral("2330"));
        QCOMPARE(page->results()->rowCount(), 1);
        const std::int64_t id = page->results()->trade(0).id;
        QListView* list = page->resultList();
        test::layOut();
        // A list view gets its mouse events through the viewport, and visualRect() is right only
        // after the layout has run, hence layOut() just before.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(qobject_cast<AddTradePage*>(h.window.currentPage()));

        // What the entry screen saves comes back through the watch.
        TradesCompanion change;
        change.note = OptText(QStringLiteral("改過的筆記"));
        change.symbol = QStringLiteral("2330TW");
        // Writes to the table directly while the entry screen is open. The two columns set in the
        // companion are the ones meant to change.
        await(h.db.updateTrade(id, change));
        h.window.popPage();
        QTRY_COMPARE(h.window.currentPage(), page);
        // The query is still "2330", which "2330TW" contains, so the changed row stays in the
        // list.
        QTRY_COMPARE(symbols(page), (QStringList{"2330TW"}));

        // Down from the field reaches the list; Enter opens the row under the keyboard.
        page->queryField()->setFocus();
        QTest::keyClick(page->queryField(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<AddTradePage*>(h.window.currentPage()));
        h.window.popPage();
        QTRY_COMPARE(h.window.currentPage(), page);
        // Esc leaves the search.
        QTest::keyClick(page->queryField(), Qt::Key_Escape);
        QTRY_COMPARE(h.window.depth(), 1);
    }

    void aDeliveryKeepsTheScrollPosition()
    {
        Harness h;
        for (int i = 0; i < 60; ++i)
            h.add({"stock_tw", "2330", 1 + i, "closed", "10"});
        SearchPage* page = h.open();
        QTRY_COMPARE(page->results()->rowCount(), 60);
        test::layOut();
        QListView* list = page->resultList();
        list->scrollTo(list->model()->index(40, 0), QAbstractItemView::PositionAtTop);
        const int scrolled = list->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // Zero hours old, so it goes in above all the others, the place where an insertion could
        // most easily move the view.
        h.add({"stock_tw", "2317", 0, "closed", "10"});
        QTRY_COMPARE(page->results()->rowCount(), 61);
        // Compares the bar's value, not the trade at the top edge.
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    }
};

} // namespace pennaro

// Supplies main(). The moc file is included after it because the class with Q_OBJECT is defined in
// this source file and not in a header.
PENNARO_SCREEN_TEST_MAIN(pennaro::SearchPageTest)

#include "search_page_test.moc"

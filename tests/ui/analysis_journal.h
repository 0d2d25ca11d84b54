#pragma once

// Journals for the analysis screen tests: round trips and open positions written through the same
// build operations as the trade entry screen, one call each.

#include "screen_test_support.h"

#include "app/main_window.h"
#include "data/app_database.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDateTime>
#include <QScrollArea>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <string_view>

namespace pennaro::test {

// Lets a page's nested layouts and its scroll area settle, as a running event loop does between
// frames: a scroll area takes in its content's new height only on a later turn of the loop.
inline void settleLayout()
{
    layOut();
    QTest::qWait(50);
    layOut();
}

// A screenshot of a page's whole scrolling column, beyond what the window shows.
inline bool saveWholePage(QWidget* page, const QString& name)
{
    auto* scroll = page->findChild<QScrollArea*>();
    return scroll && scroll->widget()->grab().save(screensDir() + QLatin1Char('/') + name);
}

inline Decimal decimal(const char* text) { return *Decimal::parse(std::string_view(text)); }

// A closed round trip of a Taiwan stock (or, with dollars, a US stock at 32 TWD per USD) with its
// fees and taxes worked out by the calculator.
struct RoundTrip {
    QString symbol = QStringLiteral("2330");
    QDateTime opened;
    QDateTime closed;
    const char* entry = "100";
    const char* exit = "110";
    const char* quantity = "1000";
    const char* stop = nullptr;
    const char* highest = nullptr; // after entry; with lowest, an exit sample
    const char* lowest = nullptr;
    QStringList strategies;
    QStringList mistakes;
    std::int64_t account = 1;
    bool dollars = false;
    bool shortSide = false;
};

// A fresh journal for each test function and a main window to show one screen of it in.
class ScreenOnJournal
{
public:
    AppDatabase& db() { return *_db; }
    MainWindow* window() { return _window.get(); }

    // For init(): an empty journal in a file of its own.
    void newJournal()
    {
        const QString file = QStringLiteral("journal%1.sqlite").arg(++_journals);
        _db = std::make_unique<AppDatabase>(_dir.filePath(file));
    }
    // For cleanup(): the window, then the journal it shows.
    void close()
    {
        _window.reset();
        _db.reset();
    }
    // Shows page as the top page of a new window of the given size; false when it never appeared.
    bool show(QWidget* page, QSize size)
    {
        _window = std::make_unique<MainWindow>();
        _window->pushPage(page);
        _window->resize(size);
        _window->show();
        return QTest::qWaitForWindowExposed(_window.get());
    }

private:
    QTemporaryDir _dir;
    int _journals = 0;
    std::unique_ptr<AppDatabase> _db;
    std::unique_ptr<MainWindow> _window;
};

inline std::int64_t addRoundTrip(AppDatabase& db, const RoundTrip& trip)
{
    RoundTripArgs args;
    args.symbol = trip.symbol;
    args.assetClass = trip.dollars ? AssetClass::stockUs : AssetClass::stockTw;
    args.direction = trip.shortSide ? Direction::short_ : Direction::long_;
    args.quoteCurrency = trip.dollars ? QStringLiteral("USD") : QStringLiteral("TWD");
    args.fxToTwd = trip.dollars ? decimal("32") : decimal("1");
    args.fxToUsd = trip.dollars ? decimal("1") : decimal("0.03125");
    args.entryPrice = decimal(trip.entry);
    args.exitPrice = decimal(trip.exit);
    args.quantity = decimal(trip.quantity);
    args.openedAt = trip.opened;
    args.closedAt = trip.closed.isValid() ? trip.closed : trip.opened.addSecs(3600);
    if (trip.stop)
        args.stopLoss = decimal(trip.stop);
    args.strategyTags = trip.strategies;
    args.mistakeTags = trip.mistakes;
    TradesCompanion row = buildIntradayTradeCompanion(args, TaxCalculator());
    row.accountId = trip.account;
    if (trip.highest && trip.lowest) {
        row.mfePrice = OptText(QString::fromLatin1(trip.highest));
        row.maePrice = OptText(QString::fromLatin1(trip.lowest));
    }
    return await(db.insertTrade(std::move(row)));
}

inline std::int64_t addOpenPosition(AppDatabase& db, const QString& symbol, const QDateTime& opened,
                                    const QStringList& mistakes = {})
{
    ActivePositionArgs args;
    args.symbol = symbol;
    args.quoteCurrency = QStringLiteral("TWD");
    args.fxToTwd = decimal("1");
    args.fxToUsd = decimal("0.03125");
    args.entryPrice = decimal("50");
    args.quantity = decimal("1000");
    args.openedAt = opened;
    args.mistakeTags = mistakes;
    return await(db.insertTrade(buildActiveIntradayCompanion(args)));
}

inline void setSetting(AppDatabase& db, const char* key, const QString& value)
{
    await(db.setSetting(QString::fromLatin1(key), value));
}

} // namespace pennaro::test

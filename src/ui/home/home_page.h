#pragma once

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_snapshot.h"
#include "ui/home/home_context.h"
#include "ui/home/month_figures.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace pennaro {

class AppDatabase;
class Watch;
class DayPanel;
class FloatingActionButton;
class FxService;
class HomeTitleBar;
class MenuPopup;
class MonthBar;
class MonthCalendar;
class OpenPositionsPanel;
class RiskBanners;
class RestoreBanner;
class StatsRow;
struct MenuEntry;

// The first screen and the hub of the application: the month calendar of realised results for the
// chosen account, the month's summary cards, and the ways to every other screen. Everything shown
// is recomputed from the last trade list the database delivered and the state below.
class HomePage final : public QWidget
{
    Q_OBJECT

public:
    // The screens this one opens. An empty factory marks a screen this build does not have yet;
    // its menu entry or button is then shown disabled.
    struct Destinations {
        std::function<QWidget*()> addTrade;
        std::function<QWidget*()> search;
        std::function<QWidget*()> analytics;
        std::function<QWidget*()> insights;
        std::function<QWidget*()> risk;
        std::function<QWidget*()> importCsv;
        std::function<QWidget*()> settings;
        std::function<QWidget*()> accounts;
        std::function<QWidget*(const Trade&)> editTrade;
    };

    HomePage(AppDatabase& db, FxService& fx, QWidget* parent = nullptr);
    ~HomePage() override;

    // The window shell, which knows every screen, names the ones this page opens.
    const Destinations& destinations() const { return _destinations; }
    void setDestinations(Destinations destinations);

    // What the parts of this screen (day panel, open positions, banners, dialogs) work from.
    HomeContext context() const;

    // Takes a delivery of the trades watch: sums the visible month, then redraws. Public so that a
    // benchmark can measure the delivery path without a database.
    void applySnapshot(const TradeSnapshotPtr& snapshot);
    // applySnapshot of a list made by hand (tests).
    void applyTrades(const QList<Trade>& trades);
    // The pending restore file whose banner this page shows (beside the journal in the documents
    // folder unless told otherwise).
    void setPendingRestoreFile(const QString& path);

    // The snapshot shown, none before the first delivery.
    const TradeSnapshotPtr& snapshot() const { return _snapshot; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct State {
        QString _displayCurrency = QStringLiteral("TWD");
        QDate _visibleMonth;
        std::optional<QDate> _selectedDay;
        std::optional<Decimal> _capitalTwd;
        std::optional<Decimal> _capitalUsd;
        QString _selectedAccount = QStringLiteral("all");
        QList<Account> _accounts;
        double _dailyLossLimit = 0;
        int _lossStreakLimit = 3;
        TaxCalculator _taxCalc;
        QString _cardTimeFormat = QStringLiteral("MM/dd HH:mm");
    };

    // Derived values of the state.
    std::optional<QList<std::int64_t>> _accountIds() const;
    std::optional<Decimal> _capital() const;
    // The account the trade entry and import screens start with: the selected one, none for "all".

    // Loads; each applies its result only while the page exists.
    void _loadDisplayCurrency(std::function<void()> then = {});
    void _loadAccounts(std::function<void()> then = {});
    void _loadCapital();
    void _applyCapital(std::optional<QString> amountText, std::optional<QString> currency, int load);
    void _loadRisk();
    void _loadFees();

    // Navigation.
    void _openPage(const std::function<QWidget*()>& factory, std::function<void()> afterwards);
    void _openAddTrade();
    void _openSearch();
    void _openAnalytics();
    void _openInsights();
    void _openRisk();
    void _openImport();
    void _openSettings();
    void _openAccounts();
    void _openEditTrade(const Trade& trade);

    // User actions.
    void _chooseAccount(const QString& value);
    void _chooseMenu(const QString& value);
    void _setDisplayCurrency(const QString& currency);
    void _changeMonth(int months);
    void _pickMonth();
    void _setVisibleMonth(QDate firstDay);
    void _selectDay(QDate day);
    void _editCapital();
    void _onTradesError(const QString& message);

    // Bringing the widgets in line with the state.
    void rebuild();
    void _refreshFigures();
    void _topBar();
    QList<MenuEntry> _mainMenu() const;
    QList<MenuEntry> _accountDropdown();
    void _monthNav();
    void _statsRow();
    void _calendar();
    void _parts();
    void _applyLayout();

    QWidget* _buildBody();
    QWidget* _dbErrorView();

    static std::optional<Decimal> _tryDec(const std::optional<QString>& text);

    AppDatabase& _db;
    FxService& _fx;
    State _s;
    Destinations _destinations;

    // The last snapshot the trades watch delivered and what was computed from it.
    TradeSnapshotPtr _snapshot;
    // The month in view, read on its own until the whole journal has been read.
    QPointer<Watch> _monthWatch;
    void _watchMonth();
    MonthFigures _figures;
    bool _figuresStale = true;
    QDate _figuresMonth;
    QDate _figuresToday;
    QString _figuresAccount;
    QString _figuresCurrency;
    std::optional<QString> _dbError;
    int _capitalLoads = 0; // the newest capital load; older ones that finish late are dropped

    QStackedWidget* _stack = nullptr;
    QWidget* _body = nullptr;
    QScrollArea* _bodyScroll = nullptr;
    QWidget* _errorView = nullptr;
    QLabel* _errorText = nullptr;
    QPushButton* _errorSettings = nullptr;
    HomeTitleBar* _titleBar = nullptr;
    QWidget* _content = nullptr; // everything under the title bar
    RiskBanners* _banners = nullptr;
    RestoreBanner* _restoreBanner = nullptr;
    OpenPositionsPanel* _openPositions = nullptr;
    StatsRow* _stats = nullptr;
    MonthBar* _monthBar = nullptr;
    QBoxLayout* _split = nullptr;
    QWidget* _calendarCard = nullptr;
    MonthCalendar* _calendarView = nullptr;
    DayPanel* _dayPanel = nullptr;
    FloatingActionButton* _addButton = nullptr;
};

} // namespace pennaro

/*
 * Keeps the view state of the home screen, fills it from the database and the rate service, and
 * redraws after changes. The loads answer asynchronously: each writes its part of _s and calls
 * rebuild(), so the page is usable before all of them are in. Trades arrive as snapshots through
 * applySnapshot, which marks the month's figures stale; _refreshFigures then recomputes them only
 * when something they depend on has changed. The capital depends on the selected account and on an
 * exchange rate, so it is loaded after the accounts, and its loads are numbered so that a late
 * answer cannot overwrite a newer one.
 */
#include "ui/home/home_page.h"

#include "ui/home/risk_banners.h"

#include "ui/widgets/page_stack.h"
#include "ui/widgets/floating_action_button.h"
#include "ui/widgets/snack_bar.h"
#include "data/app_database.h"
#include "domain/analytics/analytics_inputs.h"
#include "domain/trading/settings_keys.h"
#include "services/fx_service.h"
#include "ui/home/capital_dialog.h"
#include "ui/home/home_values.h"
#include "ui/home/month_picker_dialog.h"

#include <QFrame>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace pennaro {
namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

// The fetched TWD per USD, or offline the program's fixed rate, as the analysis screens state it.
Decimal twdPerUsdOf(const std::optional<FxSnapshot>& usd)
{
    // A rate of zero or less is refused like a missing one, because _applyCapital divides by the
    // result.
    return usd && usd->toTwd.sign() > 0 ? usd->toTwd : fixedTwdPerUsd();
}

} // namespace

HomePage::HomePage(AppDatabase& db, FxService& fx, QWidget* parent) : QWidget(parent), _db(db), _fx(fx)
{
    setObjectName(QStringLiteral("HomePage"));
    const QDate today = QDate::currentDate();
    // _visibleMonth is kept on the first of its month, here and in _setVisibleMonth; month steps
    // and the figures cache rely on that one form.
    _s._visibleMonth = QDate(today.year(), today.month(), 1);
    _s._selectedDay = today;

    _stack = new QStackedWidget(this);
    _body = _buildBody();
    _errorView = _dbErrorView();
    // A window too low for every part scrolls the page instead of squeezing the calendar.
    _bodyScroll = new QScrollArea(_stack);
    _bodyScroll->setObjectName(QStringLiteral("homeScroll"));
    _bodyScroll->setFrameShape(QFrame::NoFrame);
    _bodyScroll->setWidgetResizable(true);
    _bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bodyScroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the body from here on.
    _bodyScroll->setWidget(_body);
    _stack->addWidget(_bodyScroll);
    _stack->addWidget(_errorView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);

    _addButton = new FloatingActionButton(Icon::plus, QStringLiteral("新增交易"), this);
    _addButton->setObjectName(QStringLiteral("addTradeButton"));
    _addButton->setMargin(home::sideMargin);
    keepClearOfSnackBar(_addButton);
    connect(_addButton, &FloatingActionButton::clicked, this, &HomePage::_openAddTrade);

    // Only while this page is the one shown: hidden pages take no shortcuts.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &HomePage::_openSearch);

    // Draws the defaults of State once, before the loads below have answered.
    rebuild();
    // The month in view first, then everything: a large journal shows its month at once, and
    // changes made to it while the rest is still being read.
    _watchMonth();
    _db.watchTradeSnapshot(
        this,
        [this](const TradeSnapshotPtr& snapshot) {
            // The whole journal includes the month in view, so the separate month watch is
            // retired. With _monthWatch null, _setVisibleMonth no longer starts a new one either.
            if (_monthWatch)
                _monthWatch->deleteLater();
            _monthWatch = nullptr;
            applySnapshot(snapshot);
        },
        [this](const QString& message) { _onTradesError(message); });
    // The order matters: _loadCapital reads the selected account, which _loadAccounts sets. Both
    // steps also call their continuation on failure, so one failed read does not keep the capital
    // from loading.
    _loadDisplayCurrency([this] { _loadAccounts([this] { _loadCapital(); }); });
    _loadRisk();
    _loadFees();
}

HomePage::~HomePage() = default;

void HomePage::setDestinations(Destinations destinations)
{
    _destinations = std::move(destinations);
    rebuild();
}

// ---- state -------------------------------------------------------------------------------------

std::optional<QList<std::int64_t>> HomePage::_accountIds() const
{
    // None means no filter at all. A selected "12" becomes a list holding just 12.
    if (_s._selectedAccount == home::allAccounts)
        return std::nullopt;
    return QList<std::int64_t>{_s._selectedAccount.toLongLong()};
}

std::optional<Decimal> HomePage::_capital() const
{
    // Both amounts are filled by the same load, so switching the display currency shows the other
    // one at once, without waiting for a rate.
    return _s._displayCurrency == home::usd ? _s._capitalUsd : _s._capitalTwd;
}

HomeContext HomePage::context() const
{
    // A copy of the state as it is now: whoever keeps it does not see later changes and has to be
    // given a new one.
    HomeContext context;
    context.db = &_db;
    context.fx = &_fx;
    context.displayCurrency = _s._displayCurrency;
    context.selectedAccount = _s._selectedAccount;
    context.accountIds = _accountIds();
    context.visibleMonth = _s._visibleMonth;
    context.selectedDay = _s._selectedDay;
    context.capital = _capital();
    context.dailyLossLimit = _s._dailyLossLimit;
    context.lossStreakLimit = _s._lossStreakLimit;
    context.taxCalc = _s._taxCalc;
    context.cardTimeFormat = _s._cardTimeFormat;
    return context;
}

std::optional<Decimal> HomePage::_tryDec(const std::optional<QString>& text)
{
    // Missing text and text of blanks only both give none, before anything is parsed.
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return Decimal::parse(trimmed);
}

// ---- loads -------------------------------------------------------------------------------------

void HomePage::_loadDisplayCurrency(std::function<void()> then)
{
    _db.getSetting(key(keys::displayCurrency))
        .then(this,
              [this, then](const std::optional<QString>& stored) {
                  const QString currency = stored ? stored->trimmed() : QString();
                  // Any other stored text is ignored and the currency already in _s stays.
                  if (currency == home::usd || currency == home::twd) {
                      _s._displayCurrency = currency;
                      rebuild();
                  }
                  if (then)
                      then();
              })
        .onFailed(this, [then] {
            // The chain goes on after a failed read, with the currency already in _s.
            if (then)
                then();
        });
}

void HomePage::_loadAccounts(std::function<void()> then)
{
    _db.getAccounts()
        .then(this,
              [this, then](const QList<Account>& accounts) {
                  // The stored selection can only be judged against the account list, so it is
                  // read second, and both are applied in one step.
                  _db.getSelectedAccount()
                      .then(this,
                            [this, then, accounts](const QString& stored) {
                                _s._accounts = accounts;
                                // A selection whose account no longer exists falls back to all
                                // accounts: with accounts 3 and 5, a stored "7" becomes "all"
                                // while "5" is kept.
                                bool known = stored == home::allAccounts;
                                for (const Account& account : accounts)
                                    known = known || QString::number(account.id) == stored;
                                _s._selectedAccount = known ? stored : home::allAccounts;
                                rebuild();
                                if (then)
                                    then();
                            })
                      .onFailed(this, [then] {
                          if (then)
                              then();
                      });
              })
        .onFailed(this, [then] {
            if (then)
                then();
        });
}

void HomePage::_loadCapital()
{
    // Each load takes a number, and its answers count only while that number is the newest. If the
    // account changes twice quickly, load 4 may answer after load 5 and is then dropped.
    const int load = ++_capitalLoads;
    // Taken once at the start, so every later step of this load works on the same account choice.
    const auto ids = _accountIds();
    _db.getAccounts().then(this, [this, load, ids](const QList<Account>& accounts) {
        if (load != _capitalLoads)
            return;
        // First tried without a rate, so that the rate service is asked here only when the
        // accounts cannot be added otherwise.
        const std::optional<CapitalAmount> own = capitalOfAccounts(accounts, ids, std::nullopt);
        if (!own) {
            // The accounts give no capital, so the amount from the settings is used. A newer load
            // is noticed inside _applyCapital, which is why there is no check here.
            _db.getCapital().then(this, [this, load](const std::optional<ops::Capital>& stored) {
                if (stored)
                    _applyCapital(stored->amount, stored->currency, load);
                else
                    _applyCapital(std::nullopt, std::nullopt, load);
            });
            return;
        }
        if (own->amount) {
            _applyCapital(own->amount->toString(), own->currency, load);
            return;
        }
        // The accounts mix TWD and USD: they are added through the current rate.
        _fx.ratesFor(home::usd).then(this, [this, load, accounts, ids](const std::optional<FxSnapshot>& usd) {
            // The same sum again, now with a rate. If there is still no amount, text stays empty
            // and _applyCapital clears the capital.
            const std::optional<CapitalAmount> converted = capitalOfAccounts(accounts, ids, twdPerUsdOf(usd));
            std::optional<QString> text;
            if (converted && converted->amount)
                text = converted->amount->toString();
            _applyCapital(text, converted ? converted->currency : home::twd, load);
        });
    });
}

void HomePage::_applyCapital(std::optional<QString> amountText, std::optional<QString> currency, int load)
{
    if (load != _capitalLoads)
        return;
    // Text that gives no amount is treated like no capital: both values are cleared, so the amount
    // of the previous account does not stay on screen.
    const std::optional<Decimal> amount = _tryDec(amountText);
    if (!amount) {
        _s._capitalTwd.reset();
        _s._capitalUsd.reset();
        rebuild();
        return;
    }
    // An amount without a currency counts as TWD.
    const bool inUsd = currency.value_or(home::twd) == home::usd;
    const auto apply = [this, load, amount = *amount, inUsd](const std::optional<FxSnapshot>& usd) {
        // Checked again because a newer load may have started while the rate was being fetched.
        if (load != _capitalLoads)
            return;
        const Decimal rate = twdPerUsdOf(usd);
        // The amount keeps its exact value in its own currency and only the other side is
        // converted. At a rate of 30, 1000 USD gives 30000 TWD, and 30000 TWD gives 1000 USD.
        _s._capitalTwd = inUsd ? amount * rate : amount;
        _s._capitalUsd = inUsd ? amount : amount.divide(rate, 10);
        rebuild();
    };
    _fx.ratesFor(home::usd).then(this, apply);
}

void HomePage::_loadRisk()
{
    _db.getSetting(key(keys::riskDailyLossLimit)).then(this, [this](const std::optional<QString>& stored) {
        // ok stays false when nothing is stored, so missing and unreadable text both end at the
        // default on the line that tests it.
        bool ok = false;
        const double limit = stored ? stored->trimmed().toDouble(&ok) : 0;
        _s._dailyLossLimit = ok ? limit : 0;
        rebuild();
    });
    _db.getSetting(key(keys::riskLossStreak)).then(this, [this](const std::optional<QString>& stored) {
        bool ok = false;
        const int limit = stored ? stored->trimmed().toInt(&ok) : 3;
        // A stored "0" parses and is kept, which turns the check off, while "abc" or no value
        // gives 3.
        _s._lossStreakLimit = ok ? limit : 3;
        rebuild();
    });
}

void HomePage::_loadFees()
{
    _db.getFeeSettings().then(this, [this](const QMap<QString, QString>& fees) {
        _s._taxCalc = TaxCalculator::fromMap(fees);
        rebuild();
    });
}

// ---- the trades watch --------------------------------------------------------------------------

void HomePage::applySnapshot(const TradeSnapshotPtr& snapshot)
{
    // The previous snapshot is replaced before the figures are marked stale, so the next
    // computation reads the new trades.
    _snapshot = snapshot;
    // A row that could not be read is reported as a failed read; the next good snapshot clears it.
    if (_snapshot && !_snapshot->damaged().isEmpty())
        _dbError = _snapshot->damaged().first().message;
    else
        _dbError.reset();
    // The comparison in _refreshFigures does not look at the snapshot; without this flag new
    // trades would appear beside the old totals.
    _figuresStale = true;
    rebuild();
}

void HomePage::applyTrades(const QList<Trade>& trades) { applySnapshot(TradeSnapshot::of(trades)); }

void HomePage::setPendingRestoreFile(const QString& path) { _restoreBanner->setPendingFile(path); }

void HomePage::_onTradesError(const QString& message)
{
    // The last snapshot is kept. The message goes away with the next delivery that has no damaged
    // rows.
    _dbError = message;
    rebuild();
}

void HomePage::_refreshFigures()
{
    const QDate today = QDate::currentDate();
    // Today is part of the comparison, so a page left open past midnight computes its figures
    // again at the next refresh.
    const bool current = !_figuresStale && _figuresMonth == _s._visibleMonth && _figuresToday == today &&
                         _figuresAccount == _s._selectedAccount && _figuresCurrency == _s._displayCurrency;
    if (current)
        return;
    // The inputs are recorded before the computation, so one that fails is not repeated on every
    // rebuild with the same inputs.
    _figuresStale = false;
    _figuresMonth = _s._visibleMonth;
    _figuresToday = today;
    _figuresAccount = _s._selectedAccount;
    _figuresCurrency = _s._displayCurrency;
    if (!_snapshot) {
        _figures = MonthFigures{};
        return;
    }
    try {
        _figures = computeMonthFigures(
            *_snapshot, _s._selectedAccount, _s._visibleMonth, today, _s._displayCurrency);
    } catch (const std::exception& error) {
        // A stored amount that is not a number would make every total wrong: say so instead.
        _figures = MonthFigures{};
        _dbError = QString::fromUtf8(error.what());
    }
}

// ---- navigation --------------------------------------------------------------------------------

void HomePage::_openPage(const std::function<QWidget*()>& factory, std::function<void()> afterwards)
{
    PageStack* stack = PageStack::of(this);
    // Tested before the factory runs, so no page is created that has no stack to go to.
    if (!factory || stack == nullptr)
        return;
    QWidget* page = factory();
    if (page == nullptr)
        return;
    // The settings and accounts screens pass a callback here to reload what can be changed on
    // them; the other screens are pushed without one.
    if (afterwards)
        stack->pushPage(page, this, std::move(afterwards));
    else
        stack->pushPage(page);
}

void HomePage::_openAddTrade() { _openPage(_destinations.addTrade, {}); }

void HomePage::_openSearch() { _openPage(_destinations.search, {}); }

void HomePage::_openAnalytics() { _openPage(_destinations.analytics, {}); }

void HomePage::_openInsights() { _openPage(_destinations.insights, {}); }

void HomePage::_openRisk() { _openPage(_destinations.risk, {}); }

void HomePage::_openImport() { _openPage(_destinations.importCsv, {}); }

void HomePage::_openSettings()
{
    // The settings screen also changes the fees (used here to fill pending orders) and, through its
    // accounts card, the accounts.
    _openPage(_destinations.settings, [this] {
        _restoreBanner->refresh(); // a restore may have been scheduled there
        _loadRisk();
        _loadFees();
        // Accounts before capital, as in the constructor: the selected account may have been
        // removed, and the capital must then follow the fallback to all accounts.
        _loadAccounts([this] { _loadCapital(); });
    });
}

void HomePage::_openAccounts()
{
    _openPage(_destinations.accounts, [this] { _loadAccounts([this] { _loadCapital(); }); });
}

void HomePage::_openEditTrade(const Trade& trade)
{
    // The test has to be made here: the lambda handed to _openPage is never empty, so the check
    // there would pass, and calling an empty factory would throw.
    if (_destinations.editTrade)
        _openPage([this, trade] { return _destinations.editTrade(trade); }, {});
}

// ---- user actions ------------------------------------------------------------------------------

void HomePage::_chooseAccount(const QString& value)
{
    // The manage entry shares the list with the accounts but is an action, so it returns before
    // the selection is changed or stored.
    if (value == home::manageAccounts) {
        _openAccounts();
        return;
    }
    _s._selectedAccount = value;
    rebuild();
    // The capital follows the account whether or not the choice could be stored.
    _db.setSelectedAccount(value).then(this, [this](const QFuture<void>&) { _loadCapital(); });
}

void HomePage::_chooseMenu(const QString& value)
{
    // A value that matches none of the entries does nothing.
    if (value == QLatin1String("analytics"))
        _openAnalytics();
    else if (value == QLatin1String("insights"))
        _openInsights();
    else if (value == QLatin1String("risk"))
        _openRisk();
    else if (value == QLatin1String("import"))
        _openImport();
    else if (value == QLatin1String("settings"))
        _openSettings();
    else if (value == QLatin1String("twd"))
        _setDisplayCurrency(home::twd);
    else if (value == QLatin1String("usd"))
        _setDisplayCurrency(home::usd);
}

void HomePage::_setDisplayCurrency(const QString& currency)
{
    _s._displayCurrency = currency;
    rebuild();
    // The continuation takes the QFuture itself, so Qt runs it after a failed write too. The
    // screen has already switched by then and keeps the new currency for this session.
    _db.setSetting(key(keys::displayCurrency), currency).then(this, [this](const QFuture<void>&) {
        _loadCapital();
    });
}

// Starting from the first of a month, addMonths never has to shorten the day: one step back from 1
// March is 1 February, and one step on from 1 December is 1 January of the next year.
void HomePage::_changeMonth(int months) { _setVisibleMonth(_s._visibleMonth.addMonths(months)); }

void HomePage::_pickMonth()
{
    auto* dialog = new MonthPickerDialog(_s._visibleMonth, QDate::currentDate(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The result is read in finished because open() returns at once. The dialog is still alive at
    // that point; its deletion on close is deferred to the event loop.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (const std::optional<QDate> month = dialog->chosenMonth())
            _setVisibleMonth(*month);
    });
    dialog->open();
}

void HomePage::_setVisibleMonth(QDate firstDay)
{
    _s._visibleMonth = QDate(firstDay.year(), firstDay.month(), 1);
    // The selected day belongs to the month being left. If it stayed set, the day panel would find
    // no trade that is in both the new month and on that day.
    _s._selectedDay.reset();
    // A month watch exists only until the whole journal is in. While it does, it must move to the
    // new month, or that month would stay empty until then.
    if (_monthWatch)
        _watchMonth();
    rebuild();
}

void HomePage::_watchMonth()
{
    // One month is watched at a time. deleteLater leaves the old watch alive until control is back
    // in the event loop.
    if (_monthWatch)
        _monthWatch->deleteLater();
    _monthWatch = _db.watchTradesOfMonth(
        this, _s._visibleMonth, QDate::currentDate(), [this](const TradeSnapshotPtr& month) {
            // Only until the whole journal has come.
            if (!_snapshot || _snapshot->generation() == 0)
                applySnapshot(month);
        });
}

void HomePage::_selectDay(QDate day)
{
    _s._selectedDay = day;
    rebuild();
}

void HomePage::_editCapital()
{
    // The save may have gone to an account or to the settings, so the capital is worked out again
    // from the start instead of taking over the amount entered.
    editCapital(this, context(), [this] { _loadCapital(); });
}

} // namespace pennaro

/*
 * Holds the form for a new trade or for editing a stored one. Typed text stays in the widgets of
 * TradeFormView, while choices, times, tags and loaded data live in State; a change updates State
 * where needed and then calls render. The constructor connects the form, fills it from the trade,
 * takes two snapshots and only then starts the database and rate requests, whose replies may find
 * the form already changed. _costSnapshot decides whether stored costs can be kept, and
 * _formSnapshot records what the form holds. Code after a dialog checks that the page still
 * exists.
 */
#include "ui/add_trade/add_trade_page.h"

#include "domain/trading/datetime.h"

#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/discard_dialog.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_bar.h"
#include "ui/theme/icons.h"
#include "data/app_database.h"
#include "data/storage_errors.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/trade_service.h"
#include "domain/trading/trade_tags.h"
#include "services/fx_service.h"
#include "ui/add_trade/choice_toggle.h"
#include "ui/add_trade/date_time_picker.h"
#include "ui/add_trade/entry_dialog.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/rating_row.h"
#include "ui/add_trade/screenshot_section.h"
#include "ui/add_trade/tag_section.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"
#include "ui/add_trade/trade_form_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pennaro {

using entry::tryDec;

namespace {

constexpr int kWideFrom = 900; // wider than this, the two columns stand side by side

// Now, to the second: the stored time has whole seconds, and the row hash must match it.
QDateTime nowToTheSecond()
{
    // The clock is read once, so date and time belong to the same moment even at midnight.
    // 14:05:09.734 becomes 14:05:09.000.
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

} // namespace

// A filled editing makes this an edit of that trade, and preferredAccount then has no effect;
// without it the form starts a new trade.
AddTradePage::AddTradePage(AppDatabase& db, FxService& fx, std::optional<Trade> editing,
                           std::optional<std::int64_t> preferredAccount, QWidget* parent)
    : QWidget(parent), _db(db), _fx(fx), _editing(std::move(editing)), _preferredAccount(preferredAccount),
      _state(std::make_unique<State>())
{
    setObjectName(QStringLiteral("AddTradePage"));
    State& s = *_state;
    s._openedAt = nowToTheSecond();
    // The built-in tags can be chosen at once; the lists from the database replace them when
    // _loadTags gets its replies.
    s._strategyOptions = builtInStrategyTags();
    s._mistakeOptions = builtInMistakeTags();

    auto* appBar = new QFrame(this);
    appBar->setProperty("variant", QStringLiteral("appBar"));
    appBar->setFixedHeight(64);
    _back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), appBar);
    _back->setObjectName(QStringLiteral("backButton"));
    _title = new QLabel(appBar);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setProperty("variant", QStringLiteral("title"));
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 0, 24, 0);
    bar->setSpacing(8);
    bar->addWidget(_back);
    bar->addWidget(_title, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _form = new TradeFormView(scroll);
    _form->setAutoFillBackground(true);
    scroll->setWidget(_form);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    column->addWidget(scroll, 1);

    // Connected before _prefill, so texts set there may already reach the handlers. The
    // instruments are still empty at that point, so a symbol set by _prefill cannot pull in a
    // point value from them.
    connectForm();
    const QString imagesFolder = QString::fromLatin1(keys::folderImages);
    _form->screenshots->setFolderMemory(
        [this, imagesFolder] { return _db.getSetting(imagesFolder); },
        [this, imagesFolder](const QString& folder) { _db.setSetting(imagesFolder, folder); });
    connect(_back, &QToolButton::clicked, this, &AddTradePage::_leave);
    // Esc takes the same way out as the back button, so both ask before changes are lost.
    closeOnEscape(this, [this] { _leave(); });
    const auto shortcut = [this](const QKeySequence& keys, void (AddTradePage::*action)()) {
        auto* key = new QShortcut(keys, this);
        // The keys work while the focus is on the page or inside it, and not when it is elsewhere
        // in the window.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &AddTradePage::_save);
    // Qt tells the main Return key from the Enter key of the number pad, so each needs its own
    // shortcut.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &AddTradePage::_save);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), &AddTradePage::_save);

    if (_editing)
        _prefill(*_editing);
    // Must come after _prefill and before any edit: _keptCosts later compares against these values
    // to see whether the stored fee and tax still fit.
    _openedCosts = _costSnapshot();
    render();
    // Taken after render, so anything the first drawing settles counts as part of the opened form.
    // _loadAccounts may take it again once the account is known.
    _openedSnapshot = _formSnapshot();
    // An edit keeps the rates stored with its trade, which _prefill has set. Only a change of the
    // asset class makes it ask for new ones.
    if (!_editing) {
        // After the first frame: the form shows at once, whatever the rate service does.
        QMetaObject::invokeMethod(this, &AddTradePage::_fetchFx, Qt::QueuedConnection);
    }
    _loadTags();
    _loadFees();
    _loadAccounts();
    if (_editing) {
        _db.fillCountOf(_editing->id).then(this, [this](int fills) {
            _state->_fillCount = fills;
            render();
        });
    }
}

// Destroying the unique_ptr needs the complete State type, which is known here.
AddTradePage::~AddTradePage() = default;

// Handlers write the choice into State first and redraw afterwards, so render sees the new value.
// Several lambdas hold a reference to State, so _state must go on pointing to the same object for
// as long as the page lives.
void AddTradePage::connectForm()
{
    State& s = *_state;
    TradeFormView* f = _form;
    const auto redraw = [this] { render(); };
    // These texts are kept by the fields themselves, so a change needs only a redraw. The note is
    // left out: typing in it redraws nothing, and the snapshot reads it directly.
    for (LabeledField* field : {f->pointValue,
                                f->quantity,
                                f->price,
                                f->entryPrice,
                                f->exitPrice,
                                f->leverage,
                                f->stopLoss,
                                f->highestPrice,
                                f->lowestPrice})
        connect(field, &LabeledField::textChanged, this, redraw);
    connect(f->takeProfits, &TakeProfitFields::changed, this, redraw);
    connect(f->symbol, &LabeledField::textChanged, this, &AddTradePage::_onSymbolChanged);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so code that
    // sets the box does not come back here. An index outside the loaded accounts leaves the
    // account as it was.
    connect(f->account, &QComboBox::activated, this, [this, &s](int index) {
        if (index >= 0 && index < s._accounts.size())
            s._accountId = s._accounts.at(index).id;
        render();
    });
    connect(f->assetClass, &QComboBox::activated, this, &AddTradePage::_onAssetClassChanged);
    connect(f->roundTrip, &CheckRow::clicked, this, &AddTradePage::_onIntradayToggled);
    connect(f->etf, &CheckRow::clicked, this, [this, &s](bool on) {
        s._isEtf = on;
        render();
    });
    // The box's position picks the value, so its entries must stand in the order of
    // TradeKindX::values.
    connect(f->kind, &QComboBox::activated, this, [this, &s](int index) {
        if (index >= 0 && index < static_cast<int>(TradeKindX::values.size()))
            s._kind = TradeKindX::values[index];
        render();
    });
    // The index is used directly, so the toggle's positions must match SideX::values in order and
    // number. The same holds for the direction toggle and DirectionX::values, and for the status
    // buttons and TradeStatusX::values.
    connect(f->side, &ChoiceToggle::chosen, this, [this, &s](int index) {
        s._side = SideX::values[index];
        render();
    });
    // Both rows set the same flag, so a tick made for a single execution carries over to a round
    // trip and back.
    for (CheckRow* dayTrade : {f->executionDayTrade, f->roundTripDayTrade}) {
        connect(dayTrade, &CheckRow::clicked, this, [this, &s](bool on) {
            s._dayTrade = on;
            render();
        });
    }
    for (int i = 0; i < f->statusButtons.size(); ++i) {
        connect(f->statusButtons.at(i), &QPushButton::clicked, this, [this, &s, i] {
            s._status = TradeStatusX::values[i];
            render();
        });
    }
    connect(f->direction, &ChoiceToggle::chosen, this, [this, &s](int index) {
        s._direction = DirectionX::values[index];
        render();
    });
    connect(f->openedAt, &TimeRow::clicked, this, &AddTradePage::_pickDateTime);
    connect(f->closedAt, &TimeRow::clicked, this, &AddTradePage::_pickClosedAt);
    // The error belongs to the exit time, so it goes together with it.
    connect(f->closedAt, &TimeRow::clearClicked, this, [this, &s] {
        s._closedAt.reset();
        s._closedAtError.clear();
        render();
    });
    connect(f->strategyTags, &TagSection::tagClicked, this, [this](const QString& tag) {
        _toggleTag(true, tag);
    });
    connect(f->mistakeTags, &TagSection::tagClicked, this, [this](const QString& tag) {
        _toggleTag(false, tag);
    });
    connect(f->strategyTags, &TagSection::addRequested, this, [this] { _addCustomTag(true); });
    connect(f->mistakeTags, &TagSection::addRequested, this, [this] { _addCustomTag(false); });
    connect(f->rating, &RatingRow::starClicked, this, [this, &s](int star) {
        // Clicking the current rating takes it away: with 3 stars set, star 3 gives 0 and star 5
        // gives 5.
        s._rating = s._rating == star ? 0 : star;
        render();
    });
    connect(f->rating, &RatingRow::clearClicked, this, [this, &s] {
        s._rating = 0;
        render();
    });
    connect(f->screenshots, &ScreenshotSection::imagesAdded, this, [this, &s](const QStringList& paths) {
        s._imagePaths += paths;
        render();
    });
    connect(f->screenshots, &ScreenshotSection::removeRequested, this, [this, &s](int index) {
        // Removal goes by position, so if the same path was added twice only the chosen one goes.
        if (index >= 0 && index < s._imagePaths.size())
            s._imagePaths.removeAt(index);
        render();
    });
    connect(f->save, &QPushButton::clicked, this, &AddTradePage::_save);
}

void AddTradePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page's width is compared, not the form's: 900 keeps one column, 901 gives two.
    _form->setWide(width() > kWideFrom);
}

// ---- loading ----

void AddTradePage::_fetchFx()
{
    // The currency is remembered with the request so the reply can be matched against the form.
    // Without rates State stays as it is, which after a change of asset class means no rates at
    // all.
    const QString currency = _state->_quoteCurrency;
    _fx.ratesFor(currency).then(this, [this, currency](const std::optional<FxSnapshot>& rates) {
        // A reply for a currency the form has since left would price the trade wrongly.
        if (!rates || currency != _state->_quoteCurrency)
            return;
        _state->_fxToTwd = rates->toTwd;
        _state->_fxToUsd = rates->toUsd;
    });
}

// The two requests are independent and may answer in either order. Each reply replaces its whole
// list of options, so the tags already chosen must be added back before the redraw.
void AddTradePage::_loadTags()
{
    _db.getTagList(QString::fromLatin1(keys::customStrategyTags), builtInStrategyTags())
        .then(this, [this](const QStringList& tags) {
            _state->_strategyOptions = tags;
            _offerChosenTags();
            render();
        });
    _db.getTagList(QString::fromLatin1(keys::customMistakeTags), builtInMistakeTags())
        .then(this, [this](const QStringList& tags) {
            _state->_mistakeOptions = tags;
            _offerChosenTags();
            render();
        });
}

// Appends the chosen tags that the options lack, so a trade's tag that is no longer in the stored
// list is still offered. Options A, B with B, C chosen become A, B, C; running it again adds
// nothing.
void AddTradePage::_offerChosenTags()
{
    State& s = *_state;
    for (const QString& tag : std::as_const(s._strategyTags)) {
        if (!s._strategyOptions.contains(tag))
            s._strategyOptions << tag;
    }
    for (const QString& tag : std::as_const(s._mistakeTags)) {
        if (!s._mistakeOptions.contains(tag))
            s._mistakeOptions << tag;
    }
}

void AddTradePage::_loadFees()
{
    _db.getFeeSettings().then(this, [this](const QMap<QString, QString>& fees) {
        _state->_taxCalc = TaxCalculator::fromMap(fees);
        render();
    });
}

void AddTradePage::_loadAccounts()
{
    _db.getAccounts().then(this, [this](const QList<Account>& accounts) {
        State& s = *_state;
        s._accounts = accounts;
        // An edited trade asks for its own account, a new one for the preferred account, if there
        // is one.
        const std::optional<std::int64_t> wanted =
            _editing ? std::optional(_editing->accountId) : _preferredAccount;
        const auto exists = [&accounts](std::int64_t id) {
            return std::any_of(
                accounts.begin(), accounts.end(), [id](const Account& a) { return a.id == id; });
        };
        // The account the form settles on by itself is no change of the user's.
        const bool untouched = !_hasUnsavedChanges();
        // If the wanted account no longer exists, the first one is taken; with no accounts at all
        // the id keeps its earlier value.
        if (wanted && exists(*wanted))
            s._accountId = *wanted;
        else if (!accounts.isEmpty())
            s._accountId = accounts.first().id;
        render();
        // If the user was faster than the reply, the old snapshot stays, so what was typed
        // meanwhile still counts as a change.
        if (untouched)
            _openedSnapshot = _formSnapshot();
    });
    // No redraw follows: the instruments are looked up only at the next change of the symbol.
    _db.getInstruments().then(
        this, [this](const QList<Instrument>& instruments) { _state->_instruments = instruments; });
}

// Turns the stored row back into form input. Missing optional texts become empty fields, and rates
// that cannot be read as numbers become none.
void AddTradePage::_prefill(const Trade& trade)
{
    State& s = *_state;
    TradeFormView* f = _form;
    s._assetClass = AssetClassX::fromCode(trade.assetClass);
    s._quoteCurrency = trade.quoteCurrency;
    s._fxToTwd = tryDec(trade.fxToTwd);
    s._fxToUsd = tryDec(trade.fxToUsd);
    s._openedAt = trade.openedAt.toDateTime();
    s._closedAt = trade.closedAt ? OptDateTime(trade.closedAt->toDateTime()) : std::nullopt;

    f->symbol->setText(trade.symbol);
    f->quantity->setText(trade.quantity);
    f->note->setPlainText(trade.note.value_or(QString()));
    f->stopLoss->setText(trade.stopLoss.value_or(QString()));
    f->highestPrice->setText(trade.mfePrice.value_or(QString()));
    f->lowestPrice->setText(trade.maePrice.value_or(QString()));
    // The row keeps its point value only inside its gross amount; without this a futures edit would
    // be recomputed at one TWD per point.
    if (s._assetClass == AssetClass::twFutures)
        f->pointValue->setText(contractMultiplier(trade).toString());

    s._rating = trade.rating ? static_cast<int>(*trade.rating) : 0;
    s._imagePaths = parseImagePaths(trade.imagePath);
    s._strategyTags = parseStrategyTags(trade.strategyTag);
    s._mistakeTags = parseMistakeTags(trade.mistakeTags);
    // A tag stored twice counts once, at its first place: A, B, A becomes A, B.
    s._strategyTags.removeDuplicates();
    s._mistakeTags.removeDuplicates();
    s._isEtf = parseEtfExtras(trade.extras);

    const TradeStatus status = TradeStatusX::fromCode(trade.status);
    // Only a closed trade without a realized result is a single execution. A closed trade with one
    // is a round trip, and so is a trade that is not closed, with or without a result.
    s._intraday = trade.realizedPnl.has_value() || status != TradeStatus::closed;
    if (!s._intraday) {
        // Any stored side other than "sell" is read as a buy.
        s._side = trade.side == QStringLiteral("sell") ? Side::sell : Side::buy;
        s._kind = TradeKindX::fromCode(trade.kind);
        s._dayTrade = TradeFlagX::isDayTrade(trade.tradeFlag);
        f->price->setText(trade.price);
    } else {
        s._status = status;
        s._direction = DirectionX::fromCode(storedCode(trade.direction));
        s._dayTrade = TradeFlagX::isDayTrade(trade.tradeFlag) && s._assetClass == AssetClass::stockTw;
        f->leverage->setText(trade.leverage.value_or(QString()));
        // The row has one price column: it fills the entry price of a round trip here, and the
        // plain price of a single execution above.
        f->entryPrice->setText(trade.price);
        f->exitPrice->setText(trade.exitPrice.value_or(QString()));
    }
    const QStringList targets = parseTakeProfits(trade.takeProfit);
    if (!targets.isEmpty())
        f->takeProfits->setTexts(targets);
    // Called already here so the trade's tags are offered on the first drawing; _loadTags repeats
    // it when its replies replace the lists.
    _offerChosenTags();
}

// ---- leaving ----

QStringList AddTradePage::_formSnapshot() const
{
    // Flattens the user's input into a list of texts that can be compared as a whole, so entries
    // must keep their order. Rates, fees and tag options are left out because they load by
    // themselves and are not the user's changes.
    const State& s = *_state;
    const TradeFormView* f = _form;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList snapshot{QString::number(s._accountId),
                         AssetClassX::code(s._assetClass),
                         SideX::code(s._side),
                         DirectionX::code(s._direction),
                         TradeStatusX::code(s._status),
                         TradeKindX::code(s._kind),
                         flag(s._dayTrade),
                         flag(s._intraday),
                         flag(s._isEtf),
                         QString::number(s._rating),
                         // The wall-clock text: a stored time read back at a fixed offset and the
                         // same time picked again as local time are the same choice.
                         datetime::isoWithMillis(s._openedAt),
                         s._closedAt ? datetime::isoWithMillis(*s._closedAt) : QString(),
                         s._imagePaths.join(u'\n'),
                         s._strategyTags.join(u'\n'),
                         s._mistakeTags.join(u'\n'),
                         f->note->toPlainText()};
    const auto fields = {f->pointValue,
                         f->symbol,
                         f->quantity,
                         f->price,
                         f->entryPrice,
                         f->exitPrice,
                         f->leverage,
                         f->stopLoss,
                         f->highestPrice,
                         f->lowestPrice};
    for (const LabeledField* field : fields)
        snapshot << field->text();
    // Added last because their number can vary; the entries before them keep their places. Texts
    // count as typed here, so 100 changed to 100.0 is a difference, unlike in _costSnapshot.
    snapshot << f->takeProfits->texts();
    return snapshot;
}

// Collects only the inputs that can move fee, tax or result, so an edit of the note, tags or
// rating leaves it equal. The account is not among them.
QStringList AddTradePage::_costSnapshot() const
{
    const State& s = *_state;
    const TradeFormView* f = _form;
    const bool stockTw = s._assetClass == AssetClass::stockTw;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Numbers by value: a quantity of 1000 retyped as 1000.0 changes no cost.
    const auto number = [](const LabeledField* field) {
        // Text that is no number is compared trimmed, so a broken entry still differs from the
        // number it replaced.
        const std::optional<Decimal> value = tryDec(field->text());
        return value ? value->toString() : field->text().trimmed();
    };
    // The ETF flag counts only for Taiwan stocks; for other classes it is fixed at 0, so a
    // leftover tick makes no difference.
    QStringList snapshot{AssetClassX::code(s._assetClass), number(f->quantity), flag(stockTw && s._isEtf)};
    if (s._assetClass == AssetClass::twFutures)
        snapshot << number(f->pointValue);
    if (!s._intraday) {
        // The mode name keeps an execution and a round trip from ever comparing equal, whatever
        // their numbers are.
        snapshot << QStringLiteral("execution") << TradeKindX::code(s._kind) << SideX::code(s._side)
                 << number(f->price) << flag(stockTw && s._dayTrade);
        return snapshot;
    }
    snapshot << QStringLiteral("roundTrip") << TradeStatusX::code(s._status) << DirectionX::code(s._direction)
             << number(f->entryPrice);
    // The exit price counts only once the trade is closed; before that, typing one changes no
    // cost.
    if (s._status == TradeStatus::closed) {
        // Moving the exit time matters only when it moves the exit to another day than the entry's.
        snapshot << number(f->exitPrice)
                 << flag(stockTw &&
                         isDayTradeRoundTrip(s._assetClass, s._dayTrade, s._openedAt, s._closedAt));
    }
    return snapshot;
}

// Gives the stored fee, tax and result when the edit did not touch what they depend on, and none
// when they must be worked out anew. Changing only the note keeps them; changing the quantity from
// 1000 to 2000 does not. A round trip that is not closed never keeps them.
std::optional<AddTradePage::KeptCosts> AddTradePage::_keptCosts() const
{
    const State& s = *_state;
    if (!_editing || (s._intraday && s._status != TradeStatus::closed) || _costSnapshot() != _openedCosts)
        return std::nullopt;
    const std::optional<Decimal> fee = _editing->fee.decimal();
    const std::optional<Decimal> tax = _editing->tax.decimal();
    // Fee and tax are kept together or not at all. The result may be missing, as it is for a
    // single execution.
    if (!fee || !tax)
        return std::nullopt;
    return KeptCosts{FeeTax{*fee, *tax}, _editing->realizedPnl.decimal()};
}

void AddTradePage::_leave()
{
    // A save under way closes the form itself when its write is done.
    if (_state->_saving)
        return;
    const QPointer<AddTradePage> guard(this);
    // A stored trade keeps what it had; only a new one is lost as a whole.
    const QString loss = _editing ? QStringLiteral("這筆交易的變更還沒儲存，離開後剛才的修改不會保留。")
                                  : QStringLiteral("這筆交易還沒儲存，離開後剛才填寫的內容不會保留。");
    if (_hasUnsavedChanges() && !confirmDiscard(this, loss))
        return;
    // The page can be gone by the time the question is answered, so this check comes before
    // anything else touches it.
    if (!guard)
        return;
    if (PageStack* stack = PageStack::of(this))
        stack->popPage();
}

// ---- input ----

void AddTradePage::_onAssetClassChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(AssetClassX::values.size()))
        return;
    State& s = *_state;
    s._assetClass = AssetClassX::values[index];
    s._quoteCurrency = entry::quoteCurrencyFor(s._assetClass);
    // The old rates belong to the previous currency. They are dropped at once so they cannot be
    // used before the new ones arrive.
    s._fxToTwd.reset();
    s._fxToUsd.reset();
    // Both flags are for Taiwan stocks only; switching away and back therefore starts with them
    // off.
    if (s._assetClass != AssetClass::stockTw) {
        s._dayTrade = false;
        s._isEtf = false;
    }
    s._intraday = entry::startsAsRoundTrip(s._assetClass);
    render();
    // Comes after the currency is set, because _fetchFx reads it from State.
    _fetchFx();
}

void AddTradePage::_onIntradayToggled(bool on)
{
    // Set before the texts, so a redraw they set off already sees the new mode.
    _state->_intraday = on;
    LabeledField* price = _form->price;
    LabeledField* entryPrice = _form->entryPrice;
    // The price moves to the other mode only into a blank field: 100 with no entry price gives an
    // entry price of 100, while an entry price of 95 stays. The way back works the same.
    if (on && entryPrice->text().trimmed().isEmpty())
        entryPrice->setText(price->text());
    if (!on && price->text().trimmed().isEmpty())
        price->setText(entryPrice->text());
    render();
}

void AddTradePage::_onSymbolChanged()
{
    // Fills in the point value of a known futures symbol. Spaces and case do not matter, so " tx "
    // looks for TX, but the whole symbol must match; without a match the present point value
    // stays.
    if (_state->_assetClass == AssetClass::twFutures) {
        const QString symbol = _form->symbol->text().trimmed().toUpper();
        for (const Instrument& instrument : std::as_const(_state->_instruments)) {
            if (instrument.symbol == symbol) {
                _form->pointValue->setText(instrument.pointValue);
                break;
            }
        }
    }
    render();
}

void AddTradePage::_pickDateTime()
{
    const QPointer<AddTradePage> guard(this);
    const std::optional<QDateTime> picked = pickDateTime(this, _state->_openedAt);
    if (!guard || !picked)
        return;
    _state->_openedAt = *picked;
    _state->_closedAtError.clear(); // checked again on the next save
    render();
}

void AddTradePage::_pickClosedAt()
{
    const QPointer<AddTradePage> guard(this);
    // Without an exit time the picker starts at the entry time, which is usually closer than now
    // for an older trade.
    const std::optional<QDateTime> picked = pickDateTime(this, _state->_closedAt.value_or(_state->_openedAt));
    if (!guard || !picked)
        return;
    _state->_closedAt = *picked;
    _state->_closedAtError.clear();
    render();
}

void AddTradePage::_toggleTag(bool strategy, const QString& tag)
{
    // A reference, so the change lands in State itself: a chosen tag is removed, any other is
    // appended.
    QStringList& chosen = strategy ? _state->_strategyTags : _state->_mistakeTags;
    if (chosen.contains(tag))
        chosen.removeAll(tag);
    else
        chosen << tag;
    render();
}

void AddTradePage::_addCustomTag(bool strategy)
{
    const QPointer<AddTradePage> guard(this);
    const std::optional<QString> tag =
        askTagName(this, strategy ? QStringLiteral("新增策略標籤") : QStringLiteral("新增錯誤標籤"));
    if (!guard || !tag)
        return;
    const QString key = QString::fromLatin1(strategy ? keys::customStrategyTags : keys::customMistakeTags);
    // The tag enters the form only after it is stored, so a failed write leaves both lists as they
    // were. The handler for StorageError must come first, as it shows the error's own text; the
    // one without an argument takes every other failure.
    _db.addCustomTag(key, *tag)
        .then(this,
              [this, strategy, tag = *tag] {
                  State& s = *_state;
                  QStringList& options = strategy ? s._strategyOptions : s._mistakeOptions;
                  QStringList& chosen = strategy ? s._strategyTags : s._mistakeTags;
                  // The lists are looked up when the write is done, not when it starts, since a
                  // reply to _loadTags may have replaced the options. The checks keep a tag that
                  // is already there from appearing twice.
                  if (!options.contains(tag))
                      options << tag;
                  if (!chosen.contains(tag))
                      chosen << tag;
                  render();
              })
        .onFailed(
            this,
            [this](const StorageError& error) { showSnackBar(this, QString::fromUtf8(error.what()), 4000); })
        .onFailed(this, [this] { showSnackBar(this, QStringLiteral("標籤儲存失敗"), 4000); });
}

} // namespace pennaro

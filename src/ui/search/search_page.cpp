/*
 * Finds trades by text, asset class and period, and lists them with their count and total.
 * applyTrades() turns a database snapshot into a search index in the background; _filter() runs
 * the current criteria against the latest index and fills _result and the list model; rebuild()
 * then draws the widgets from that state. Typing, chip clicks and new deliveries all take these
 * two steps in this order, since rebuild() reads what _filter() stored. Until the first index is
 * ready the result area stays hidden. Clicking a row, or pressing Enter on the current one, opens
 * the trade in the entry screen.
 */
#include "ui/search/search_page.h"

#include "data/app_database.h"
#include "domain/money/format.h"
#include "domain/trading/enums.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/search/search_results.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/tag_chip.h"
#include "ui/widgets/themed_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace pennaro {
namespace {

constexpr int kSideMargin = 20;
constexpr int kAllAssets = 0; // chip id of "全部"; asset chips follow from 1 in AssetClassX order

// days also serves as the chip's id in _timeChips, so the values must differ from one another; 0
// is the entry for all time.
struct TimeChoice {
    int days;
    const char16_t* label;
};
constexpr TimeChoice kTimeChoices[] = {
    {0, u"全部時間"}, {7, u"近 7 天"}, {30, u"近 30 天"}, {90, u"近 90 天"}};

// A row of chips wider than the window scrolls sideways, also with a plain mouse wheel.
class ChipScroller final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        // A plain wheel reports only vertical movement, usually 120 per notch, which shifts the
        // row by 60 pixels. Turning it down gives a negative delta and so raises the bar's value.
        // Events with a sideways part take the normal path.
        if (delta.x() == 0 && delta.y() != 0) {
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.y() / 2);
            event->accept();
            return;
        }
        QScrollArea::wheelEvent(event);
    }
};

// Opens the row under the keyboard with Enter, and hands Down from the search field to the list.
class ResultKeys final : public QObject
{
public:
    // As a child of the list the filter is deleted together with it, so the page keeps no pointer
    // to it.
    ResultKeys(QLineEdit* field, QListView* list, std::function<void(int)> open)
        : QObject(list), _field(field), _list(list), _open(std::move(open))
    {
        field->installEventFilter(this);
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down is taken over only when there is a row to go to and the list is on screen;
        // otherwise the field handles the key itself. A row that is already current stays current,
        // so going back to the list resumes there.
        if (watched == _field && key == Qt::Key_Down && _list->model()->rowCount() > 0 &&
            _list->isVisible()) {
            _list->setFocus();
            if (!_list->currentIndex().isValid())
                _list->setCurrentIndex(_list->model()->index(0, 0));
            return true;
        }
        // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter,
        // so both are tested.
        if (watched == _list && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            _list->currentIndex().isValid()) {
            _open(_list->currentIndex().row());
            return true;
        }
        return false;
    }

private:
    QLineEdit* _field;
    QListView* _list;
    std::function<void(int)> _open;
};

} // namespace

// The order of construction matters: _resultHeader() parents its widget to _found, _searchField()
// creates the _queryCtrl that ResultKeys and the focus proxy need, and _chipRow() creates the
// button groups that rebuild() reads.
SearchPage::SearchPage(AppDatabase& db, FxService& fx, QString displayCurrency, QString selectedAccount,
                       QWidget* parent)
    : QWidget(parent), _db(db), _fx(fx), _displayCurrency(std::move(displayCurrency)),
      _selectedAccount(std::move(selectedAccount))
{
    setObjectName(QStringLiteral("SearchPage"));
    const PageBar bar = makePageBar(this, QStringLiteral("搜尋交易"));

    _model = new SearchResultsModel(this);
    _model->setDisplayCurrency(_displayCurrency);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));

    _body = new QStackedWidget(this);
    _none = makeLabel(QStringLiteral("沒有符合的交易"), Colors::textMuted, 14, false, _body);
    _none->setObjectName(QStringLiteral("noResults"));
    _none->setAlignment(Qt::AlignCenter);
    _found = new QWidget(_body);
    _list = new QListView(_found);
    _list->setObjectName(QStringLiteral("searchResults"));
    _list->setModel(_model);
    _list->setItemDelegate(new SearchResultDelegate(_list));
    // Lets the view measure one row and use its height for the others, which keeps long lists
    // quick; the delegate must therefore give rows of equal size.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setCursor(Qt::PointingHandCursor);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { _openTrade(index.row()); });
    auto* foundColumn = new QVBoxLayout(_found);
    foundColumn->setContentsMargins(kSideMargin, 12, kSideMargin, 0);
    foundColumn->setSpacing(10);
    foundColumn->addWidget(_resultHeader());
    foundColumn->addWidget(_list, 1);
    _body->addWidget(_found);
    _body->addWidget(_none);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar.bar);
    layout->addSpacing(14);
    layout->addWidget(_searchField());
    layout->addSpacing(10);
    layout->addWidget(_chipRow());
    layout->addSpacing(10);
    layout->addWidget(divider);
    layout->addWidget(_body, 1);

    new ResultKeys(_queryCtrl, _list, [this](int row) { _openTrade(row); });
    // The page stack focuses a page it shows: the search field takes it.
    setFocusProxy(_queryCtrl);

    // Hides the result area and the clear button before anything is delivered. The watch starts
    // last because its deliveries lead to _filter() and rebuild(), which use the widgets built
    // above.
    rebuild();
    _watchTrades();
}

SearchPage::~SearchPage() = default;

QWidget* SearchPage::_searchField()
{
    auto* holder = new QWidget(this);
    _queryCtrl = new QLineEdit(holder);
    _queryCtrl->setObjectName(QStringLiteral("searchField"));
    _queryCtrl->setPlaceholderText(QStringLiteral("搜尋商品代碼、策略、錯誤標籤、筆記…"));
    _queryCtrl->setMinimumHeight(44);
    _queryCtrl->addAction(makeIcon(Icon::search, Colors::textMuted, 18), QLineEdit::LeadingPosition);
    _clear =
        _queryCtrl->addAction(makeIcon(Icon::clear, Colors::textSecondary, 18), QLineEdit::TrailingPosition);
    _clear->setToolTip(QStringLiteral("清除"));
    _clear->setObjectName(QStringLiteral("clearSearch"));
    // Clearing changes the text, so the textChanged handler below repeats the search; only the
    // focus has to be given back to the field here.
    connect(_clear, &QAction::triggered, this, [this] {
        _queryCtrl->clear();
        _queryCtrl->setFocus();
    });
    connect(_queryCtrl, &QLineEdit::textChanged, this, [this] {
        _filter();
        rebuild();
    });
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    row->addWidget(_queryCtrl);
    return holder;
}

QWidget* SearchPage::_chipRow()
{
    auto* scroller = new ChipScroller(this);
    scroller->setObjectName(QStringLiteral("chipRow"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(scroller);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(kSideMargin, 2, kSideMargin, 2);
    row->setSpacing(8);

    _assetChips = new QButtonGroup(this);
    _assetChips->setExclusive(true);
    const auto addChip = [strip, row](QButtonGroup* group, const QString& label, int id) {
        auto* chip =
            new TagChip(label, Colors::accent, TagChip::Look::selectable, TagChip::Size::regular, strip);
        chip->setObjectName(QStringLiteral("chip_") + label);
        group->addButton(chip, id);
        row->addWidget(chip);
    };
    addChip(_assetChips, QStringLiteral("全部"), kAllAssets);
    for (std::size_t i = 0; i < AssetClassX::values.size(); ++i)
        addChip(_assetChips, AssetClassX::label(AssetClassX::values[i]), static_cast<int>(i) + 1);
    row->addSpacing(12);
    _timeChips = new QButtonGroup(this);
    _timeChips->setExclusive(true);
    for (const TimeChoice& choice : kTimeChoices)
        addChip(_timeChips, QString::fromUtf16(choice.label), choice.days);
    row->addStretch();
    scroller->setWidget(strip);
    // Room for the chips and, under them, the scroll bar that shows when they do not fit.
    scroller->setFixedHeight(strip->sizeHint().height() +
                             scroller->horizontalScrollBar()->sizeHint().height() + 2);

    // idClicked follows a click and not setChecked(), so rebuild() can mark chips without starting
    // another search.
    connect(_assetChips, &QButtonGroup::idClicked, this, [this](int id) {
        // Chip 0 removes the filter; chip 1 stands for values[0], which undoes the + 1 added when
        // the chips were made.
        _setAssetFilter(id == kAllAssets ? std::nullopt
                                         : std::optional<QString>(AssetClassX::code(
                                               AssetClassX::values[static_cast<std::size_t>(id - 1)])));
    });
    connect(_timeChips, &QButtonGroup::idClicked, this, &SearchPage::_setDays);
    return scroller;
}

QWidget* SearchPage::_resultHeader()
{
    auto* header = new QWidget(_found);
    _count = makeLabel(QString(), Colors::textSecondary, 13, false, header);
    _count->setObjectName(QStringLiteral("resultCount"));
    _total = makeLabel(QString(), Colors::profit, 14, true, header);
    _total->setObjectName(QStringLiteral("resultTotal"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(_count);
    row->addStretch();
    row->addWidget(_total);
    return header;
}

QList<TagChip*> SearchPage::chips() const { return findChildren<TagChip*>(); }

// ---- the trades --------------------------------------------------------------------------------

void SearchPage::_watchTrades()
{
    // A failed read only shows a message; the last index and its results stay in place.
    _db.watchTradeSnapshot(
        this,
        [this](const TradeSnapshotPtr& snapshot) { applyTrades(snapshot); },
        [this](const QString& message) {
            showSnackBar(this, QStringLiteral("讀取交易失敗：") + message, 4000);
        });
}

void SearchPage::applyTrades(const TradeSnapshotPtr& snapshot)
{
    // Preparing a hundred thousand trades takes longer than a frame; the keystrokes meanwhile search
    // the last prepared delivery. The work reads only the snapshot it holds.
    _prepare.run(
        [snapshot, account = _selectedAccount, currency = _displayCurrency] {
            // Account and currency were captured as copies, so the work need not read the page's
            // members while the page goes on running.
            return std::make_shared<const TradeSearchIndex>(snapshot, account, currency);
        },
        [this](const std::shared_ptr<const TradeSearchIndex>& index) {
            _index = index;
            _filter();
            rebuild();
        });
}

// Searches with the text, asset code and period as they stand now. It updates _result and the
// model but no labels or chips, so a call to rebuild() has to follow.
void SearchPage::_filter()
{
    if (!_index) {
        _result = {};
        return;
    }
    // The clock is read anew for each search, so the period is judged against the moment of
    // searching and not against the opening of the page.
    _result = _index->search(
        TradeSearchFilter{_queryCtrl->text(), _s._assetFilter, _s._days, QDateTime::currentDateTime()});
    // A new delivery must not throw the reader back to the top of a long list.
    const int scrolled = _list->verticalScrollBar()->value();
    _model->setResults(_index, _result.kept);
    // The scroll bar limits the value to its range, so a position beyond the end of a shorter list
    // is cut back.
    _list->verticalScrollBar()->setValue(scrolled);
}

void SearchPage::_setAssetFilter(const std::optional<QString>& code)
{
    _s._assetFilter = code;
    _filter();
    rebuild();
}

void SearchPage::_setDays(int days)
{
    _s._days = days;
    _filter();
    rebuild();
}

void SearchPage::_openTrade(int row)
{
    // The row comes from a click or a key press and is checked before the model is asked for its
    // trade.
    if (row < 0 || row >= _model->rowCount())
        return;
    PageStack* stack = PageStack::of(this);
    // Outside a page stack there is nowhere to show the entry screen, so the request is dropped.
    if (stack == nullptr)
        return;
    // When the entry screen closes, the watch has already brought the table's current content.
    stack->pushPage(new AddTradePage(_db, _fx, _model->trade(row), std::nullopt));
}

// ---- drawing -----------------------------------------------------------------------------------

QString SearchPage::countText() const { return _count->text(); }

QString SearchPage::totalText() const { return _total->text(); }

void SearchPage::rebuild()
{
    _clear->setVisible(!_queryCtrl->text().isEmpty());

    // Turns the stored code back into its chip id: a match with the third value gives 3. Without a
    // filter, or with a code not among the values, the chip for all assets is marked.
    int assetId = kAllAssets;
    for (std::size_t i = 0; i < AssetClassX::values.size(); ++i) {
        if (_s._assetFilter && *_s._assetFilter == AssetClassX::code(AssetClassX::values[i]))
            assetId = static_cast<int>(i) + 1;
    }
    // The group is exclusive, so checking one chip releases the one checked before. button()
    // returns null for an id that has no chip, and the marks then stay as they are.
    if (QAbstractButton* chip = _assetChips->button(assetId))
        chip->setChecked(true);
    if (QAbstractButton* chip = _timeChips->button(_s._days))
        chip->setChecked(true);

    _body->setVisible(bool(_index)); // nothing delivered yet: no verdict either way
    if (!_index)
        return;
    // An index without matches is a real answer, unlike a missing index, so here the text for no
    // results is shown.
    if (_result.kept.empty()) {
        _body->setCurrentWidget(_none);
        return;
    }
    _body->setCurrentWidget(_found);
    _count->setText(QString::number(_result.kept.size()) + QStringLiteral(" 筆結果"));
    if (_result.unreadable > 0) {
        // Some kept result could not be read: a sum without it would be a wrong figure.
        _total->setText(QStringLiteral("合計 —"));
        _total->setToolTip(QStringLiteral("有 %1 筆交易的金額無法讀取").arg(_result.unreadable));
        restyleLabel(_total, Colors::textMuted, 14, true);
        return;
    }
    _total->setText(QStringLiteral("合計 ") + format::money(_result.total, _displayCurrency));
    // Removes the note about unreadable amounts that an earlier search may have left.
    _total->setToolTip(QString());
    // A total of exactly zero takes the profit colour.
    restyleLabel(_total, _result.total.sign() >= 0 ? Colors::profit : Colors::loss, 14, true);
}

} // namespace pennaro

/*
 * Shows trades as a scrolling list of painted cards that can be opened, swiped away or reached by
 * keyboard. The model holds pointers to the trades and builds card contents on demand; the
 * delegate measures and paints them, asking the list how each row looks at the moment. Mouse and
 * key handlers turn input into a swipe offset or into the opened and deleteRequested signals. The
 * list removes no trade itself: the rows change only through setTrades. Swipes and menu choices
 * remember a trade by its id, because row numbers may shift meanwhile.
 */
#include "ui/home/trade_card_list.h"

#include "ui/home/home_values.h"

#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace pennaro {

namespace {

// The list's margins around the cards and the gap between two cards.
constexpr int kSide = 12;
constexpr int kTop = 10;
constexpr int kBottom = 12;
constexpr int kGap = 8;

} // namespace

// The trades shown and, per trade, its card content and its height at the last width asked.
class TradeCardList::Model final : public QAbstractListModel
{
public:
    // One row's cached card. The width of -1 matches no real width, so the first sizeHint measures
    // it.
    struct Card {
        TradeCardContent content;
        int heightWidth = -1;
        int height = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    // Swaps in new rows while reusing the cards of those that stayed. The rows are plain pointers
    // into data that the caller's owner keeps alive, so the two must arrive together.
    void setTrades(TradeRange trades, std::shared_ptr<const void> owner, const QString& currency,
                   const QString& timeFormat)
    {
        // Compares addresses, not contents. The old owner is still held at this point, so an equal
        // address means the same record and not a new one in reused memory.
        std::vector<const Trade*> rows;
        rows.reserve(trades.size());
        for (const Trade& trade : trades)
            rows.push_back(&trade);
        const bool sameLook = currency == _currency && timeFormat == _timeFormat;
        if (rows == _rows && sameLook) {
            _owner = std::move(owner); // the same rows, shared by a newer snapshot
            return;
        }
        // A card whose row is unchanged (the same record of the snapshot) keeps what it worked out.
        QHash<const Trade*, std::shared_ptr<Card>> kept;
        // Card texts depend on the currency and the time format, so a change of either throws
        // every card away.
        if (sameLook) {
            for (std::size_t i = 0; i < _rows.size(); ++i) {
                if (_cards[i])
                    kept.insert(_rows[i], _cards[i]);
            }
        }
        beginResetModel();
        _rows = std::move(rows);
        _owner = std::move(owner);
        _currency = currency;
        _timeFormat = timeFormat;
        _cards.assign(_rows.size(), nullptr);
        for (std::size_t i = 0; i < _rows.size(); ++i)
            _cards[i] = kept.value(_rows[i]);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }

    // Gives the row's text for display and accessibility roles. Painting does not come through
    // here; the delegate reads the card directly.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return card(index.row()).content.title + QLatin1Char(' ') + card(index.row()).content.amount;
        return {};
    }

    // Does no range check; callers must pass a row below rowCount().
    const Trade& trade(int row) const { return *_rows[std::size_t(row)]; }

    // Builds the card on first use, so rows that nobody measures, paints or reads cost nothing.
    // The reference holds only until the next setTrades, which may drop the card.
    Card& card(int row) const
    {
        std::shared_ptr<Card>& made = _cards[std::size_t(row)];
        if (!made)
            made = std::make_shared<Card>(Card{TradeCardContent::of(trade(row), _currency, _timeFormat)});
        return *made;
    }

    // Returns -1 when no row has this id, which callers use to notice that a trade has gone.
    int rowOf(std::int64_t id) const
    {
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            if (_rows[i]->id == id)
                return int(i);
        }
        return -1;
    }

private:
    std::vector<const Trade*> _rows;
    // Keeps the records behind _rows alive; the model does not look inside it.
    std::shared_ptr<const void> _owner;
    QString _currency;
    QString _timeFormat;
    // Mutable because const readers such as data() and sizeHint() fill it through card().
    mutable std::vector<std::shared_ptr<Card>> _cards;
};

// Measures and paints rows. It keeps no state of its own: content comes from the model, and hover,
// focus and swipe come from the list.
class TradeCardList::Delegate final : public QStyledItemDelegate
{
public:
    Delegate(TradeCardList* list, Model* model) : QStyledItemDelegate(list), _list(list), _model(model) {}

    // The card inside the row's rect: the list's margins around it, the gap below it.
    static QRect cardIn(const QRect& item, int row, int rows)
    {
        // Must take off exactly what sizeHint adds. With three cards 80 high the rows are 98, 88
        // and 92: the first has the top margin, the last the bottom margin in place of the gap. A
        // single card has both and makes 102.
        return item.adjusted(kSide, row == 0 ? kTop : 0, -kSide, row == rows - 1 ? -kBottom : -kGap);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The card's width, not the row's: a viewport of 400 leaves 376. The floor of 120 keeps
        // the layout usable while the list is still very narrow.
        const int width = std::max(120, _list->viewport()->width() - 2 * kSide);
        Model::Card& card = _model->card(index.row());
        // Layouts ask for sizes again and again, so a card is measured anew only when the width
        // has changed.
        if (card.heightWidth != width) {
            card.height = tradeCardHeight(card.content, width, option.font);
            card.heightWidth = width;
        }
        const int rows = _model->rowCount();
        return QSize(
            width, card.height + (index.row() == 0 ? kTop : 0) + (index.row() == rows - 1 ? kBottom : kGap));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect card = cardIn(option.rect, index.row(), _model->rowCount());
        paintTradeCard(
            *painter, card, _model->card(index.row()).content, option.font, _list->lookOf(index.row()));
    }

private:
    TradeCardList* _list;
    Model* _model;
};

TradeCardList::TradeCardList(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("DayPanelList"));
    _model = new Model(this);
    _delegate = new Delegate(this, _model);
    setModel(_model);
    setItemDelegate(_delegate);
    // Rows are not selected; the keyboard works on the current row, which lookOf shows as focused.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // Room under the last card, so the floating add button never covers its amount.
    setViewportMargins(0, 0, 0, home::floatingButtonRoom);
    // Thousands of cards are measured a hundred at a time between other events.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    // Without tracking, moves would arrive only while a button is held and hover would not follow
    // the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    _slide = new QVariantAnimation(this);
    _slide->setDuration(160);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
}

// The model, the delegate and the animation are children of the list, so Qt deletes them with it.
TradeCardList::~TradeCardList() = default;

// Changes the rows but keeps the current trade and the scroll position. The model reset clears the
// current index, so the trade's id is noted before it and looked up after it; a trade that is gone
// leaves no current row.
void TradeCardList::setTrades(TradeRange trades, std::shared_ptr<const void> owner,
                              const QString& displayCurrency, const QString& timeFormat)
{
    const int scrolled = verticalScrollBar()->value();
    const std::optional<std::int64_t> current =
        currentIndex().isValid() ? std::optional<std::int64_t>(trade(currentIndex().row()).id) : std::nullopt;
    _model->setTrades(trades, std::move(owner), displayCurrency, timeFormat);
    if (current && rowOf(*current) >= 0)
        setCurrentIndex(_model->index(rowOf(*current)));
    // Keep the reader's place once the new rows are laid out.
    QTimer::singleShot(0, this, [this, scrolled] { verticalScrollBar()->setValue(scrolled); });
}

// When fitting, the list grows to its full height and shows no scroll bar of its own; otherwise it
// scrolls. Leaving the mode must clear the minimum height that updateGeometries set, or the list
// could not shrink again.
void TradeCardList::setFitsContent(bool fits)
{
    if (fits == _fits)
        return;
    _fits = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The whole height is needed at once; the cards are measured in one pass then.
    setLayoutMode(fits ? QListView::SinglePass : QListView::Batched);
    if (!fits)
        setMinimumHeight(0);
    scheduleDelayedItemsLayout();
}

void TradeCardList::updateGeometries()
{
    QListView::updateGeometries();
    if (!_fits)
        return;
    const QMargins room = viewportMargins();
    // Contents of 300 plus the room kept under the last card; the frame adds nothing, because the
    // constructor turns it off. The check below avoids setting a height that is already there.
    const int height = contentsSize().height() + room.top() + room.bottom() + 2 * frameWidth();
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

int TradeCardList::count() const { return _model->rowCount(); }

const Trade& TradeCardList::trade(int row) const { return _model->trade(row); }

const TradeCardContent& TradeCardList::content(int row) const { return _model->card(row).content; }

int TradeCardList::rowOf(std::int64_t id) const { return _model->rowOf(id); }

// The card's place in viewport coordinates, found with the same sums as painting, so hits and
// pixels agree.
QRect TradeCardList::cardRect(int row) const
{
    return Delegate::cardIn(visualRect(_model->index(row)), row, count());
}

int TradeCardList::swipeOffset(int row) const
{
    // The offset belongs to a trade, not to a row, so it stays with its card when rows move. The
    // range test comes first because trade() does not check.
    return _swipeId && row >= 0 && row < count() && trade(row).id == *_swipeId ? _offset : 0;
}

TradeCardLook TradeCardList::lookOf(int row) const
{
    TradeCardLook look;
    look.hover = row == _hoverRow;
    look.focus = hasFocus() && currentIndex().row() == row;
    look.offset = swipeOffset(row);
    return look;
}

// Slides the face back to rest; a slide still running towards a delete request is stopped before
// it can ask.
void TradeCardList::resetSwipe() { animateTo(0, false); }

void TradeCardList::setOffset(int offset)
{
    // Stays between a full width to the left and 0, so dragging to the right does not move the
    // card.
    _offset = std::clamp(offset, -viewport()->width(), 0);
    viewport()->update();
}

// Slides the face from where it is now to the given offset, then asks for deletion if told to.
// There is one animation for the whole list, so whatever slide was running gives way.
void TradeCardList::animateTo(int offset, bool thenRequestDelete)
{
    _slide->stop();
    // Drops the connections of the previous slide. Left in place, an earlier delete request would
    // fire at the end of a later spring back.
    _slide->disconnect(this);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setOffset(value.toInt());
    });
    if (thenRequestDelete) {
        connect(
            _slide,
            &QVariantAnimation::finished,
            this,
            [this] {
                // Looks the trade up again by id, as the rows may have changed during the slide;
                // if it has gone, nothing is sent.
                const int row = _swipeId ? rowOf(*_swipeId) : -1;
                if (row >= 0)
                    emit deleteRequested(trade(row));
            },
            Qt::QueuedConnection);
    }
    _slide->setStartValue(_offset);
    _slide->setEndValue(offset);
    _slide->start();
}

// Sends the signal on the next turn of the event loop, after the current handler has returned. The
// lambda holds its own copy of the trade, so the signal is valid even if the rows are replaced in
// between. A row out of range, such as -1 for no current row, is ignored.
void TradeCardList::requestLater(int row, void (TradeCardList::*signal)(const Trade&))
{
    if (row < 0 || row >= count())
        return;
    QTimer::singleShot(0, this, [this, signal, trade = trade(row)] { emit(this->*signal)(trade); });
}

// Handles the left button without the base class, so it sets the current row and the focus itself.
// Other buttons keep the standard behaviour.
void TradeCardList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    _pressRow = index.isValid() ? index.row() : -1;
    _pressPos = event->position().toPoint();
    _dragging = false;
    if (_pressRow >= 0) {
        _slide->stop();
        // Pressing another card closes the one that was pushed aside at once, without a slide,
        // since there is only one offset to share.
        if (!_swipeId || *_swipeId != trade(_pressRow).id)
            _offset = 0;
        _swipeId = trade(_pressRow).id;
        setCurrentIndex(index);
        setFocus(Qt::MouseFocusReason);
    }
}

void TradeCardList::mouseMoveEvent(QMouseEvent* event)
{
    if (_pressRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->position().toPoint() - _pressPos;
    // A drag starts beyond 8 pixels and only when it is more sideways than vertical: (-9, 4)
    // starts one, (-9, 12) does not. Once started it lasts until release, whatever the direction.
    if (!_dragging && std::abs(delta.x()) > 8 && std::abs(delta.x()) > std::abs(delta.y()))
        _dragging = true;
    if (_dragging)
        setOffset(delta.x());
}

void TradeCardList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || _pressRow < 0)
        return;
    const int row = _pressRow;
    // Cleared before anything else. A double click's second release finds -1 here and returns,
    // because the second press arrives as a double-click event that sets no row.
    _pressRow = -1;
    if (_dragging) {
        _dragging = false;
        // Past a third of the width the swipe counts; short drags spring back.
        if (_offset < -viewport()->width() / 3)
            animateTo(-viewport()->width(), true);
        else
            animateTo(0, false);
        return;
    }
    // The rows may have been replaced since the press, so the row is checked again. Releasing
    // outside the card, in a margin or gap, cancels the click.
    if (row < count() && cardRect(row).contains(event->position().toPoint()))
        requestLater(row, &TradeCardList::opened);
}

void TradeCardList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a click: the owner opens the trade once.
    event->accept();
}

void TradeCardList::keyPressEvent(QKeyEvent* event)
{
    // Without a current row this is -1, which requestLater ignores, so the keys then do nothing.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        requestLater(row, &TradeCardList::deleteRequested);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        requestLater(row, &TradeCardList::opened);
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void TradeCardList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // The menu runs its own event loop, in which rows can move or vanish. The id finds the trade
    // again afterwards; if it has gone, rowOf gives -1 and nothing is requested.
    const std::int64_t id = trade(index.row()).id;
    // No parent: the watch may change the rows while the menu is open.
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("查看明細"));
    QAction* remove = menu.addAction(makeIcon(Icon::trash, Colors::loss, 16), QStringLiteral("刪除"));
    const QPointer<TradeCardList> self(this);
    // Gives null when the menu is dismissed, which matches neither action.
    const QAction* chosen = menu.exec(event->globalPos());
    if (!self)
        return;
    if (chosen == remove)
        requestLater(rowOf(id), &TradeCardList::deleteRequested);
    else if (chosen == open)
        requestLater(rowOf(id), &TradeCardList::opened);
}

// Follows the mouse for the hover look and answers tooltips. Only a change of row repaints, so
// small moves within one card cost nothing.
bool TradeCardList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        const QPoint at = event->type() == QEvent::MouseMove
                              ? static_cast<QMouseEvent*>(event)->position().toPoint()
                              : static_cast<QHoverEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(at);
        // The margins and gaps belong to a row but not to its card, so they do not count as
        // hovering.
        const int row = index.isValid() && cardRect(index.row()).contains(at) ? index.row() : -1;
        if (row != _hoverRow) {
            _hoverRow = row;
            viewport()->update();
        }
    } else if (event->type() == QEvent::Leave) {
        _hoverRow = -1;
        viewport()->update();
    } else if (event->type() == QEvent::ToolTip) {
        // An amount drawn in its short form shows every digit on hover.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const QRect card = cardRect(index.row());
            const TradeCardContent& shown = content(index.row());
            const TradeCardHead head = tradeCardHead(shown, card.width(), font());
            // The drawn text is compared with the full amount, so a cut amount gets a tip as well
            // as a shortened one. The amount's box is relative to the card and must be moved to
            // the card's corner before the test.
            if (head.amountText != shown.amount &&
                head.amount.translated(card.topLeft()).contains(help->pos()))
                tip = shown.amount;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void TradeCardList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Card heights follow the width: measure again.
    scheduleDelayedItemsLayout();
}

} // namespace pennaro

/*
 * Turns open trades into painted list rows with clickable actions. ActiveRowContent::of works out
 * a row's texts, colours and actions; the model calls it the first time a row is asked for and
 * keeps the result until the rows change. The delegate reads that content straight from the model,
 * not through data(). Painting, clicks, hover and tooltips all take their boxes from actionRects,
 * so what is drawn and what reacts stay in step. An action is passed on as its index in the row's
 * action list, so the order of that list matters to the receiver of actionClicked.
 */
#include "ui/home/open_position_rows.h"

#include "domain/trading/enums.h"
#include "domain/trading/trade_service.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/tag_chip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace pennaro {

namespace {

constexpr int kSide = 16;  // left margin of a row's texts
constexpr int kRight = 10; // right margin of its actions
constexpr int kActionGap = 6;
constexpr int kButtonHeight = 26;
constexpr int kButtonPadding = 10;
constexpr int kIconBox = 28;
constexpr int kIconSize = 18;
constexpr int kChipHeight = 20;
constexpr int kChipPadding = 7;

// Gives nothing when the text is not a decimal once its outer spaces are gone; the caller then
// offers no button for that price.
std::optional<Decimal> parseTrimmed(const QString& text)
{
    return Decimal::parse(QStringView(text.trimmed()));
}

QFont pixelFont(const QFont& base, int pixels, int weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The row's fonts, all derived from the view's font. paint and actionRects both build them from
// the same base, so the width measured for a button fits the label drawn in it.
struct Fonts {
    QFont chip, symbol, direction, detail, action;
    explicit Fonts(const QFont& base)
        : chip(pixelFont(base, 11, QFont::DemiBold)), symbol(pixelFont(base, 14, QFont::Bold)),
          direction(pixelFont(base, 13, QFont::Bold)), detail(pixelFont(base, 12, QFont::Normal)),
          action(pixelFont(base, 12, QFont::DemiBold))
    {}
};

} // namespace

// Works out the texts first and the actions after them. A pending order gets the fill action; any
// other status gets exits, by its stored prices where they can be read. Edit and remove close the
// list in both cases.
ActiveRowContent ActiveRowContent::of(const Trade& trade)
{
    ActiveRowContent row;
    const TradeStatus status = TradeStatusX::fromCode(trade.status);
    row.status = TradeStatusX::label(status);
    row.statusColour = status == TradeStatus::pending ? Colors::accent2 : Colors::accent;
    row.symbol = trade.symbol;
    const Direction direction = DirectionX::fromCode(storedCode(trade.direction));
    row.direction = DirectionX::label(direction);
    row.directionColour = direction == Direction::short_ ? Colors::loss : Colors::profit;
    if (trade.leverage)
        row.leverage = *trade.leverage + QLatin1Char('x');

    row.detail = trade.quantity + QStringLiteral(" @ ") + trade.price;
    // All targets appear in the detail line, but only the first one can become the TP button. With
    // targets 20200 and 20400 the line reads "TP 20200/20400" and the button closes at 20200.
    const QStringList takeProfits = parseTakeProfits(trade.takeProfit);
    if (!takeProfits.isEmpty())
        row.detail += QStringLiteral(" · TP ") + takeProfits.join(QLatin1Char('/'));
    if (trade.stopLoss && !trade.stopLoss->trimmed().isEmpty())
        row.detail += QStringLiteral(" · SL ") + *trade.stopLoss;

    using Kind = Action::Kind;
    const bool pending = status == TradeStatus::pending;
    if (pending) {
        row.actions.append({Kind::fill,
                            QStringLiteral("成交"),
                            Colors::profit,
                            QStringLiteral("掛單已成交，記錄實際進場價"),
                            std::nullopt});
    } else {
        // A stored price that cannot be read still shows in the detail line but gets no button,
        // because a button needs a price to suggest.
        const std::optional<Decimal> tp =
            takeProfits.isEmpty() ? std::nullopt : parseTrimmed(takeProfits.first());
        const std::optional<Decimal> sl = trade.stopLoss ? parseTrimmed(*trade.stopLoss) : std::nullopt;
        if (tp)
            row.actions.append(
                {Kind::takeProfit, QStringLiteral("TP"), Colors::profit, QStringLiteral("以停利價平倉"), tp});
        if (sl)
            row.actions.append(
                {Kind::stopLoss, QStringLiteral("SL"), Colors::loss, QStringLiteral("以停損價平倉"), sl});
        // The plain close, which suggests no price, stands in only when neither exit button could
        // be made. With one of them present, the price can still be typed over in the dialog.
        if (!tp && !sl) {
            row.actions.append({Kind::close,
                                QStringLiteral("平倉"),
                                Colors::accent2,
                                QStringLiteral("輸入出場價平倉"),
                                std::nullopt});
        }
    }
    row.actions.append({Kind::edit,
                        QStringLiteral("編輯"),
                        Colors::textSecondary,
                        QStringLiteral("編輯這筆交易"),
                        std::nullopt});
    // Its label stays empty because it is drawn as an icon; the tip is its only text. Being last
    // in the list puts it at the right edge of the row.
    row.actions.append({Kind::remove,
                        QString(),
                        Colors::textMuted,
                        pending ? QStringLiteral("取消掛單") : QStringLiteral("刪除"),
                        std::nullopt});
    return row;
}

QStringList ActiveRowContent::actionLabels() const
{
    QStringList labels;
    for (const Action& action : actions) {
        if (action.kind != Action::Kind::remove)
            labels << action.label;
    }
    return labels;
}

// ---- the model -----------------------------------------------------------------------------------

void OpenPositionsModel::setRows(TradeRange rows, std::shared_ptr<const void> owner)
{
    std::vector<const Trade*> next;
    next.reserve(rows.size());
    for (const Trade& trade : rows)
        next.push_back(&trade);
    // Compares addresses, not contents. The old owner is still held at this point, so an equal
    // address means the very same row, and the contents already made for it still hold.
    if (next == _rows) {
        _owner = std::move(owner); // the same rows, shared by a newer snapshot
        return;
    }
    // The view must hear of the reset before _rows changes, and nothing may read the model until
    // endResetModel. The old owner is let go only after the old pointers have been replaced.
    beginResetModel();
    _rows = std::move(next);
    _owner = std::move(owner);
    // Emptied before it is resized: resize alone would keep the old entries, and a new trade would
    // show the content of the one that stood in its row before.
    _contents.clear();
    _contents.resize(_rows.size());
    endResetModel();
}

int OpenPositionsModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant OpenPositionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The visible texts are painted by the delegate from content(); this gives the symbol and the
    // detail line to whatever asks by role, such as assistive tools.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return content(index.row()).symbol + QLatin1Char(' ') + content(index.row()).detail;
    return {};
}

const ActiveRowContent& OpenPositionsModel::content(int row) const
{
    // Made on first use, so rows that are never scrolled into view cost only a null pointer. The
    // reference stays good until setRows resets the list. There is no range check, so the row has
    // to be a valid one.
    std::unique_ptr<ActiveRowContent>& made = _contents[std::size_t(row)];
    if (!made)
        made = std::make_unique<ActiveRowContent>(ActiveRowContent::of(trade(row)));
    return *made;
}

// Searches from the top and gives -1 for a trade that is not in the list.
int OpenPositionsModel::rowOf(std::int64_t id) const
{
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (_rows[i]->id == id)
            return int(i);
    }
    return -1;
}

// ---- the delegate --------------------------------------------------------------------------------

OpenPositionsDelegate::OpenPositionsDelegate(const OpenPositionsModel* model, QObject* parent)
    : QStyledItemDelegate(parent), _model(model)
{}

QSize OpenPositionsDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                      const QModelIndex& /*index*/) const
{
    return QSize(320, rowHeight);
}

// Lays the boxes out from the right edge leftwards and prepends each, so the result has the same
// order as the actions. In a row from x 0 to 399 the start is 389: the icon takes 362 to 389, and
// the next button ends at 389 - 34 = 355.
QList<QRect> OpenPositionsDelegate::actionRects(const QRect& rect, const ActiveRowContent& content,
                                                const QFont& font) const
{
    const QFontMetrics metrics(Fonts(font).action);
    QList<QRect> rects;
    int right = rect.right() - kRight;
    for (auto it = content.actions.crbegin(); it != content.actions.crend(); ++it) {
        const bool icon = it->kind == ActiveRowContent::Action::Kind::remove;
        const int width = icon ? kIconBox : metrics.horizontalAdvance(it->label) + 2 * kButtonPadding;
        const int height = icon ? kIconBox : kButtonHeight;
        // QRect counts its last pixel as inside, hence the + 1 in both directions. In a row 58
        // high the centre is y 28, and a button 26 high starts at 16 and ends at 41.
        rects.prepend(QRect(right - width + 1, rect.center().y() - height / 2 + 1, width, height));
        right -= width + kActionGap;
    }
    return rects;
}

void OpenPositionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const ActiveRowContent& content = _model->content(index.row());
    const QRect rect = option.rect;
    const Fonts fonts(option.font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.row() > 0) {
        painter->setPen(QPen(Colors::hairline, 1));
        painter->drawLine(QPointF(rect.left() + kSide, rect.top() + 0.5),
                          QPointF(rect.right() - kSide, rect.top() + 0.5));
    }

    const QList<QRect> actions = actionRects(rect, content, option.font);
    for (int i = 0; i < content.actions.size(); ++i) {
        const ActiveRowContent::Action& action = content.actions.at(i);
        // Moved in by half a pixel on each side, so that the outline one pixel wide falls on whole
        // pixels and stays inside the box that clicks are tested against.
        const QRectF box = QRectF(actions.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hovered = index.row() == _hoverRow && i == _hoverAction;
        if (action.kind == ActiveRowContent::Action::Kind::remove) {
            if (hovered) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withAlpha(Colors::onAccent, 0.08));
                painter->drawEllipse(box);
            }
            const QRectF icon(
                box.center().x() - kIconSize / 2.0, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
            paintIcon(*painter, Icon::close, icon, Colors::textMuted);
            // The icon has no frame or label, so the button drawing below is skipped.
            continue;
        }
        painter->setPen(QPen(withAlpha(action.colour, 0.55), 1));
        painter->setBrush(hovered ? withAlpha(action.colour, 0.14) : QColor(Qt::transparent));
        painter->drawRoundedRect(box, 8, 8);
        painter->setFont(fonts.action);
        painter->setPen(action.colour);
        painter->drawText(box, Qt::AlignCenter, action.label);
    }

    // The texts on the left, up to the first action.
    const int textRight = (actions.isEmpty() ? rect.right() : actions.first().left()) - 12;
    const int top = rect.top() + 8;
    // x is the left edge of the next piece on the first line; the chip and each word move it on.
    int x = rect.left() + kSide;
    const int chipWidth = QFontMetrics(fonts.chip).horizontalAdvance(content.status) + 2 * kChipPadding;
    paintTintedLabel(*painter,
                     QRectF(x, top, chipWidth, kChipHeight),
                     kChipHeight / 2.0,
                     content.status,
                     content.statusColour,
                     fonts.chip,
                     false);
    x += chipWidth + 8;
    // Draws one word and moves x past it and a gap of 8. Empty text takes no room, and once x
    // reaches textRight nothing more is drawn, so a narrow row loses its last words first and
    // never runs into the buttons.
    const auto word = [&](const QString& text, const QFont& font, const QColor& colour) {
        if (text.isEmpty() || x >= textRight)
            return;
        painter->setFont(font);
        painter->setPen(colour);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRight - x);
        const int width = QFontMetrics(font).horizontalAdvance(shown);
        painter->drawText(QRect(x, top, width + 1, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += width + 8;
    };
    word(content.symbol, fonts.symbol, Colors::textPrimary);
    word(content.direction, fonts.direction, content.directionColour);
    x -= 4; // the leverage follows its direction word after one space
    word(content.leverage, fonts.direction, Colors::textSecondary);

    painter->setFont(fonts.detail);
    painter->setPen(Colors::textMuted);
    // The width is held at zero or more, since a very narrow row puts textRight left of the
    // margin.
    const QRect detail(
        rect.left() + kSide, top + kChipHeight + 4, std::max(0, textRight - rect.left() - kSide), 18);
    painter->drawText(detail,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(fonts.detail).elidedText(content.detail, Qt::ElideRight, detail.width()));
    painter->restore();
}

// The option has to carry the same rect and font that the row is painted with, or the boxes would
// not match the drawn ones. Gaps between buttons belong to no action and give -1.
int OpenPositionsDelegate::actionAt(const QStyleOptionViewItem& option, int row, const QPoint& at) const
{
    const QList<QRect> rects = actionRects(option.rect, _model->content(row), option.font);
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(at))
            return i;
    }
    return -1;
}

bool OpenPositionsDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    // The view sends other events here too, such as key presses; they carry no position and are
    // left to it.
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    const int action = actionAt(option, index.row(), mouse->position().toPoint());
    if (event->type() == QEvent::MouseMove) {
        if (action != _hoverAction || index.row() != _hoverRow) {
            // Off the actions both fields go to -1 together, so paint finds no action to
            // highlight.
            _hoverRow = action < 0 ? -1 : index.row();
            _hoverAction = action;
            emit hoverChanged();
        }
        // A move is not consumed, so the view goes on with its own handling of it.
        return false;
    }
    // The action runs on release, and only for the left button.
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && action >= 0) {
        emit actionClicked(index.row(), action);
        return true;
    }
    // A press on an action is the action's; it neither selects nor starts a drag.
    return action >= 0 &&
           (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick);
}

bool OpenPositionsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const int action = actionAt(option, index.row(), event->pos());
        if (action >= 0) {
            QToolTip::showText(event->globalPos(), _model->content(index.row()).actions.at(action).tip, view);
            return true;
        }
        // Over the rest of the row a tip left from a button is taken away. Returning true keeps
        // the base class from showing one of its own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void OpenPositionsDelegate::clearHover()
{
    // Leaving when nothing is hovered spares a repaint, which matters because the panel calls this
    // on every move over the empty part of the list.
    if (_hoverRow < 0)
        return;
    _hoverRow = -1;
    _hoverAction = -1;
    emit hoverChanged();
}

} // namespace pennaro

/*
 * Shows a list of entries as a popup and reports the chosen one by its value. Row positions are
 * not stored: rowRect() works them out from the entries, and painting, hit testing and entryRect()
 * all go through it, so they agree. Mouse and keyboard share one highlighted row, _current, which
 * is -1 when there is none. Both end in choose(), which hides the popup and then emits
 * triggered().
 */
#include "ui/widgets/menu_popup.h"

#include "ui/theme/theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kFrame = 6; // inner margin around the rows
constexpr int kPlainRow = 40;
constexpr int kSubtitleRow = 52;
constexpr int kDividerRow = 13;
constexpr int kLeadSlot = 22; // icon or check mark
constexpr int kPadding = 12;
constexpr int kGap = 12;
constexpr int kMinWidth = 200;
constexpr int kTitlePixels = 14;
constexpr int kSubtitlePixels = 12;

} // namespace

MenuPopup::MenuPopup(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Leaves the corners outside the rounded card see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events arrive only while a button is held, and rows would not
    // highlight on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void MenuPopup::setEntries(const QList<MenuEntry>& entries)
{
    // Rebuilding the page must not reset a menu the user is moving through.
    if (entries == _entries)
        return;
    _entries = entries;
    // The old index could point at a different row, or past the end, of the new list.
    _current = -1;
    // rowRect() takes its width from the widget, so the size has to follow the entries.
    resize(sizeHint());
    update();
}

int MenuPopup::rowHeight(int index) const
{
    const MenuEntry& entry = _entries.at(index);
    if (entry.isDivider)
        return kDividerRow;
    return entry.subtitle.isEmpty() ? kPlainRow : kSubtitleRow;
}

// Sums the heights of the rows above. After a plain row and a divider, the third row starts at 6 +
// 40 + 13 = 59. The index must be valid.
QRect MenuPopup::rowRect(int index) const
{
    int y = kFrame;
    for (int i = 0; i < index; ++i)
        y += rowHeight(i);
    return {kFrame, y, width() - 2 * kFrame, rowHeight(index)};
}

// The first entry with this value wins, and an unknown value gives a null rectangle. Dividers are
// skipped, so their value never matches.
QRect MenuPopup::entryRect(const QString& value) const
{
    for (int i = 0; i < _entries.size(); ++i) {
        if (!_entries.at(i).isDivider && _entries.at(i).value == value)
            return rowRect(i);
    }
    return {};
}

// Gives -1 in the frame around the rows. Dividers and disabled rows are returned too, so callers
// have to filter them.
int MenuPopup::rowAt(const QPoint& point) const
{
    for (int i = 0; i < _entries.size(); ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return -1;
}

QSize MenuPopup::sizeHint() const
{
    QFont titleFont = font();
    titleFont.setPixelSize(kTitlePixels);
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(kSubtitlePixels);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    int width = kMinWidth;
    int height = 2 * kFrame;
    for (int i = 0; i < _entries.size(); ++i) {
        const MenuEntry& entry = _entries.at(i);
        height += rowHeight(i);
        const int text = std::max(titleMetrics.horizontalAdvance(entry.title),
                                  subtitleMetrics.horizontalAdvance(entry.subtitle));
        // The lead slot is counted even for entries with no icon, which keeps the titles in one
        // column. A text 120 wide needs 12 + 12 + 22 + 12 + 120 + 24 = 202, just over the minimum.
        width = std::max(width, 2 * kFrame + kPadding + kLeadSlot + kGap + text + 2 * kPadding);
    }
    return {width, height};
}

void MenuPopup::popupUnder(QWidget* anchor, Qt::AlignmentFlag edge)
{
    const QSize size = sizeHint();
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    // For AlignRight the right edges line up: an anchor at x = 500, 40 wide, puts a popup 200 wide
    // at 340. Other values line up the left edges.
    const int x = edge == Qt::AlignRight ? below.x() + anchor->width() - size.width() : below.x();
    popupAt(QPoint(x, below.y()));
}

void MenuPopup::popupAt(const QPoint& globalTopLeft)
{
    const QSize size = sizeHint();
    QPoint topLeft = globalTopLeft;
    // screenAt() gives null for a point on no screen, and the position is then used as it is.
    if (const QScreen* screen = QGuiApplication::screenAt(globalTopLeft)) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs its lower bound not above its upper one. The max keeps that true for a
        // popup larger than the screen, which is then pinned to the left or top edge.
        const int right = std::max(area.left(), area.right() - size.width());
        const int bottom = std::max(area.top(), area.bottom() - size.height());
        topLeft.setX(std::clamp(topLeft.x(), area.left(), right));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), bottom));
    }
    setGeometry(QRect(topLeft, size));
    show();
    // Keyboard control depends on the popup having the focus.
    setFocus();
}

void MenuPopup::showEvent(QShowEvent* event)
{
    // Each opening starts with no row highlighted, even when the entries are unchanged.
    _current = -1;
    QWidget::showEvent(event);
}

void MenuPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colors::outline, 1));
    painter.setBrush(Colors::card);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);

    QFont titleFont = font();
    titleFont.setPixelSize(kTitlePixels);
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(kSubtitlePixels);
    for (int i = 0; i < _entries.size(); ++i) {
        const MenuEntry& entry = _entries.at(i);
        const QRect row = rowRect(i);
        if (entry.isDivider) {
            painter.setPen(QPen(Colors::hairline, 1));
            const qreal y = row.center().y() + 0.5;
            painter.drawLine(QPointF(row.left() + 8, y), QPointF(row.right() - 8, y));
            continue;
        }
        if (i == _current && entry.enabled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faded(Colors::onAccent, 0.07));
            painter.drawRoundedRect(row, 8, 8);
        }
        const QColor ink = entry.enabled ? Colors::textPrimary : faded(Colors::textPrimary, 0.38);
        const qreal leadTop = row.center().y() - kLeadSlot / 2.0 + 0.5;
        const QRectF lead(row.left() + kPadding, leadTop, kLeadSlot, kLeadSlot);
        // The check mark and the icon share one slot, so a checked entry does not show its icon.
        if (entry.checked)
            paintIcon(painter, Icon::check, lead, entry.enabled ? Colors::accent : ink);
        else if (entry.icon)
            paintIcon(painter, *entry.icon, lead, entry.enabled ? Colors::textSecondary : ink);
        const int textLeft = int(lead.right()) + kGap;
        const QRect textArea(textLeft, row.top(), row.right() - textLeft - kPadding, row.height());
        painter.setPen(ink);
        painter.setFont(titleFont);
        if (entry.subtitle.isEmpty()) {
            painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, entry.title);
            continue;
        }
        // The two lines fill the 52 pixel subtitle row evenly: 7 above, 20 for the title, 18 for
        // the subtitle and 7 below. A change to kSubtitleRow needs new offsets here.
        const QRect top(textArea.left(), row.top() + 7, textArea.width(), 20);
        const QRect bottom(textArea.left(), row.top() + 27, textArea.width(), 18);
        painter.drawText(top, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, entry.title);
        painter.setFont(subtitleFont);
        painter.setPen(entry.enabled ? Colors::textMuted : faded(Colors::textMuted, 0.5));
        painter.drawText(bottom, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, entry.subtitle);
    }
}

void MenuPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    const bool choosable = row >= 0 && !_entries.at(row).isDivider && _entries.at(row).enabled;
    setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moving onto a divider, a disabled row or the frame clears the highlight, including one set
    // by the keyboard.
    const int current = choosable ? row : -1;
    if (current != _current) {
        _current = current;
        update();
    }
}

void MenuPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        choose(row);
}

void MenuPopup::leaveEvent(QEvent* event)
{
    _current = -1;
    update();
    QWidget::leaveEvent(event);
}

void MenuPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveCurrent(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        moveCurrent(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_current >= 0)
            choose(_current);
        break;
    case Qt::Key_Escape:
        hide();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Steps to the next choosable row and wraps at both ends. With 4 rows, down from 3 gives (3 + 1 +
// 4) % 4 = 0 and up from 0 gives (0 - 1 + 4) % 4 = 3; adding count keeps the remainder from going
// negative. With no current row, down starts at the first and up at the last.
void MenuPopup::moveCurrent(int step)
{
    const int count = int(_entries.size());
    if (count == 0)
        return;
    int index = _current;
    // Bounded by count, so a menu with nothing to choose ends the loop and leaves _current as it
    // was.
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (!_entries.at(index).isDivider && _entries.at(index).enabled) {
            _current = index;
            update();
            return;
        }
    }
}

void MenuPopup::choose(int index)
{
    const MenuEntry& entry = _entries.at(index);
    if (entry.isDivider || !entry.enabled)
        return;
    // Copied because entry refers into _entries, which a slot connected to triggered() may replace
    // through setEntries(). Hiding first means the slot runs with the popup already closed.
    const QString value = entry.value;
    hide();
    emit triggered(value);
}

} // namespace pennaro

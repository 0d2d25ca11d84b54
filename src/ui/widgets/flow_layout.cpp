#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace pennaro {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return static_cast<int>(_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // A widget's own minimum, not its fixed size: an item wider than the line is narrowed to it
    // (see arrange), so a long chip must not force the whole layout wider than its window.
    QSize size;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QWidget* widget = item->widget();
        size = size.expandedTo(widget ? widget->minimumSizeHint().expandedTo(widget->minimumSize())
                                      : item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line with everything on it; the height for a given width comes from heightForWidth.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? _hSpacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::clear()
{
    while (QLayoutItem* item = takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int y = area.y();
    int x = area.x();
    int lineHeight = 0;
    QList<std::pair<QLayoutItem*, QSize>> line;
    // Items of one line share its centre line, so a small badge sits level with a taller chip.
    // A narrowed item's widget is placed directly: its item would hold it to its one-line fixed size.
    const auto place = [](QLayoutItem* item, const QRect& box) {
        if (QWidget* widget = item->widget(); widget != nullptr && box.size() != item->sizeHint())
            widget->setGeometry(box);
        else
            item->setGeometry(box);
    };
    const auto placeLine = [&] {
        if (apply) {
            for (const auto& [item, hint] : line)
                place(item, QRect(QPoint(item->geometry().x(), y + (lineHeight - hint.height()) / 2), hint));
        }
        line.clear();
    };
    bool any = false;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (hint.width() > area.width() && area.width() > 0) {
            // Wider than a whole line: it gets the line, and wraps its text when it can.
            hint.setWidth(area.width());
            if (item->hasHeightForWidth())
                hint.setHeight(std::max(hint.height(), item->heightForWidth(area.width())));
        }
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeLine();
            x = area.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        if (apply)
            place(item, QRect(QPoint(x, y), hint));
        line.append({item, hint});
        x += hint.width() + _hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
        any = true;
    }
    placeLine();
    if (!any)
        return 0;
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace pennaro

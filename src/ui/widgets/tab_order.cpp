/*
 * Flattens nested layouts into one list of widgets that accept Tab, then chains that list as the
 * tab order. The two collect overloads call each other, one for widgets and one for layouts.
 * chainTabStops keeps the chain in the caller's list, so an unchanged order costs only a
 * comparison.
 */
#include "ui/widgets/tab_order.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace pennaro {
namespace {

void collect(const QLayout* layout, QList<QWidget*>& stops);

// Adds a widget before the contents of its own layout. Children that no layout holds are not
// visited.
void collect(QWidget* widget, QList<QWidget*>& stops)
{
    // A bit test, because StrongFocus and WheelFocus include TabFocus too.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0)
        stops.append(widget);
    if (const QLayout* inner = widget->layout())
        collect(inner, stops);
}

void collect(const QLayout* layout, QList<QWidget*>& stops)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            collect(widget, stops);
        else if (const QLayout* inner = item->layout())
            collect(inner, stops);
    }
}

} // namespace

QList<QWidget*> tabStopsInLayoutOrder(QWidget* root)
{
    QList<QWidget*> stops;
    if (const QLayout* layout = root->layout())
        collect(layout, stops);
    return stops;
}

void chainTabStops(const QList<QWidget*>& stops, QList<QPointer<QWidget>>& last)
{
    // A deleted widget leaves a null QPointer, which matches no live stop and so forces a new
    // chain.
    const auto sameWidget = [](QWidget* stop, const QPointer<QWidget>& was) { return stop == was.data(); };
    const bool same =
        stops.size() == last.size() && std::equal(stops.begin(), stops.end(), last.begin(), sameWidget);
    if (same)
        return;
    last.clear();
    // Pairs must be linked from front to back, since each call places the second widget after the
    // first.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (i > 0)
            QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
        last.append(stops.at(i));
    }
}

} // namespace pennaro

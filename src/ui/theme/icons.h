#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pennaro {

// Line icons drawn with QPainter, so that every screen gets crisp icons in its own colours without
// shipping image files.
enum class Icon {
    wallet,
    search,
    menu,
    plus,
    chevronLeft,
    chevronRight,
    dropDown,
    check,
    settings,
    error,
    analytics,
    insights,
    shield,
    upload,
    edit,
    trash,
    close,
    warning,
    block,
    image,
    pending,
    trendUp,
    trendDown,
    calendar,
    save,
    clear,
    download,
    report,
};

// Draws icon into rect (a square works best) with strokes in colour.
void paintIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour);

// The icon as a QIcon of size × size logical pixels, drawn for high-density screens too; the
// disabled mode is the same drawing in a faded colour.
QIcon makeIcon(Icon icon, const QColor& colour, int size = 20);

} // namespace pennaro

/*
 * Paints line icons from coordinates on a square grid and packs them into QIcons. paintEntryIcon
 * maps the grid onto the target rectangle and sets the pen, then drawShape strokes the chosen
 * shape. makeEntryIcon runs the same painting into pixmaps, one for each icon state it fills.
 */
#include "ui/add_trade/entry_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <initializer_list>

namespace pennaro {
namespace {

constexpr qreal kGrid = 24.0;

// Draws the points as one open path, so the pen's round join applies at the corners; a closed
// outline would have to repeat its first point.
void polyline(QPainter& p, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    p.drawPath(path);
}

void drawShape(QPainter& p, EntryIcon icon)
{
    // With no default label, compilers can warn when a new icon lacks a case; such an icon would
    // paint nothing.
    switch (icon) {
    case EntryIcon::trendUp:
        polyline(p, {{3, 17}, {9, 11}, {13, 15}, {21, 7}});
        polyline(p, {{15, 7}, {21, 7}, {21, 13}});
        break;
    case EntryIcon::trendDown:
        polyline(p, {{3, 7}, {9, 13}, {13, 9}, {21, 17}});
        polyline(p, {{15, 17}, {21, 17}, {21, 11}});
        break;
    case EntryIcon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        polyline(p, {{3.5, 10}, {20.5, 10}});
        polyline(p, {{8, 3}, {8, 7}});
        polyline(p, {{16, 3}, {16, 7}});
        break;
    case EntryIcon::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        polyline(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
        p.drawRect(QRectF(8, 13.5, 8, 6.5));
        break;
    case EntryIcon::clear:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline(p, {{9, 9}, {15, 15}});
        polyline(p, {{15, 9}, {9, 15}});
        break;
    }
}

} // namespace

void paintEntryIcon(QPainter& painter, EntryIcon icon, const QRectF& rect, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size and the icon is centred: in a 40 × 20 rectangle it is 20
    // wide, starts 10 from the left and is scaled by 20 / 24.
    const qreal side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    // The width is in grid units and scales with the icon: 2.0 becomes about 1.67 at a side of 20.
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawShape(painter, icon);
    painter.restore();
}

QIcon makeEntryIcon(EntryIcon icon, const QColor& colour, int size)
{
    const auto render = [icon, size](const QColor& c) {
        constexpr qreal ratio = 2.0;
        QPixmap pixmap(QSize(size, size) * ratio);
        // Size 20 gives 40 × 40 real pixels that are painted in 20 × 20 coordinates. The ratio
        // must be set before the painter opens, and the fill is needed because a new pixmap's
        // content is undefined.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintEntryIcon(painter, icon, QRectF(0, 0, size, size), c);
        return pixmap;
    };
    QColor faded = colour;
    // Multiplies the colour's own alpha instead of replacing it: 0.5 becomes 0.19.
    faded.setAlphaF(colour.alphaF() * 0.38);
    QIcon result;
    result.addPixmap(render(colour), QIcon::Normal);
    result.addPixmap(render(colour), QIcon::Active);
    result.addPixmap(render(faded), QIcon::Disabled);
    return result;
}

} // namespace pennaro

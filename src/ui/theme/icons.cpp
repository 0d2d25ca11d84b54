/*
 * Turns an Icon value into line drawings, either straight onto a caller's painter or as a ready
 * QIcon. paintIcon maps the 24-unit grid onto the target rectangle, sets the pen and leaves the
 * brush empty, and then drawShape strokes the figure in grid units. drawShape and its helpers set
 * up no transform or stroke width themselves, so they give a correct picture only after that
 * preparation. makeIcon takes the same path: it renders pixmaps through paintIcon, one colour per
 * icon mode.
 */
#include "ui/theme/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pennaro {
namespace {

// Every icon is drawn on a 24 × 24 grid with a 2-unit stroke, like common line-icon sets.
constexpr qreal kGrid = 24.0;

// Strokes the points as one open line in the current pen. Building a single path makes the inner
// corners use the pen's round join, while the two ends get round caps. The line isn't closed, so a
// closed outline has to repeat its first point at the end.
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

// Draws the toothed rim as 32 points, four per tooth, at steps of π/16 (11.25°), and then the hub
// as a circle of radius 3.
void drawGear(QPainter& p)
{
    QPainterPath gear;
    constexpr int teeth = 8;
    constexpr qreal outer = 9.5;
    constexpr qreal inner = 7.2;
    for (int i = 0; i < teeth * 4; ++i) {
        // The half-step offset centres a tooth on 0°: points 0 and 1 lie on the outer radius at
        // -5.625° and +5.625°, and points 2 and 3 on the inner one at 16.875° and 28.125°. Point 4
        // at 39.375° starts the next tooth, which is centred on 45°.
        const qreal angle = (i - 0.5) * std::numbers::pi / (teeth * 2);
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    // Joins the last inner point, at 343.125°, to the first outer one, which completes the flank
    // of the tooth at 0°.
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

// Coordinates are grid units with y growing downwards. The switch has no default, so an Icon value
// without a case draws nothing; a new icon needs both its enum entry and a case here.
void drawShape(QPainter& p, Icon icon)
{
    switch (icon) {
    case Icon::wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 13), 2.5, 2.5);
        polyline(p, {{5, 6}, {15, 3}, {17, 6}});
        p.drawRoundedRect(QRectF(14, 10.5, 7, 4), 1.5, 1.5);
        break;
    case Icon::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        polyline(p, {{15.5, 15.5}, {20.5, 20.5}});
        break;
    case Icon::menu:
        polyline(p, {{4, 6.5}, {20, 6.5}});
        polyline(p, {{4, 12}, {20, 12}});
        polyline(p, {{4, 17.5}, {20, 17.5}});
        break;
    case Icon::plus:
        polyline(p, {{12, 5}, {12, 19}});
        polyline(p, {{5, 12}, {19, 12}});
        break;
    case Icon::chevronLeft:
        polyline(p, {{14.5, 6}, {8.5, 12}, {14.5, 18}});
        break;
    case Icon::chevronRight:
        polyline(p, {{9.5, 6}, {15.5, 12}, {9.5, 18}});
        break;
    case Icon::dropDown: {
        // The one filled shape: the pen's colour becomes the brush and the outline is switched
        // off, so the triangle keeps its exact size instead of growing by half a stroke. Pen and
        // brush are put back afterwards.
        const QPen pen = p.pen();
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15.5)}));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        break;
    }
    case Icon::check:
        polyline(p, {{5, 12.5}, {10, 17.5}, {19.5, 7}});
        break;
    case Icon::settings:
        drawGear(p);
        break;
    case Icon::error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline(p, {{12, 7.5}, {12, 13}});
        // A line of only 0.2 units; the round caps of the 2-unit pen turn it into a dot. The
        // warning icon makes its dot the same way.
        polyline(p, {{12, 16.4}, {12, 16.6}});
        break;
    case Icon::analytics:
        polyline(p, {{4, 4}, {4, 20}, {20, 20}});
        polyline(p, {{8, 16}, {8, 12}});
        polyline(p, {{12, 16}, {12, 8}});
        polyline(p, {{16, 16}, {16, 11}});
        break;
    case Icon::insights:
        p.drawEllipse(QPointF(12, 10), 6, 6);
        polyline(p, {{9.5, 18.5}, {14.5, 18.5}});
        polyline(p, {{10.5, 21}, {13.5, 21}});
        polyline(p, {{12, 7}, {12, 10}, {14, 11.5}});
        break;
    case Icon::shield: {
        QPainterPath path;
        path.moveTo(12, 3);
        path.lineTo(19.5, 6);
        // The two curves mirror each other about x = 12 (19.5 against 4.5, 17 against 7), so a
        // change to one side needs the matching change on the other.
        path.cubicTo(19.5, 13, 17, 18, 12, 21);
        path.cubicTo(7, 18, 4.5, 13, 4.5, 6);
        path.closeSubpath();
        p.drawPath(path);
        polyline(p, {{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
        break;
    }
    case Icon::upload:
        polyline(p, {{12, 15}, {12, 4}});
        polyline(p, {{7.5, 8.5}, {12, 4}, {16.5, 8.5}});
        polyline(p, {{4, 15}, {4, 20}, {20, 20}, {20, 15}});
        break;
    case Icon::edit:
        polyline(p, {{4, 20}, {4.8, 16}, {15.5, 5.3}, {18.7, 8.5}, {8, 19.2}, {4, 20}});
        polyline(p, {{13.5, 7.3}, {16.7, 10.5}});
        break;
    case Icon::trash:
        polyline(p, {{4, 7}, {20, 7}});
        polyline(p, {{9, 7}, {9, 4}, {15, 4}, {15, 7}});
        polyline(p, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
        break;
    case Icon::close:
        polyline(p, {{6, 6}, {18, 18}});
        polyline(p, {{18, 6}, {6, 18}});
        break;
    case Icon::warning: {
        QPainterPath path;
        path.moveTo(12, 3.5);
        path.lineTo(21, 19.5);
        path.lineTo(3, 19.5);
        path.closeSubpath();
        p.drawPath(path);
        polyline(p, {{12, 9.5}, {12, 14}});
        polyline(p, {{12, 16.9}, {12, 17.1}});
        break;
    }
    case Icon::block:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // The ends lie 6.4 units from the centre on both axes, about 9.05 along the diagonal, so
        // the slash just meets the circle of radius 9.
        polyline(p, {{5.6, 18.4}, {18.4, 5.6}});
        break;
    case Icon::image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawEllipse(QPointF(9, 9.5), 1.6, 1.6);
        polyline(p, {{4, 17.5}, {10, 12.5}, {13.5, 15.5}, {16, 13.5}, {20, 17}});
        break;
    case Icon::pending:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline(p, {{12, 7}, {12, 12}, {15.5, 14}});
        break;
    case Icon::trendUp:
        polyline(p, {{3, 17}, {9, 11}, {13, 15}, {21, 7}});
        polyline(p, {{15, 7}, {21, 7}, {21, 13}});
        break;
    case Icon::trendDown:
        polyline(p, {{3, 7}, {9, 13}, {13, 9}, {21, 17}});
        polyline(p, {{15, 17}, {21, 17}, {21, 11}});
        break;
    case Icon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        polyline(p, {{3.5, 10}, {20.5, 10}});
        polyline(p, {{8, 3}, {8, 7}});
        polyline(p, {{16, 3}, {16, 7}});
        break;
    case Icon::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        polyline(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
        p.drawRect(QRectF(8, 13.5, 8, 6.5));
        break;
    case Icon::clear:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline(p, {{9, 9}, {15, 15}});
        polyline(p, {{15, 9}, {9, 15}});
        break;
    case Icon::download:
        polyline(p, {{12, 4}, {12, 15}});
        polyline(p, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
        polyline(p, {{4, 15}, {4, 20}, {20, 20}, {20, 15}});
        break;
    case Icon::report:
        // One stroke goes round the page back to (14, 3.5) and then runs down and right to draw
        // the folded corner.
        polyline(p, {{14, 3.5}, {6, 3.5}, {6, 20.5}, {18, 20.5}, {18, 7.5}, {14, 3.5}, {14, 7.5}, {18, 7.5}});
        polyline(p, {{9, 12}, {15, 12}});
        polyline(p, {{9, 16}, {15, 16}});
        break;
    }
}

} // namespace

// The painter's state is saved and restored around the drawing, so the caller keeps its own
// transform, pen, brush and render hints.
void paintIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size and the icon is centred along the longer one: a 40 × 20
    // rectangle gives a side of 20 and a left offset of 10.
    const qreal side = std::min(rect.width(), rect.height());
    // The shift has to come before the scaling, because its distances are in the caller's units;
    // after scale() they would be multiplied too.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    // The width is in grid units and scales with the icon: at a side of 20 the stroke is about
    // 1.67 units wide.
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawShape(painter, icon);
    painter.restore();
}

QIcon makeIcon(Icon icon, const QColor& colour, int size)
{
    const auto render = [icon, size](const QColor& c) {
        constexpr qreal ratio = 2.0;
        // Twice the logical size in device pixels: size 20 gives a 40 × 40 pixmap. With the ratio
        // set before the painter is opened, the drawing below still works in 20 × 20 coordinates.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, so it has to be cleared before anything is drawn on
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintIcon(painter, icon, QRectF(0, 0, size, size), c);
        return pixmap;
    };
    QColor faded = colour;
    // Multiplies the existing opacity instead of replacing it: an opaque colour goes to 0.38, a
    // half-transparent one to 0.19.
    faded.setAlphaF(colour.alphaF() * 0.38);
    QIcon result;
    result.addPixmap(render(colour), QIcon::Normal);
    result.addPixmap(render(colour), QIcon::Active);
    // With a pixmap of its own for this mode, the disabled look is the faded colour and not one
    // that Qt derives from the normal pixmap.
    result.addPixmap(render(faded), QIcon::Disabled);
    return result;
}

} // namespace pennaro

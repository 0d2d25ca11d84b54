/*
 * Draws rows of five stars and turns the mouse and digit keys into a chosen star. paintStarRow and
 * the widget's paintEvent share paintStar, so both look alike. The pointer sets _hover, which
 * paintEvent shows in place of the rating; a click or digit only emits starClicked, and _rating
 * changes when the owner calls setRating.
 */
#include "ui/widgets/star_rating.h"

#include "ui/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pennaro {
namespace {

QPainterPath starPath(const QRectF& box)
{
    QPainterPath path;
    const QPointF c = box.center();
    const qreal outer = box.width() / 2;
    const qreal inner = outer * 0.45;
    // Ten corners, 36 degrees apart from the top, alternate between the outer and the inner
    // radius.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // The top point reaches a full outer radius up but the lowest ones only about 0.81 of it
        // down, so a small shift downwards centres the star better to the eye.
        const QPointF point(c.x() + radius * std::cos(angle),
                            c.y() + 0.06 * outer + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// Keep in step with StarRating::gap, which has the same formula. Size 20 gives a gap of 5, so a
// row is 5 * 20 + 4 * 5 = 120 wide.
int gapFor(int starSize) { return starSize / 5 + 1; }

void paintStar(QPainter& p, const QRectF& box, bool filled, qreal alpha, int starSize)
{
    const QPainterPath path = starPath(box.adjusted(0.75, 0.75, -0.75, -0.75));
    QColor colour = Colors::caution;
    if (filled) {
        colour.setAlphaF(alpha);
        p.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
    } else {
        colour.setAlphaF(0.55);
        // The outline is 1 thick up to size 14 and grows from there, to 2 at 28.
        p.setPen(QPen(colour, std::max(1.0, starSize / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(path);
}

} // namespace

void paintStarRow(QPainter& painter, QPointF topLeft, int rating, int starSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 1; i <= 5; ++i) {
        const QRectF box(
            topLeft.x() + (i - 1) * (starSize + gapFor(starSize)), topLeft.y(), starSize, starSize);
        paintStar(painter, box, i <= rating, 1.0, starSize);
    }
    painter.restore();
}

QSize starRowSize(int starSize) { return QSize(5 * starSize + 4 * gapFor(starSize), starSize); }

StarRating::StarRating(int rating, int starSize, bool interactive, QWidget* parent)
    : QWidget(parent), _rating(std::clamp(rating, 0, 5)), _starSize(starSize), _interactive(interactive)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (interactive) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void StarRating::setRating(int rating)
{
    rating = std::clamp(rating, 0, 5);
    if (rating == _rating)
        return;
    _rating = rating;
    update();
}

QPoint StarRating::starCentre(int star) const
{
    const int left = (star - 1) * (_starSize + gap());
    return QPoint(left + _starSize / 2, height() / 2);
}

QSize StarRating::sizeHint() const { return QSize(5 * _starSize + 4 * gap(), _starSize + 2); }

int StarRating::starAt(QPoint pos) const
{
    // Negative x needs its own test: integer division rounds towards zero, so -3 would land on
    // star 1.
    if (pos.x() < 0 || pos.y() < 0 || pos.y() > height())
        return 0;
    // The gap after a star belongs to it: at size 20, x = 24 is star 1 and x = 25 star 2.
    const int star = pos.x() / (_starSize + gap()) + 1;
    return star >= 1 && star <= 5 ? star : 0;
}

void StarRating::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With rating 4 and the pointer on star 2, only two stars show filled.
    const int shown = _hover > 0 ? _hover : _rating;
    for (int i = 1; i <= 5; ++i) {
        const QRectF box((i - 1) * (_starSize + gap()), (height() - _starSize) / 2.0, _starSize, _starSize);
        // A hovered star beyond the rating previews what a click would give.
        paintStar(p, box, i <= shown, _hover > 0 && i > _rating ? 0.55 : 1.0, _starSize);
    }
    if (hasFocus() && _interactive) {
        p.setPen(QPen(Colors::accent, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

void StarRating::mouseMoveEvent(QMouseEvent* event)
{
    if (!_interactive)
        return;
    const int star = starAt(event->position().toPoint());
    if (star != _hover) {
        _hover = star;
        update();
    }
}

void StarRating::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_interactive || event->button() != Qt::LeftButton)
        return;
    // Where the button is released decides, so dragging above or below the row before letting go
    // chooses nothing.
    if (const int star = starAt(event->position().toPoint()); star > 0)
        emit starClicked(star);
}

void StarRating::leaveEvent(QEvent* event)
{
    _hover = 0;
    update();
    QWidget::leaveEvent(event);
}

void StarRating::keyPressEvent(QKeyEvent* event)
{
    // Digits 1 to 5 rate from the keyboard, like a click on that star.
    const int key = event->key();
    if (_interactive && key >= Qt::Key_1 && key <= Qt::Key_5) {
        emit starClicked(key - Qt::Key_0);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pennaro

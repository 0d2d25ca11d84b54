/*
 * Paints one line of text and settles its font size at paint time. The size hint asks for the
 * natural width; when the layout grants less, paintEvent shrinks a copy of the font. The widget's
 * own font is left alone, so the hints keep reporting the unshrunk size.
 */
#include "ui/widgets/fit_label.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace pennaro {

FitLabel::FitLabel(QWidget* parent) : QWidget(parent), _color(palette().color(QPalette::WindowText))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FitLabel::setColor(const QColor& color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void FitLabel::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QSize FitLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
}

// Zero width lets a layout squeeze the label below its text, which is when the shrinking in
// paintEvent takes over.
QSize FitLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void FitLabel::paintEvent(QPaintEvent*)
{
    if (_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont shown = font();
    const qreal natural = QFontMetricsF(shown).horizontalAdvance(_text);
    if (natural > width() && natural > 0) {
        // Scale once by the ratio, then step down while rounding still leaves it too wide.
        const qreal scale = std::max(0.1, width() / natural);
        // pixelSize() is -1 for a font set in points, which is scaled in points instead, with 2%
        // taken off in place of the step-down loop. A 40 pixel font whose text needs 200 in a
        // width of 150 becomes 30.
        if (shown.pixelSize() > 0) {
            shown.setPixelSize(std::max(1, int(shown.pixelSize() * scale)));
            while (shown.pixelSize() > 1 && QFontMetricsF(shown).horizontalAdvance(_text) > width())
                shown.setPixelSize(shown.pixelSize() - 1);
        } else {
            shown.setPointSizeF(std::max(1.0, shown.pointSizeF() * scale * 0.98));
        }
    }
    painter.setFont(shown);
    painter.setPen(_color);
    painter.drawText(rect(), int(_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, _text);
}

void FitLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace pennaro

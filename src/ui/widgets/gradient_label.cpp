/*
 * Draws one line of text with a gradient pen and keeps the widget fixed at the size of that text.
 * A change of text or font goes through updateGeometry(), since the fixed size policy makes the
 * layout rely on sizeHint().
 */
#include "ui/widgets/gradient_label.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace pennaro {

GradientLabel::GradientLabel(const QString& text, QColor from, QColor to, QWidget* parent)
    : QWidget(parent), _text(text), _from(from), _to(to)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void GradientLabel::setText(const QString& text)
{
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize GradientLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
}

QSize GradientLabel::minimumSizeHint() const { return sizeHint(); }

void GradientLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(_text);
    // The gradient spans the text itself, not the widget, so a stretched label keeps its colours.
    QLinearGradient gradient(0, 0, textWidth, 0);
    gradient.setColorAt(0, _from);
    gradient.setColorAt(1, _to);
    // drawText with a point takes the baseline, not the top. With a height of 30, a font height of
    // 20 and an ascent of 16, it is 5 + 16 = 21.
    const qreal baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    // Text takes its colour from the pen, so the gradient has to be the pen's brush.
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(QPointF(0, baseline), _text);
}

void GradientLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace pennaro

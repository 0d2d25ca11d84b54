/*
 * Cuts the text to the width at hand in each paint and notes in _elided whether it had to, so
 * isElided() speaks of the last paint and not of a resize still waiting for one.
 */
#include "ui/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace pennaro {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the width of the text, so a long one does not widen its
    // surroundings.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2,
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    // A text that fits comes back unchanged, so comparing it with text() tells whether it was cut.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    const bool elided = shown != text();
    if (elided != _elided) {
        _elided = elided;
        setToolTip(elided ? text() : QString());
    }
    style()->drawItemText(&painter,
                          area,
                          int(alignment() | Qt::TextSingleLine),
                          palette(),
                          isEnabled(),
                          shown,
                          foregroundRole());
}

} // namespace pennaro

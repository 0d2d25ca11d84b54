/*
 * Chooses between the whole, short and cut text afresh at each paint from the width at hand, so a
 * resize needs no handler of its own; setAmount() only stores the two forms.
 */
#include "ui/widgets/amount_label.h"

#include <QPainter>
#include <QStyle>

namespace pennaro {

AmountLabel::AmountLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // As wide as the whole amount while there is room, as narrow as an ellipsis when there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AmountLabel::setAmount(const QString& whole, const QString& shortForm)
{
    _short = shortForm;
    setText(whole);
    setAccessibleName(whole);
    // setText() returns early when the whole text is the same, so this call repaints a label whose
    // short form alone has changed.
    update();
}

QString AmountLabel::shownText() const
{
    const int room = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(text()) <= room)
        return text();
    // elidedText() gives back a text that fits unchanged, so this one call serves both the short
    // form and its cut version.
    const QString& fallback = _short.isEmpty() ? text() : _short;
    return metrics.elidedText(fallback, Qt::ElideRight, room);
}

QSize AmountLabel::minimumSizeHint() const
{
    // QLabel would ask for the full width of the text here, and the layout could then not make the
    // label narrower.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2,
                 QLabel::minimumSizeHint().height());
}

void AmountLabel::paintEvent(QPaintEvent*)
{
    const QString shown = shownText();
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    style()->drawItemText(&painter,
                          contentsRect(),
                          int(alignment() | Qt::TextSingleLine),
                          palette(),
                          isEnabled(),
                          shown,
                          foregroundRole());
}

} // namespace pennaro

/*
 * Lays a translucent sibling over the target; setFaded() and the event filter both end in
 * follow(), which decides the cover's place and visibility.
 */
#include "ui/widgets/fade_cover.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace pennaro {

FadeCover::FadeCover(QWidget* target, QColor behind, qreal opacity)
    : QWidget(target->parentWidget()), _target(target), _cover(behind)
{
    // A target to be seen at opacity 0.3 gets a cover of alpha 0.7.
    _cover.setAlphaF(float(1.0 - opacity));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    hide();
}

void FadeCover::setFaded(bool faded)
{
    _faded = faded;
    follow();
}

void FadeCover::follow()
{
    // isHidden() is false for a target whose window is merely not shown yet, so the cover can be
    // set up beforehand.
    const bool shown = _faded && !_target->isHidden();
    if (shown) {
        setGeometry(_target->geometry());
        raise();
    }
    setVisible(shown);
}

bool FadeCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FadeCover::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), _cover);
}

} // namespace pennaro

#include "ui/widgets/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace pennaro {

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {}

void WheelGuard::install(QApplication& app)
{
    if (app.findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    app.installEventFilter(new WheelGuard(&app));
}

bool WheelGuard::guards(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget) != nullptr)
        return false;
    return qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr;
}

bool WheelGuard::takesWheel(const QWidget* widget)
{
    // A drop-down that has the focus after a choice is still passed while the page scrolls: its
    // value would change under the pointer without the trader looking at it.
    if (qobject_cast<const QComboBox*>(widget) != nullptr)
        return false;
    return widget->hasFocus();
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here: look no further than the two types that matter.
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !guards(widget))
        return false;
    if (type == QEvent::Polish) {
        // With wheel focus the toolkit would focus the control before the wheel reaches it.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (takesWheel(widget))
        return false;
    passOn(widget, *static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
}

void WheelGuard::passOn(QWidget* from, const QWheelEvent& event)
{
    // As the toolkit propagates a wheel nobody took: up the parents until one accepts it, never
    // past the window.
    QPointF position = event.position();
    for (QWidget* w = from; !w->isWindow() && w->parentWidget() != nullptr;) {
        position = w->mapToParent(position);
        w = w->parentWidget();
        QWheelEvent copy(position,
                         event.globalPosition(),
                         event.pixelDelta(),
                         event.angleDelta(),
                         event.buttons(),
                         event.modifiers(),
                         event.phase(),
                         event.inverted(),
                         event.source(),
                         event.pointingDevice());
        copy.setTimestamp(event.timestamp());
        copy.setAccepted(true);
        if (guards(w) && !takesWheel(w))
            continue; // a drop-down holding another does not take it either
        QCoreApplication::sendEvent(w, &copy);
        if (copy.isAccepted())
            return;
    }
}

} // namespace pennaro

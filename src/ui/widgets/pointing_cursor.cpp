/*
 * Keeps a widget's cursor in step with its enabled state. An event filter, owned by the widget it
 * watches, sets the cursor once at the start and again on each EnabledChange.
 */
#include "ui/widgets/pointing_cursor.h"

#include <QEvent>
#include <QWidget>

namespace pennaro {
namespace {

class CursorFollower final : public QObject
{
public:
    explicit CursorFollower(QWidget* widget) : QObject(widget)
    {
        widget->installEventFilter(this);
        apply(widget);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            apply(static_cast<QWidget*>(watched));
        // The event is only observed; the widget still has to receive it.
        return false;
    }

private:
    static void apply(QWidget* widget)
    {
        widget->setCursor(widget->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
};

} // namespace

void usePointingCursor(QWidget* widget)
{
    if (widget->findChild<CursorFollower*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new CursorFollower(widget);
}

} // namespace pennaro

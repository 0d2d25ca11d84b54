#include "ui/widgets/popup_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace pennaro {

PopupKeys::PopupKeys(QObject* parent) : QObject(parent) {}

void PopupKeys::install(QApplication& app)
{
    if (app.findChild<PopupKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    app.installEventFilter(new PopupKeys(&app));
}

bool PopupKeys::eventFilter(QObject* /*watched*/, QEvent* event)
{
    // Before a key press the toolkit asks the focused widget whether it wants the key itself, and
    // only otherwise tries the shortcuts. Answering yes for the pop-up sends Esc to it as a plain key
    // press, which closes it, and keeps it from every shortcut.
    if (event->type() != QEvent::ShortcutOverride || QApplication::activePopupWidget() == nullptr)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Cancel))
        return false;
    key->accept();
    return true;
}

} // namespace pennaro

#pragma once

#include <QObject>

class QApplication;

namespace pennaro {

// Esc while a drop-down's list, a menu or a calendar pop-up is open belongs to that pop-up: it closes
// the pop-up and nothing else. Without this a page's own Esc shortcut would see the key as well and
// leave the page (or ask about unsaved changes) in the same key press. A second Esc, with no pop-up
// open, reaches the page as usual.
class PopupKeys final : public QObject
{
    Q_OBJECT

public:
    // Watches the application's keys; the guard lives as long as app.
    static void install(QApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PopupKeys(QObject* parent);
};

} // namespace pennaro

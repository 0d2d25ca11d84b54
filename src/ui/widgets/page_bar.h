#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QWidget;

namespace pennaro {

// The top bar of a full-window page: a back button ("返回") and the title, with room at the right
// for the page's own actions. The back button and Esc anywhere on the page close it.
struct PageBar {
    QFrame* bar = nullptr;
    QToolButton* back = nullptr;
    QHBoxLayout* actions = nullptr;
};
PageBar makePageBar(QWidget* page, const QString& title);

// Closes page through the page stack that holds it; does nothing outside one.
void closePage(QWidget* page);

} // namespace pennaro

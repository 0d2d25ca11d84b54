#pragma once

#include <QString>

#include <functional>

class QFrame;
class QLabel;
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
    // A small grey line under the title, hidden while it is empty.
    QLabel* subtitle = nullptr;
};
PageBar makePageBar(QWidget* page, const QString& title);

// The title of an app bar with the grey line under it (hidden while empty), for pages that build
// their own bar.
QWidget* makePageTitle(const QString& title, QWidget* parent, QLabel** subtitle);

// Esc anywhere on page runs leave, except while a dialog is about to take the key.
void closeOnEscape(QWidget* page, std::function<void()> leave);

// Closes page through the page stack that holds it; does nothing outside one.
void closePage(QWidget* page);

} // namespace pennaro

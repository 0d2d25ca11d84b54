#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace pennaro {

// Navigation between full-window pages, as the screens see it: the page on top is the one shown;
// opening a screen pushes it, closing pops it and tells the opener through pagePopped. The window
// shell holds one; a screen finds it with PageStack::of(this) and never knows the window itself.
class PageStack final : public QWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    // Replaces every page, deleting the old ones, with page as the only one.
    void setRootPage(QWidget* page);
    // Takes ownership of page and shows it above the current one.
    void pushPage(QWidget* page);
    // The same, and runs afterPopped once that page is popped, while context still exists.
    void pushPage(QWidget* page, const QObject* context, std::function<void()> afterPopped);
    // Closes the top page unless it is the root: emits pagePopped while the page is still alive, so
    // the opener can read its result, then deletes it once control returns to the event loop.
    void popPage();

    QWidget* currentPage() const;
    int depth() const;

    // The page stack that holds widget, through dialogs to the window that owns them; or null.
    static PageStack* of(const QWidget* widget);
    // Pops page when it is the top page of its stack; false when no stack shows it.
    static bool closePage(QWidget* page);

signals:
    void pagePopped(QWidget* page);
    void currentPageChanged(QWidget* page);

private:
    QStackedWidget* _pages;
};

} // namespace pennaro

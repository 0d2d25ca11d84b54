#pragma once

#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"

#include <QMainWindow>
#include <QString>

namespace pennaro {

// The one application window: its page stack is the whole window. The screens navigate through the
// stack (PageStack::of) and never see this class.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* rootPage = nullptr, QWidget* parent = nullptr);

    PageStack* pageStack() const { return _stack; }

    void setRootPage(QWidget* page) { _stack->setRootPage(page); }
    void pushPage(QWidget* page) { _stack->pushPage(page); }
    void popPage() { _stack->popPage(); }
    QWidget* currentPage() const { return _stack->currentPage(); }
    int depth() const { return _stack->depth(); }

    void showSnackBar(const QString& text, int ms = 4000);
    // Shows the window in front of the others, restored when minimised (a later start of the program
    // asked for it).
    void bringToFront();

signals:
    void pagePopped(QWidget* page);
    void currentPageChanged(QWidget* page);

private:
    PageStack* _stack;
};

} // namespace pennaro

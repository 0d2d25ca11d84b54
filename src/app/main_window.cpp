/*
 * Makes a page stack the whole content of the main window and sends the stack's signals on as the
 * window's own.
 */
#include "app/main_window.h"

namespace pennaro {

MainWindow::MainWindow(QWidget* rootPage, QWidget* parent) : QMainWindow(parent), _stack(new PageStack(this))
{
    setWindowTitle(QStringLiteral("交易紀錄"));
    setObjectName(QStringLiteral("MainWindow"));
    setCentralWidget(_stack);
    setMinimumSize(720, 560);
    resize(1280, 800);
    connect(_stack, &PageStack::pagePopped, this, &MainWindow::pagePopped);
    connect(_stack, &PageStack::currentPageChanged, this, &MainWindow::currentPageChanged);
    // Without a root page the stack starts with none; main builds the window this way and sets the
    // home page after the window's place is restored.
    if (rootPage != nullptr)
        setRootPage(rootPage);
}

void MainWindow::showSnackBar(const QString& text, int ms) { pennaro::showSnackBar(this, text, ms); }

void MainWindow::bringToFront()
{
    // Back to the size it had before it was minimised: a maximised window stays maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace pennaro

#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QString>

class QLabel;
class QStackedWidget;
class QTimer;

namespace pennaro {

// A short message floating at the bottom centre of a window. One per window: a later message
// replaces the one on show and restarts its time.
class SnackBar final : public QFrame
{
    Q_OBJECT

public:
    explicit SnackBar(QWidget* host);

    void showMessage(const QString& text, int ms);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* _label;
    QTimer* _timer;
};

// Shows a snack bar in the main window that holds anchor (through dialogs to their owner), or in
// anchor's own window when it sits in no main window.
void showSnackBar(QWidget* anchor, const QString& text, int ms = 4000);

// The one application window: a stack of full-window pages. The page on top is the one shown;
// opening a screen pushes it, closing pops it and tells the opener through pagePopped.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* rootPage = nullptr, QWidget* parent = nullptr);

    // Replaces every page, deleting the old ones, with page as the only one.
    void setRootPage(QWidget* page);
    // Takes ownership of page and shows it above the current one.
    void pushPage(QWidget* page);
    // Closes the top page unless it is the root: emits pagePopped while the page is still alive, so
    // the opener can read its result, then deletes it once control returns to the event loop.
    void popPage();

    QWidget* currentPage() const;
    int depth() const;

    void showSnackBar(const QString& text, int ms = 4000);

    // The main window that holds widget, through dialogs to the window that owns them; or null.
    static MainWindow* of(const QWidget* widget);

signals:
    void pagePopped(QWidget* page);
    void currentPageChanged(QWidget* page);

private:
    QStackedWidget* _pages;
};

} // namespace pennaro

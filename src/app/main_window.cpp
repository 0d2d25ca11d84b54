#include "app/main_window.h"

#include "ui/theme/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kSnackMargin = 24;
constexpr int kSnackMinWidth = 280;
constexpr int kSnackMaxWidth = 600;

// The window whose snack bar serves anchor: a dialog defers to the window that owns it.
QWidget* snackHost(QWidget* anchor)
{
    if (MainWindow* main = MainWindow::of(anchor))
        return main;
    return anchor->window();
}

} // namespace

SnackBar::SnackBar(QWidget* host)
    : QFrame(host)
    , _label(new QLabel(this))
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SnackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SnackBar { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }"
                                 "#SnackBar QLabel { color: %4; background: transparent; }")
                      .arg(cssColor(Colors::snackBar), cssColor(Colors::hairline))
                      .arg(Radius::snackBar)
                      .arg(cssColor(Colors::textPrimary)));
    _label->setWordWrap(true);
    _label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(_label);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 140));
    setGraphicsEffect(shadow);

    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
    hide();
}

void SnackBar::showMessage(const QString& text, int ms)
{
    _label->setText(text);
    place();
    QWidget::show();
    raise();
    _timer->start(std::max(ms, 0));
}

QString SnackBar::text() const
{
    return _label->text();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    const QWidget* host = parentWidget();
    const int available = std::max(host->width() - 2 * kSnackMargin, 120);
    const int textWidth = _label->fontMetrics().horizontalAdvance(_label->text()) + 32 + 2;
    const int width = std::min({std::max(textWidth, kSnackMinWidth), kSnackMaxWidth, available});
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - kSnackMargin - height, width, height);
}

void showSnackBar(QWidget* anchor, const QString& text, int ms)
{
    if (anchor == nullptr)
        return;
    QWidget* host = snackHost(anchor);
    auto* bar = host->findChild<SnackBar*>(QStringLiteral("SnackBar"), Qt::FindDirectChildrenOnly);
    if (bar == nullptr)
        bar = new SnackBar(host);
    bar->showMessage(text, ms);
}

MainWindow::MainWindow(QWidget* rootPage, QWidget* parent)
    : QMainWindow(parent)
    , _pages(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("交易紀錄"));
    setObjectName(QStringLiteral("MainWindow"));
    setCentralWidget(_pages);
    setMinimumSize(720, 560);
    resize(1280, 800);
    connect(_pages, &QStackedWidget::currentChanged, this,
            [this](int index) { emit currentPageChanged(_pages->widget(index)); });
    if (rootPage != nullptr)
        setRootPage(rootPage);
}

void MainWindow::setRootPage(QWidget* page)
{
    if (page == nullptr)
        return;
    while (_pages->count() > 0) {
        QWidget* old = _pages->widget(_pages->count() - 1);
        _pages->removeWidget(old);
        old->deleteLater();
    }
    pushPage(page);
}

void MainWindow::pushPage(QWidget* page)
{
    if (page == nullptr)
        return;
    _pages->addWidget(page);
    _pages->setCurrentWidget(page);
    page->setFocus();
}

void MainWindow::popPage()
{
    if (_pages->count() <= 1)
        return;
    QWidget* page = _pages->widget(_pages->count() - 1);
    // Show the page below first, so that a reload triggered by pagePopped happens on a visible page.
    _pages->setCurrentIndex(_pages->count() - 2);
    emit pagePopped(page);
    _pages->removeWidget(page);
    page->deleteLater();
    if (QWidget* current = _pages->currentWidget())
        current->setFocus();
}

QWidget* MainWindow::currentPage() const
{
    return _pages->currentWidget();
}

int MainWindow::depth() const
{
    return _pages->count();
}

void MainWindow::showSnackBar(const QString& text, int ms)
{
    pennaro::showSnackBar(this, text, ms);
}

MainWindow* MainWindow::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->window()->parentWidget()) {
        if (auto* main = qobject_cast<MainWindow*>(w->window()))
            return main;
    }
    return nullptr;
}

} // namespace pennaro

/*
 * Keeps pages in a QStackedWidget whose last index is the top of the stack. Pushing appends a page
 * and gives it focus; popping shows the page below, tells the listeners and then drops the old
 * one. A screen reaches its stack by walking up its parents with of, and closePage builds on that
 * walk.
 */
#include "ui/widgets/page_stack.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace pennaro {

PageStack::PageStack(QWidget* parent) : QWidget(parent), _pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("PageStack"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    connect(_pages, &QStackedWidget::currentChanged, this, [this](int index) {
        emit currentPageChanged(_pages->widget(index));
    });
}

void PageStack::setRootPage(QWidget* page)
{
    if (page == nullptr)
        return;
    // removeWidget takes a page out without deleting it, hence deleteLater. No pagePopped is sent
    // for these pages, so their afterPopped callbacks do not run.
    while (_pages->count() > 0) {
        QWidget* old = _pages->widget(_pages->count() - 1);
        _pages->removeWidget(old);
        old->deleteLater();
    }
    pushPage(page);
}

void PageStack::pushPage(QWidget* page)
{
    if (page == nullptr)
        return;
    _pages->addWidget(page);
    _pages->setCurrentWidget(page);
    page->setFocus();
}

void PageStack::pushPage(QWidget* page, const QObject* context, std::function<void()> afterPopped)
{
    if (page == nullptr)
        return;
    // The callback must disconnect itself, but its handle exists only once connect returns, so the
    // two share it through the heap.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this,
                          &PageStack::pagePopped,
                          context,
                          [page, afterPopped = std::move(afterPopped), connection](QWidget* popped) {
                              if (popped != page)
                                  return;
                              // Runs once: a later page could be allocated at the same address and
                              // match again.
                              QObject::disconnect(*connection);
                              afterPopped();
                          });
    pushPage(page);
}

void PageStack::popPage()
{
    if (_pages->count() <= 1)
        return;
    QWidget* page = _pages->widget(_pages->count() - 1);
    // Show the page below first, so that a reload triggered by pagePopped happens on a visible page.
    _pages->setCurrentIndex(_pages->count() - 2);
    emit pagePopped(page);
    // Removal goes by pointer, not index, since a slot on pagePopped may have pushed another page
    // on top.
    _pages->removeWidget(page);
    page->deleteLater();
    if (QWidget* current = _pages->currentWidget())
        current->setFocus();
}

QWidget* PageStack::currentPage() const { return _pages->currentWidget(); }

int PageStack::depth() const { return _pages->count(); }

bool PageStack::closePage(QWidget* page)
{
    PageStack* const stack = of(page);
    if (stack == nullptr || stack->currentPage() != page)
        return false;
    stack->popPage();
    return true;
}

PageStack* PageStack::of(const QWidget* widget)
{
    // Parents lead from a dialog to the page that opened it, so one walk serves both.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(const_cast<QWidget*>(w)))
            return stack;
    }
    return nullptr;
}

} // namespace pennaro

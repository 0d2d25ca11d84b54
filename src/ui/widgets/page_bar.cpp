/*
 * Builds the top bar of a page and wires the ways of leaving it. makePageBar lines up a back
 * button, the heading from makePageTitle and an empty row for actions, then ties both the button's
 * click and the Escape shortcut to closePage. closePage looks for the page stack when it runs, not
 * when the bar is built, so the bar can be made before its page is pushed.
 */
#include "ui/widgets/page_bar.h"

#include "ui/theme/icons.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_stack.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {

PageBar makePageBar(QWidget* page, const QString& title)
{
    PageBar result;
    result.bar = new QFrame(page);
    result.bar->setProperty("variant", QStringLiteral("appBar"));
    result.bar->setFixedHeight(64);
    result.back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), result.bar);
    result.back->setObjectName(QStringLiteral("backButton"));
    QWidget* heading = makePageTitle(title, result.bar, &result.subtitle);
    // Has no parent yet; addLayout below hands it to row, which owns it from then on.
    result.actions = new QHBoxLayout;
    result.actions->setSpacing(8);
    auto* row = new QHBoxLayout(result.bar);
    row->setContentsMargins(12, 0, 24, 0);
    row->setSpacing(8);
    row->addWidget(result.back);
    // The stretch of 1 gives the heading all spare width, which keeps the actions at the right
    // edge.
    row->addWidget(heading, 1);
    row->addLayout(result.actions);

    // With page as the context object the connection ends when page is destroyed, so the captured
    // pointer can't outlive it.
    QObject::connect(result.back, &QToolButton::clicked, page, [page] { closePage(page); });
    closeOnEscape(page, [page] { closePage(page); });
    return result;
}

QWidget* makePageTitle(const QString& title, QWidget* parent, QLabel** subtitle)
{
    auto* box = new QWidget(parent);
    auto* heading = new QLabel(title, box);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    auto* line = new QLabel(box);
    line->setObjectName(QStringLiteral("pageSubtitle"));
    line->setProperty("variant", QStringLiteral("muted"));
    line->setStyleSheet(QStringLiteral("font-size: 12px;"));
    line->setTextFormat(Qt::PlainText);
    // A long account name may not push the bar's actions out of the window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Starts hidden because it has no text; code that sets a text must show the label as well.
    line->hide();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches above and below keep the title centred in the bar whether or not the grey
    // line shows.
    column->addStretch();
    column->addWidget(heading);
    column->addWidget(line);
    column->addStretch();
    if (subtitle != nullptr)
        *subtitle = line;
    return box;
}

void closeOnEscape(QWidget* page, std::function<void()> leave)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // The shortcut fires only while the focus is on page or inside it, which is why PageStack
    // gives each page the focus as it comes up.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, [leave = std::move(leave)] {
        // Esc meant for a dialog that is opening but not yet the active window closes only the dialog.
        if (QApplication::activeModalWidget() == nullptr)
            leave();
    });
}

void closePage(QWidget* page)
{
    // Only the page on top may close. A second click on the back button before the deferred delete
    // finds another page current and pops nothing.
    if (PageStack* stack = PageStack::of(page); stack != nullptr && stack->currentPage() == page)
        stack->popPage();
}

} // namespace pennaro

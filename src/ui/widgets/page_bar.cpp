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

namespace pennaro {

PageBar makePageBar(QWidget* page, const QString& title)
{
    PageBar result;
    result.bar = new QFrame(page);
    result.bar->setProperty("variant", QStringLiteral("appBar"));
    result.bar->setFixedHeight(64);
    result.back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), result.bar);
    result.back->setObjectName(QStringLiteral("backButton"));
    auto* heading = new QLabel(title, result.bar);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    result.actions = new QHBoxLayout;
    result.actions->setSpacing(8);
    auto* row = new QHBoxLayout(result.bar);
    row->setContentsMargins(12, 0, 24, 0);
    row->setSpacing(8);
    row->addWidget(result.back);
    row->addWidget(heading, 1);
    row->addLayout(result.actions);

    QObject::connect(result.back, &QToolButton::clicked, page, [page] { closePage(page); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, [page] {
        // Esc meant for a dialog that is opening but not yet the active window closes only the dialog.
        if (QApplication::activeModalWidget() == nullptr)
            closePage(page);
    });
    return result;
}

void closePage(QWidget* page)
{
    if (PageStack* stack = PageStack::of(page); stack != nullptr && stack->currentPage() == page)
        stack->popPage();
}

} // namespace pennaro

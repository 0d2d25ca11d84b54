/*
 * Assembles the parts of a scrolling page and draws its section headings. makePageFrame takes the
 * bar from makePageBar and the scroll area from makeScrollColumn, gives the column a layout for
 * the page's items, then stacks both on page. The returned struct only holds pointers to these
 * widgets.
 */
#include "ui/widgets/page_frame.h"

#include "ui/theme/theme.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/scroll_column.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pennaro {

PageFrame makePageFrame(QWidget* page, const QString& title, int maxWidth, int margin, int spacing)
{
    const PageBar bar = makePageBar(page, title);
    const ScrollColumn body = makeScrollColumn(
        page, maxWidth, QStringLiteral("pageViewport"), QMargins(margin, margin, margin, margin));
    PageFrame frame;
    frame.appBar = bar.bar;
    frame.back = bar.back;
    frame.subtitle = bar.subtitle;
    frame.scroll = body.scroll;
    frame.column = body.column;
    frame.columnLayout = new QVBoxLayout(frame.column);
    frame.columnLayout->setContentsMargins(0, 0, 0, 0);
    frame.columnLayout->setSpacing(spacing);

    // page must have no layout yet, since a widget keeps its first one and Qt refuses a second.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame.appBar);
    // The stretch of 1 gives the scroll area the spare height, so the bar keeps its own.
    layout->addWidget(frame.scroll, 1);
    return frame;
}

QWidget* sectionTitle(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* marker = new QFrame(row);
    marker->setFixedSize(3, 16);
    marker->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius: 1px;").arg(cssColor(Colors::accent2)));
    auto* label = new QLabel(text, row);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(marker);
    layout->addWidget(label, 1);
    return row;
}

} // namespace pennaro

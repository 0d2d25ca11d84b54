#include "ui/widgets/page_frame.h"

#include "ui/widgets/page_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_stack.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {

PageFrame makePageFrame(QWidget* page, const QString& title, int maxWidth, int margin, int spacing)
{
    PageFrame frame;
    frame.appBar = new QFrame(page);
    frame.appBar->setProperty("variant", QStringLiteral("appBar"));
    frame.appBar->setFixedHeight(64);
    frame.back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), frame.appBar);
    frame.back->setObjectName(QStringLiteral("backButton"));
    auto* titleLabel = new QLabel(title, frame.appBar);
    titleLabel->setProperty("variant", QStringLiteral("title"));
    auto* bar = new QHBoxLayout(frame.appBar);
    bar->setContentsMargins(12, 0, 24, 0);
    bar->setSpacing(8);
    bar->addWidget(frame.back);
    bar->addWidget(titleLabel, 1);

    frame.scroll = new QScrollArea(page);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* viewport = new QWidget(frame.scroll);
    viewport->setObjectName(QStringLiteral("pageViewport"));
    viewport->setStyleSheet(
        QStringLiteral("#pageViewport { background-color: %1; }").arg(cssColor(Colors::background)));
    frame.column = new QWidget(viewport);
    frame.column->setMaximumWidth(maxWidth);
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(margin, margin, margin, margin);
    centre->addStretch();
    centre->addWidget(frame.column, 100);
    centre->addStretch();
    frame.columnLayout = new QVBoxLayout(frame.column);
    frame.columnLayout->setContentsMargins(0, 0, 0, 0);
    frame.columnLayout->setSpacing(spacing);
    frame.scroll->setWidget(viewport);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame.appBar);
    layout->addWidget(frame.scroll, 1);

    QObject::connect(frame.back, &QToolButton::clicked, page, [page] { closePage(page); });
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

/*
 * Builds a scroll area whose content widget follows the viewport's width and holds a narrower
 * column in its middle. The background is set by object name, so it does not spread to the widgets
 * inside.
 */
#include "ui/widgets/scroll_column.h"

#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace pennaro {

ScrollColumn makeScrollColumn(QWidget* parent, int maxWidth, const QString& contentName, QMargins margins)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* viewport = new QWidget(scroll);
    viewport->setObjectName(contentName);
    viewport->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; }").arg(contentName, cssColor(Colors::background)));
    auto* column = new QWidget(viewport);
    column->setMaximumWidth(maxWidth);
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(margins);
    centre->addStretch();
    // The column takes all width up to its maximum, and the spacers share the rest: with 1200
    // pixels, margins of 16 and a maximum of 960, each spacer gets 104.
    centre->addWidget(column, 100);
    centre->addStretch();
    scroll->setWidget(viewport);
    return {scroll, column};
}

} // namespace pennaro

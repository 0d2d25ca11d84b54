/*
 * Builds a titled modal dialog that callers fill and then size. The constructor stacks heading,
 * body and button row in one column; callers add widgets to body and buttons through addButton.
 * Once the content is in place, widenToContent has to run before fit, because the height of
 * wrapped text depends on the final width. The struct has no destructor, so the dialog outlives
 * it.
 */
#include "ui/add_trade/entry_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {

EntryDialog::EntryDialog(QWidget* parent, const QString& title, const QString& objectName, int width)
    : dialog(new QDialog(parent))
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    body = new QVBoxLayout;
    body->setSpacing(10);
    column->addLayout(body);
    column->addSpacing(4);
    buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch comes first and takes the spare width, which pushes later buttons to the right
    // in the order they are added.
    buttons->addStretch();
    column->addLayout(buttons);
    dialog->setFixedWidth(width);
}

QPushButton* EntryDialog::addButton(const QString& text, const char* variant, const QString& objectName)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(objectName);
    button->setProperty("variant", QString::fromLatin1(variant));
    // Otherwise a push button in a dialog can become the default by gaining focus; Enter is left
    // to the button a caller marks with setDefault.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(button);
    return button;
}

void EntryDialog::widenToContent() const
{
    // The style sheet's fonts and paddings apply once the widgets are polished.
    dialog->ensurePolished();
    QLayout* layout = dialog->layout();
    // Drops size hints cached before polishing, which would be measured with the wrong fonts.
    layout->invalidate();
    const int wanted = std::max(layout->sizeHint().width(), layout->minimumSize().width());
    // Only ever widens: a 300 px dialog that needs 342 becomes 342, while one that needs 280 stays
    // at 300.
    if (wanted > dialog->width())
        dialog->setFixedWidth(wanted);
}

void EntryDialog::fit() const
{
    QLayout* layout = dialog->layout();
    layout->activate();
    // A top-level window does not ask its layout for a height at its width: wrapped labels would be cut.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                                   : layout->totalSizeHint().height();
    dialog->setFixedHeight(height);
}

} // namespace pennaro

/*
 * Builds a modal question with two buttons, sizes it to its wrapped text, runs it and turns the
 * result into a bool. The buttons do no more than accept or reject the dialog.
 */
#include "ui/widgets/discard_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kWidth = 360;

QPushButton* addButton(QDialog* dialog, QHBoxLayout* row, const QString& text, const char* variant,
                       const QString& objectName)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(objectName);
    // Set before the button is first shown, because a style sheet rule that matches a property is
    // not applied again by itself when the property changes.
    button->setProperty("variant", QString::fromLatin1(variant));
    // Push buttons in a dialog are auto-default, and a focused one would take Enter over from the
    // default button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button);
    return button;
}

} // namespace

bool confirmDiscard(QWidget* parent, const QString& text, const QString& title)
{
    // The parent can be deleted while exec() waits and takes its child dialog with it. The pointer
    // is then null, the delete below does nothing, and exec() has returned Rejected.
    const QPointer<QDialog> dialog(new QDialog(parent));
    dialog->setObjectName(QStringLiteral("discardDialog"));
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
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("discardText"));
    body->setProperty("variant", QStringLiteral("secondary"));
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Added before the buttons, the stretch takes the spare width and pushes them to the end of
    // the row.
    buttons->addStretch();
    column->addLayout(buttons);
    QPushButton* stay =
        addButton(dialog, buttons, QStringLiteral("繼續編輯"), "text", QStringLiteral("discardStay"));
    QPushButton* leave =
        addButton(dialog, buttons, QStringLiteral("放棄變更"), "danger", QStringLiteral("discardLeave"));
    // Enter keeps the page: losing the typing takes a deliberate click.
    stay->setDefault(true);
    QObject::connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
    // The only connection that gives Accepted; Esc and closing the window end in reject, as the
    // other button does.
    QObject::connect(leave, &QPushButton::clicked, dialog, &QDialog::accept);

    dialog->setFixedWidth(kWidth);
    column->activate();
    // A top-level window does not ask its layout for a height at its width: wrapped labels would be cut.
    dialog->setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth)
                                                       : column->totalSizeHint().height());
    const int result = dialog->exec();
    delete dialog.data();
    return result == QDialog::Accepted;
}

} // namespace pennaro

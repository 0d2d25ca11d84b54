#include "ui/add_trade/entry_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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
    buttons->addStretch();
    column->addLayout(buttons);
    dialog->setFixedWidth(width);
}

QPushButton* EntryDialog::addButton(const QString& text, const char* variant, const QString& objectName)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(objectName);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(button);
    return button;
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

bool confirmDiscard(QWidget* parent)
{
    EntryDialog frame(parent, QStringLiteral("放棄未儲存的變更？"), QStringLiteral("discardDialog"), 360);
    auto* text = new QLabel(QStringLiteral("這筆交易還沒儲存，離開後剛才填寫的內容不會保留。"), frame.dialog);
    text->setProperty("variant", QStringLiteral("secondary"));
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPushButton* stay = frame.addButton(QStringLiteral("繼續編輯"), "text", QStringLiteral("discardStay"));
    QPushButton* leave = frame.addButton(QStringLiteral("放棄變更"), "danger", QStringLiteral("discardLeave"));
    // Enter keeps the form: losing the typing takes a deliberate click.
    stay->setDefault(true);
    QObject::connect(stay, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(leave, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    frame.fit();
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    delete guard.data();
    return result == QDialog::Accepted;
}

} // namespace pennaro

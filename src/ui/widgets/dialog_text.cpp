/*
 * Offers two separate helpers for dialogs with a text field: one runs the dialog and reads the
 * answer, the other ties the confirm button to a check.
 */
#include "ui/widgets/dialog_text.h"

#include "ui/theme/theme.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace pennaro {

std::optional<QString> execForText(QDialog* dialog, const QLineEdit* field, EmptyText empty)
{
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    // exec() runs an event loop in which the dialog can be deleted, so the field is read only
    // while guard is set, and before the dialog itself is deleted below.
    const QString text = guard ? field->text().trimmed() : QString();
    delete guard.data();
    if (result != QDialog::Accepted || (empty == EmptyText::isNone && text.isEmpty()))
        return std::nullopt;
    return text;
}

QLabel* acceptOnlyValid(QDialog* dialog, QPushButton* confirm, QLineEdit* field, TextCheck check)
{
    auto* message = new QLabel(dialog);
    message->setObjectName(QStringLiteral("FieldError"));
    message->setProperty("variant", QStringLiteral("loss"));
    message->setStyleSheet(QStringLiteral("font-size: 12px;"));
    message->setWordWrap(true);
    // The line is kept while empty, so that the message coming does not push the buttons away from
    // under the pointer that just pressed one.
    QSizePolicy keepLine = message->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    message->setSizePolicy(keepLine);
    message->hide();
    const auto show = [message, field](const QString& text) {
        message->setText(text);
        message->setVisible(!text.isEmpty());
        field->setStyleSheet(
            text.isEmpty()
                ? QString()
                : QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(cssColor(Colors::loss)));
    };
    // textEdited comes from the user's typing, not from setText(), so text set by code leaves the
    // message standing.
    QObject::connect(field, &QLineEdit::textEdited, message, [show] { show({}); });
    // The check is captured by value because it runs on later clicks, after this function has
    // returned. An empty problem clears an older message before the dialog closes.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field, check, show] {
        const QString problem = check(field->text().trimmed());
        show(problem);
        if (problem.isEmpty())
            dialog->accept();
        else
            field->setFocus();
    });
    return message;
}

} // namespace pennaro

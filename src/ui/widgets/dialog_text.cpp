#include "ui/widgets/dialog_text.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

namespace pennaro {

std::optional<QString> execForText(QDialog* dialog, const QLineEdit* field, EmptyText empty)
{
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    const QString text = guard ? field->text().trimmed() : QString();
    delete guard.data();
    if (result != QDialog::Accepted || (empty == EmptyText::isNone && text.isEmpty()))
        return std::nullopt;
    return text;
}

} // namespace pennaro

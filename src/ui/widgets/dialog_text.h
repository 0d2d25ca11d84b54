#pragma once

#include <QString>

#include <optional>

class QDialog;
class QLineEdit;

namespace pennaro {

enum class EmptyText { isAnswer, isNone };

// Runs dialog modally and gives the trimmed text of field when the dialog was accepted (with
// EmptyText::isNone an empty text counts as cancelled). Deletes the dialog afterwards; a dialog
// deleted while it waited (its owner closed) gives nothing.
std::optional<QString> execForText(QDialog* dialog, const QLineEdit* field, EmptyText empty);

} // namespace pennaro

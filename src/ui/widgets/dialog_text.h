#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pennaro {

enum class EmptyText { isAnswer, isNone };

// Runs dialog modally and gives the trimmed text of field when the dialog was accepted (with
// EmptyText::isNone an empty text counts as cancelled). Deletes the dialog afterwards; a dialog
// deleted while it waited (its owner closed) gives nothing.
std::optional<QString> execForText(QDialog* dialog, const QLineEdit* field, EmptyText empty);

// What is wrong with a typed text (given trimmed), or an empty text when it may be saved.
using TextCheck = std::function<QString(const QString&)>;

// Makes confirm (also pressed by Enter as the default button) accept dialog only while check finds
// nothing wrong with field's text; otherwise the dialog stays open and the message shows in red
// under the field, as the trade form shows its messages, until the text is edited. Returns the
// message label for the caller to place right under the field.
QLabel* acceptOnlyValid(QDialog* dialog, QPushButton* confirm, QLineEdit* field, TextCheck check);

} // namespace pennaro

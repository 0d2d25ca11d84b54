#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace pennaro {

// A label in a colour, pixel size and weight of its own.
QLabel* makeLabel(const QString& text, const QColor& colour, int pixelSize, bool bold = false,
                  QWidget* parent = nullptr);
void restyleLabel(QLabel* label, const QColor& colour, int pixelSize, bool bold);

// A dialog in the application's look: a title in its content (and as window title), a column for
// the body and a row of buttons at the bottom. Esc cancels; Enter presses the default button.
struct DialogFrame {
    QDialog* dialog = nullptr;
    QBoxLayout* body = nullptr;
    QBoxLayout* buttons = nullptr;
};
DialogFrame makeDialog(QWidget* parent, const QString& title, int width);
// A button for makeDialog's button row; variant as in the theme ("filled", "text", "danger", …).
QPushButton* addDialogButton(const DialogFrame& frame, const QString& text, const char* variant);

} // namespace pennaro

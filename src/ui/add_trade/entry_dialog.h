#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace pennaro {

// The frame shared by the trade entry form's dialogs: a title, a body and a row of buttons at the
// bottom right. The dialog is owned by the caller (deleted when parent goes).
struct EntryDialog {
    QDialog* dialog = nullptr;
    QVBoxLayout* body = nullptr;
    QHBoxLayout* buttons = nullptr;

    EntryDialog(QWidget* parent, const QString& title, const QString& objectName, int width);
    // "filled", "text" or "outlined".
    QPushButton* addButton(const QString& text, const char* variant, const QString& objectName);
    // Gives the dialog the height its wrapped texts need at its fixed width; call again when the
    // content changes (a message shown or hidden).
    void fit() const;
    // Widens the dialog beyond its width when its content (a calendar, in the screen's font at the
    // screen's density) needs more, so nothing is cut or scrolls sideways.
    void widenToContent() const;
};

} // namespace pennaro

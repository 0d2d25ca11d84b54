/*
 * Builds the shared parts of themed dialogs: styled labels, a dialog skeleton and its buttons.
 * makeDialog comes first, since addDialogButton needs the dialog and button row of the frame it
 * returns. Callers fill the body layout in between or afterwards.
 */
#include "ui/widgets/themed_dialog.h"

#include "ui/theme/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {

void restyleLabel(QLabel* label, const QColor& colour, int pixelSize, bool bold)
{
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(f);
    // Replaces the label's whole style sheet, so restyling never piles up rules but drops any set
    // elsewhere.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
}

QLabel* makeLabel(const QString& text, const QColor& colour, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Text such as "<b>" shows literally instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    restyleLabel(label, colour, pixelSize, bold);
    return label;
}

DialogFrame makeDialog(QWidget* parent, const QString& title, int width)
{
    DialogFrame frame;
    frame.dialog = new QDialog(parent);
    frame.dialog->setWindowTitle(title);
    frame.dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(frame.dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* heading = new QLabel(title, frame.dialog);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    frame.body = new QVBoxLayout;
    frame.body->setSpacing(10);
    column->addLayout(frame.body);
    frame.buttons = new QHBoxLayout;
    frame.buttons->setSpacing(8);
    // The stretch goes in first, so buttons added later gather at the right edge in call order.
    frame.buttons->addStretch();
    column->addSpacing(4);
    column->addLayout(frame.buttons);
    frame.dialog->setMinimumWidth(width);
    // A width of 380 can grow to 460; a width of 600 is both minimum and maximum, so it stays
    // fixed.
    frame.dialog->setMaximumWidth(std::max(width, 460));
    return frame;
}

QPushButton* addDialogButton(const DialogFrame& frame, const QString& text, const char* variant)
{
    auto* button = new QPushButton(text, frame.dialog);
    button->setProperty("variant", QString::fromLatin1(variant));
    // Push buttons in a dialog are auto-default otherwise, and Enter could press whichever has the
    // focus.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    frame.buttons->addWidget(button);
    return button;
}

} // namespace pennaro

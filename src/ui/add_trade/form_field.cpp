/*
 * Builds the two input rows of the form: a text field with caption, helper and error lines, and a
 * check box with a subtitle. Both stack their parts in a column and hide the optional lines while
 * these are empty. In the text field, an edit first withdraws a shown error and then reports the
 * new text, so a listener can validate and set the error again within the same signal. The error's
 * height outlives its message until setError runs.
 */
#include "ui/add_trade/form_field.h"

#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pennaro {

LabeledField::LabeledField(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent), _caption(new QLabel(label, this)), _edit(new QLineEdit(this)),
      _helper(new QLabel(this)), _error(new QLabel(this))
{
    setObjectName(objectName + QStringLiteral("Field"));
    _edit->setObjectName(objectName + QStringLiteral("Edit"));
    _edit->setMinimumHeight(40);
    _caption->setProperty("variant", QStringLiteral("fieldLabel"));
    _caption->setBuddy(_edit);
    _helper->setProperty("variant", QStringLiteral("muted"));
    _helper->setWordWrap(true);
    _helper->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _helper->hide();
    _error->setObjectName(objectName + QStringLiteral("Error"));
    _error->setProperty("variant", QStringLiteral("loss"));
    _error->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _error->setWordWrap(true);
    _error->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_caption);
    column->addWidget(_edit);
    column->addWidget(_helper);
    column->addWidget(_error);

    // The order matters: the old error is cleared before textChanged goes out. The other way
    // round, an error set by a listener during the signal would be wiped at once.
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!_errorText.isEmpty())
            clearErrorKeepingRoom();
        emit textChanged(text);
    });
}

QString LabeledField::text() const { return _edit->text(); }

// A differing text fires textChanged just as typing does, so it also clears a shown error and
// reaches the listeners.
void LabeledField::setText(const QString& text) { _edit->setText(text); }

QString LabeledField::label() const { return _caption->text(); }

void LabeledField::setLabel(const QString& label)
{
    if (_caption->text() != label)
        _caption->setText(label);
}

void LabeledField::setPlaceholder(const QString& hint) { _edit->setPlaceholderText(hint); }

void LabeledField::setHelper(const QString& text)
{
    _helper->setText(text);
    _helper->setVisible(!text.isEmpty());
}

void LabeledField::setError(const QString& message)
{
    // An unchanged message is not enough to stop here. After an edit _errorText is already empty
    // while the label may still hold, say, 18 pixels; setError with an empty text must then go on
    // to release them.
    if (message == _errorText && _error->minimumHeight() == 0)
        return;
    _errorText = message;
    _error->setMinimumHeight(0);
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    // A field-local sheet: the application sheet has no error look for inputs.
    _edit->setStyleSheet(message.isEmpty() ? QString()
                                           : QStringLiteral("QLineEdit { border: 1px solid %1; }"
                                                            " QLineEdit:focus { border: 2px solid %1; }")
                                                 .arg(cssColor(Colors::loss)));
}

// Runs only while a message is shown, so the height is taken once, at the first edit; later edits
// find _errorText empty and leave the reserved height alone.
void LabeledField::clearErrorKeepingRoom()
{
    // The message goes as soon as the user corrects the text, but its room stays until the next
    // check (setError): the fields and the button below do not jump up under the typing.
    _error->setMinimumHeight(_error->height());
    // The label is emptied but not hidden, since a hidden label would give up its place in the
    // column. Its height has to be read before this.
    _error->clear();
    _errorText.clear();
    _edit->setStyleSheet(QString());
}

CheckRow::CheckRow(const QString& objectName, QWidget* parent)
    : QWidget(parent), _box(new QCheckBox(this)), _subtitle(new QLabel(this))
{
    setObjectName(objectName);
    _box->setObjectName(objectName + QStringLiteral("Box"));
    _box->setCursor(Qt::PointingHandCursor);
    _subtitle->setProperty("variant", QStringLiteral("muted"));
    _subtitle->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _subtitle->setWordWrap(true);
    _subtitle->setContentsMargins(26, 0, 0, 0);
    _subtitle->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);
    column->addWidget(_box);
    column->addWidget(_subtitle);
    // Forwards clicked rather than toggled, because toggled would also fire for setChecked.
    connect(_box, &QCheckBox::clicked, this, &CheckRow::clicked);
}

void CheckRow::setTexts(const QString& title, const QString& subtitle)
{
    if (_box->text() != title)
        _box->setText(title);
    if (_subtitle->text() != subtitle)
        _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

QString CheckRow::title() const { return _box->text(); }

QString CheckRow::subtitle() const { return _subtitle->text(); }

void CheckRow::setChecked(bool checked)
{
    if (_box->isChecked() != checked)
        _box->setChecked(checked);
}

bool CheckRow::isChecked() const { return _box->isChecked(); }

// Acts on a left release inside the row; a press dragged out of it before the release changes
// nothing.
void CheckRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The subtitle belongs to the box: a click on it toggles the choice like a click on the title.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Going through click() toggles the box and emits its clicked signal, so listeners hear of
        // it as they do for the box itself. A disabled box ignores the call.
        _box->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace pennaro

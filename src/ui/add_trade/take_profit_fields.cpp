/*
 * Keeps a column of price fields that the user can lengthen and shorten. _rows is the one record
 * of them, in the same order as the layout, and the TP numbers are derived from that order again
 * after a row is added or removed. Typing and changes in the number of rows both end in changed().
 * The constructor and setTexts create rows through addField, and removeField refuses to take the
 * last one.
 */
#include "ui/add_trade/take_profit_fields.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "ui/add_trade/form_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {

// _list is created without a parent; column->addLayout below takes ownership of it.
TakeProfitFields::TakeProfitFields(QWidget* parent)
    : QWidget(parent), _list(new QVBoxLayout),
      _add(new QPushButton(makeIcon(Icon::plus, Colors::accent, 18), QStringLiteral("新增停利目標 TP"), this))
{
    setObjectName(QStringLiteral("takeProfits"));
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    _add->setObjectName(QStringLiteral("addTakeProfit"));
    _add->setProperty("variant", QStringLiteral("text"));
    _add->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(_list);
    column->addWidget(_add, 0, Qt::AlignLeft);
    // clicked carries a bool, which does not convert to the text addField takes, so a lambda drops
    // it.
    connect(_add, &QPushButton::clicked, this, [this] { addField(); });
    // Nobody outside can be connected yet, so the changed() of this first field reaches no one.
    addField();
}

QStringList TakeProfitFields::texts() const
{
    QStringList texts;
    for (const Row& row : _rows)
        texts << row.field->text();
    return texts;
}

// changed() is emitted once per field added, not once for the call: three texts give three
// signals, and during the first of them texts() holds only one entry.
void TakeProfitFields::setTexts(const QStringList& texts)
{
    while (!_rows.isEmpty()) {
        // The box is the parent of the field and the button, so deleting it removes the whole row,
        // and the layout lets go of it by itself.
        delete _rows.takeLast().box;
    }
    if (texts.isEmpty())
        addField();
    for (const QString& text : texts)
        addField(text);
}

// An index out of range yields an empty Row, so this accessor and the next return null instead of
// failing.
LabeledField* TakeProfitFields::field(int index) const { return _rows.value(index).field; }

QToolButton* TakeProfitFields::removeButton(int index) const { return _rows.value(index).remove; }

void TakeProfitFields::addField(const QString& text)
{
    auto* box = new QWidget(this);
    auto* field = new LabeledField(QString(), QStringLiteral("takeProfit"), box);
    // Set before textChanged is connected, so a prefilled row emits changed() only once, at the
    // end.
    field->setText(text);
    auto* remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("removeTakeProfit"));
    remove->setIcon(makeIcon(Icon::close, Colors::loss, 18));
    remove->setIconSize(QSize(18, 18));
    remove->setToolTip(QStringLiteral("移除"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(40, 40);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(field, 1);
    row->addWidget(remove, 0, Qt::AlignBottom);
    _list->addWidget(box);
    box->show();
    _rows.append({box, field, remove});
    connect(field, &LabeledField::textChanged, this, &TakeProfitFields::changed);
    // The box is captured, not the index, because indexes shift: once the first of three rows is
    // gone, the third is found at 1.
    connect(remove, &QToolButton::clicked, this, [this, box] {
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows.at(i).box == box) {
                removeField(i);
                return;
            }
        }
    });
    relabel();
    emit changed();
}

void TakeProfitFields::removeField(int index)
{
    // The last remaining row and an index out of range are ignored without a signal.
    if (_rows.size() < 2 || index < 0 || index >= _rows.size())
        return;
    // Later: the click that asked for it is still being delivered to the button inside the row.
    QWidget* box = _rows.takeAt(index).box;
    _list->removeWidget(box);
    box->hide();
    box->deleteLater();
    relabel();
    emit changed();
}

// Must follow a change in the number of rows. Removing TP1 of three turns the old TP2 into TP1,
// and with a single row left its remove button disappears, in step with the guard in removeField.
void TakeProfitFields::relabel()
{
    const bool removable = _rows.size() >= 2;
    for (int i = 0; i < _rows.size(); ++i) {
        _rows.at(i).field->setLabel(QStringLiteral("預計停利 TP%1（選填）").arg(i + 1));
        _rows.at(i).remove->setVisible(removable);
    }
}

} // namespace pennaro

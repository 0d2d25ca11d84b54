#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pennaro {

class LabeledField;

// The take-profit prices: one optional field per target ("預計停利 TP1（選填）", ...), a red remove
// button on each while there are two or more, and "新增停利目標 TP" to add one. Never fewer than one.
class TakeProfitFields final : public QWidget
{
    Q_OBJECT

public:
    explicit TakeProfitFields(QWidget* parent = nullptr);

    QStringList texts() const;
    // Replaces every field by one per text, in order (one empty field for an empty list).
    void setTexts(const QStringList& texts);
    int count() const { return static_cast<int>(_rows.size()); }
    LabeledField* field(int index) const;
    QToolButton* removeButton(int index) const;
    QPushButton* addButton() const { return _add; }

    void addField(const QString& text = {});
    void removeField(int index);

signals:
    // A text, or the number of fields, changed.
    void changed();

private:
    struct Row {
        QWidget* box;
        LabeledField* field;
        QToolButton* remove;
    };
    void relabel();

    QVBoxLayout* _list;
    QList<Row> _rows;
    QPushButton* _add;
};

} // namespace pennaro

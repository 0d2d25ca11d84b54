#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pennaro {

// A one-line input with its caption above it, an optional grey explanation and a red message under
// it while the form finds its value invalid. Editing the text takes the message away.
class LabeledField final : public QWidget
{
    Q_OBJECT

public:
    LabeledField(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);
    QString label() const;
    void setLabel(const QString& label);
    void setPlaceholder(const QString& hint);
    void setHelper(const QString& text);

    // An empty text clears the message, and the room it took.
    void setError(const QString& message);
    QString error() const { return _errorText; }

signals:
    void textChanged(const QString& text);

private:
    void clearErrorKeepingRoom();

    QLabel* _caption;
    QLineEdit* _edit;
    QLabel* _helper;
    QLabel* _error;
    QString _errorText;
};

// A check box with a title and, under it, an optional grey subtitle that explains the choice.
class CheckRow final : public QWidget
{
    Q_OBJECT

public:
    CheckRow(const QString& objectName, QWidget* parent = nullptr);

    QCheckBox* box() const { return _box; }
    void setTexts(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    void setChecked(bool checked);
    bool isChecked() const;

signals:
    // Only the user's clicks, never a change made by setChecked.
    void clicked(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* _box;
    QLabel* _subtitle;
};

} // namespace pennaro

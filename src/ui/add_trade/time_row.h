#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

namespace pennaro {

// A tappable row that shows a time: a title, the time (or a hint when there is none), an optional
// clear button and a calendar icon. A tap anywhere but on the clear button asks for a new time.
class TimeRow final : public QFrame
{
    Q_OBJECT

public:
    TimeRow(const QString& objectName, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& value, bool valueIsHint);
    // The clear button, with its tooltip; hidden while clearable is false.
    void setClearable(bool clearable, const QString& tooltip = {});
    QString title() const;
    QString value() const;
    QToolButton* clearButton() const { return _clear; }

signals:
    void clicked();
    void clearClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* _title;
    QLabel* _value;
    QToolButton* _clear;
};

} // namespace pennaro

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace pennaro {

// Makes a group of chips one Tab stop, as a group of radio buttons is: Tab reaches only the chip the
// group last had in focus (the first one to begin with), the arrow keys move the focus through the
// chips (Home and End to the ends), Space presses the focused chip as ever, and a click on a chip
// makes it the group's stop. A form of dozens of tags is then a few Tab presses long.
class ChipFocusGroup final : public QObject
{
    Q_OBJECT

public:
    explicit ChipFocusGroup(QObject* parent = nullptr);

    // The chips in reading order; once the group has had the focus, its stop stays on the same chip
    // when that is among them.
    void setChips(const QList<QAbstractButton*>& chips);
    // The chip Tab reaches.
    QAbstractButton* stop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeStop(qsizetype index);

    QList<QPointer<QAbstractButton>> _chips;
    qsizetype _stop = 0;
    bool _visited = false;
};

} // namespace pennaro

#pragma once

#include <QDate>
#include <QWidget>

class QToolButton;

namespace pennaro {

class ChipButton;

// The centred month bar: previous month, the month's title (which opens the month picker), next
// month.
class MonthBar final : public QWidget
{
    Q_OBJECT

public:
    explicit MonthBar(QWidget* parent = nullptr);

    void setMonth(QDate month);
    QString title() const;

    QToolButton* previousButton() const { return _previous; }
    ChipButton* titleButton() const { return _title; }
    QToolButton* nextButton() const { return _next; }

signals:
    void previousRequested();
    void nextRequested();
    void pickRequested();

private:
    QToolButton* _previous;
    ChipButton* _title;
    QToolButton* _next;
};

} // namespace pennaro

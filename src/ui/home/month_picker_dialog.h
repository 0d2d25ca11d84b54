#pragma once

#include <QDate>
#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace pennaro {

// Picks a month: a year row with chevrons over a grid of the twelve months. Choosing a month, or
// "回到本月", closes the dialog with the first day of that month; "取消" and Esc close without one.
class MonthPickerDialog final : public QDialog
{
    Q_OBJECT

public:
    MonthPickerDialog(QDate visibleMonth, QDate today, QWidget* parent = nullptr);

    // The first day of the chosen month, once the dialog has closed with one.
    std::optional<QDate> chosenMonth() const { return _chosen; }
    int shownYear() const { return _year; }
    QPushButton* monthButton(int month) const { return _months.at(std::size_t(month - 1)); }
    QToolButton* previousYearButton() const { return _previousYear; }
    QToolButton* nextYearButton() const { return _nextYear; }
    QPushButton* thisMonthButton() const { return _thisMonth; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    void showYear(int year);
    void choose(QDate month);

    QDate _visibleMonth;
    QDate _today;
    int _year;
    std::optional<QDate> _chosen;
    QLabel* _yearLabel;
    QToolButton* _previousYear;
    QToolButton* _nextYear;
    std::array<QPushButton*, 12> _months{};
    QPushButton* _thisMonth;
    QPushButton* _cancel;
};

} // namespace pennaro

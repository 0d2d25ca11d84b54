#pragma once

#include "ui/home/month_figures.h"

#include <QDate>
#include <QWidget>

#include <optional>

namespace pennaro {

// The shape of a month in a Sunday-first grid of seven columns.
struct MonthGrid {
    int leading = 0; // empty cells before day 1
    int days = 0;
    int rows = 0;

    static MonthGrid of(QDate month);
};

// The month calendar: a weekday header over one cell per day, each coloured by the day's realised
// result. One painted widget, so a month of any size costs the same to redraw.
class MonthCalendar final : public QWidget
{
    Q_OBJECT

public:
    explicit MonthCalendar(QWidget* parent = nullptr);

    void setMonth(QDate visibleMonth, const DayTotals& totals, QDate today, std::optional<QDate> selectedDay);

    QDate visibleMonth() const { return _month; }
    MonthGrid grid() const { return _grid; }
    std::optional<Decimal> totalOn(int day) const;
    // The text a day cell shows for its total; empty for a day without one.
    QString totalText(int day) const;
    // Where a day's cell sits; an empty rect for a day outside the month.
    QRect cellRect(int day) const;

    // The lowest a day cell may be: its number and its total one above the other.
    int minimumCellHeight() const;
    // The height of the header and `rows` weeks of cells `cell` high.
    static int heightForRows(int rows, int cell);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void dayClicked(QDate day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _weekdayHeader(QPainter& painter) const;
    void _dayCell(QPainter& painter, int day) const;
    int dayAt(const QPoint& point) const;
    QRectF cellRectF(int index) const;

    QDate _month;
    MonthGrid _grid;
    DayTotals _totals;
    QDate _today;
    std::optional<QDate> _selected;
    int _hoveredDay = 0;
};

} // namespace pennaro

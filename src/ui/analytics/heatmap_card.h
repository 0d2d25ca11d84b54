#pragma once

// "月損益熱力圖": one row per year, newest first, twelve month cells coloured by the month's result,
// the month's amount in each cell's tooltip.

#include "domain/analytics/analytics.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace pennaro {

struct HeatCell {
    bool traded = false;
    QColor colour; // green at or above zero, red below, its opacity scaled by the size
    QString tooltip;
};

// The rows of the map, newest year first, twelve cells each.
struct HeatRow {
    int year = 0;
    QList<HeatCell> months;
};
QList<HeatRow> heatRows(const MonthlyPnl& monthly, const QString& currency);

// The painted grid of year rows and month columns.
class HeatmapGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit HeatmapGrid(QWidget* parent = nullptr);
    void setRows(QList<HeatRow> rows);
    const QList<HeatRow>& rows() const { return _rows; }

    // The cell under a point, as (row, month index), or none.
    std::optional<std::pair<int, int>> cellAt(QPoint point) const;
    QRectF cellRect(int row, int month) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<HeatRow> _rows;
};

// The card around the grid; the whole section hides when there is no month.
class HeatmapCard final : public QFrame
{
    Q_OBJECT

public:
    explicit HeatmapCard(QWidget* parent = nullptr);
    void setMonthly(const MonthlyPnl& monthly, const QString& currency);
    HeatmapGrid* grid() const { return _grid; }

private:
    HeatmapGrid* _grid;
};

} // namespace pennaro

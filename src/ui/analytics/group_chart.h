#pragma once

// "分組績效": one row per group of the chosen breakdown, its net result as a bar to the right (gain)
// or left (loss) of a centre line, scaled to the largest result of the list.

#include "domain/analytics/analytics.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace pennaro {

// What one row shows.
struct GroupRowView {
    QString label;
    QString count;  // "12 筆"
    QString net;    // money of the net result
    QString detail; // "勝率 55.0% · PF 1.80"
    bool gain = true;
    double share = 0; // |net| ÷ the largest |net| of the list
    bool operator==(const GroupRowView&) const = default;
};
QList<GroupRowView> groupRowViews(const std::vector<GroupStat>& groups, const QString& currency);

// The bar's length for a share of a half width: share × (half − 6), at least 2 px and at most
// half − 6.
qreal groupBarLength(double share, qreal halfWidth);

// The rows, painted as one list with thin dividers.
class GroupChart final : public QWidget
{
    Q_OBJECT

public:
    explicit GroupChart(QWidget* parent = nullptr);
    void setRows(QList<GroupRowView> rows);
    const QList<GroupRowView>& rows() const { return _rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<GroupRowView> _rows;
};

class GroupChartCard final : public QFrame
{
    Q_OBJECT

public:
    explicit GroupChartCard(QWidget* parent = nullptr);
    void setGroups(const std::vector<GroupStat>& groups, const QString& currency);

    GroupChart* chart() const { return _chart; }
    QString emptyText() const;

private:
    QLabel* _empty;
    GroupChart* _chart;
};

} // namespace pennaro

#pragma once

// The equity curve and the drawdown ("underwater") curve of the analytics screen. Each draws its
// curve once into a cached picture at the screen's pixel density; moving the mouse repaints only
// the crosshair and the tooltip over it, so a curve of a hundred thousand trades follows the mouse.
// Both follow one HoverIndex, so pointing at a trade in one marks it in the other.

#include "domain/analytics/analytics.h"
#include "domain/money/decimal.h"
#include "ui/analytics/chart_support.h"

#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace pennaro {

class HoverIndex;

// The equity curve's points and their cumulative results as doubles, made once per recompute and
// shared, never copied, by the charts that draw it.
// Worked out with the figures, off the interface thread: at a million points each loop over them
// takes milliseconds.
struct EquitySeries {
    std::vector<EquityPoint> points;
    std::vector<double> values; // points[i].cumulative as a double
    double low = 0;             // the lowest value, at most 0
    double high = 0;            // the highest value, at least 0
    // The running peak after each point, how far below it the point is (0 or less), and the
    // consecutive points below the peak ending at each point.
    std::vector<double> peaks;
    std::vector<double> drawdowns;
    std::vector<int> runs;
    double deepest = 0; // the deepest drawdown, 0 when there is none
    int newHighs = 0;   // points at their running peak
    int longestRun = 0;
};
using EquitySeriesPtr = std::shared_ptr<const EquitySeries>;
EquitySeriesPtr makeEquitySeries(std::vector<EquityPoint> points);

// Where a curve of n points puts point i across a width: at mid-width for one point.
qreal curveX(int i, int n, qreal width);
// The index a pointer at x selects: the nearest point, clamped to the curve; none below 2 points.
std::optional<int> curveIndexAt(qreal x, int n, qreal width);

// The line of a curve of n points (curveX(i), y(i)) as it is drawn. Up to two points per device
// pixel column it is the polyline through them. Beyond that a polyline would zigzag up and down
// inside every column, which looks like a solid band and which the rasteriser fills slowly; the
// curve is then drawn column by column, as the span between the highest and the lowest point of
// each device pixel column (and the step into it), which looks the same and costs one rectangle a
// column.
struct CurveShape {
    bool dense = false;
    qreal columnWidth = 1; // dense: one device pixel in logical pixels
    QPolygonF line;        // the polyline through every point, when not dense
    QPolygonF top;         // dense: per column, left to right, the smallest y (highest on screen)
    QPolygonF bottom;      // dense: per column, left to right, the largest y

    // Draws the curve's line with the pen.
    void stroke(QPainter& painter, const QPen& pen) const;
    // Fills the area between the curve and the level y0 with the brush: all of it, or clipped by the
    // caller to one side.
    void fillTo(QPainter& painter, qreal y0, const QBrush& brush) const;
};
template <class YOf>
CurveShape curveShape(int n, qreal width, qreal devicePixelRatio, YOf y);
// The same curve with y(i) = yOf(value(i)), for a yOf that never changes direction (rising or
// falling, as a chain of correctly rounded arithmetic on one value is): a dense column then takes
// the extremes of its values and maps only those, so a million points cost a comparison each.
template <class ValueOf, class YOfValue>
CurveShape curveShape(int n, qreal width, qreal devicePixelRatio, ValueOf value, YOfValue yOf);

// The common part of both charts: the cached curve, hover tracking and the hover repaint.
class CurveChart : public QWidget
{
    Q_OBJECT

public:
    explicit CurveChart(QWidget* parent = nullptr);

    // The index the chart marks and writes while the mouse moves over it; none (the default) for a
    // chart without hover, such as the sparkline.
    void setHoverSource(HoverIndex* hover);
    HoverIndex* hoverSource() const { return _hover; }
    bool isHoverable() const;

    const EquitySeriesPtr& series() const { return _series; }

protected:
    void setSeriesPtr(EquitySeriesPtr series);
    int pointCount() const { return _series ? int(_series->values.size()) : 0; }
    // Draws the curve into the cache; called only when the series, size or pixel density changed.
    virtual void paintCurve(QPainter& painter, QSizeF size) const = 0;
    virtual void paintHover(QPainter& painter, QSizeF size, int index) const = 0;
    // Drops the cached curve, for a change of what paintCurve draws.
    void invalidateCurve();

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EquitySeriesPtr _series;
    HoverIndex* _hover = nullptr;
    QPixmap _cache;
    bool _cacheValid = false;
};

// The cumulative result after each trade, green above zero and red below, with the zero line.
class EquityChart final : public CurveChart
{
    Q_OBJECT

public:
    explicit EquityChart(QWidget* parent = nullptr);

    // Repaints only when the series (by identity) or the currency differs.
    void setSeries(EquitySeriesPtr series, const QString& currency);

    // The value range drawn: lo at most 0, hi at least 0, never equal.
    double low() const { return _lo; }
    double high() const { return _hi; }
    // The zero line's y at a height, and whether "打平" is written beside it.
    qreal zeroY(qreal height) const;
    bool showsBreakEven(qreal height) const;
    // Where "打平" is written at a size: beside the zero line at the left or the right end, above or
    // below it, wherever the curve does not run; null when it is not shown.
    QRectF breakEvenRect(QSizeF size) const;
    // Whether the curve's line passes through a rectangle of the chart at a size.
    bool curveCrosses(const QRectF& rect, QSizeF size) const;
    // The tooltip rows of point k.
    QList<charts::TooltipRow> tooltipRows(int k) const;

protected:
    void paintCurve(QPainter& painter, QSizeF size) const override;
    void paintHover(QPainter& painter, QSizeF size, int index) const override;

private:
    qreal yOf(double value, qreal height) const;
    static QString breakEvenText();

    QString _currency;
    double _lo = 0;
    double _hi = 1;
};

// How far below its running peak the cumulative result stood after each trade.
class DrawdownChart final : public CurveChart
{
    Q_OBJECT

public:
    explicit DrawdownChart(QWidget* parent = nullptr);

    // Repaints only when the series (by identity), the currency or the capital differs. capital: in
    // the display currency, null when none is known.
    void setSeries(EquitySeriesPtr series, const QString& currency, const std::optional<Decimal>& capital);

    const std::vector<double>& peaks() const;
    const std::vector<double>& drawdowns() const;
    int newHighs() const;
    int longestRun() const;
    // "創新高 N 次 · 最久 M 筆沒過前高".
    QString summary() const;
    QList<charts::TooltipRow> tooltipRows(int k) const;

protected:
    void paintCurve(QPainter& painter, QSizeF size) const override;
    void paintHover(QPainter& painter, QSizeF size, int index) const override;

private:
    qreal yOf(int i, qreal height) const;
    qreal yOfDrawdown(double drawdown, qreal height) const;

    QString _currency;
    std::optional<Decimal> _capital;
};

// ---- template definition ----

template <class YOf>
CurveShape curveShape(int n, qreal width, qreal devicePixelRatio, YOf y)
{
    return curveShape(n, width, devicePixelRatio, y, [](qreal v) { return v; });
}

template <class ValueOf, class YOfValue>
CurveShape curveShape(int n, qreal width, qreal devicePixelRatio, ValueOf value, YOfValue yOf)
{
    CurveShape shape;
    const long columns = std::max(1L, long(width * devicePixelRatio));
    if (n <= 2 * columns) {
        shape.line.reserve(std::max(n, 0));
        for (int i = 0; i < n; ++i)
            shape.line.append(QPointF(curveX(i, n, width), yOf(value(i))));
        return shape;
    }
    shape.dense = true;
    shape.columnWidth = 1 / devicePixelRatio;
    shape.top.reserve(int(columns) + 1);
    shape.bottom.reserve(int(columns) + 1);
    const auto columnOf = [&](int i) { return long(curveX(i, n, width) * devicePixelRatio); };
    // Points per device pixel column: where the next column starts is estimated from it and then
    // settled against columnOf itself (which never falls as i grows), so that a million points cost
    // a handful of divisions per column rather than one per point.
    const double perColumn = double(n - 1) / (width * devicePixelRatio);
    auto previous = value(0);
    for (int i = 0; i < n;) {
        const long column = columnOf(i);
        int end = int(std::clamp(std::ceil(double(column + 1) * perColumn), double(i + 1), double(n)));
        while (end > i + 1 && columnOf(end - 1) != column)
            --end;
        while (end < n && columnOf(end) == column)
            ++end;
        // A column also spans the step from the last point of the column before, so that the band
        // never breaks where the curve jumps between two columns.
        auto low = std::min(previous, value(i));
        auto high = std::max(previous, value(i));
        for (int j = i + 1; j < end; ++j) {
            const auto v = value(j);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        previous = value(end - 1);
        const qreal a = yOf(low);
        const qreal b = yOf(high);
        const qreal x = (curveX(i, n, width) + curveX(end - 1, n, width)) / 2;
        shape.top.append(QPointF(x, std::min(a, b)));
        shape.bottom.append(QPointF(x, std::max(a, b)));
        i = end;
    }
    return shape;
}

} // namespace pennaro

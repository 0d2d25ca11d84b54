/*
 * Turns running totals into one immutable series and draws it as two curves: the total itself and
 * its drop below the earlier peak. makeEquitySeries does the arithmetic in one pass, and the
 * charts share the result by pointer. CurveChart keeps the drawn curve in a pixmap, rebuilt after
 * new data, a resize or a change of screen scale, and paints the hover layer afresh over it. Mouse
 * moves go into the HoverIndex, whose signal repaints the charts connected to it, so charts
 * sharing one mark the same trade.
 */
#include "ui/analytics/curve_charts.h"

#include "domain/money/format.h"
#include "ui/theme/theme.h"

#include <QLineF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

QString dateText(TradeTime time) { return time.toString(QStringLiteral("yyyy/MM/dd")); }

// k counts from 0 and the text from 1: k = 0 of 5 reads as 1 / 5.
QString positionText(int k, int n) { return QStringLiteral("第 %1 / %2 筆").arg(k + 1).arg(n); }

QColor resultColour(bool nonNegative) { return nonNegative ? Colors::profit : Colors::loss; }

} // namespace

EquitySeriesPtr makeEquitySeries(std::vector<EquityPoint> points)
{
    auto series = std::make_shared<EquitySeries>();
    const std::size_t n = points.size();
    series->values.reserve(n);
    series->peaks.resize(n);
    series->drawdowns.resize(n);
    series->runs.resize(n);
    // The peak starts at break-even, not at the first total, so a first total of -50 is already a
    // drawdown of -50.
    double peak = 0;
    int run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = points[i].cumulative.toDouble();
        series->values.push_back(v);
        series->low = std::min(series->low, v);
        series->high = std::max(series->high, v);
        // Raised before the subtraction, so the drawdown is never above 0 and is exactly 0 where
        // the total reaches the peak.
        peak = std::max(peak, v);
        const double d = v - peak;
        series->peaks[i] = peak;
        series->drawdowns[i] = d;
        series->deepest = std::min(series->deepest, d);
        // Equalling the peak counts as a new high. Totals 100, 60, 80, 100, 120 give drawdowns 0,
        // -40, -20, 0, 0 and runs 0, 1, 2, 0, 0, so three new highs and a longest run of 2.
        if (d >= 0) {
            ++series->newHighs;
            run = 0;
        } else {
            series->longestRun = std::max(series->longestRun, ++run);
        }
        series->runs[i] = run;
    }
    // Moved last, because the loop still reads the points.
    series->points = std::move(points);
    return series;
}

// Draws from `line`, or for a dense shape from the `top` and `bottom` of its pixel columns, so a
// curve with far more points than pixels costs one rectangle per column.
void CurveShape::stroke(QPainter& painter, const QPen& pen) const
{
    if (!dense) {
        // Segment by segment with the pen's round caps: the same look as a polyline with round
        // joins, and many small shapes rasterise far faster than one outline of a jagged curve,
        // which crosses itself at every turn.
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QVector<QLineF> segments;
        segments.reserve(line.size());
        // Starts at 1, so a line of a single point has no segment and draws nothing.
        for (qsizetype i = 1; i < line.size(); ++i)
            segments.append(QLineF(line[i - 1], line[i]));
        painter.drawLines(segments);
        return;
    }
    // Each column's span, widened by half the pen above and below; whole device pixels need no
    // antialiasing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A 2 px pen over a column from y = 10 to 14 fills from 9 to 15; a column with equal top and
    // bottom still gets the pen's full width.
    const qreal half = pen.widthF() / 2;
    for (qsizetype c = 0; c < top.size(); ++c) {
        const qreal x = top[c].x() - columnWidth / 2;
        painter.fillRect(QRectF(x, top[c].y() - half, columnWidth, bottom[c].y() - top[c].y() + 2 * half),
                         pen.brush());
    }
    painter.restore();
}

void CurveShape::fillTo(QPainter& painter, qreal y0, const QBrush& brush) const
{
    if (!dense) {
        // constFirst and constLast below need at least one point.
        if (line.isEmpty())
            return;
        QPainterPath area;
        // Along the curve, straight to the level at its last x, back to its first x. A curve that
        // crosses the level is filled on both sides; EquityChart clips to tell them apart.
        area.addPolygon(line);
        area.lineTo(line.constLast().x(), y0);
        area.lineTo(line.constFirst().x(), y0);
        area.closeSubpath();
        painter.fillPath(area, brush);
        return;
    }
    // Each column from the level to the point farthest from it on either side.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype c = 0; c < top.size(); ++c) {
        // With y0 = 50, a column from 10 to 20 is filled from 10 to 50, and one from 60 to 70 from
        // 50 to 70.
        const qreal from = std::min(top[c].y(), y0);
        const qreal to = std::max(bottom[c].y(), y0);
        painter.fillRect(QRectF(top[c].x() - columnWidth / 2, from, columnWidth, to - from), brush);
    }
    painter.restore();
}

// Spreads the points from edge to edge: with 5 points over 200 px, index 1 lies at 50 and index 4
// at 200. A lone point goes to the middle, which also avoids dividing by 0. curveIndexAt is the
// inverse, so change both together.
qreal curveX(int i, int n, qreal width) { return n == 1 ? width * 0.5 : width * i / (n - 1); }

std::optional<int> curveIndexAt(qreal x, int n, qreal width)
{
    if (n < 2 || width <= 0)
        return std::nullopt;
    // x = 70 of 200 with 5 points gives 1.4, so index 1.
    const long nearest = std::lround(x / width * (n - 1));
    // While a button is held, moves arrive from outside the widget too; they are pulled to the
    // first or last point.
    return int(std::clamp<long>(nearest, 0, n - 1));
}

// ---- CurveChart ----------------------------------------------------------------------------------

CurveChart::CurveChart(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CurveChart::setHoverSource(HoverIndex* hover)
{
    // Drops the old source's connection first, so that it no longer repaints this chart.
    if (_hover != nullptr)
        disconnect(_hover, nullptr, this, nullptr);
    _hover = hover;
    if (_hover != nullptr)
        connect(_hover, &HoverIndex::changed, this, qOverload<>(&QWidget::update));
    // Tracking delivers moves without a pressed button; it is left off when there is nothing to
    // hover.
    setMouseTracking(isHoverable());
    update();
}

// The same minimum of two points that curveIndexAt asks for.
bool CurveChart::isHoverable() const { return _hover != nullptr && pointCount() >= 2; }

void CurveChart::setSeriesPtr(EquitySeriesPtr series)
{
    _series = std::move(series);
    // After the assignment, since whether hovering makes sense depends on the new series.
    setMouseTracking(isHoverable());
    invalidateCurve();
}

void CurveChart::invalidateCurve()
{
    _cacheValid = false;
    update();
}

void CurveChart::paintEvent(QPaintEvent*)
{
    // Also what lets paintCurve use the series without a null check.
    if (pointCount() == 0)
        return;
    const qreal ratio = devicePixelRatioF();
    if (!_cacheValid || _cache.devicePixelRatio() != ratio ||
        _cache.deviceIndependentSize() != QSizeF(size())) {
        // The pixmap is sized in device pixels: a 300 by 100 chart at a ratio of 2 gets 600 by
        // 200. With the ratio set on it, paintCurve still draws in logical coordinates.
        _cache = QPixmap(size() * ratio);
        _cache.setDevicePixelRatio(ratio);
        _cache.fill(Qt::transparent);
        QPainter curve(&_cache);
        curve.setRenderHint(QPainter::Antialiasing);
        paintCurve(curve, QSizeF(size()));
        _cacheValid = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, _cache);
    if (_hover != nullptr) {
        const std::optional<int> k = _hover->value();
        // The index may have been set by another chart or before the series changed, so it is
        // checked against this chart's points before paintHover uses it.
        if (k && *k >= 0 && *k < pointCount()) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintHover(painter, QSizeF(size()), *k);
        }
    }
}

void CurveChart::mouseMoveEvent(QMouseEvent* event)
{
    // No update() here: the repaint comes through the changed signal, and just when the index
    // differs.
    if (isHoverable())
        _hover->set(curveIndexAt(event->position().x(), pointCount(), width()));
    QWidget::mouseMoveEvent(event);
}

void CurveChart::leaveEvent(QEvent* event)
{
    if (isHoverable())
        _hover->set(std::nullopt);
    QWidget::leaveEvent(event);
}

void CurveChart::resizeEvent(QResizeEvent* event)
{
    _cacheValid = false;
    QWidget::resizeEvent(event);
}

// ---- EquityChart ---------------------------------------------------------------------------------

EquityChart::EquityChart(QWidget* parent) : CurveChart(parent)
{
    setObjectName(QStringLiteral("EquityChart"));
}

void EquityChart::setSeries(EquitySeriesPtr series, const QString& currency)
{
    // Series are compared by pointer, not content. A repeated call with the same one keeps the
    // cached curve.
    if (series == this->series() && currency == _currency)
        return;
    _currency = currency;
    // Read before the move below, which leaves `series` empty.
    _lo = series ? series->low : 0;
    _hi = series ? series->high : 0;
    // A flat series would make yOf divide by 0. With a range of one unit it lies along the bottom
    // edge.
    if (_lo == _hi)
        _hi = _lo + 1;
    setSeriesPtr(std::move(series));
}

qreal EquityChart::yOf(double value, qreal height) const
{
    // The highest value lands at 0 and the lowest at the full height: with a range of -50 to 150
    // and a height of 200, break-even lies at 150.
    return height - (value - _lo) / (_hi - _lo) * height;
}

qreal EquityChart::zeroY(qreal height) const { return yOf(0, height); }

bool EquityChart::showsBreakEven(qreal height) const
{
    const qreal y0 = zeroY(height);
    // Leaves the label out when the break-even line runs too close to the top or bottom edge.
    return y0 > 12 && y0 < height - 4;
}

void EquityChart::paintCurve(QPainter& painter, QSizeF size) const
{
    const std::vector<double>& v = series()->values;
    const int n = int(v.size());
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal y0 = zeroY(h);
    // Takes the scale from the device being painted, which is the cache pixmap, not the widget.
    const CurveShape curve = curveShape(
        n,
        w,
        painter.device()->devicePixelRatioF(),
        [&](int i) { return v[std::size_t(i)]; },
        [&](double value) { return yOf(value, h); });
    // Draws the whole curve clipped to one side of break-even. Two calls thus change the colour
    // exactly at the level, without splitting segments there. The fill fades from strongY to
    // nothing at y0.
    const auto half = [&](const QRectF& clip, const QColor& colour, qreal strongY) {
        painter.save();
        painter.setClipRect(clip);
        QLinearGradient fill(0, strongY, 0, y0);
        fill.setColorAt(0, withAlpha(colour, 0.28));
        fill.setColorAt(1, withAlpha(colour, 0));
        curve.fillTo(painter, y0, fill);
        curve.stroke(painter, QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.restore();
    };
    if (y0 > 0)
        half(QRectF(0, 0, w, y0), Colors::profit, 0);
    if (y0 < h)
        half(QRectF(0, y0, w, h - y0), Colors::loss, h);

    // After both halves, so the fills and strokes do not cover the line.
    painter.setPen(QPen(withAlpha(Colors::textMuted, 0.55), 1));
    painter.drawLine(QPointF(0, y0), QPointF(w, y0));
    const QRectF label = breakEvenRect(size);
    if (!label.isNull()) {
        // Where the curve runs at every place the label could go, a patch keeps it readable.
        charts::paintLabel(painter, breakEvenText(), label.topLeft(), false, curveCrosses(label, size));
    }
}

QString EquityChart::breakEvenText() { return QStringLiteral("打平"); }

// Tries above and below the line at the left, then the same at the right, and takes the first
// place inside the height that the curve leaves free. Failing that it returns the first, and
// paintCurve puts a patch under the label. A null rectangle means no label.
QRectF EquityChart::breakEvenRect(QSizeF size) const
{
    const qreal h = size.height();
    if (!showsBreakEven(h))
        return {};
    const qreal y0 = zeroY(h);
    const QString text = breakEvenText();
    const qreal width = charts::labelRect(text, QPointF()).width();
    const QList<QRectF> places{
        charts::labelRect(text, QPointF(2, y0 - 13)),
        charts::labelRect(text, QPointF(2, y0 + 2)),
        charts::labelRect(text, QPointF(size.width() - 2 - width, y0 - 13)),
        charts::labelRect(text, QPointF(size.width() - 2 - width, y0 + 2)),
    };
    for (const QRectF& place : places) {
        if (place.top() >= 0 && place.bottom() <= h && !curveCrosses(place, size))
            return place;
    }
    return places.first();
}

// Tests the true line between the points, not just the points, since a steep segment can pass
// through the rectangle with both ends outside.
bool EquityChart::curveCrosses(const QRectF& rect, QSizeF size) const
{
    const int n = pointCount();
    if (n == 0 || size.width() <= 0)
        return false;
    const std::vector<double>& v = series()->values;
    const qreal w = size.width();
    // The points whose segments can reach into the rectangle's columns, one beyond each side.
    int first = 0;
    int last = 0;
    if (n > 1) {
        // Turns the rectangle's edges back into indices: for 101 points over 200 px, a rectangle
        // from 20 to 50 checks points 9 to 26.
        first = std::clamp(int(std::floor(rect.left() / w * (n - 1))) - 1, 0, n - 1);
        last = std::clamp(int(std::ceil(rect.right() / w * (n - 1))) + 1, 0, n - 1);
    } else if (curveX(0, 1, w) < rect.left() || curveX(0, 1, w) > rect.right()) {
        return false;
    }
    const qreal margin = 2; // half the line's width, and a little air
    const QRectF near = rect.adjusted(-margin, -margin, margin, margin);
    for (int i = first; i <= last; ++i) {
        const QPointF point(curveX(i, n, w), yOf(v[std::size_t(i)], size.height()));
        if (near.contains(point))
            return true;
        // Ends before the segment test, which reads point i + 1 and could run past the series.
        if (i == last)
            break;
        // The segment to the next point, clipped to the rectangle's columns.
        const QPointF next(curveX(i + 1, n, w), yOf(v[std::size_t(i + 1)], size.height()));
        const qreal left = std::max(near.left(), point.x());
        const qreal right = std::min(near.right(), next.x());
        // No shared columns, or points at the same x, for which yAt would divide by 0.
        if (left > right || next.x() <= point.x())
            continue;
        const auto yAt = [&](qreal x) {
            return point.y() + (next.y() - point.y()) * (x - point.x()) / (next.x() - point.x());
        };
        const qreal a = yAt(left);
        const qreal b = yAt(right);
        // A straight piece lies between its end heights, so overlapping ranges mean a crossing:
        // ends at 40 and 10 cross a rectangle from 20 to 30.
        if (std::max(a, b) >= near.top() && std::min(a, b) <= near.bottom())
            return true;
    }
    return false;
}

QList<charts::TooltipRow> EquityChart::tooltipRows(int k) const
{
    // k must be a valid index; paintEvent checks it before the hover is painted.
    const EquityPoint& point = series()->points[std::size_t(k)];
    const double cumulative = series()->values[std::size_t(k)];
    QList<charts::TooltipRow> rows{{dateText(point.time), positionText(k, pointCount()), std::nullopt}};
    if (!point.symbol.isEmpty())
        rows.append({QStringLiteral("商品"), point.symbol, std::nullopt});
    rows.append({QStringLiteral("這筆損益"),
                 charts::fmtMoney(_currency, point.pnl.toDouble()),
                 resultColour(point.pnl.sign() >= 0)});
    rows.append(
        {QStringLiteral("累積損益"), charts::fmtMoney(_currency, cumulative), resultColour(cumulative >= 0)});
    return rows;
}

void EquityChart::paintHover(QPainter& painter, QSizeF size, int k) const
{
    const double v = series()->values[std::size_t(k)];
    // The same mappings as the curve, so the dot sits on the line.
    const QPointF at(curveX(k, pointCount(), size.width()), yOf(v, size.height()));
    charts::paintCrosshair(painter, size, resultColour(v >= 0), at.x(), at.y());
    charts::paintTooltip(painter, size, at, tooltipRows(k));
}

// ---- DrawdownChart -------------------------------------------------------------------------------

DrawdownChart::DrawdownChart(QWidget* parent) : CurveChart(parent)
{
    setObjectName(QStringLiteral("DrawdownChart"));
}

void DrawdownChart::setSeries(EquitySeriesPtr series, const QString& currency,
                              const std::optional<Decimal>& capital)
{
    if (series == this->series() && currency == _currency && capital == _capital)
        return;
    _currency = currency;
    _capital = capital;
    // Currency and capital appear in the tooltip alone, so a change of those keeps the cached
    // curve and just repaints.
    if (series != this->series())
        setSeriesPtr(std::move(series));
    else
        update();
}

namespace {
// Lives as long as the program, so peaks() and drawdowns() can return a reference even without a
// series.
const EquitySeries kNoSeries;
}

const std::vector<double>& DrawdownChart::peaks() const { return (series() ? *series() : kNoSeries).peaks; }

const std::vector<double>& DrawdownChart::drawdowns() const
{
    // The reference points into the shared series; do not keep it past the next setSeries.
    return (series() ? *series() : kNoSeries).drawdowns;
}

int DrawdownChart::newHighs() const { return series() ? series()->newHighs : 0; }

int DrawdownChart::longestRun() const { return series() ? series()->longestRun : 0; }

QString DrawdownChart::summary() const
{
    return QStringLiteral("創新高 %1 次 · 最久 %2 筆沒過前高").arg(newHighs()).arg(longestRun());
}

qreal DrawdownChart::yOf(int i, qreal height) const
{
    return yOfDrawdown(series()->drawdowns[std::size_t(i)], height);
}

qreal DrawdownChart::yOfDrawdown(double drawdown, qreal height) const
{
    // With no drawdown at all the curve lies along the top.
    const double deepest = series() && series()->deepest < 0 ? series()->deepest : -1;
    // Both figures are negative, so the quotient runs from 0 at the top to 1: -20 against a
    // deepest of -40 at a height of 104 gives 50. The 4 px left at the bottom keep the stroke
    // inside.
    return drawdown / deepest * (height - 4);
}

void DrawdownChart::paintCurve(QPainter& painter, QSizeF size) const
{
    const int n = pointCount();
    const std::vector<double>& drawdowns = series()->drawdowns;
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.setPen(QPen(withAlpha(Colors::onAccent, 0.08), 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));

    const CurveShape curve = curveShape(
        n,
        w,
        ratio,
        [&](int i) { return drawdowns[std::size_t(i)]; },
        [&](double drawdown) { return yOfDrawdown(drawdown, h); });
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, withAlpha(Colors::loss, 0.15));
    fill.setColorAt(1, withAlpha(Colors::loss, 0.5));
    // Filled from the top edge, where the drawdown is 0, down to the curve.
    curve.fillTo(painter, 0, fill);
    curve.stroke(painter, QPen(Colors::loss, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // One dot per device pixel column that holds a new high (more would land on the same spot),
    // stamped from one drawn dot: hundreds of antialiased ellipses cost many times more.
    constexpr qreal radius = 2.6;
    QPixmap dot(QSize(8, 8) * ratio);
    dot.setDevicePixelRatio(ratio);
    dot.fill(Qt::transparent);
    {
        // Scoped so that this painter has finished before the pixmap is drawn from.
        QPainter dotPainter(&dot);
        dotPainter.setRenderHint(QPainter::Antialiasing);
        dotPainter.setPen(Qt::NoPen);
        dotPainter.setBrush(Colors::profit);
        dotPainter.drawEllipse(QPointF(4, 4), radius, radius);
    }
    long lastColumn = -1;
    for (int i = 0; i < n; ++i) {
        if (drawdowns[std::size_t(i)] < 0)
            continue;
        const qreal x = curveX(i, n, w);
        // At a ratio of 2, x = 10.3 and 10.4 both fall in column 20, so the second is skipped. x
        // does not decrease with i, so comparing with the last column is enough.
        const long column = long(x * ratio);
        if (column == lastColumn)
            continue;
        lastColumn = column;
        // The dot's centre is at (4, 4) in its pixmap, so this puts it on the top edge, where its
        // lower half shows.
        painter.drawPixmap(QPointF(x - 4, -4), dot);
    }
    // Backed: the summary sits where the deepest drawdowns reach.
    charts::paintLabel(painter, summary(), QPointF(w, h - 13), true, true);
}

QList<charts::TooltipRow> DrawdownChart::tooltipRows(int k) const
{
    const std::size_t i = std::size_t(k);
    const EquitySeries& s = *series();
    const EquityPoint& point = s.points[i];
    const double d = s.drawdowns[i];
    QString current = QStringLiteral("創新高 ★");
    if (d < 0) {
        current = charts::fmtMoney(_currency, d);
        // A share needs a capital above 0, which also rules out dividing by 0. A drawdown of -2500
        // on 100000 reads as 2.5.
        if (_capital && _capital->sign() > 0) {
            const double share = std::abs(d / _capital->toDouble() * 100);
            current += QStringLiteral("（佔本金 ") + format::fixed(share, 1) + QStringLiteral("%）");
        }
    }
    return {{dateText(point.time), positionText(k, pointCount()), std::nullopt},
            {QStringLiteral("前波高點"), charts::fmtMoney(_currency, s.peaks[i]), Colors::onAccent},
            {QStringLiteral("當時累積"),
             charts::fmtMoney(_currency, s.values[i]),
             resultColour(point.cumulative.sign() >= 0)},
            {QStringLiteral("目前回檔"), current, resultColour(d >= 0)},
            {QStringLiteral("已幾筆沒過前高"),
             d >= 0 ? QStringLiteral("—") : QString::number(s.runs[i]) + QStringLiteral(" 筆"),
             std::nullopt}};
}

void DrawdownChart::paintHover(QPainter& painter, QSizeF size, int k) const
{
    // yOf(k) goes through the same scaling as the curve, so the dot meets it.
    const QPointF at(curveX(k, pointCount(), size.width()), yOf(k, size.height()));
    charts::paintCrosshair(painter, size, Colors::loss, at.x(), at.y());
    charts::paintTooltip(painter, size, at, tooltipRows(k));
}

} // namespace pennaro

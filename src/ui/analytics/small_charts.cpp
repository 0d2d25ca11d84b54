/*
 * Sorts trade results into bins and paints them as a histogram, and paints a fraction as a ring.
 * The setters compare the new input with the old, store it and request a repaint; the paint
 * handlers work only from that stored state. The histogram derives its bins once per set of
 * values, and painting and axisLabels() read the same bins, so bars, zero line and labels share
 * one scale.
 */
#include "ui/analytics/small_charts.h"

#include "ui/analytics/chart_support.h"
#include "ui/theme/theme.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pennaro {

// Worked example: -2, 1, 3 and 6 give the range -2 to 6. The square root of 4 is 2, raised to the
// minimum of 5 bins, so each is 1.6 wide and the counts become 1, 1, 0, 1, 1.
HistogramBins histogramBins(const std::vector<double>& values)
{
    HistogramBins bins;
    if (values.empty())
        return bins;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    bins.lo = std::min(*low, 0.0);
    bins.hi = std::max(*high, 0.0);
    // Reached only when every value is 0. The widened range keeps the bin width above zero, and
    // all values fall into the first bin.
    if (bins.lo == bins.hi)
        bins.hi = bins.lo + 1;
    // 100 values give 10 bins; 400 would give 20 and are held at 15.
    const int count = std::clamp(int(std::lround(std::sqrt(double(values.size())))), 5, 15);
    bins.width = (bins.hi - bins.lo) / count;
    bins.counts.assign(std::size_t(count), 0);
    for (const double value : values) {
        // The highest value lands on slot `count`, one past the end, and is moved back into the
        // last bin. The limit is applied while the slot is still a double, so the conversion to
        // int stays in range.
        const double slot = std::floor((value - bins.lo) / bins.width);
        const int bin = std::clamp(int(std::min(slot, double(count))), 0, count - 1);
        ++bins.counts[std::size_t(bin)];
    }
    return bins;
}

// ---- HistogramChart ------------------------------------------------------------------------------

HistogramChart::HistogramChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistogramChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistogramChart::setValues(std::shared_ptr<const std::vector<double>> values,
                               std::optional<HistogramBins> bins)
{
    // Compares the pointers, not the numbers: a new result needs a new vector. With the same
    // pointer, any `bins` passed along are ignored too.
    if (values == _values)
        return;
    _values = std::move(values);
    // Given bins are taken unchecked, so they must come from these very values.
    _bins = !_values ? HistogramBins{} : bins ? std::move(*bins) : histogramBins(*_values);
    update();
}

void HistogramChart::paintEvent(QPaintEvent*)
{
    if (!_values || _values->empty())
        return;
    const int maxCount = *std::max_element(_bins.counts.begin(), _bins.counts.end());
    if (maxCount == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // The lowest 16 px are kept for the labels, and the tallest bar ends 6 px below the top. At a
    // height of 120 the plot is 104 and the tallest bar 98; a bin with half its count gets 49.
    const qreal plot = height() - 16;
    const int b = int(_bins.counts.size());
    const qreal span = w / b;
    for (int i = 0; i < b; ++i) {
        const int count = _bins.counts[std::size_t(i)];
        if (count == 0)
            continue;
        const qreal barHeight = double(count) / maxCount * (plot - 6);
        const QRectF bar(span * i + span * 0.12, plot - barHeight, span * 0.76, barHeight);
        // A bin that spans zero is coloured by its middle. In the range -2 to 6 with 1.6 per bin,
        // the second runs from -0.4 to 1.2, has its centre at 0.4 and takes the profit colour.
        const double centre = _bins.lo + _bins.width * (i + 0.5);
        QPainterPath path;
        // Limited to half the shorter side, so the rounded corners of a very low or narrow bar do
        // not overlap: a bar 2 px high gets a radius of 1.
        const qreal r = std::min<qreal>(3, std::min(bar.width(), bar.height()) / 2);
        path.moveTo(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + r);
        path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
        path.lineTo(bar.right() - r, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
        path.lineTo(bar.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, withAlpha(centre >= 0 ? Colors::profit : Colors::loss, 0.75));
    }
    // The range includes 0 and is never empty, so this is defined and lies within the chart: for
    // -2 to 6 it is a quarter of the width.
    const qreal zeroX = (0 - _bins.lo) / (_bins.hi - _bins.lo) * w;
    painter.setPen(QPen(Colors::textMuted, 1));
    painter.drawLine(QPointF(zeroX, 0), QPointF(zeroX, plot));
    QFont font = appFont();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const AxisLabel& label : axisLabels(QSizeF(size())))
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignTop, label.text);
}

void HistogramChart::setCurrency(const QString& currency)
{
    // Only the end labels depend on the currency. The values are not converted, so new amounts
    // have to come through setValues.
    if (currency == _currency)
        return;
    _currency = currency;
    update();
}

QList<HistogramChart::AxisLabel> HistogramChart::axisLabels(QSizeF size) const
{
    if (!_values || _values->empty() || size.width() <= 0)
        return {};
    // Must match the font set in paintEvent, or the boxes would not fit the text drawn in them.
    QFont font = appFont();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    const qreal w = size.width();
    // Normally 2 px below the plot, but moved up when the font is taller than the 14 px left
    // there.
    const qreal top = std::min(size.height() - 16 + 2, size.height() - metrics.height());
    const auto box = [&](const QString& text, qreal centre) {
        // Centred under its place, but never beyond either edge: a "0" at the left edge was cut to ")".
        const qreal width = metrics.horizontalAdvance(text) + 1;
        // The inner max keeps the upper bound from dropping below the lower one when the text is
        // wider than the chart, which std::clamp does not allow; the text then starts at the left
        // edge.
        const qreal left = std::clamp(centre - width / 2, 0.0, std::max(0.0, w - width));
        return QRectF(left, top, width, metrics.height());
    };
    const qreal zeroX = (0 - _bins.lo) / (_bins.hi - _bins.lo) * w;
    QList<AxisLabel> labels{{QStringLiteral("0"), box(QStringLiteral("0"), zeroX)}};
    // The range at the ends, unless one would run into the "0" (it is next to it then).
    const auto addEnd = [&](double value, qreal at) {
        const QString text = charts::fmtMoney(_currency, value);
        const QRectF place = box(text, at);
        // The box is widened by 6 px on each side for the test, so an end label also gives way
        // when it would merely come close to the "0".
        if (!place.adjusted(-6, 0, 6, 0).intersects(labels.first().box))
            labels.append({text, place});
    };
    // A range that starts at 0 gets no label here, since the "0" already stands at that end; the
    // same holds for the upper end.
    if (_bins.lo < 0)
        addEnd(_bins.lo, 0);
    if (_bins.hi > 0)
        addEnd(_bins.hi, w);
    return labels;
}

// ---- DonutChart ----------------------------------------------------------------------------------

DonutChart::DonutChart(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("DonutChart")); }

void DonutChart::setFraction(double fraction)
{
    if (fraction == _fraction)
        return;
    _fraction = fraction;
    update();
}

void DonutChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 6 px leaves room for half of the 10 px pen: a widget of 110 px gets a radius of
    // 49 and paints out to 54 of 55.
    const qreal r = std::min(width(), height()) / 2.0 - 6;
    if (r <= 0)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // The loss ring is a full circle with the win arc painted over it. At 1 or more it is left
    // out, so no red shows at the edges of the green.
    if (_fraction < 1) {
        painter.setPen(QPen(withAlpha(Colors::loss, 0.55), 10));
        painter.drawEllipse(ring);
    }
    if (_fraction > 0) {
        const double f = std::clamp(_fraction, 0.0, 1.0);
        // The sweep runs clockwise from the top; Qt's conical gradient runs anticlockwise from 3
        // o'clock, so it starts at the top and its stops are mirrored.
        QConicalGradient sweep(centre, 90);
        sweep.setColorAt(0, Colors::profit.lighter(135));
        // The arc ends here: for a fraction of 0.6 the stop is at 0.4 anticlockwise, which is 0.6
        // clockwise. The colour thus runs from the plain green at the top to the lighter one at
        // the tip.
        sweep.setColorAt(1 - f, Colors::profit.lighter(135));
        sweep.setColorAt(1, Colors::profit);
        painter.setPen(QPen(QBrush(sweep), 10, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree from 3 o'clock, with negative spans running
        // clockwise. A fraction of 0.25 gives a span of -1440, a quarter turn from the top.
        painter.drawArc(ring, 90 * 16, -int(std::lround(f * 360 * 16)));
    }
}

} // namespace pennaro

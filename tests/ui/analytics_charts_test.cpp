// The chart painters and the cards of the analytics screen on their own, with small inputs whose
// results are worked out by hand.
#include "screen_test_support.h"

#include "domain/money/format.h"
#include "ui/analytics/card_parts.h"
#include "ui/analytics/chart_support.h"
#include "ui/analytics/curve_charts.h"
#include "ui/analytics/discipline_card.h"
#include "ui/analytics/group_chart.h"
#include "ui/analytics/heatmap_card.h"
#include "ui/analytics/math_card.h"
#include "ui/analytics/small_charts.h"
#include "ui/insights/radar_chart.h"
#include "ui/theme/theme.h"

#include <QImage>
#include <QLayout>
#include <QToolTip>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <random>
#include <tuple>

namespace pennaro {
namespace {

using test::saveScreen;

// The text must be parseable: the result is unwrapped without a check, so this is for literals
// written in the test and not for computed input.
Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

// Points with these cumulative results, one day apart from 4 March 2024, each trade's own result
// the step from the one before.
EquitySeriesPtr series(std::initializer_list<double> cumulative, const char* symbol = "2330")
{
    std::vector<EquityPoint> points;
    double before = 0;
    int day = 4;
    for (const double value : cumulative) {
        EquityPoint point;
        // Days run from the 4th to the 31st of March, so a list may hold at most 28 values before
        // the date becomes invalid. The second value falls on 5 March, the date the tooltip tests
        // expect.
        point.time = QDateTime(QDate(2024, 3, day++), QTime(13, 0), Qt::LocalTime);
        // QString::number keeps six significant digits, so values need to stay within that to
        // arrive unchanged.
        point.cumulative = Decimal::parse(QString::number(value)).value();
        // The first trade's own result equals its cumulative value, because the curve is taken to
        // start from zero.
        point.pnl = Decimal::parse(QString::number(value - before)).value();
        point.symbol = QString::fromLatin1(symbol);
        before = value;
        points.push_back(point);
    }
    return makeEquitySeries(std::move(points));
}

// Paints a widget that need not be shown. The image has one pixel per widget unit, so the
// coordinates in the pixel checks are plain widget coordinates.
QImage render(QWidget& widget, QSize size)
{
    widget.resize(size);
    // A widget that was never shown may not have laid out its children yet; activating the layout
    // gives them their geometry before painting.
    if (widget.layout() != nullptr)
        widget.layout()->activate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Places the widget leaves unpainted read as the card colour instead of uninitialised memory.
    image.fill(Colors::card);
    widget.render(&image);
    return image;
}

// The margin of 30 keeps greys and faint tints from counting as either colour: red 200 with green
// 170 is not reddish, since 200 is not above 200. Blue plays no part.
bool reddish(const QColor& c) { return c.red() > c.green() + 30; }
bool greenish(const QColor& c) { return c.green() > c.red() + 30; }

// Label and value are joined so that one list comparison covers the wording, the values and the
// order of the rows.
QStringList rowTexts(const QList<charts::TooltipRow>& rows)
{
    QStringList texts;
    for (const charts::TooltipRow& row : rows)
        texts << row.label + u'=' + row.value;
    return texts;
}

// Kelly and ruin vary between the tests and the rest is fixed. The fixed figures are picked for
// their formatting: 0.412 must show as 41, the infinite payoff as ∞ and the streak of 3.2 as 4.
AdvancedStats advanced(double kelly, std::optional<double> ruin)
{
    AdvancedStats a;
    a.kelly = kelly;
    a.riskOfRuin = ruin;
    a.winRateLow = 0.412;
    a.winRateHigh = 0.7;
    a.payoffRatio = std::numeric_limits<double>::infinity();
    a.expectedMaxLossStreak = 3.2;
    return a;
}

} // namespace

// QTest::qExec runs each private slot as a test of its own, apart from a slot ending in _data,
// which supplies the rows for the slot of the same name. Q_OBJECT inside a .cpp file is why the
// .moc file is included at the end.
class AnalyticsChartsTest : public QObject
{
    Q_OBJECT

private slots:
    void curvePositionsAndTheIndexUnderThePointer()
    {
        QCOMPARE(curveX(0, 1, 300), 150.0); // one point: mid-width
        // Points are spread evenly from edge to edge, so index 2 of 3 lies at 2 / 2 of the width.
        // With a single point that division would be by zero, hence the special case above.
        QCOMPARE(curveX(2, 3, 300), 300.0);
        QCOMPARE(curveIndexAt(100, 1, 300), std::nullopt);          // one point is not hoverable
        QCOMPARE(curveIndexAt(160, 2, 300), std::optional<int>(1)); // the right half is the second trade
        // The nearest point wins: 140 / 300 is 0.47 of the one step and rounds to 0, while 160 /
        // 300 is 0.53 and rounds to 1.
        QCOMPARE(curveIndexAt(140, 2, 300), std::optional<int>(0));
        // A pointer outside the chart is held to the first or last trade instead of giving no
        // index.
        QCOMPARE(curveIndexAt(-20, 5, 300), std::optional<int>(0));
        QCOMPARE(curveIndexAt(900, 5, 300), std::optional<int>(4));
    }

    void aLongCurveBecomesABandWithTheSameExtremes()
    {
        // The wave stays between -100 and 196, so the two values planted below are certain to be
        // the extremes of the whole curve.
        std::vector<double> values(100000);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin(double(i) / 700) * 100 + double(i % 97);
        // Each of the 800 device pixel columns holds about 125 points. Drawing one sample per
        // column would most likely miss these lone outliers; taking the smallest and largest of
        // each column cannot.
        values[51234] = -900;
        values[77777] = 950;
        // The values are handed over as y coordinates, and y grows downwards, so top carries the
        // smallest value of a column and bottom the largest.
        const CurveShape shape =
            curveShape(int(values.size()), 400, 2, [&](int i) { return values[std::size_t(i)]; });
        QVERIFY(shape.dense);
        // One point per device pixel column, the right edge (x = 400) being a column of its own.
        QCOMPARE(shape.top.size(), 801);
        QCOMPARE(shape.bottom.size(), 801);
        // Starting both at zero is enough because the expected extremes lie on either side of it.
        qreal low = 0;
        qreal high = 0;
        for (int c = 0; c < shape.top.size(); ++c) {
            QVERIFY(shape.top[c].y() <= shape.bottom[c].y());
            QCOMPARE(shape.top[c].x(), shape.bottom[c].x());
            if (c > 0)
                QVERIFY(shape.top[c].x() > shape.top[c - 1].x());
            low = std::min(low, shape.top[c].y());
            high = std::max(high, shape.bottom[c].y());
        }
        QCOMPARE(low, -900.0);
        QCOMPARE(high, 950.0);
        QVERIFY(shape.top.first().x() < 0.5);
        QVERIFY(shape.top.last().x() > 399.5);
        // A jump between two columns is bridged: neighbouring spans always meet.
        const CurveShape step = curveShape(4000, 400, 1, [](int i) { return i < 2000 ? 0.0 : 150.0; });
        // With ten points per column the jump from 0 to 150 falls between two columns. Unless one
        // span reaches back to the other, the band would show a gap there.
        for (int c = 1; c < step.top.size(); ++c) {
            QVERIFY(step.top[c].y() <= step.bottom[c - 1].y());
            QVERIFY(step.bottom[c].y() >= step.top[c - 1].y());
        }
        // Each column holds exactly the points whose own x falls into it, at any width and density.
        for (const auto& [n, width, ratio] : std::vector<std::tuple<int, qreal, qreal>>{
                 {99991, 333.3, 1.25}, {1000000, 617, 1}, {5003, 1000.7, 1.5}, {4001, 2000, 1}}) {
            const auto y = [](int i) { return qreal((i * 7919) % 1013); };
            const CurveShape shape = curveShape(n, width, ratio, y);
            // The case of 4001 points on 2000 device pixels is just past two points per pixel, so
            // it checks the switch to the band close to its limit.
            QVERIFY(shape.dense);
            // What follows rebuilds the columns the slow way, point by point, as the reference.
            // Here i is the first point of a column, j ends one past its last, and c counts the
            // columns that hold a point.
            int c = 0;
            for (int i = 0; i < n; ++c) {
                // The cast cuts off the fraction, which gives the device pixel column: x = 10.9 at
                // a ratio of 1 belongs to column 10.
                const long column = long(curveX(i, n, width) * ratio);
                // A column's span also takes in the last point of the column before, which is what
                // makes neighbours meet. The very first column has no predecessor and starts from
                // its own point.
                qreal low = i == 0 ? y(0) : y(i - 1);
                qreal high = low;
                int j = i;
                for (; j < n && long(curveX(j, n, width) * ratio) == column; ++j) {
                    low = std::min(low, y(j));
                    high = std::max(high, y(j));
                }
                // Checked before indexing, so that too few columns fail the test with the point
                // count as message instead of reading past the end.
                QVERIFY2(c < shape.top.size(), qPrintable(QString::number(n)));
                QCOMPARE(shape.top[c].y(), low);
                QCOMPARE(shape.bottom[c].y(), high);
                // A column is placed midway between its first and last point and not at the
                // pixel's centre, so the x values follow the data at fractional widths too.
                QCOMPARE(shape.top[c].x(), (curveX(i, n, width) + curveX(j - 1, n, width)) / 2);
                i = j;
            }
            // The other half of the length check: no columns are left over after the last point.
            QCOMPARE(shape.top.size(), c);
            // Mapped from values through a falling map, a column takes the images of its extremes.
            const auto mapped = [](qreal v) { return 180 - v * 0.37; };
            // A falling map swaps the roles of the extremes: values 10 and 100 become 176.3 and
            // 143, so the largest value ends up on top. Mapping two extremes per column must give
            // the same band as mapping each point first.
            const CurveShape viaValues = curveShape(n, width, ratio, y, mapped);
            const CurveShape viaPoints = curveShape(n, width, ratio, [&](int i) { return mapped(y(i)); });
            QCOMPARE(viaValues.top, viaPoints.top);
            QCOMPARE(viaValues.bottom, viaPoints.bottom);
        }
        // Up to two points per device pixel the line goes through every point.
        const CurveShape sparse = curveShape(800, 400, 2, [](int i) { return qreal(i % 5); });
        QVERIFY(!sparse.dense);
        QCOMPARE(sparse.line.size(), 800);
    }

    void aDenseCurveLooksLikeItsLine()
    {
        // A hundred thousand trades on 600 pixels: drawn column by column, green above zero and red
        // below, the drawdown's new highs as dots along the top.
        std::vector<EquityPoint> points(100000);
        // The seed is fixed so that repeated runs draw the same curve. The check at the right edge
        // depends on this sequence ending above zero, so another seed could break it.
        std::mt19937 random(11);
        // The average step is +4, which lifts the curve by about 400,000 over the hundred thousand
        // trades, against a start 100,000 below zero.
        std::uniform_int_distribution<int> step(-1000, 1008);
        // This offset belongs to no trade: the first cumulative result is the offset plus the
        // first step, so it differs from that trade's own result.
        std::int64_t cumulative = -100000;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int pnl = step(random);
            cumulative += pnl;
            points[i].time =
                QDateTime(QDate(2021, 1, 4), QTime(9, 0), Qt::LocalTime).addSecs(qint64(i) * 900);
            points[i].pnl = Decimal::fromInt(pnl);
            points[i].cumulative = Decimal::fromInt(cumulative);
        }
        const EquitySeriesPtr dense = makeEquitySeries(std::move(points));
        EquityChart equity;
        equity.setSeries(dense, QStringLiteral("TWD"));
        const QImage curve = render(equity, QSize(600, 200));
        QVERIFY(curve.save(test::screensDir() + QStringLiteral("/analytics_chart_equity_100k.png")));
        // Tells whether a colour occurs anywhere in one pixel column. The exact height of the
        // curve depends on the random steps, so no single pixel could be named in advance.
        const auto columnHas = [&](int x, bool (*colour)(const QColor&)) {
            for (int y = 0; y < curve.height(); ++y)
                if (colour(curve.pixelColor(x, y)))
                    return true;
            return false;
        };
        // Both columns are taken one pixel in from the edge, clear of whatever the outermost
        // pixels show.
        QVERIFY(columnHas(1, reddish));    // it starts 100,000 below zero
        QVERIFY(columnHas(598, greenish)); // and ends above it
        DrawdownChart drawdown;
        drawdown.setSeries(dense, QStringLiteral("TWD"), std::nullopt);
        const QImage underwater = render(drawdown, QSize(600, 200));
        QVERIFY(underwater.save(test::screensDir() + QStringLiteral("/analytics_chart_drawdown_100k.png")));
    }

    void equityCurveAboveZeroHasNoBreakEvenLine()
    {
        EquityChart chart;
        chart.setSeries(series({100, 250, 180}), QStringLiteral("TWD"));
        // The range includes zero even though the lowest value is 100. Zero then lies on the
        // bottom edge, where a separate line would add nothing.
        QCOMPARE(chart.low(), 0.0);
        QCOMPARE(chart.high(), 250.0);
        QCOMPARE(chart.zeroY(200), 200.0);
        QVERIFY(!chart.showsBreakEven(200));
        chart.setSeries(series({100, -150, 50}), QStringLiteral("TWD"));
        // The range from -150 to 100 covers 250 units on 250 pixels, one pixel per unit, so zero
        // lies 100 pixels down.
        QCOMPARE(chart.zeroY(250), 100.0); // 100 above zero, 150 below
        QVERIFY(chart.showsBreakEven(250));
        const QImage image = render(chart, QSize(300, 250));
        // At x = 3 the curve has fallen from 100 to about 95, which is y = 5, so y = 20 lies
        // between the curve and the zero line at 100. The next pixel sits just above the tip of
        // the loss at (150, 250).
        QVERIFY(greenish(image.pixelColor(3, 20)));   // the area above zero in green
        QVERIFY(reddish(image.pixelColor(150, 245))); // the area below zero in red
        saveScreen(&chart, QStringLiteral("analytics_chart_equity_crossing.png"));

        // With a lone zero the lowest and highest values coincide; a range of nothing could not be
        // scaled to the height.
        chart.setSeries(series({0}), QStringLiteral("TWD"));
        QCOMPARE(chart.high(), 1.0); // a flat curve gets a range
    }

    // "打平" is written beside the zero line where the curve does not run: a curve that leaves zero
    // at the left edge, as most journals do, pushes it to the other end or the other side.
    void theBreakEvenLabelKeepsOffTheCurve_data()
    {
        QTest::addColumn<QList<double>>("cumulative");
        QTest::addColumn<bool>("roomBesideTheLine");
        QTest::newRow("rising from a small loss") << QList<double>{-20, 40, 90, 150, 120, 200, 260} << true;
        QTest::newRow("falling from a small win") << QList<double>{20, -40, -90, -50, -120, -80, -60} << true;
        QTest::newRow("down then up") << QList<double>{100, -150, 50} << true;
        // Along the zero line from end to end but for one swing: the label lies on a patch over it.
        QList<double> hugging;
        // The swing of 300 both ways stretches the range to 600 on 200 pixels, so the values of 1
        // and -1 lie a third of a pixel from the zero line and the curve all but covers it.
        for (int i = 0; i < 80; ++i)
            hugging << (i == 40 ? 300 : i == 41 ? -300 : i % 2 == 0 ? 1 : -1);
        QTest::newRow("hugging zero at both ends") << hugging << false;
    }

    void theBreakEvenLabelKeepsOffTheCurve()
    {
        QFETCH(QList<double>, cumulative);
        QFETCH(bool, roomBesideTheLine);
        std::vector<EquityPoint> points;
        for (const double value : std::as_const(cumulative)) {
            EquityPoint point;
            // The label depends on the shape of the curve, so the points carry no time or symbol,
            // and their own result is simply the cumulative one.
            point.cumulative = *Decimal::parse(QString::number(value));
            point.pnl = point.cumulative;
            points.push_back(point);
        }
        EquityChart chart;
        chart.setSeries(makeEquitySeries(std::move(points)), QStringLiteral("TWD"));
        const QSizeF size(300, 200);
        QVERIFY(chart.showsBreakEven(size.height()));
        const QRectF label = chart.breakEvenRect(size);
        QVERIFY(!label.isNull());
        QVERIFY(QRectF(QPointF(), size).contains(label));
        // The row without room skips this check but must still pass the ones on position below.
        if (roomBesideTheLine)
            QVERIFY(!chart.curveCrosses(label, size));
        // Beside the zero line, above or below it.
        const qreal y0 = chart.zeroY(size.height());
        // In downward y the label may reach 3 pixels below the line when it sits above it, or
        // start 1 pixel above when it sits below. The next check keeps it near the line.
        QVERIFY(label.bottom() <= y0 + 3 || label.top() >= y0 - 1);
        QVERIFY(std::abs(label.center().y() - y0) < 16);
    }

    void equityTooltipOfATrade()
    {
        EquityChart chart;
        chart.setSeries(series({100, -20}), QStringLiteral("USD"));
        // Indexes count from zero while the tooltip counts from one, so index 1 reads as trade 2
        // of 2. Its own result is -20 - 100 = -120.
        const QList<charts::TooltipRow> rows = chart.tooltipRows(1);
        QCOMPARE(rowTexts(rows),
                 (QStringList{QStringLiteral("2024/03/05=第 2 / 2 筆"),
                              QStringLiteral("商品=2330"),
                              QStringLiteral("這筆損益=-$120"),
                              QStringLiteral("累積損益=-$20")}));
        QCOMPARE(rows[2].colour, std::optional<QColor>(Colors::loss));
        // An empty symbol drops its row altogether, which moves the trade's own result from row 2
        // to row 1.
        chart.setSeries(series({100}, ""), QStringLiteral("TWD"));
        QCOMPARE(rowTexts(chart.tooltipRows(0)),
                 (QStringList{QStringLiteral("2024/03/04=第 1 / 1 筆"),
                              QStringLiteral("這筆損益=NT$100"),
                              QStringLiteral("累積損益=NT$100")}));
        QCOMPARE(chart.tooltipRows(0)[1].colour, std::optional<QColor>(Colors::profit));
    }

    void drawdownRunsAndTooltip()
    {
        DrawdownChart chart;
        chart.setSeries(series({100, 50, 80, 120, 90}), QStringLiteral("TWD"), dec("1000"));
        // The peak is the highest cumulative result so far, and the drawdown is the value minus
        // that peak: 80 - 100 = -20 at the third trade, 90 - 120 = -30 at the last.
        QCOMPARE(chart.peaks(), (std::vector<double>{100, 100, 100, 120, 120}));
        QCOMPARE(chart.drawdowns(), (std::vector<double>{0, -50, -20, 0, -30}));
        // The new highs are 100 and 120. The two trades between them make the longest run; the
        // open run at the end has one trade.
        QCOMPARE(chart.summary(), QStringLiteral("創新高 2 次 · 最久 2 筆沒過前高"));
        // The share is the drawdown over the capital given above: 20 / 1000 = 2.0 %.
        QCOMPARE(rowTexts(chart.tooltipRows(2)),
                 (QStringList{QStringLiteral("2024/03/06=第 3 / 5 筆"),
                              QStringLiteral("前波高點=NT$100"),
                              QStringLiteral("當時累積=NT$80"),
                              QStringLiteral("目前回檔=-NT$20（佔本金 2.0%）"),
                              QStringLiteral("已幾筆沒過前高=2 筆")}));
        QCOMPARE(rowTexts(chart.tooltipRows(3)).mid(3),
                 (QStringList{QStringLiteral("目前回檔=創新高 ★"), QStringLiteral("已幾筆沒過前高=—")}));
        QCOMPARE(chart.tooltipRows(3)[3].colour, std::optional<QColor>(Colors::profit));
        chart.setSeries(chart.series(), QStringLiteral("TWD"), std::nullopt);
        QCOMPARE(chart.tooltipRows(2)[3].value, QStringLiteral("-NT$20")); // no capital, no share
        saveScreen(&chart, QStringLiteral("analytics_chart_drawdown_small.png"));

        // Never below its peak: every point on the top edge with a dot.
        chart.setSeries(series({10, 20, 20, 35}), QStringLiteral("TWD"), std::nullopt);
        // Reaching the old peak again counts as a new high, so the second 20 is included and no
        // run below a peak ever starts.
        QCOMPARE(chart.newHighs(), 4);
        QCOMPARE(chart.longestRun(), 0);
        QCOMPARE(chart.summary(), QStringLiteral("創新高 4 次 · 最久 0 筆沒過前高"));
        const QImage image = render(chart, QSize(300, 120));
        // Four points across 300 pixels are 100 apart, so this pixel is at the second trade's dot
        // on the top edge.
        QVERIFY(greenish(image.pixelColor(100, 1)));
    }

    void tooltipTurnsAtTheEdgesAndStaysInside()
    {
        const QList<charts::TooltipRow> rows{
            {QStringLiteral("2024/03/05"), QStringLiteral("第 2 / 9 筆"), {}},
            {QStringLiteral("累積損益"), QStringLiteral("NT$1,234"), {}}};
        const QSizeF size(400, 200);
        // The usual place is right of and above the pointer, 14 pixels away each way: left edge at
        // 100 + 14, bottom edge at 150 - 14.
        const QRectF middle = charts::tooltipRect(size, QPointF(100, 150), rows);
        QCOMPARE(middle.x(), 114.0);
        QCOMPARE(middle.bottom(), 136.0);
        QCOMPARE(middle.height(), 46.0);
        // Starting at 390 + 14 would already be past the width of 400, so the box turns to the
        // pointer's left.
        const QRectF right = charts::tooltipRect(size, QPointF(390, 150), rows);
        QCOMPARE(right.right(), 390.0 - 14);
        // Above the pointer the 46 pixel box would begin at 10 - 14 - 46 = -50, so it goes below,
        // at 10 + 14.
        const QRectF top = charts::tooltipRect(size, QPointF(100, 10), rows);
        QCOMPARE(top.y(), 24.0);
        // A box higher than the chart fits nowhere; it is pinned to the top left corner so that
        // its beginning stays readable.
        const QRectF tiny = charts::tooltipRect(QSizeF(60, 30), QPointF(30, 15), rows);
        QCOMPARE(tiny.topLeft(), QPointF(0, 0));
    }

    void histogramBinsAndBars()
    {
        // The range is widened to include zero, giving five bins of 4 from 0 to 20. So 5 falls
        // into the second bin and 10 into the third, while 20 / 4 = 5 would be one past the end
        // and is held to the last.
        const HistogramBins bins = histogramBins({5, 10, 20});
        QCOMPARE(bins.lo, 0.0);
        QCOMPARE(bins.hi, 20.0);
        QCOMPARE(bins.width, 4.0);
        QCOMPARE(bins.counts, (std::vector<int>{0, 1, 1, 0, 1})); // the maximum falls into the last bin
        // The bin counts here agree with the square root of the number of values, held between 5
        // and 15: 400 values give 20 and are cut to 15, 4 give 2 and are raised to 5, and 64 give
        // 8.
        QCOMPARE(histogramBins(std::vector<double>(400, 1.0)).counts.size(), std::size_t(15));
        QCOMPARE(histogramBins({1, 2, 3, 4}).counts.size(), std::size_t(5));
        QCOMPARE(histogramBins(std::vector<double>(64, -3.0)).counts.size(), std::size_t(8));
        const HistogramBins flat = histogramBins({0, 0, 0});
        // All values being zero would leave bins of no width, so the range is opened to 1.
        QCOMPARE(flat.hi, 1.0);

        HistogramChart chart;
        chart.setValues(
            std::make_shared<const std::vector<double>>(std::vector<double>{-30, -5, 5, 10, 20, 25}));
        const QImage image = render(chart, QSize(500, 190));
        // The leftmost bar holds the worst loss and the rightmost the best win. Both pixels are
        // near the bottom, so that even a low bar would reach them.
        QVERIFY(reddish(image.pixelColor(20, 170)));
        QVERIFY(greenish(image.pixelColor(480, 170)));
        saveScreen(&chart, QStringLiteral("analytics_chart_histogram_small.png"));

        // The range under the bars, and "0" whole even at the very edge.
        const QSizeF size(500, 190);
        // A label box leaving the widget replaces the whole list by "outside", so one comparison
        // checks both the wording and that everything fits.
        const auto texts = [&] {
            QStringList all;
            for (const HistogramChart::AxisLabel& label : chart.axisLabels(size)) {
                all << label.text;
                if (!QRectF(QPointF(), size).contains(label.box))
                    return QStringList{QStringLiteral("outside")};
            }
            return all;
        };
        QCOMPARE(texts(),
                 (QStringList{QStringLiteral("0"), QStringLiteral("-NT$30"), QStringLiteral("NT$25")}));
        chart.setCurrency(QStringLiteral("USD"));
        chart.setValues(std::make_shared<const std::vector<double>>(std::vector<double>{5, 10, 20}));
        // With wins alone the range starts at zero, so the lower end gets no label of its own
        // beside "0".
        QCOMPARE(texts(), (QStringList{QStringLiteral("0"), QStringLiteral("$20")}));
        // Zero lies on the left edge here; a label centred on it would lose its left half, so it
        // is moved inside.
        QCOMPARE(chart.axisLabels(size).first().box.left(), 0.0);
        saveScreen(&chart, QStringLiteral("analytics_chart_histogram_all_wins.png"));
    }

    void donutFullAndEmpty()
    {
        DonutChart donut;
        donut.setFraction(1);
        QImage image = render(donut, QSize(110, 110));
        // The widget's centre is at 55, and 49 pixels out from it lies within the ring.
        QVERIFY(greenish(image.pixelColor(55, 55 + 49))); // bottom of the ring
        QVERIFY(greenish(image.pixelColor(55 - 49, 55)));
        donut.setFraction(0);
        image = render(donut, QSize(110, 110));
        QVERIFY(reddish(image.pixelColor(55, 55 + 49)));
        QVERIFY(reddish(image.pixelColor(55, 55 - 49)));
        donut.setFraction(0.25);
        image = render(donut, QSize(110, 110));
        QVERIFY(greenish(image.pixelColor(55 + 49, 55))); // a quarter reaches three o'clock
        QVERIFY(reddish(image.pixelColor(55 - 49, 55)));
    }

    void radarNeedsThreeAxes()
    {
        RadarChart radar;
        // The widget's own background has to be transparent, or the check for a blank image would
        // find that background. For the same reason the image is made here instead of by render(),
        // which fills it with the card colour.
        radar.setStyleSheet(QStringLiteral("background: transparent;"));
        radar.setScores({{QStringLiteral("勝率"), 80}, {QStringLiteral("盈虧比"), 40}});
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        radar.resize(120, 120);
        radar.render(&image);
        bool blank = true;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                blank = blank && image.pixelColor(x, y).alpha() == 0;
        QVERIFY(blank);
        radar.setScores({{QStringLiteral("勝率"), 80},
                         {QStringLiteral("盈虧比"), 40},
                         {QStringLiteral("穩定度"), 65},
                         {QStringLiteral("回撤控制"), 100},
                         {QStringLiteral("紀律"), 20},
                         {QStringLiteral("樣本數"), 130}});
        QCOMPARE(radar.scores().size(), std::size_t(6));
        image = render(radar, QSize(120, 120));
        // The first axis points straight up: its score of 80 is drawn at 80 % of the radius.
        const QColor top = image.pixelColor(60, 60 - int(0.8 * 52) + 1);
        QVERIFY(top.blue() > top.green());
        QVERIFY(image.save(test::screensDir() + QStringLiteral("/analytics_chart_radar.png")));
    }

    void horizontalBarShares()
    {
        QCOMPARE(hBarShare(50, 100), 0.5);
        QCOMPARE(hBarShare(0, 100), 0.005); // a sliver stays visible
        QCOMPARE(hBarShare(150, 100), 1.0);
        // An empty scale gives zero and not the sliver, so the test for it must come before both
        // the division and the minimum.
        QCOMPARE(hBarShare(5, 0), 0.0);
        QCOMPARE(hBarShare(0, 0), 0.0);
    }

    void mathCardRows()
    {
        TradeStats stats;
        // One below 30, the count from which the footnote is no longer shown; the card part
        // further down checks both sides.
        stats.count = 29;
        stats.winRate = 0.55;
        QList<MathRowText> rows = mathRows(stats, advanced(0, 0.05), dec("1000"), QStringLiteral("TWD"));
        QCOMPARE(rows[0].value, QStringLiteral("不下注"));
        QCOMPARE(rows[0].valueColour, Colors::loss);
        QCOMPARE(rows[0].caption, QStringLiteral("負期望值"));
        QCOMPARE(rows[1].value, QStringLiteral("41–70%"));
        QCOMPARE(rows[1].caption, QStringLiteral("樣本 29 筆"));
        QCOMPARE(rows[2].value, QStringLiteral("∞"));
        QCOMPARE(rows[5].value, QStringLiteral("4 連敗"));
        // The limit itself counts as bad: 5.00 % is in the loss colour, and 4.99 % below is in the
        // profit colour.
        QCOMPARE(rows[6].value, QStringLiteral("5.00%"));
        QCOMPARE(rows[6].valueColour, Colors::loss);
        QVERIFY(rows[0].explanation.startsWith(QStringLiteral("公式：f* = W − (1−W) ÷ R\n")));

        rows = mathRows(stats, advanced(0.2346, 0.0499), dec("1000"), QStringLiteral("TWD"));
        QCOMPARE(rows[0].value, QStringLiteral("23.5%"));
        // Half Kelly is taken from the exact figure: 0.2346 / 2 = 11.73 %. Halving the rounded
        // 23.5 would give 11.75.
        QCOMPARE(rows[0].caption, QStringLiteral("半凱利 11.7%"));
        QCOMPARE(rows[6].value, QStringLiteral("4.99%"));
        QCOMPARE(rows[6].valueColour, Colors::profit);
        // The risk of ruin is absent in both of these calls. Whether capital was given decides
        // which reason is shown.
        QCOMPARE(mathRows(stats, advanced(0.1, std::nullopt), std::nullopt, QStringLiteral("TWD"))[6].value,
                 QStringLiteral("未設本金"));
        QCOMPARE(mathRows(stats, advanced(0.1, std::nullopt), dec("1000"), QStringLiteral("TWD"))[6].value,
                 QStringLiteral("樣本不足（需 ≥10 筆且有虧損）"));

        MathCard card;
        card.resize(560, 620);
        card.setFigures(stats, advanced(0, 0.05), dec("1000"), QStringLiteral("TWD"));
        QVERIFY(card.showsFootnote());
        QVERIFY(!card.showsKellyGauge());
        stats.count = 30;
        card.setFigures(stats, advanced(0.2, 0.01), dec("1000"), QStringLiteral("TWD"));
        QVERIFY(!card.showsFootnote());
        QVERIFY(card.showsKellyGauge());
    }

    void mathTipShowsAfterAShortRest()
    {
        InfoTip tip(QStringLiteral("說明"));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        // The pointer's arrival is made up and sent directly, so the test does not depend on where
        // a real mouse is.
        QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), tip.mapToGlobal(QPointF(8, 8)));
        QApplication::sendEvent(&tip, &enter);
        // The tip appears after a delay, so its visibility is polled; ten times the delay leaves
        // room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), InfoTip::delayMs * 10);
        QCOMPARE(QToolTip::text(), QStringLiteral("說明"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tip, &leave);
        // Hiding may take a moment as well, hence polling again instead of a single check.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void disciplineVerdictAndRemark()
    {
        DisciplineCard card;
        card.resize(700, 300);
        RDisciplineStats r;
        card.setStats(r);
        QVERIFY(!card.showsFigures());
        QCOMPARE(card.emptyText(),
                 QStringLiteral(
                     "尚無可計算 R 的交易。在新增交易時填「停損價 SL」，系統就能算出每筆賺賠是幾倍風險（R），"
                     "並檢查你有沒有守紀律。"));
        r.count = 12;
        // The averages are set by hand and need not fit together: the card shows avgR as given and
        // does not work it out from the win and loss averages.
        r.avgR = -0.25;
        r.avgWinR = 1.5;
        // -1.05 still passes as near -1R, while the -1.06 set further down brings the warning, so
        // the two values enclose the limit.
        r.avgLossR = -1.05;
        r.lossCount = 4;
        r.stopViolations = 0;
        r.earlyExits = 3;
        r.plannedCount = 5;
        r.avgPlannedRR = 2;
        card.setStats(r);
        QVERIFY(card.showsFigures());
        QCOMPARE(card.titleText(), QStringLiteral("平均 R（12 筆可計算）"));
        QCOMPARE(card.averageText(), QStringLiteral("-0.25R"));
        QCOMPARE(card.plannedText(), QStringLiteral("計畫 RR 2.00 : 1　實際兌現 -0.25R"));
        QCOMPARE(card.remarkText(), QStringLiteral("　實際兌現遠低於計畫 RR — 可能太早出場或常爆損"));
        QCOMPARE(card.verdictText(), QStringLiteral("✓ 虧損單平均控制在 -1R 附近，停損紀律良好"));
        QCOMPARE(card.stopBadgeText(), QStringLiteral("0 筆不守停損（出場比 SL 更差）"));
        QCOMPARE(card.earlyBadgeText(), QStringLiteral("3 筆提前出場（未到 TP 也未到 SL）"));
        QCOMPARE(card.winBar()->valueText(), QStringLiteral("+1.50R"));
        QCOMPARE(card.winBar()->share(), 1.0);
        QCOMPARE(card.lossBar()->valueText(), QStringLiteral("-1.05R"));
        // Both bars share one scale, the larger of the two sizes: 1.5 fills its bar and 1.05 gets
        // 1.05 / 1.5 = 0.7.
        QCOMPARE(card.lossBar()->share(), 1.05 / 1.5);
        r.avgLossR = -1.06;
        r.avgR = 1.6;
        // No planned trades means no plan text, even though avgPlannedRR still holds the 2 from
        // before; the count decides.
        r.plannedCount = 0;
        card.setStats(r);
        QCOMPARE(card.averageText(), QStringLiteral("+1.60R"));
        QCOMPARE(card.plannedText(), QString());
        QCOMPARE(card.verdictText(), QStringLiteral("⚠ 虧損單平均低於 -1R，代表常常超過停損才出場"));
        r.plannedCount = 2;
        r.avgPlannedRR = 2.1;
        card.setStats(r);
        // 1.6 of a planned 2.1 is about three quarters and counts as close, whereas -0.25 against
        // 2 did not.
        QCOMPARE(card.remarkText(), QStringLiteral("　實際兌現接近計畫 RR — 執行到位"));
        saveScreen(&card, QStringLiteral("analytics_card_discipline_wide.png"));
    }

    // Winners with a stop and losers without one: the average of no losing R is no verdict on stops.
    void disciplineGivesNoVerdictWithoutALosingR()
    {
        DisciplineCard card;
        card.resize(700, 300);
        RDisciplineStats r;
        r.count = 3;
        r.avgR = 1.4;
        r.avgWinR = 1.4;
        r.stopViolations = 0;
        card.setStats(r);
        QVERIFY(card.showsFigures());
        // An average left at zero would otherwise pass as better than -1R and earn praise, so
        // lossCount has to be looked at before avgLossR.
        QCOMPARE(card.verdictText(), QStringLiteral("還沒有設停損的虧損單，無法判斷停損紀律"));
        QCOMPARE(card.verdictColour(), QColor(Colors::textSecondary));
        saveScreen(&card, QStringLiteral("analytics_card_discipline_no_losing_r.png"));
        // A single losing R is enough for a verdict.
        r.lossCount = 1;
        r.avgLossR = -0.8;
        r.avgR = 0.85;
        card.setStats(r);
        QCOMPARE(card.verdictText(), QStringLiteral("✓ 虧損單平均控制在 -1R 附近，停損紀律良好"));
        QCOMPARE(card.verdictColour(), QColor(Colors::profit));
    }

    void heatMapColoursAndTooltips()
    {
        const MonthlyPnl monthly = {YearPnl{2023, {MonthPnl{11, dec("-400")}, MonthPnl{12, dec("0")}}},
                                    YearPnl{2024, {MonthPnl{1, dec("800")}, MonthPnl{3, dec("100")}}}};
        // Years come in ascending and go out newest first. Each row has its months at index month
        // - 1, so November is months[10].
        const QList<HeatRow> rows = heatRows(monthly, QStringLiteral("TWD"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].year, 2024);
        QCOMPARE(rows[1].year, 2023);
        QCOMPARE(rows[0].months[0].tooltip, QStringLiteral("NT$800.00"));
        // The opacity is 0.15 + 0.55 x the month's share of the largest result. 800 is that
        // largest result, so its share is 1 and the opacity 0.7.
        QCOMPARE(rows[0].months[0].colour, withAlpha(Colors::profit, 0.7));
        // February has no entry, which is kept apart from a month that traded to exactly zero.
        QCOMPARE(rows[0].months[1].traded, false);
        QCOMPARE(rows[0].months[1].tooltip, QStringLiteral("無交易"));
        // 100 / 800 is 0.125, below the least share of 0.15, so the minimum is used.
        QCOMPARE(rows[0].months[2].colour,
                 withAlpha(Colors::profit, 0.15 + 0.55 * 0.15)); // small, kept visible
        // The scale spans all years: 400 is measured against the 800 of 2024, which gives 0.5, and
        // not against its own year, where it would be 1.
        QCOMPARE(rows[1].months[10].colour, withAlpha(Colors::loss, 0.15 + 0.55 * 0.5));
        QCOMPARE(rows[1].months[10].tooltip, QStringLiteral("-NT$400.00"));
        QCOMPARE(rows[1].months[11].colour, withAlpha(Colors::profit, 0.15 + 0.55 * 0.15)); // zero is a gain
        // With nothing but zeros the largest result is zero, so the share cannot come from a plain
        // division.
        const QList<HeatRow> zeros =
            heatRows({YearPnl{2024, {MonthPnl{5, dec("0")}}}}, QStringLiteral("USD"));
        QCOMPARE(zeros[0].months[4].tooltip, QStringLiteral("$0.00"));

        HeatmapGrid grid;
        grid.setRows(rows);
        grid.resize(600, grid.sizeHint().height());
        // A round trip from cell to rectangle and back; the pair is row and month, both from zero,
        // here November 2023.
        const auto cell = grid.cellAt(grid.cellRect(1, 10).center().toPoint());
        QCOMPARE(cell, (std::optional<std::pair<int, int>>{{1, 10}}));
        QCOMPARE(grid.cellAt(QPoint(5, 5)), std::nullopt);
    }

    void groupBarsAroundTheCentre()
    {
        std::vector<GroupStat> losses = {GroupStat{QStringLiteral("凹單"), 3, dec("-300"), 0, 0},
                                         GroupStat{QStringLiteral("追高"), 2, dec("-75"), 0.5, 0.4}};
        const QList<GroupRowView> rows = groupRowViews(losses, QStringLiteral("TWD"));
        QCOMPARE(rows[0].gain, false);
        QCOMPARE(rows[1].gain, false);
        QCOMPARE(rows[0].share, 1.0);
        // Shares compare sizes without the sign, 75 / 300 = 0.25; the direction is carried by gain
        // alone.
        QCOMPARE(rows[1].share, 0.25);
        QCOMPARE(rows[0].count, QStringLiteral("3 筆"));
        QCOMPARE(rows[1].net, QStringLiteral("-NT$75.00"));
        QCOMPARE(rows[1].detail, QStringLiteral("勝率 50.0% · PF 0.40"));
        std::vector<GroupStat> flat = {GroupStat{QStringLiteral("未標記"), 1, dec("0"), 0, 0}};
        // A lone group at zero must not divide by its own size. Like the heat map, the rows treat
        // zero as a gain.
        QCOMPARE(groupRowViews(flat, QStringLiteral("TWD"))[0].share, 0.0);
        QCOMPARE(groupRowViews(flat, QStringLiteral("TWD"))[0].gain, true);
        flat[0].profitFactor = std::numeric_limits<double>::infinity();
        QCOMPARE(groupRowViews(flat, QStringLiteral("TWD"))[0].detail, QStringLiteral("勝率 0.0% · PF ∞"));
        QCOMPARE(groupBarLength(0, 100), 2.0);
        // A full share takes 94 of the 100 pixels, leaving 6 free, and half a share takes half of
        // that. The 2 pixels for zero keep a bar visible.
        QCOMPARE(groupBarLength(1, 100), 94.0);
        QCOMPARE(groupBarLength(0.5, 100), 47.0);

        GroupChartCard card;
        card.resize(700, 200);
        card.setGroups({}, QStringLiteral("TWD"));
        QCOMPARE(card.emptyText(), QStringLiteral("此分組尚無資料（例如還沒標記任何錯誤標籤）"));
        card.setGroups(losses, QStringLiteral("TWD"));
        QCOMPARE(card.emptyText(), QString());
        const QImage image = render(card, QSize(700, 140));
        image.save(test::screensDir() + QStringLiteral("/analytics_chart_group_losses.png"));
        // Both bars lie left of the centre line (at 335 px here), none to its right.
        const int centreY = card.chart()->mapTo(&card, QPoint(0, 26)).y();
        // The scan sorts each red pixel by side. The border is at 336 and not 335, so a pixel on
        // the centre line itself counts as left, and stopping at 500 leaves out what is painted
        // further right.
        bool redLeft = false;
        bool redRight = false;
        for (int x = 0; x < 500; ++x) {
            if (!reddish(image.pixelColor(x, centreY)))
                continue;
            (x <= 336 ? redLeft : redRight) = true;
        }
        QVERIFY(redLeft);
        QVERIFY(!redRight);
    }
};

} // namespace pennaro

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept; otherwise the tests run without a display. This has
    // to come before QApplication, which picks its platform plugin on construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme is applied once, before any test creates a widget, so all of them are painted
    // under the same style.
    pennaro::buildDarkTheme(app);
    pennaro::AnalyticsChartsTest test;
    // The number of failed tests becomes the exit code, so zero means success.
    return QTest::qExec(&test, argc, argv);
}

#include "analytics_charts_test.moc"

#pragma once

// The P&L histogram and the win-rate donut. Each keeps what it derives from
// its input and repaints only when the input differs.

#include <QList>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace pennaro {

// The bins of a histogram: lo at most 0, hi at least 0 and never equal; round(√n) bins, at least
// 5 and at most 15, each (hi − lo) ÷ bins wide; the maximum falls into the last bin.
struct HistogramBins {
    double lo = 0;
    double hi = 1;
    double width = 0.2;
    std::vector<int> counts;
};
HistogramBins histogramBins(const std::vector<double>& values);

// Bars of the converted per-trade results: green bins at or above zero, red below, with the zero line.
class HistogramChart final : public QWidget
{
    Q_OBJECT

public:
    explicit HistogramChart(QWidget* parent = nullptr);

    // `bins`: histogramBins(*values) when already worked out off the interface thread (a million
    // results take over ten milliseconds).
    void setValues(std::shared_ptr<const std::vector<double>> values, std::optional<HistogramBins> bins = {});
    const HistogramBins& bins() const { return _bins; }
    // The display currency of the range written under the bars.
    void setCurrency(const QString& currency);

    // What is written under the bars at a size, each with its box: "0" under the zero line, and the
    // lowest and highest results at the ends, all inside the chart and none over another.
    struct AxisLabel {
        QString text;
        QRectF box;
    };
    QList<AxisLabel> axisLabels(QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const std::vector<double>> _values;
    HistogramBins _bins;
    QString _currency = QStringLiteral("TWD");
};

// A ring of the losses in red with an arc of the wins in green from the top, clockwise.
class DonutChart final : public QWidget
{
    Q_OBJECT

public:
    explicit DonutChart(QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _fraction = 0;
};

} // namespace pennaro

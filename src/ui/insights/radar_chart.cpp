/*
 * Draws scores as a filled polygon over three grid rings. setScores stores the entries and
 * schedules a repaint when their text form changes; paintEvent then derives all geometry from the
 * stored scores and the current widget size, so a resize needs no extra state.
 */
#include "ui/insights/radar_chart.h"

#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pennaro {
namespace {

// The text form of the scores, the chart's repaint trigger.
QString signatureOf(const RadarChart::Scores& scores)
{
    // Seventeen significant digits tell any two different doubles apart. One entry "A" with 50
    // gives "A:50;". As text, a NaN also equals itself, so it does not force a repaint on each
    // call.
    QString text;
    for (const auto& [name, score] : scores)
        text += name + QLatin1Char(':') + QString::number(score, 'g', 17) + QLatin1Char(';');
    return text;
}

} // namespace

RadarChart::RadarChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("radarChart"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadarChart::setScores(const Scores& scores)
{
    QString signature = signatureOf(scores);
    if (signature == _signature)
        return;
    _scores = scores;
    _signature = std::move(signature);
    update();
}

void RadarChart::paintEvent(QPaintEvent*)
{
    // Fewer than three corners make no area, and returning here also keeps the division by k below
    // away from zero.
    const auto k = int(_scores.size());
    if (k < 3)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The 8 pixels leave room for the outline. At the 120 by 120 size hint the radius is 60 - 8 =
    // 52.
    const double radius = std::min(width(), height()) / 2.0 - 8;
    const auto point = [&](int axis, double r) {
        // The quarter turn subtracted puts axis 0 at the top; as y grows downwards, larger angles
        // run clockwise. With four axes, axis 1 is at angle 0, to the right.
        const double angle = 2 * std::numbers::pi * axis / k - std::numbers::pi / 2;
        return centre + QPointF(r * std::cos(angle), r * std::sin(angle));
    };
    const auto ring = [&](const auto& radiusOf) {
        QPolygonF polygon;
        for (int j = 0; j < k; ++j)
            polygon << point(j, radiusOf(j));
        return polygon;
    };

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
    for (const double share : {1.0 / 3, 2.0 / 3, 1.0})
        painter.drawPolygon(ring([&](int) { return radius * share; }));

    // Drawn after the rings so that it lies on top. With radius 52 a score of 50 gives 26 and one
    // of 120 is held at 52. Non-finite scores go to the centre; std::clamp alone would let a NaN
    // through.
    const QPolygonF data = ring([&](int j) {
        const double score = _scores[std::size_t(j)].second;
        return std::clamp(std::isfinite(score) ? score / 100 : 0.0, 0.0, 1.0) * radius;
    });
    painter.setBrush(withAlpha(Colors::accent, 0.35));
    painter.setPen(QPen(Colors::accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolygon(data);
}

} // namespace pennaro

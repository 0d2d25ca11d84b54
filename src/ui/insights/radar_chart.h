#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace pennaro {

// The health-score radar: one axis per entry, the first straight up and the others clockwise, three
// grid rings and the polygon of the scores (0..100) filled in the accent colour. Draws nothing for
// fewer than three entries and no labels: the screen lists names and scores beside it.
class RadarChart final : public QWidget
{
    Q_OBJECT

public:
    using Scores = std::vector<std::pair<QString, double>>;

    explicit RadarChart(QWidget* parent = nullptr);

    // Repaints only when the scores read differently from the last ones.
    void setScores(const Scores& scores);
    const Scores& scores() const { return _scores; }

    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scores _scores;
    QString _signature;
};

} // namespace pennaro

#pragma once

// The cards of the insights screen, each filled from one figure of the insights engine.

#include "domain/analytics/insights.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;

namespace pennaro {

class FlowLayout;
class RadarChart;

// A label above a value; four of them share a card's width equally.
class KeyValue final : public QWidget
{
    Q_OBJECT

public:
    KeyValue(const QString& label, bool emphasised, QWidget* parent = nullptr);
    void setValue(const QString& text);
    QString value() const;

private:
    QLabel* _value;
};

// The health score: the radar of the six components, the total out of 100 in the colour of its
// band, and one line of text per component.
class HealthCard final : public QFrame
{
    Q_OBJECT

public:
    explicit HealthCard(QWidget* parent = nullptr);
    void setScore(const HealthScore& health);

    QString totalText() const;
    QColor totalColour() const { return _totalColour; }
    QStringList componentTexts() const;

private:
    RadarChart* _radar;
    QLabel* _total;
    QColor _totalColour;
    QWidget* _components;
    FlowLayout* _componentFlow;
    QStringList _componentTexts;
};

// A 10 px rounded bar filled to a share between 0 and 1.
class RatioBar final : public QWidget
{
    Q_OBJECT

public:
    explicit RatioBar(QWidget* parent = nullptr);
    void setRatio(double share, const QColor& colour);
    double ratio() const { return _share; }

    QSize sizeHint() const override { return {120, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _share = 0;
    QColor _colour;
};

// Fees, taxes, the total and the average per trade, and the share of the gross result they took.
class CostCard final : public QFrame
{
    Q_OBJECT

public:
    explicit CostCard(QWidget* parent = nullptr);
    void setCosts(const CostStats& costs, const QString& currency);

    KeyValue* fees() const { return _fees; }
    KeyValue* taxes() const { return _taxes; }
    KeyValue* total() const { return _total; }
    KeyValue* average() const { return _average; }
    QLabel* noRatioText() const { return _noRatio; }
    RatioBar* bar() const { return _bar; }
    QLabel* ratioText() const { return _ratio; }
    QLabel* grossText() const { return _gross; }

private:
    KeyValue* _fees;
    KeyValue* _taxes;
    KeyValue* _total;
    KeyValue* _average;
    QLabel* _noRatio;
    QWidget* _ratioRow;
    RatioBar* _bar;
    QLabel* _ratio;
    QLabel* _gross;
};

// How much of the favourable move the exits captured, from trades with prices after entry.
class ExitCard final : public QFrame
{
    Q_OBJECT

public:
    explicit ExitCard(QWidget* parent = nullptr);
    void setExits(const ExitStats& exits, const QString& currency);

    KeyValue* efficiency() const { return _efficiency; }
    KeyValue* mfe() const { return _mfe; }
    KeyValue* mae() const { return _mae; }
    KeyValue* leftOnTable() const { return _left; }
    QLabel* sampleText() const { return _sample; }

private:
    KeyValue* _efficiency;
    KeyValue* _mfe;
    KeyValue* _mae;
    KeyValue* _left;
    QLabel* _sample;
};

// One finding: the icon and colour of its level, the title and the body.
class InsightCard final : public QFrame
{
    Q_OBJECT

public:
    InsightCard(const Insight& insight, QWidget* parent = nullptr);
    const Insight& insight() const { return _insight; }

private:
    Insight _insight;
};

// The colour of a level: good green, info accent, warn red.
QColor levelColour(InsightLevel level);

// Money on the insights screen: whole units with grouping and the display currency's symbol.
QString insightsMoney(const Decimal& amount, const QString& currency);

} // namespace pennaro

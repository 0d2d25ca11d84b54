#pragma once

// The top of the analytics screen: the net result, win rate and P&L structure cards side by side
// (or stacked when narrow), and the details card below them.

#include "domain/analytics/analytics.h"
#include "ui/analytics/curve_charts.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace pennaro {

class DonutChart;
class FitLabel;
class HBar;
class ResponsiveBox;

// "總淨利": the net result, count and expectancy, and a sparkline of the equity curve.
class NetProfitCard final : public QFrame
{
    Q_OBJECT

public:
    explicit NetProfitCard(QWidget* parent = nullptr);
    void setStats(const TradeStats& stats, const EquitySeriesPtr& equity, const QString& currency);

    QString netText() const;
    QString summaryText() const;
    EquityChart* sparkline() const { return _sparkline; }

private:
    FitLabel* _net;
    QLabel* _summary;
    EquityChart* _sparkline;
};

// "勝率": the win rate as a donut with the percentage inside, and the wins and losses.
class WinRateCard final : public QFrame
{
    Q_OBJECT

public:
    explicit WinRateCard(QWidget* parent = nullptr);
    void setStats(const TradeStats& stats);

    QString rateText() const;
    QString winsText() const;
    QString lossesText() const;
    DonutChart* donut() const { return _donut; }

private:
    DonutChart* _donut;
    QLabel* _rate;
    QLabel* _wins;
    QLabel* _losses;
};

// "獲利因子": the profit factor, average win against average loss as bars, and the extremes.
class PnlStructureCard final : public QFrame
{
    Q_OBJECT

public:
    explicit PnlStructureCard(QWidget* parent = nullptr);
    void setStats(const TradeStats& stats, const QString& currency);

    QString factorText() const;
    QString extremesText() const;
    HBar* winBar() const { return _avgWin; }
    HBar* lossBar() const { return _avgLoss; }

private:
    QLabel* _factor;
    HBar* _avgWin;
    HBar* _avgLoss;
    QLabel* _extremes;
};

// The three overview cards in the widths 5 : 3 : 4 and equal height above 860 px, else stacked.
class OverviewSection final : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewSection(QWidget* parent = nullptr);
    void setStats(const TradeStats& stats, const EquitySeriesPtr& equity, const QString& currency);

    NetProfitCard* netProfit() const { return _net; }
    WinRateCard* winRate() const { return _winRate; }
    PnlStructureCard* structure() const { return _structure; }
    bool isSideBySide() const;

private:
    ResponsiveBox* _box;
    NetProfitCard* _net;
    WinRateCard* _winRate;
    PnlStructureCard* _structure;
};

// Six label-value pairs, 250 px wide each, wrapping onto as many lines as the width needs.
class DetailStatsCard final : public QFrame
{
    Q_OBJECT

public:
    explicit DetailStatsCard(QWidget* parent = nullptr);
    // capital: in the display currency, null when none is known.
    void setStats(const TradeStats& stats, const std::optional<Decimal>& capital, const QString& currency);

    // "label=value" of each pair, in order.
    QStringList pairs() const;

private:
    QList<QLabel*> _labels;
    QList<QLabel*> _values;
};

} // namespace pennaro

#pragma once

#include "domain/analytics/period_report.h"

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;

namespace pennaro {

class FlowLayout;

// One period's report against the period before: the net result and its change, five core
// figures, the best and worst trade and the mistakes tagged most often.
class ReportCard final : public QFrame
{
    Q_OBJECT

public:
    // previousLabel names the period compared with ("上週", "上月").
    ReportCard(const QString& title, const QString& previousLabel, QWidget* parent = nullptr);

    void setReport(const QString& rangeText, const PeriodSummary& period, const PeriodSummary& previous,
                   const QString& currency);

    // What the card shows, for tests: each visible text line in order, chips as "tag ×n".
    QStringList lines() const;

private:
    void _figures(const PeriodSummary& period, const PeriodSummary& previous, const QString& currency);
    void _tradeLines(const PeriodSummary& period, const QString& currency);
    void _mistakes(const PeriodSummary& period);

    // A labelled figure, label above value.
    struct Stat {
        QLabel* label;
        QLabel* value;
    };
    // "🏆 最佳" or "💥 最差", the symbol and the money of one trade.
    struct TradeLine {
        QWidget* row;
        QLabel* caption;
        QLabel* symbol;
        QLabel* value;
    };
    Stat _stat(const QString& label);
    TradeLine _tradeLine(const QString& caption);

    const QString _previousLabel;
    QLabel* _title;
    QLabel* _range;
    QLabel* _empty;
    QWidget* _content;
    QLabel* _net;
    QLabel* _trendIcon;
    QLabel* _comparison;
    QWidget* _stats;
    Stat _count;
    Stat _winRate;
    Stat _profitFactor;
    Stat _expectancy;
    Stat _lossStreak;
    TradeLine _best;
    TradeLine _worst;
    QWidget* _mistakeRow;
    FlowLayout* _mistakeFlow;
    QLabel* _noMistakes;
};

} // namespace pennaro

#pragma once

// "R 倍數與紀律": the average R of the trades with a stop, planned against realised reward, the
// average R of winners and losers as bars, the stop and early-exit violations and a verdict.

#include "domain/analytics/analytics.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace pennaro {

class HBar;
class ResponsiveBox;

// "+1.25R" for a non-negative R, "-0.40R" for a negative one.
QString signedR(double r);

class DisciplineCard final : public QFrame
{
    Q_OBJECT

public:
    explicit DisciplineCard(QWidget* parent = nullptr);
    void setStats(const RDisciplineStats& stats);

    bool showsFigures() const;
    QString emptyText() const;
    QString titleText() const;
    QString averageText() const;
    QString plannedText() const; // empty when hidden
    QString remarkText() const;  // empty when hidden
    QString stopBadgeText() const;
    QString earlyBadgeText() const;
    QString verdictText() const;
    QColor verdictColour() const;
    bool isSideBySide() const;
    HBar* winBar() const { return _winBar; }
    HBar* lossBar() const { return _lossBar; }

private:
    QLabel* _empty;
    QWidget* _figures;
    ResponsiveBox* _box;
    QLabel* _title;
    QLabel* _average;
    QLabel* _planned; // the planned RR line, its remark following in grey
    QString _plannedText;
    QString _remarkText;
    HBar* _winBar;
    HBar* _lossBar;
    QLabel* _stopCount;
    QLabel* _earlyCount;
    QLabel* _stopText;
    QLabel* _earlyText;
    QLabel* _verdict;
    QColor _verdictColour;
};

} // namespace pennaro

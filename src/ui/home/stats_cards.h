#pragma once

#include "domain/money/decimal.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>

class QLabel;

namespace pennaro {

class FitLabel;

// What one summary card shows: a small title, a large figure and an optional hint line.
struct StatCardContent {
    QString title;
    QString value;
    QColor valueColor;
    QString hint; // empty: no hint line
};

// The month's result, with the count of unmatched orders as the hint when there are any.
StatCardContent resultCardContent(const Decimal& monthTotal, int unmatched, const QString& displayCurrency);
// The month's result against the capital; asks for a capital when there is none above zero.
StatCardContent returnCardContent(const Decimal& monthTotal, const std::optional<Decimal>& capital,
                                  const QString& displayCurrency);
StatCardContent daysCardContent(int tradingDays);

// A summary card. A clickable card has an accent outline, a hover tint and a pointing hand, and
// answers Enter and Space when focused.
class StatCard final : public QFrame
{
    Q_OBJECT

public:
    explicit StatCard(bool clickable, QWidget* parent = nullptr);

    void setContent(const StatCardContent& content);
    const StatCardContent& content() const { return _content; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _clickable;
    StatCardContent _content;
    QLabel* _title;
    FitLabel* _value;
    QLabel* _hint;
};

// The three summary cards of the month side by side: result, return on capital, trading days.
class StatsRow final : public QWidget
{
    Q_OBJECT

public:
    explicit StatsRow(QWidget* parent = nullptr);

    StatCard* resultCard() const { return _result; }
    StatCard* returnCard() const { return _return; }
    StatCard* daysCard() const { return _days; }

private:
    StatCard* _result;
    StatCard* _return;
    StatCard* _days;
};

} // namespace pennaro

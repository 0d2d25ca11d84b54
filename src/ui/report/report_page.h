#pragma once

#include "data/latest_task.h"
#include "domain/analytics/period_report.h"
#include "domain/trading/trade_snapshot.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pennaro {

class AppDatabase;
class ReportCard;

// "週報 / 月報": this week against last week and this month against last month, for one display
// currency and account filter. It recomputes from every trade snapshot the journal delivers, with
// the time of that recompute as now.
class ReportPage final : public QWidget
{
    Q_OBJECT

public:
    // currency: "USD" for US dollars, anything else New Taiwan dollars; accountFilter: "all" or an
    // account id in decimal.
    ReportPage(AppDatabase& db, QString currency, QString accountFilter, QWidget* parent = nullptr);
    ~ReportPage() override;

    QString currency() const { return _currency; }
    QString accountFilter() const { return _account; }
    // For tests: true while a recompute is on its way.
    bool computing() const { return _compute.busy(); }
    ReportCard* weekCard() const { return _week; }
    ReportCard* monthCard() const { return _month; }

    // The local time the report is taken at; the clock unless a test sets one.
    void setClock(std::function<QDateTime()> clock);

private:
    struct Shown {
        PeriodReport report;
        QDateTime now;
    };

    void _watchTrades();
    void _loadScope(QLabel* line);
    void _recompute();
    void rebuild();

    AppDatabase& _db;
    const QString _currency;
    const QString _account;
    std::function<QDateTime()> _clock;
    TradeSnapshotPtr _trades; // the last delivered snapshot; null before the first
    std::optional<Shown> _shown;
    std::optional<QString> _readError;    // a failed read or an unreadable row
    std::optional<QString> _computeError; // a stored amount that is not a number
    LatestTask<Shown> _compute{this};

    QLabel* _errorText;
    ReportCard* _week;
    ReportCard* _month;
};

} // namespace pennaro

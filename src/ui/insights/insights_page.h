#pragma once

#include "data/latest_task.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/money/decimal.h"
#include "domain/trading/trade_snapshot.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace pennaro {

class AppDatabase;
class CostCard;
class ExitCard;
class HealthCard;
class InsightCard;

// "洞察報告": the health score with its radar, the trading costs, the exit quality and the ordered
// findings of the insights engine, for every closed trade of one account filter. Read-only; it
// recomputes from every trade list the journal delivers, off the interface thread.
class InsightsPage final : public QWidget
{
    Q_OBJECT

public:
    // currency: "TWD" or "USD"; accountFilter: "all" or an account id in decimal. Neither changes.
    InsightsPage(AppDatabase& db, QString currency, QString accountFilter, QWidget* parent = nullptr);
    ~InsightsPage() override;

    // For tests: true while a recompute is on its way.
    bool computing() const { return _compute.busy(); }
    const Decimal& capitalValue() const { return _s._capitalValue; }

    HealthCard* healthCard() const { return _health; }
    CostCard* costCard() const { return _cost; }
    ExitCard* exitCard() const { return _exit; }
    QList<InsightCard*> insightCards() const;

private:
    struct State {
        Decimal _capitalValue;    // in the display currency; 0 while unknown
        TradeSnapshotPtr _trades; // the last delivered snapshot, all accounts; null before the first
        std::optional<InsightsView> _view;
        std::optional<QString> _readError;    // a failed read or an unreadable row
        std::optional<QString> _computeError; // a stored amount that is not a number
    };

    void _watchTrades();
    void _loadCapital();
    void _recompute();
    void rebuild();
    void _insightList();

    AppDatabase& _db;
    const QString _currency;
    const QString _account;
    State _s;
    LatestTask<InsightsView> _compute{this};
    std::vector<Insight> _shownInsights;

    HealthCard* _health;
    CostCard* _cost;
    ExitCard* _exit;
    QWidget* _findingsTitle;
    QWidget* _findings;
    QVBoxLayout* _findingsLayout;
    QLabel* _errorText;
    QLabel* _scope;
};

} // namespace pennaro

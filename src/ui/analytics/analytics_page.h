#pragma once

#include "data/latest_task.h"
#include "domain/analytics/analytics_snapshot.h"
#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_snapshot.h"
#include "ui/analytics/analytics_result.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace pennaro {

class AppDatabase;
class ChoiceChips;
class DetailStatsCard;
class FadeCover;
class DisciplineCard;
class DrawdownChart;
class EquityChart;
class GroupChartCard;
class HeatmapCard;
class HistogramChart;
class HoverIndex;
class MathCard;
class OverviewSection;
class ResponsiveBox;

// "交易統計分析": a scrolling dashboard over the closed trades of one account filter, a time range and
// a display currency. Every figure comes from the analytics engine, recomputed off the interface
// thread whenever the trades or a control change; a result that a newer list or choice overtook is
// dropped. The account filter is fixed for the life of the screen.
class AnalyticsPage final : public QWidget
{
    Q_OBJECT

public:
    // currency: "TWD" or "USD"; accountFilter: "all" or an account id in decimal.
    AnalyticsPage(AppDatabase& db, const QString& currency, const QString& accountFilter,
                  QWidget* parent = nullptr);
    ~AnalyticsPage() override;

    // Takes a delivery of the trade snapshot and recomputes. Public so that a benchmark can feed
    // snapshots without a database.
    void applySnapshot(const TradeSnapshotPtr& snapshot);

    // What is shown: the last result applied, or null before the first one.
    const AnalyticsResultPtr& result() const { return _result; }
    bool isComputing() const { return _analytics.busy(); }
    HoverIndex* hoverIndex() const { return _hoverIndex; }

    QString currency() const { return _s._currency; }
    QString range() const { return _s._range; }
    // The days of the range "custom", once chosen.
    std::optional<DaySpan> span() const { return _s._span; }
    QString groupBy() const { return _s._groupBy; }
    QString accountFilter() const { return _accountFilter; }
    void setCurrency(const QString& currency);
    void setRange(const QString& range);
    // Chooses the range "custom" over these days.
    void setSpan(const DaySpan& span);
    void setGroupBy(const QString& key);

signals:
    // The page asks to be closed; inside a page stack it is popped instead.
    void closeRequested();
    // A new result is on screen.
    void resultShown();

private:
    struct State {
        QString _currency;
        std::optional<Decimal> _capitalAmount;
        QString _capitalCurrency = QStringLiteral("TWD");
        QString _groupBy = QStringLiteral("strategy");
        QString _range = QStringLiteral("all");
        std::optional<DaySpan> _span;
    };

    void _watchTrades();
    void _loadCapital();
    void _recompute();
    void _showFigures(const AnalyticsResultPtr& result);
    void _showProgress();
    void _keepGroupRoom(bool newFigures);
    void _exportCsv();
    void _finishExport();
    void _leave();
    void _openReport();
    void _pickSpan();

    void rebuild();
    void _showResult();
    QWidget* _appBar();
    QWidget* _buildBody();

    AppDatabase& _db;
    const QString _accountFilter;
    State _s;
    HoverIndex* _hoverIndex;

    TradeSnapshotPtr _snapshot; // the last delivered trades
    QList<Account> _accounts;   // for the account's name in the title bar
    bool _capitalLoaded = false;
    bool _pending = false;    // a recompute whose result is still to come
    bool _readFailed = false; // the last delivery of the trades could not be read
    LatestTask<AnalyticsResultPtr> _analytics{this};
    bool _exporting = false;
    AnalyticsResultPtr _result;
    AnalyticsResultPtr _shownResult;
    QString _shownGroup;

    QToolButton* _back = nullptr;
    QLabel* _scope = nullptr;
    QPushButton* _twd = nullptr;
    QPushButton* _usd = nullptr;
    QToolButton* _report = nullptr;
    QToolButton* _export = nullptr;
    QProgressBar* _busy = nullptr;
    QScrollArea* _scroll = nullptr;
    ChoiceChips* _rangeSelector = nullptr;
    QLabel* _empty = nullptr;
    QWidget* _body = nullptr;
    FadeCover* _emptyFade = nullptr;
    FadeCover* _bodyFade = nullptr;
    OverviewSection* _overview = nullptr;
    DetailStatsCard* _details = nullptr;
    ResponsiveBox* _columns = nullptr;
    EquityChart* _equity = nullptr;
    DrawdownChart* _drawdown = nullptr;
    MathCard* _math = nullptr;
    DisciplineCard* _discipline = nullptr;
    QLabel* _histogramNote = nullptr;
    HistogramChart* _histogram = nullptr;
    QWidget* _heatmapSection = nullptr;
    HeatmapCard* _heatmap = nullptr;
    ChoiceChips* _groupSelector = nullptr;
    GroupChartCard* _groups = nullptr;
    QWidget* _groupSection = nullptr;
    int _groupRoom = 0; // the tallest the group section has been for the figures shown
};

} // namespace pennaro

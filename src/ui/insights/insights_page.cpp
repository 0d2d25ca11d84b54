/*
 * Shows the insights of one account filter as a stack of cards, fed by two asynchronous reads. The
 * trade watch stores the latest snapshot and the capital read stores the amount; both then call
 * _recompute, which hands copies to a pool thread and gets a finished view back. Results and
 * errors land in _s, and rebuild turns that state into widgets without calculating any figures.
 * Until a first snapshot is there, _recompute returns at once, so the two reads may answer in
 * either order.
 */
#include "ui/insights/insights_page.h"

#include "data/app_database.h"
#include "domain/analytics/analytics_inputs.h"
#include "ui/insights/display_capital.h"
#include "ui/insights/insights_cards.h"
#include "ui/theme/theme.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/themed_dialog.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace pennaro {

InsightsPage::InsightsPage(AppDatabase& db, QString currency, QString accountFilter, QWidget* parent)
    : QWidget(parent), _db(db), _currency(std::move(currency)), _account(std::move(accountFilter))
{
    setObjectName(QStringLiteral("InsightsPage"));
    const PageFrame frame = makePageFrame(this, QStringLiteral("洞察報告"));
    QWidget* column = frame.column;
    _scope = frame.subtitle;
    _errorText = makeLabel(QString(), Colors::loss, 13, false, column);
    _errorText->setObjectName(QStringLiteral("insightsError"));
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _health = new HealthCard(column);
    _cost = new CostCard(column);
    _exit = new ExitCard(column);
    _findings = new QWidget(column);
    _findingsLayout = new QVBoxLayout(_findings);
    _findingsLayout->setContentsMargins(0, 0, 0, 0);
    _findingsLayout->setSpacing(16);

    frame.columnLayout->addWidget(_errorText);
    frame.columnLayout->addWidget(_health);
    frame.columnLayout->addWidget(_cost);
    frame.columnLayout->addWidget(_exit);
    _findingsTitle = sectionTitle(QStringLiteral("分析結論"), column);
    frame.columnLayout->addWidget(_findingsTitle);
    frame.columnLayout->addWidget(_findings);
    frame.columnLayout->addStretch();

    // Until the first list arrives the screen shows the figures of an empty journal.
    _s._view = computeInsightsView({}, _currency, _s._capitalValue);
    rebuild();
    _watchTrades();
    _loadCapital();
}

InsightsPage::~InsightsPage() = default;

void InsightsPage::_watchTrades()
{
    _db.watchTradeSnapshot(
        this,
        [this](const TradeSnapshotPtr& trades) {
            // The snapshot is kept even when it has damaged rows, so the readable trades still
            // reach the cards. rebuild runs ahead of _recompute to bring the error line up to date
            // at once, while the cards keep the previous view until the new one is ready.
            _s._trades = trades;
            // An unreadable row is reported as a failed read; the next good snapshot clears it.
            _s._readError.reset();
            if (!trades->damaged().isEmpty())
                _s._readError = trades->damaged().first().message;
            rebuild();
            _recompute();
        },
        [this](const QString& message) {
            // A failed read changes neither the snapshot nor the view: the last good cards stay
            // below the message.
            _s._readError = message;
            rebuild();
        });
}

void InsightsPage::_loadCapital()
{
    loadAccountScope(_db, this, _account, [this](const AccountScope& scope) {
        _s._capitalValue =
            capitalInCurrency(scope.capital.amount, scope.capital.currency, _currency).value_or(Decimal());
        // Whose trades and which capital the score's drawdown share is of.
        _scope->setText(accountScopeText(scope.accounts, _account, _s._capitalValue, _currency));
        _scope->show();
        _recompute();
    });
}

void InsightsPage::_recompute()
{
    // Covers the capital arriving first. The first snapshot calls this again and picks up the
    // stored capital.
    if (!_s._trades)
        return;
    // The snapshot is immutable and shared: the pool thread only reads it, and holds it while it does.
    const TradeSnapshotPtr trades = _s._trades;
    // Taken by value so that the work on the pool thread touches no member of the page.
    const QString currency = _currency;
    const QString account = _account;
    const Decimal capital = _s._capitalValue;
    _compute.run(
        [trades, currency, account, capital] {
            // These are raw pointers into the snapshot's rows; they stay valid because the
            // lambda's own trades pointer keeps the snapshot alive.
            const std::vector<const Trade*> selected =
                selectByRange(trades->rows(), account, u"all", QDateTime::currentDateTime());
            return computeInsightsView(selected, currency, capital);
        },
        [this](const InsightsView& view) {
            _s._view = view;
            // Only the compute error is cleared here. A read error has its own field, so a
            // successful calculation cannot hide an unreadable row.
            _s._computeError.reset();
            rebuild();
        },
        [this](const QString& message) {
            _s._computeError = message;
            rebuild();
        });
}

void InsightsPage::rebuild()
{
    // A read error takes precedence when both are set.
    const std::optional<QString>& error = _s._readError ? _s._readError : _s._computeError;
    _errorText->setVisible(bool(error));
    if (error)
        _errorText->setText(QStringLiteral("資料庫讀取失敗：") + *error);
    if (!_s._view)
        return;
    const InsightsView& view = *_s._view;
    // Without a closed trade there is nothing to score or cost: the findings list alone says so and
    // how to begin.
    const bool any = view.stats.count > 0;
    _health->setVisible(any);
    _cost->setVisible(any);
    _findingsTitle->setVisible(any);
    if (any) {
        _health->setScore(view.health);
        _cost->setCosts(view.costs, _currency);
    }
    // Closed trades alone are not enough for this card: with count 5 but no exits, health and
    // costs show and this one stays hidden.
    _exit->setVisible(any && view.exits.count > 0);
    if (view.exits.count > 0)
        _exit->setExits(view.exits, _currency);
    _insightList();
}

void InsightsPage::_insightList()
{
    // Requires a view; rebuild has already returned when there is none.
    const std::vector<Insight>& insights = _s._view->insights;
    // rebuild also runs for error changes, and an unchanged list then keeps its card widgets.
    if (insights == _shownInsights)
        return;
    _shownInsights = insights;
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted.
    while (QLayoutItem* item = _findingsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Insight& insight : insights)
        _findingsLayout->addWidget(new InsightCard(insight, _findings));
}

QList<InsightCard*> InsightsPage::insightCards() const
{
    // Collected from the layout itself, so the order is that on screen.
    QList<InsightCard*> cards;
    for (int i = 0; i < _findingsLayout->count(); ++i) {
        if (auto* card = qobject_cast<InsightCard*>(_findingsLayout->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}

} // namespace pennaro

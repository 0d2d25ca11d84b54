/*
 * Shows a week card and a month card for one account filter and keeps them current. Each trade
 * snapshot is stored and handed to a pool thread together with the time read from _clock; the
 * finished report comes back paired with that same time, and rebuild passes it to the cards.
 * Errors of reading and of calculating are held apart and share one line above the cards. The
 * scope line is loaded separately and does not influence the figures.
 */
#include "ui/report/report_page.h"

#include "data/app_database.h"
#include "ui/insights/display_capital.h"
#include "ui/report/report_card.h"
#include "ui/theme/theme.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/themed_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pennaro {

ReportPage::ReportPage(AppDatabase& db, QString currency, QString accountFilter, QWidget* parent)
    : QWidget(parent), _db(db), _currency(std::move(currency)), _account(std::move(accountFilter)),
      _clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("ReportPage"));
    const PageFrame frame = makePageFrame(this, QStringLiteral("週報 / 月報"));
    _errorText = makeLabel(QString(), Colors::loss, 13, false, frame.column);
    _errorText->setObjectName(QStringLiteral("reportError"));
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _week = new ReportCard(QStringLiteral("本週週報"), QStringLiteral("上週"), frame.column);
    _week->setObjectName(QStringLiteral("weekReport"));
    _month = new ReportCard(QStringLiteral("本月月報"), QStringLiteral("上月"), frame.column);
    _month->setObjectName(QStringLiteral("monthReport"));
    frame.columnLayout->addWidget(_errorText);
    frame.columnLayout->addWidget(_week);
    frame.columnLayout->addWidget(_month);
    frame.columnLayout->addStretch();

    // Until the first list arrives the report is that of an empty journal.
    const QDateTime now = _clock();
    _shown = Shown{computePeriodReport(TradeRange(), _account, _currency, now), now};
    rebuild();
    _watchTrades();
    _loadScope(frame.subtitle);
}

ReportPage::~ReportPage() = default;

void ReportPage::setClock(std::function<QDateTime()> clock)
{
    // Before the first snapshot _recompute returns at once, so a clock set that early takes effect
    // when the snapshot arrives.
    _clock = std::move(clock);
    _recompute();
}

void ReportPage::_loadScope(QLabel* line)
{
    // The report's figures use no capital; the line still says whose trades and capital these are,
    // as on the analytics screen that opened it.
    const QString currency =
        _currency == QLatin1String("USD") ? QStringLiteral("USD") : QStringLiteral("TWD");
    loadAccountScope(_db, this, _account, [this, line, currency](const AccountScope& scope) {
        // Stays optional on purpose: a capital that cannot be converted goes on to the text as
        // unknown, not as zero.
        const std::optional<Decimal> capital =
            capitalInCurrency(scope.capital.amount, scope.capital.currency, currency);
        line->setText(accountScopeText(scope.accounts, _account, capital, currency));
        line->show();
    });
}

void ReportPage::_watchTrades()
{
    _db.watchTradeSnapshot(
        this,
        [this](const TradeSnapshotPtr& trades) {
            // Stored even if some rows are damaged, so the report is still made from the rows that
            // could be read. Of several damaged rows the first one's message is shown.
            _trades = trades;
            // An unreadable row is reported as a failed read; the next good snapshot clears it.
            _readError.reset();
            if (!trades->damaged().isEmpty())
                _readError = trades->damaged().first().message;
            rebuild();
            _recompute();
        },
        [this](const QString& message) {
            // Snapshot and report stay as they are, so the last figures remain visible under the
            // message.
            _readError = message;
            rebuild();
        });
}

void ReportPage::_recompute()
{
    if (!_trades)
        return;
    // The snapshot is immutable and shared: the pool thread only reads it, and holds it while it does.
    const TradeSnapshotPtr trades = _trades;
    const QString currency = _currency;
    const QString account = _account;
    // Read on the interface thread, so the clock function is not called from the pool. The copy
    // then fixes one moment for the whole report.
    const QDateTime now = _clock();
    _compute.run(
        [trades, currency, account, now] {
            return Shown{computePeriodReport(trades->rows(), account, currency, now), now};
        },
        [this](const Shown& shown) {
            _shown = shown;
            // A finished calculation clears its own error and leaves _readError, which still
            // applies while the snapshot has an unreadable row.
            _computeError.reset();
            rebuild();
        },
        [this](const QString& message) {
            _computeError = message;
            rebuild();
        });
}

void ReportPage::rebuild()
{
    // The read error wins when both are set. Both operands are members, so the reference binds to
    // one of them and not to a copy.
    const std::optional<QString>& error = _readError ? _readError : _computeError;
    _errorText->setVisible(bool(error));
    if (error)
        _errorText->setText(QStringLiteral("資料庫讀取失敗：") + *error);
    if (!_shown)
        return;
    const PeriodReport& report = _shown->report;
    // The week's range ends at the report's own now, not at the last day of the week. Using the
    // stored time instead of the clock keeps the heading in step with the figures when a later
    // error triggers another rebuild.
    const QDateTime start = report.thisWeek.start;
    _week->setReport(start.toString(QStringLiteral("M/d")) + QStringLiteral(" – ") +
                         _shown->now.toString(QStringLiteral("M/d")),
                     report.thisWeek,
                     report.lastWeek,
                     _currency);
    // The month is named by its start, as year and month without a leading zero.
    _month->setReport(report.thisMonth.start.toString(QStringLiteral("yyyy/M")),
                      report.thisMonth,
                      report.lastMonth,
                      _currency);
}

} // namespace pennaro

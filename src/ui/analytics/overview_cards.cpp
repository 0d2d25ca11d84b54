/*
 * Builds the cards at the top of the analytics screen and fills them with already computed trade
 * statistics. Each constructor creates its labels, bars and charts once and lays them out; the
 * texts that depend on the statistics stay blank until setStats is called, and calling it again
 * overwrites them in place. OverviewSection owns three cards inside one responsive box and passes
 * the same TradeStats to each, while DetailStatsCard is filled separately because it also needs
 * the capital. The text getters read back what the widgets show, so nothing here keeps a copy of
 * the statistics.
 */
#include "ui/analytics/overview_cards.h"

#include "ui/analytics/analytics_format.h"
#include "ui/analytics/card_parts.h"
#include "ui/widgets/themed_dialog.h"
#include "ui/analytics/small_charts.h"
#include "ui/theme/theme.h"
#include "ui/widgets/fit_label.h"
#include "ui/widgets/flow_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {
namespace {

using namespace analytics_fmt;

// Passed to the ResponsiveBox of OverviewSection as the width at which its cards change between a
// row and a stack.
constexpr int kSideBySideAbove = 860;
constexpr int kPairWidth = 250;

// Takes the column that cardLayout gives the frame and sets its margins. DetailStatsCard repeats
// the same four numbers for its flow layout, so change both together to keep the card edges
// aligned.
QVBoxLayout* asCard(QFrame* frame)
{
    QVBoxLayout* column = cardLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    return column;
}

} // namespace

// ---- NetProfitCard -------------------------------------------------------------------------------

NetProfitCard::NetProfitCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("NetProfitCard"));
    QVBoxLayout* column = asCard(this);
    _net = new FitLabel(this);
    QFont big = font();
    big.setPixelSize(30);
    big.setBold(true);
    _net->setFont(big);
    _summary = makeLabel(QString(), Colors::textMuted, 12, false, this);
    _summary->setWordWrap(true);
    _sparkline = new EquityChart(this);
    _sparkline->setObjectName(QStringLiteral("Sparkline"));
    _sparkline->setFixedHeight(52);
    column->addWidget(makeLabel(QStringLiteral("總淨利"), Colors::textMuted, 12, false, this));
    column->addWidget(_net);
    column->addWidget(_summary);
    // The stretch takes the spare height, which keeps the sparkline at the bottom edge when a
    // neighbouring card makes this one taller.
    column->addStretch();
    column->addWidget(_sparkline);
}

// Currency only labels the amounts here: nothing is converted, so the statistics and the equity
// series must already be in that currency.
void NetProfitCard::setStats(const TradeStats& stats, const EquitySeriesPtr& equity, const QString& currency)
{
    _net->setText(money(stats.netPnl, currency));
    // A net result of exactly zero takes the same colour as a gain.
    _net->setColor(signColour(stats.netPnl.sign() >= 0));
    // The amount is joined with + after arg() has run, so its text is never searched for place
    // markers.
    _summary->setText(QStringLiteral("共 %1 筆 · 期望值 ").arg(stats.count) +
                      money(stats.expectancy, currency) + QStringLiteral("/筆"));
    _sparkline->setSeries(equity, currency);
}

QString NetProfitCard::netText() const { return _net->text(); }

QString NetProfitCard::summaryText() const { return _summary->text(); }

// ---- WinRateCard ---------------------------------------------------------------------------------

WinRateCard::WinRateCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("WinRateCard"));
    QVBoxLayout* column = asCard(this);
    _donut = new DonutChart(this);
    _donut->setFixedSize(110, 110);
    _rate = makeLabel(QString(), Colors::textPrimary, 20, true, this);
    _rate->setAlignment(Qt::AlignCenter);
    // Both widgets go into the same grid cell, which puts the percentage in the middle of the
    // ring. The label is created after the donut, so as the later sibling it is painted on top;
    // creating them the other way round would put the donut over the text.
    auto* donutCell = new QGridLayout;
    donutCell->addWidget(_donut, 0, 0, Qt::AlignCenter);
    donutCell->addWidget(_rate, 0, 0, Qt::AlignCenter);

    _wins = makeLabel(QString(), Colors::textSecondary, 13, false, this);
    _losses = makeLabel(QString(), Colors::textSecondary, 13, false, this);
    auto* legend = new QHBoxLayout;
    // With no layout spacing, the gaps around the dots come from the spaces inside the texts that
    // setStats writes.
    legend->setSpacing(0);
    legend->addStretch();
    legend->addWidget(new Dot(Colors::profit, 8, this), 0, Qt::AlignVCenter);
    legend->addWidget(_wins);
    legend->addWidget(new Dot(Colors::loss, 8, this), 0, Qt::AlignVCenter);
    legend->addWidget(_losses);
    legend->addStretch();

    column->addWidget(makeLabel(QStringLiteral("勝率"), Colors::textMuted, 12, false, this));
    column->addLayout(donutCell);
    column->addLayout(legend);
    column->addStretch();
}

void WinRateCard::setStats(const TradeStats& stats)
{
    _donut->setFraction(stats.winRate);
    _rate->setText(pct(stats.winRate));
    // The leading space parts the number from its dot and the trailing ones part the wins from the
    // second dot. winsText() returns these spaces too.
    _wins->setText(QStringLiteral(" %1 勝   ").arg(stats.wins));
    _losses->setText(QStringLiteral(" %1 敗").arg(stats.losses));
}

QString WinRateCard::rateText() const { return _rate->text(); }

QString WinRateCard::winsText() const { return _wins->text(); }

QString WinRateCard::lossesText() const { return _losses->text(); }

// ---- PnlStructureCard ----------------------------------------------------------------------------

PnlStructureCard::PnlStructureCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PnlStructureCard"));
    QVBoxLayout* column = asCard(this);
    _factor = makeLabel(QString(), Colors::textPrimary, 22, true, this);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        makeLabel(QStringLiteral("獲利因子"), Colors::textMuted, 12, false, this), 0, Qt::AlignBaseline);
    head->addWidget(_factor, 0, Qt::AlignBaseline);
    head->addStretch();
    _avgWin = new HBar(QStringLiteral("平均獲利"), Colors::profit, this);
    _avgLoss = new HBar(QStringLiteral("平均虧損"), Colors::loss, this);
    _extremes = makeLabel(QString(), Colors::textMuted, 12, false, this);
    _extremes->setWordWrap(true);
    column->addLayout(head);
    column->addSpacing(4);
    column->addWidget(_avgWin);
    column->addWidget(_avgLoss);
    column->addStretch();
    column->addWidget(_extremes);
}

void PnlStructureCard::setStats(const TradeStats& stats, const QString& currency)
{
    _factor->setText(pf(stats.profitFactor));
    // Break-even counts as good: a factor of exactly 1 gets the same colour as one above it.
    recolour(_factor, signColour(stats.profitFactor >= 1));
    const double avgWin = stats.avgWin.toDouble();
    const double avgLoss = stats.avgLoss.toDouble();
    // Both bars share one scale, the larger of the two averages, so that their lengths can be
    // compared. With an average win of 300 and an average loss of 200, the calls below pass 300 of
    // 300 and 200 of 300. The doubles serve only the bar lengths; the amounts shown are formatted
    // from the Decimal values.
    const double larger = std::max(avgWin, avgLoss);
    _avgWin->setValue(hBarShare(avgWin, larger), money(stats.avgWin, currency));
    _avgLoss->setValue(hBarShare(avgLoss, larger), money(stats.avgLoss, currency));
    _extremes->setText(QStringLiteral("單筆極值：") + money(stats.largestWin, currency) +
                       QStringLiteral(" / ") + money(stats.largestLoss, currency));
}

QString PnlStructureCard::factorText() const { return _factor->text(); }

QString PnlStructureCard::extremesText() const { return _extremes->text(); }

// ---- OverviewSection -----------------------------------------------------------------------------

OverviewSection::OverviewSection(QWidget* parent)
    : QWidget(parent), _box(new ResponsiveBox(kSideBySideAbove, false, 12, 12, this)),
      _net(new NetProfitCard(_box)), _winRate(new WinRateCard(_box)), _structure(new PnlStructureCard(_box))
{
    // Ignored makes the layout disregard the width hints of the cards, so the stretch factors
    // below decide the widths. Otherwise a long amount in one card would push the others out of
    // proportion.
    for (QWidget* card :
         {static_cast<QWidget*>(_net), static_cast<QWidget*>(_winRate), static_cast<QWidget*>(_structure)})
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The cards already have _box as their parent from the initialiser list. That relies on _box
    // being declared before them in the class, since members are initialised in declaration order.
    // Leaving gaps aside, 1200 px are split into 500, 300 and 400.
    _box->addWidget(_net, 5);
    _box->addWidget(_winRate, 3);
    _box->addWidget(_structure, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_box);
}

void OverviewSection::setStats(const TradeStats& stats, const EquitySeriesPtr& equity,
                               const QString& currency)
{
    _net->setStats(stats, equity, currency);
    _winRate->setStats(stats);
    _structure->setStats(stats, currency);
}

bool OverviewSection::isSideBySide() const { return _box->isSideBySide(); }

// ---- DetailStatsCard -----------------------------------------------------------------------------

DetailStatsCard::DetailStatsCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DetailStatsCard"));
    setProperty("variant", QStringLiteral("card"));
    // A flow layout replaces the column of the other cards, so this constructor sets the card
    // variant and the margins itself.
    auto* flow = new FlowLayout(this, 0, 12);
    flow->setContentsMargins(16, 14, 16, 14);
    // The order here is tied to the values array in setStats: title i is shown with value i. Add,
    // remove or move an entry in both places.
    const QStringList titles = {QStringLiteral("最大回撤"),
                                QStringLiteral("最大單筆獲利"),
                                QStringLiteral("最大單筆虧損"),
                                QStringLiteral("最大連勝"),
                                QStringLiteral("最大連敗"),
                                QStringLiteral("總獲利 / 總虧損")};
    for (const QString& title : titles) {
        auto* pair = new QWidget(this);
        // 250 px each; a pair whose amounts need more (two large sums) takes what it needs.
        pair->setMinimumWidth(kPairWidth);
        auto* column = new QVBoxLayout(pair);
        column->setContentsMargins(0, 0, 12, 0);
        column->setSpacing(2);
        QLabel* label = makeLabel(title, Colors::textMuted, 12, false, pair);
        QLabel* value = makeLabel(QString(), Colors::textPrimary, 15, true, pair);
        column->addWidget(label);
        column->addWidget(value);
        flow->addWidget(pair);
        // Both lists grow in the same pass, so equal indexes belong to the same pair; setStats and
        // pairs() depend on that.
        _labels.append(label);
        _values.append(value);
    }
}

void DetailStatsCard::setStats(const TradeStats& stats, const std::optional<Decimal>& capital,
                               const QString& currency)
{
    QString drawdown = money(stats.maxDrawdown, currency);
    // The share is added only for a known capital above zero, which also keeps the division
    // defined. A drawdown of 200 on a capital of 1000 passes 0.2 to pct; with no capital or a
    // capital of 0 the amount stands alone.
    if (capital && capital->sign() > 0)
        drawdown += QStringLiteral("（佔本金 ") + pct(stats.maxDrawdown.toDouble() / capital->toDouble()) +
                    QStringLiteral("）");
    // One entry for each title of the constructor, in the same order. The colours are fixed by the
    // meaning of the row, not by the sign of its value.
    const struct {
        QString text;
        QColor colour;
    } values[] = {
        {drawdown, Colors::loss},
        {money(stats.largestWin, currency), Colors::profit},
        {money(stats.largestLoss, currency), Colors::loss},
        {QString::number(stats.maxWinStreak), Colors::profit},
        {QString::number(stats.maxLossStreak), Colors::loss},
        {money(stats.grossProfit, currency) + QStringLiteral(" / ") + money(stats.grossLoss, currency),
         Colors::textPrimary},
    };
    // The loop runs to the number of labels and indexes the array without a check, so the array
    // must have at least as many entries as there are titles.
    for (int i = 0; i < _values.size(); ++i) {
        _values[i]->setText(values[i].text);
        recolour(_values[i], values[i].colour);
    }
}

QStringList DetailStatsCard::pairs() const
{
    QStringList pairs;
    for (int i = 0; i < _labels.size(); ++i)
        pairs << _labels[i]->text() + QLatin1Char('=') + _values[i]->text();
    return pairs;
}

} // namespace pennaro

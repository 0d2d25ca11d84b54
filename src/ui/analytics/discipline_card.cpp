/*
 * Builds a card that sums up trades measured in R: the average result, planned against realised
 * reward, average win and loss as bars, two violation counts and a verdict on stop-loss
 * discipline. The constructor creates every widget once, as an empty-state label and a figures
 * pane holding two columns. setStats then shows one of the two and, when there are trades to show,
 * rewrites the labels, bars and badges in place. The text accessors read those same widgets, or
 * strings kept beside them, so they reflect the latest setStats call that had figures to fill in.
 */
#include "ui/analytics/discipline_card.h"

#include "domain/money/format.h"
#include "ui/analytics/analytics_format.h"
#include "ui/analytics/card_parts.h"
#include "ui/widgets/themed_dialog.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

constexpr int kSideBySideAbove = 640;

// A violation count as a badge: red when there are any, green when none.
QLabel* badge(QWidget* parent)
{
    QLabel* label = makeLabel(QString(), Colors::profit, 13, true, parent);
    label->setAlignment(Qt::AlignCenter);
    // Keeps badges with short counts equally wide, so the descriptions beside them start at the
    // same x.
    label->setMinimumWidth(52);
    return label;
}

// Serves first fills and later updates alike: the text and the whole style sheet are replaced on
// each call, so nothing of the former colour remains. A count of 0 gives the profit colour, 1 or
// more the loss colour.
void setBadge(QLabel* label, int count)
{
    label->setText(QStringLiteral("%1 筆").arg(count));
    const QColor colour = count > 0 ? Colors::loss : Colors::profit;
    // An invalid QVariant removes the dynamic property, leaving the style sheet below as the
    // badge's record of its colour.
    label->setProperty("textColour", QVariant());
    label->setStyleSheet(
        QStringLiteral("color: %1; background-color: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 2px 8px;")
            .arg(cssColor(colour), cssColor(withAlpha(colour, 0.12)), cssColor(withAlpha(colour, 0.4))));
}

} // namespace

// Defined outside the unnamed namespace, so it has external linkage, unlike the badge helpers
// above.
QString signedR(double r) { return format::signedFixed(r, 2) + QLatin1Char('R'); }

DisciplineCard::DisciplineCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DisciplineCard"));
    QVBoxLayout* column = cardLayout(this);
    _empty = makeLabel(
        QStringLiteral(
            "尚無可計算 R 的交易。在新增交易時填「停損價 SL」，系統就能算出每筆賺賠是幾倍風險（R），"
            "並檢查你有沒有守紀律。"),
        Colors::textMuted,
        13,
        false,
        this);
    _empty->setWordWrap(true);
    _figures = new QWidget(this);
    _box = new ResponsiveBox(kSideBySideAbove, false, 24, 16, _figures);
    // The card's own width decides, not the narrower room inside its margins.
    _box->setMeasuredBy(this);
    auto* figuresLayout = new QVBoxLayout(_figures);
    figuresLayout->setContentsMargins(0, 0, 0, 0);
    figuresLayout->addWidget(_box);

    auto* left = new QWidget(_box);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(6);
    _title = makeLabel(QString(), Colors::textMuted, 12, false, left);
    _average = makeLabel(QString(), Colors::profit, 28, true, left);
    _planned = makeLabel(QString(), Colors::textSecondary, 12, false, left);
    _planned->setObjectName(QStringLiteral("plannedLine"));
    // The label is always parsed as HTML, so text put into it has to be escaped first, as setStats
    // does.
    _planned->setTextFormat(Qt::RichText);
    _planned->setWordWrap(true);
    _winBar = new HBar(QStringLiteral("獲利單"), Colors::profit, left);
    _lossBar = new HBar(QStringLiteral("虧損單"), Colors::loss, left);
    leftColumn->addWidget(_title);
    leftColumn->addWidget(_average);
    leftColumn->addWidget(_planned);
    leftColumn->addSpacing(4);
    leftColumn->addWidget(_winBar);
    leftColumn->addWidget(_lossBar);
    // The stretch takes up spare height, keeping the rows together at the top when the other
    // column is taller.
    leftColumn->addStretch();

    auto* right = new QWidget(_box);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(10);
    _stopCount = badge(right);
    _earlyCount = badge(right);
    _stopText =
        makeLabel(QStringLiteral("不守停損（出場比 SL 更差）"), Colors::textSecondary, 13, false, right);
    _earlyText =
        makeLabel(QStringLiteral("提前出場（未到 TP 也未到 SL）"), Colors::textSecondary, 13, false, right);
    _stopText->setWordWrap(true);
    _earlyText->setWordWrap(true);
    for (const auto& [count, text] : {std::pair{_stopCount, _stopText}, std::pair{_earlyCount, _earlyText}}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(count, 0, Qt::AlignVCenter);
        line->addWidget(text, 1, Qt::AlignVCenter);
        rightColumn->addLayout(line);
    }
    _verdict = makeLabel(QString(), Colors::profit, 13, true, right);
    _verdict->setWordWrap(true);
    rightColumn->addSpacing(4);
    rightColumn->addWidget(_verdict);
    rightColumn->addStretch();

    // Ignored drops the size hint's width, so a long label in one column cannot claim room from
    // the other and the equal stretch factors decide.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _box->addWidget(left, 1);
    _box->addWidget(right, 1);
    column->addWidget(_empty);
    column->addWidget(_figures);
}

// Can be called repeatedly. With a count of 0 it only switches panes: the labels and stored
// strings behind the hidden pane stay as they were.
void DisciplineCard::setStats(const RDisciplineStats& r)
{
    const bool any = r.count > 0;
    _empty->setVisible(!any);
    _figures->setVisible(any);
    if (!any)
        return;
    _title->setText(QStringLiteral("平均 R（%1 筆可計算）").arg(r.count));
    _average->setText(signedR(r.avgR));
    recolour(_average, analytics_fmt::signColour(r.avgR >= 0));
    const bool planned = r.plannedCount > 0;
    _planned->setVisible(planned);
    // Cleared first so that no earlier plan text survives when no trade has a planned ratio.
    _plannedText.clear();
    _remarkText.clear();
    if (planned) {
        _plannedText = QStringLiteral("計畫 RR ") + format::fixed(r.avgPlannedRR, 2) +
                       QStringLiteral(" : 1") + QStringLiteral("　實際兌現 ") + signedR(r.avgR);
        // The gap must exceed 0.5: a plan of 2.00 with 1.40 realised gives 0.60 and the warning,
        // while 1.50 realised gives exactly 0.50 and the approving remark.
        _remarkText = r.avgPlannedRR - r.avgR > 0.5
                          ? QStringLiteral("　實際兌現遠低於計畫 RR — 可能太早出場或常爆損")
                          : QStringLiteral("　實際兌現接近計畫 RR — 執行到位");
        // One line, the remark continuing it in grey; it wraps where the column is narrow.
        const QString remark = QStringLiteral("<span style=\"color: %1;\">%2</span>")
                                   .arg(cssColor(Colors::textMuted), _remarkText.toHtmlEscaped());
        _planned->setText(_plannedText.toHtmlEscaped() + remark);
    }
    // Bars like the P&L structure card's: an average of exactly 0 keeps a sliver, as every such bar does.
    const double larger = std::max(std::abs(r.avgWinR), std::abs(r.avgLossR));
    _winBar->setValue(hBarShare(std::abs(r.avgWinR), larger), signedR(r.avgWinR));
    _lossBar->setValue(hBarShare(std::abs(r.avgLossR), larger),
                       format::fixed(r.avgLossR, 2) + QLatin1Char('R'));
    setBadge(_stopCount, r.stopViolations);
    setBadge(_earlyCount, r.earlyExits);
    if (r.lossCount == 0) {
        // Without a losing trade that had a stop there is no average loss in R to judge.
        _verdict->setText(QStringLiteral("還沒有設停損的虧損單，無法判斷停損紀律"));
        _verdictColour = Colors::textSecondary;
    } else {
        // Losses are negative, so a larger value is a smaller loss. The 0.05 margin tolerates
        // slight overshoot: -1.04 passes, -1.10 does not.
        const bool disciplined = r.avgLossR >= -1.05;
        _verdict->setText(disciplined ? QStringLiteral("✓ 虧損單平均控制在 -1R 附近，停損紀律良好")
                                      : QStringLiteral("⚠ 虧損單平均低於 -1R，代表常常超過停損才出場"));
        _verdictColour = disciplined ? Colors::profit : Colors::loss;
    }
    recolour(_verdict, _verdictColour);
}

// isHidden reports the pane's own state, so the answer does not depend on whether the card itself
// is on screen.
bool DisciplineCard::showsFigures() const { return !_figures->isHidden(); }

QString DisciplineCard::emptyText() const { return _empty->isHidden() ? QString() : _empty->text(); }

QString DisciplineCard::titleText() const { return _title->text(); }

QString DisciplineCard::averageText() const { return _average->text(); }

// Returns the stored plain string, because the label's text also holds the remark and its HTML.
QString DisciplineCard::plannedText() const { return _planned->isHidden() ? QString() : _plannedText; }

QString DisciplineCard::remarkText() const { return _planned->isHidden() ? QString() : _remarkText; }

// The count and its description are joined without a separator, as in "3 筆不守停損…".
QString DisciplineCard::stopBadgeText() const { return _stopCount->text() + _stopText->text(); }

QString DisciplineCard::earlyBadgeText() const { return _earlyCount->text() + _earlyText->text(); }

QString DisciplineCard::verdictText() const { return _verdict->text(); }

QColor DisciplineCard::verdictColour() const { return _verdictColour; }

bool DisciplineCard::isSideBySide() const { return _box->isSideBySide(); }

} // namespace pennaro

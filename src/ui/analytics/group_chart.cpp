/*
 * Turns group statistics into finished row texts with a bar share, and paints them as a list of
 * bars around a centre line. GroupChartCard sends its groups through groupRowViews to GroupChart,
 * which keeps just the resulting rows and paints from them. The shares are relative to the largest
 * result of one call, so bars from two different lists can't be compared. Without groups the card
 * shows a message in place of the chart.
 */
#include "ui/analytics/group_chart.h"

#include "ui/analytics/analytics_format.h"
#include "ui/analytics/card_parts.h"
#include "ui/widgets/themed_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

using namespace analytics_fmt;

// Pixels. The row height has to hold both text lines, which paintEvent places at offsets 8 to 26
// and 27 to 43.
constexpr int kRowHeight = 52;
constexpr int kLabelWidth = 150;
constexpr int kFiguresWidth = 180;
constexpr int kColumnGap = 12;

} // namespace

QList<GroupRowView> groupRowViews(const std::vector<GroupStat>& groups, const QString& currency)
{
    // The scale uses absolute amounts, so a big loss can set it too: nets of 300 and -600 give
    // shares of 0.5 and 1.
    double largest = 0;
    for (const GroupStat& group : groups)
        largest = std::max(largest, std::abs(group.netPnl.toDouble()));
    // When every result is zero, dividing by 1 gives shares of 0 where 0 / 0 would give NaN.
    if (largest == 0)
        largest = 1;
    QList<GroupRowView> rows;
    for (const GroupStat& group : groups) {
        GroupRowView row;
        row.label = group.label;
        row.count = QStringLiteral("%1 筆").arg(group.count);
        row.net = money(group.netPnl, currency);
        row.detail =
            QStringLiteral("勝率 ") + pct(group.winRate) + QStringLiteral(" · PF ") + pf(group.profitFactor);
        // A result of exactly zero counts as a gain, so its bar points right in the gain colour.
        row.gain = group.netPnl.sign() >= 0;
        row.share = std::abs(group.netPnl.toDouble()) / largest;
        rows.append(row);
    }
    return rows;
}

qreal groupBarLength(double share, qreal halfWidth)
{
    // A half width under 6 would turn negative here; it becomes 0 instead.
    const qreal longest = std::max<qreal>(0, halfWidth - 6);
    // The lower bound is capped by longest as well, since std::clamp requires its low bound not to
    // exceed the high one. With a half width of 106, a share of 0.5 gives 50 px and a share of 0
    // still gives a 2 px stub; with a half width of 7 both bounds are 1.
    return std::clamp<qreal>(share * longest, std::min<qreal>(2, longest), longest);
}

// ---- GroupChart ----------------------------------------------------------------------------------

GroupChart::GroupChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GroupChart::setRows(QList<GroupRowView> rows)
{
    // Compared before the move replaces the old rows. The size hint depends on the row count
    // alone, so the layout is asked again just when that changes, while a repaint is due either
    // way.
    const bool resized = rows.size() != _rows.size();
    _rows = std::move(rows);
    if (resized)
        updateGeometry();
    update();
}

QSize GroupChart::sizeHint() const
{
    return {kLabelWidth + kFiguresWidth + 200, int(_rows.size()) * kRowHeight};
}

// The minimum height equals the preferred one, so a layout can narrow the chart but not squeeze
// its rows.
QSize GroupChart::minimumSizeHint() const { return {280, sizeHint().height()}; }

void GroupChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    // Narrow cards give the label and figure columns less room before the bars lose theirs.
    const int labelWidth = std::min(kLabelWidth, w * 28 / 100);
    const int figuresWidth = std::min(kFiguresWidth, w * 36 / 100);
    // At 400 px wide the label takes 112 and the figures 144, so the bars span 124 to 244 around a
    // centre of 184, with 60 px on either side.
    const qreal barLeft = labelWidth + kColumnGap;
    const qreal barRight = w - figuresWidth - kColumnGap;
    const qreal centre = (barLeft + barRight) / 2;
    const qreal half = (barRight - barLeft) / 2;

    QFont labelFont = font();
    labelFont.setPixelSize(13);
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    QFont moneyFont = font();
    moneyFont.setPixelSize(13);
    moneyFont.setWeight(QFont::DemiBold);

    for (int i = 0; i < _rows.size(); ++i) {
        const GroupRowView& row = _rows[i];
        const int top = i * kRowHeight;
        if (i > 0) {
            painter.setPen(QPen(Colors::hairline, 1));
            // The half pixel puts the 1 px line in the middle of a pixel row; on a whole
            // coordinate antialiasing would smear it over two.
            painter.drawLine(QPointF(0, top + 0.5), QPointF(w, top + 0.5));
        }
        const QRect labelRect(0, top + 8, labelWidth, 18);
        painter.setFont(labelFont);
        painter.setPen(Colors::textPrimary);
        painter.drawText(labelRect,
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(labelFont).elidedText(row.label, Qt::ElideRight, labelWidth));
        painter.setFont(smallFont);
        painter.setPen(Colors::textMuted);
        painter.drawText(QRect(0, top + 27, labelWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, row.count);

        painter.setPen(QPen(withAlpha(Colors::textMuted, 0.5), 1));
        painter.drawLine(QPointF(centre, top + 10), QPointF(centre, top + kRowHeight - 10));
        const qreal length = groupBarLength(row.share, half);
        const QColor colour = signColour(row.gain);
        // Both kinds of bar touch the centre line: a gain starts there, a loss starts its own
        // length to the left and ends there.
        const QRectF bar(row.gain ? centre : centre - length, top + kRowHeight / 2.0 - 7, length, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colour, 0.85));
        painter.drawRoundedRect(bar, 3, 3);

        const QRect figures(w - figuresWidth, top, figuresWidth, kRowHeight);
        painter.setFont(moneyFont);
        painter.setPen(colour);
        // Elided on the left, so the end of the amount stays readable against the right edge.
        painter.drawText(QRect(figures.x(), top + 8, figuresWidth, 18),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(moneyFont).elidedText(row.net, Qt::ElideLeft, figuresWidth));
        painter.setFont(smallFont);
        painter.setPen(Colors::textMuted);
        painter.drawText(QRect(figures.x(), top + 27, figuresWidth, 16),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(smallFont).elidedText(row.detail, Qt::ElideLeft, figuresWidth));
    }
}

// ---- GroupChartCard ------------------------------------------------------------------------------

GroupChartCard::GroupChartCard(QWidget* parent)
    : QFrame(parent), _empty(makeLabel(QStringLiteral("此分組尚無資料（例如還沒標記任何錯誤標籤）"),
                                       Colors::textMuted, 13, false, this)),
      _chart(new GroupChart(this))
{
    setObjectName(QStringLiteral("GroupChartCard"));
    QVBoxLayout* column = cardLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    _empty->setWordWrap(true);
    _empty->setContentsMargins(0, 10, 0, 10);
    column->addWidget(_empty);
    column->addWidget(_chart);
}

void GroupChartCard::setGroups(const std::vector<GroupStat>& groups, const QString& currency)
{
    // The two conditions are opposites, so one of the message and the chart is shown and the other
    // hidden.
    _empty->setVisible(groups.empty());
    _chart->setVisible(!groups.empty());
    _chart->setRows(groupRowViews(groups, currency));
}

// isHidden() reports the label's own hide state, so the answer holds even while the card itself is
// not on screen; isVisible() would then be false.
QString GroupChartCard::emptyText() const { return _empty->isHidden() ? QString() : _empty->text(); }

} // namespace pennaro

/*
 * Draws monthly results as a grid of coloured cells and shows a cell's amount as a tooltip.
 * HeatmapCard passes the figures through heatRows, which settles colours and texts up front, so
 * HeatmapGrid handles no money itself. Painting, hit testing and the tooltip area all take their
 * geometry from cellRect, which keeps the cell under the pointer the same as the cell drawn there.
 */
#include "ui/analytics/heatmap_card.h"

#include "ui/analytics/analytics_format.h"
#include "ui/analytics/card_parts.h"
#include "ui/theme/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

constexpr int kYearWidth = 44;
constexpr int kHeaderHeight = 20;
constexpr int kRowHeight = 28;
constexpr int kGap = 4;

} // namespace

QList<HeatRow> heatRows(const MonthlyPnl& monthly, const QString& currency)
{
    // One maximum over all years, so that equal colours mean equal sizes from row to row.
    double largest = 0;
    for (const YearPnl& year : monthly)
        for (const MonthPnl& month : year.months)
            largest = std::max(largest, std::abs(month.pnl.toDouble()));
    if (largest == 0)
        largest = 1;
    QList<HeatRow> rows;
    for (const YearPnl& year : monthly) {
        HeatRow row;
        row.year = year.year;
        // Every row gets its twelve cells before any data goes in. Painting and tooltips index
        // them without a check, and a month with no entry keeps this text and stays untraded.
        row.months.resize(12);
        for (HeatCell& cell : row.months)
            cell.tooltip = QStringLiteral("無交易");
        for (const MonthPnl& month : year.months) {
            // The month number becomes an index below, so anything outside 1 to 12 is dropped
            // here.
            if (month.month < 1 || month.month > 12)
                continue;
            HeatCell& cell = row.months[month.month - 1];
            const double v = month.pnl.toDouble();
            // The floor of 0.15 keeps small results visible. With a largest of 200, a month of -50
            // gives s = 0.25 and an opacity of 0.15 + 0.55 × 0.25 = 0.2875, the largest month
            // reaches 0.70, and no traded month falls below 0.2325.
            const double s = std::clamp(std::abs(v) / largest, 0.15, 1.0);
            cell.traded = true;
            cell.colour = withAlpha(month.pnl.sign() >= 0 ? Colors::profit : Colors::loss, 0.15 + 0.55 * s);
            cell.tooltip = analytics_fmt::money(month.pnl, currency);
        }
        rows.append(row);
    }
    // Newest year first, whatever order the input has; rows of the same year would keep their
    // input order.
    std::stable_sort(
        rows.begin(), rows.end(), [](const HeatRow& a, const HeatRow& b) { return a.year > b.year; });
    return rows;
}

// ---- HeatmapGrid ---------------------------------------------------------------------------------

HeatmapGrid::HeatmapGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HeatmapGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void HeatmapGrid::setRows(QList<HeatRow> rows)
{
    // The height follows from the number of years, so the layout is only asked again when that
    // number changes.
    const bool resized = rows.size() != _rows.size();
    _rows = std::move(rows);
    if (resized)
        updateGeometry();
    update();
}

QSize HeatmapGrid::sizeHint() const
{
    // Each row counts its gap as well, so two years need 20 + 2 × 32 = 84 px.
    return {kYearWidth + 12 * 40, kHeaderHeight + int(_rows.size()) * (kRowHeight + kGap)};
}

QSize HeatmapGrid::minimumSizeHint() const { return {kYearWidth + 12 * 16, sizeHint().height()}; }

QRectF HeatmapGrid::cellRect(int row, int month) const
{
    // Twelve columns have eleven gaps between them. At a width of 568 a cell is (568 - 44 - 44) /
    // 12 = 40 px wide, and month index 2 (March) starts at 44 + 2 × 44 = 132.
    const qreal cellWidth = (width() - kYearWidth - 11.0 * kGap) / 12;
    return {kYearWidth + month * (cellWidth + kGap),
            qreal(kHeaderHeight + row * (kRowHeight + kGap)),
            cellWidth,
            qreal(kRowHeight)};
}

// Tests the cells one by one with the painted rectangles. The header, the year column and the gaps
// belong to no cell and give nullopt.
std::optional<std::pair<int, int>> HeatmapGrid::cellAt(QPoint point) const
{
    for (int row = 0; row < _rows.size(); ++row)
        for (int month = 0; month < 12; ++month)
            if (cellRect(row, month).contains(point))
                return std::pair{row, month};
    return std::nullopt;
}

void HeatmapGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Colors::textMuted);
    for (int month = 0; month < 12; ++month) {
        // Row 0 serves just for the column positions; cellRect is plain arithmetic, so this works
        // with no rows too.
        const QRectF cell = cellRect(0, month);
        painter.drawText(QRectF(cell.x(), 0, cell.width(), kHeaderHeight - 4),
                         Qt::AlignCenter,
                         QString::number(month + 1));
    }
    font.setPixelSize(12);
    painter.setFont(font);
    for (int row = 0; row < _rows.size(); ++row) {
        const QRectF first = cellRect(row, 0);
        painter.setPen(Colors::textSecondary);
        painter.drawText(QRectF(0, first.y(), kYearWidth - 6, first.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(_rows[row].year));
        painter.setPen(Qt::NoPen);
        for (int month = 0; month < 12; ++month) {
            const HeatCell& cell = _rows[row].months[month];
            // A month without trades gets a faint neutral fill, as its own colour was never set.
            painter.setBrush(cell.traded ? cell.colour : withAlpha(Colors::onAccent, 0.04));
            painter.drawRoundedRect(cellRect(row, month), 5, 5);
        }
    }
}

bool HeatmapGrid::event(QEvent* event)
{
    // The cells are painted, not widgets of their own, so the tooltip has to be chosen by position
    // here. Other events must reach QWidget::event, which also dispatches painting.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto cell = cellAt(help->pos())) {
            // The rectangle makes Qt hide the tooltip once the pointer leaves the cell. It is
            // rounded outwards because cell widths are fractional.
            QToolTip::showText(help->globalPos(),
                               _rows[cell->first].months[cell->second].tooltip,
                               this,
                               cellRect(cell->first, cell->second).toAlignedRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- HeatmapCard ---------------------------------------------------------------------------------

HeatmapCard::HeatmapCard(QWidget* parent) : QFrame(parent), _grid(new HeatmapGrid(this))
{
    setObjectName(QStringLiteral("HeatmapCard"));
    QVBoxLayout* column = cardLayout(this);
    column->addWidget(_grid);
}

void HeatmapCard::setMonthly(const MonthlyPnl& monthly, const QString& currency)
{
    _grid->setRows(heatRows(monthly, currency));
}

} // namespace pennaro

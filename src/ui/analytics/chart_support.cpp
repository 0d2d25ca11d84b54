/*
 * Holds the hover index that charts share and paints the overlays laid over their curves. Geometry
 * is kept apart from painting: paintLabel and paintTooltip draw into the boxes that labelRect and
 * tooltipRect compute, so a caller can learn where something lands beforehand. Measuring and
 * drawing must therefore use the same fonts. The paint functions save and restore the painter, so
 * their pens, brushes and fonts do not leak into the caller's drawing.
 */
#include "ui/analytics/chart_support.h"

#include "domain/money/format.h"
#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pennaro {

void HoverIndex::set(std::optional<int> value)
{
    // Mouse moves that stay on one trade end here, so the listeners do not repaint for them.
    if (value == _value)
        return;
    // Stored before the signal, because listeners read value() while handling it.
    _value = value;
    emit changed();
}

namespace charts {
namespace {

constexpr qreal kRowHeight = 15;
// tooltipRect writes this padding as 16, both sides together, so change the two in step.
constexpr qreal kPadding = 8;
constexpr qreal kOffset = 14;

// A font of `size` logical pixels; a fractional size goes through points at 96 dots per inch, the
// resolution at which Qt makes a logical pixel of a point size.
QFont pixelFont(qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont font = appFont();
    // setPixelSize takes whole numbers only. 10.5 therefore goes through points: 10.5 * 72 / 96 =
    // 7.875.
    if (size == qRound(size))
        font.setPixelSize(qRound(size));
    else
        font.setPointSizeF(size * 72 / 96);
    font.setWeight(weight);
    return font;
}

QFont labelFont() { return pixelFont(10.5); }
QFont valueFont() { return pixelFont(11, QFont::DemiBold); }

} // namespace

QString fmtMoney(const QString& currency, double value) { return format::money(value, currency, 0); }

QRectF labelRect(const QString& text, QPointF position, bool alignRight)
{
    const QFontMetricsF metrics(pixelFont(10));
    const qreal width = metrics.horizontalAdvance(text);
    // A 30 px text aligned right at x = 100 starts at 68 and ends at 98; the box is one pixel
    // wider than the text.
    const qreal x = alignRight ? position.x() - 2 - width : position.x();
    return QRectF(x, position.y(), width + 1, metrics.height());
}

void paintLabel(QPainter& painter, const QString& text, QPointF position, bool alignRight, bool backed)
{
    // The same size labelRect measures with; another one would no longer fit the box.
    const QFont font = pixelFont(10);
    const QRectF box = labelRect(text, position, alignRight);
    painter.save();
    if (backed) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Colors::card, 0.85));
        // The patch reaches 3 px beyond the box at the sides and 1 px above and below, which
        // labelRect does not count.
        painter.drawRoundedRect(box.adjusted(-3, -1, 3, 1), 3, 3);
    }
    painter.setFont(font);
    painter.setPen(grey);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void paintCrosshair(QPainter& painter, QSizeF size, const QColor& colour, qreal x, qreal y)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(colour, 0.45), 1));
    // Dashes of 4 px with gaps of 3. The last is cut at the edge: at a height of 100 it runs from
    // 98 to 100.
    for (qreal top = 0; top < size.height(); top += 7)
        painter.drawLine(QPointF(x, top), QPointF(x, std::min(top + 4, size.height())));
    painter.setPen(QPen(Qt::white, 1.6));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(x, y), 4.5, 4.5);
    painter.restore();
}

QRectF tooltipRect(QSizeF size, QPointF anchor, const QList<TooltipRow>& rows)
{
    const QFontMetricsF labels(labelFont());
    const QFontMetricsF values(valueFont());
    qreal widest = 0;
    // The 10 is the least gap between a label and its value, so the widest row sets the box.
    for (const TooltipRow& row : rows)
        widest =
            std::max(widest, labels.horizontalAdvance(row.label) + 10 + values.horizontalAdvance(row.value));
    const qreal width = 16 + widest;
    const qreal height = kRowHeight * rows.size() + 16;
    const qreal w = size.width();
    const qreal h = size.height();

    // Right of the anchor first, else left: in a 300 px chart with the anchor at 280, a 120 px box
    // would end at 414, so it starts at 146.
    qreal x = anchor.x() + kOffset;
    if (x + width > w)
        x = anchor.x() - kOffset - width;
    // The inner maximum keeps the upper bound from falling below 0 when the box is wider than the
    // chart, which std::clamp does not allow.
    x = std::clamp(x, 0.0, std::max(0.0, w - width));
    // Above the anchor first, else below it but no lower than fits: four rows are 76 high, so with
    // the anchor at 50 in a height of 120 the box starts at 44.
    qreal y = anchor.y() - height - kOffset;
    if (y < 0)
        y = std::min(anchor.y() + kOffset, h - height);
    y = std::clamp(y, 0.0, std::max(0.0, h - height));
    return {x, y, width, height};
}

void paintTooltip(QPainter& painter, QSizeF size, QPointF anchor, const QList<TooltipRow>& rows)
{
    const QRectF box = tooltipRect(size, anchor, rows);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(Colors::onAccent, 0.12), 1));
    painter.setBrush(withAlpha(Colors::snackBar, 0.96));
    // The half-pixel inset centres the 1 px border on pixels and keeps it inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    const QFont labels = labelFont();
    const QFont values = valueFont();
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const QRectF line(
            box.x() + kPadding, box.y() + kPadding + kRowHeight * j, box.width() - 2 * kPadding, kRowHeight);
        painter.setFont(labels);
        painter.setPen(grey);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, rows[j].label);
        painter.setFont(values);
        painter.setPen(rows[j].colour.value_or(Colors::textSecondary));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, rows[j].value);
    }
    painter.restore();
}

} // namespace charts
} // namespace pennaro

#pragma once

// What the chart widgets of the analysis screens share: the hover index both curves follow, the
// money format of chart texts, and the label, crosshair and tooltip they draw.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace pennaro {

// The index of the trade under the mouse in either curve chart, or none. Listeners hear of every
// change and of nothing else.
class HoverIndex final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    std::optional<int> value() const { return _value; }
    void set(std::optional<int> value);

signals:
    void changed();

private:
    std::optional<int> _value;
};

namespace charts {

inline constexpr QColor grey{0x8B, 0x95, 0xA6};

// A chart amount: currency with thousands grouping and no decimals ("NT$1,235", "-$12").
QString fmtMoney(const QString& currency, double value);

// A 10 px grey label whose top-left corner is at position; with alignRight its right edge ends 2 px
// left of position's x instead. backed lays it on a patch of the card's colour, for a place curves may
// run under.
void paintLabel(QPainter& painter, const QString& text, QPointF position, bool alignRight = false,
                bool backed = false);

// The box paintLabel fills for text at position.
QRectF labelRect(const QString& text, QPointF position, bool alignRight = false);

// A dashed vertical line over the full height at x and a ringed dot at (x, y).
void paintCrosshair(QPainter& painter, QSizeF size, const QColor& colour, qreal x, qreal y);

struct TooltipRow {
    QString label;
    QString value;
    std::optional<QColor> colour; // light grey when none
};

// Where paintTooltip puts its box for these rows: beside the anchor, flipped to the other side at
// the right and top edges, always inside size.
QRectF tooltipRect(QSizeF size, QPointF anchor, const QList<TooltipRow>& rows);
void paintTooltip(QPainter& painter, QSizeF size, QPointF anchor, const QList<TooltipRow>& rows);

} // namespace charts
} // namespace pennaro

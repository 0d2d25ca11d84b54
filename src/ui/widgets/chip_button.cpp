/*
 * Paints a pill-shaped button by itself and sizes it from its content. Setters that can alter the
 * width end in changed(), which renews the accessible name, the layout's size and the picture;
 * those that alter only colours just repaint. contentWidth() measures what paintEvent() lays out
 * from left to right, so the two must keep the same paddings, gaps and fonts. Hover is kept by the
 * enter and leave handlers, while the pressed, focus and enabled states are read at paint time.
 */
#include "ui/widgets/chip_button.h"

#include "ui/theme/theme.h"
#include "ui/widgets/pointing_cursor.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kHeight = 36;
constexpr int kPadding = 12;
constexpr int kIconSize = 18;
constexpr int kArrowSize = 18;
constexpr int kGap = 6;

} // namespace

ChipButton::ChipButton(QWidget* parent) : QAbstractButton(parent)
{
    usePointingCursor(this);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void ChipButton::setLeadingIcon(std::optional<Icon> icon)
{
    _icon = icon;
    changed();
}

void ChipButton::setLabel(const QString& label)
{
    if (label == _label)
        return;
    _label = label;
    // Keeps QAbstractButton::text() equal to the label; the painting itself reads _label.
    setText(label);
    changed();
}

void ChipButton::setReservedLabels(const QStringList& labels)
{
    if (labels == _reserved)
        return;
    _reserved = labels;
    changed();
}

void ChipButton::setSecondaryText(const QString& text)
{
    if (text == _secondary)
        return;
    _secondary = text;
    changed();
}

void ChipButton::setShowsArrow(bool shows)
{
    _showsArrow = shows;
    changed();
}

void ChipButton::setBordered(bool bordered)
{
    _bordered = bordered;
    update();
}

void ChipButton::setHighlighted(bool highlighted)
{
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    update();
}

void ChipButton::changed()
{
    setAccessibleName(_secondary.isEmpty() ? _label : _label + QLatin1Char(' ') + _secondary);
    // Makes the layout ask for sizeHint() again; with the Fixed policy the chip would otherwise
    // keep its old width.
    updateGeometry();
    update();
}

// The widest of the current and the reserved labels, each measured with the present icon,
// secondary text and arrow. If the label needs 80 px and two reserved ones 96 and 70, the chip
// asks for 96 by 36.
QSize ChipButton::sizeHint() const
{
    int width = contentWidth(_label);
    for (const QString& label : _reserved)
        width = std::max(width, contentWidth(label));
    return {width, kHeight};
}

// A 40 px label with an icon and an arrow but no secondary text gives 24 + 40 + 24 + 17 = 105 px.
int ChipButton::contentWidth(const QString& label) const
{
    QFont secondaryFont = font();
    secondaryFont.setPixelSize(12);
    int width = 2 * kPadding + QFontMetrics(font()).horizontalAdvance(label);
    if (_icon)
        width += kIconSize + kGap;
    if (!_secondary.isEmpty())
        width += kGap + QFontMetrics(secondaryFont).horizontalAdvance(_secondary);
    if (_showsArrow)
        width += kGap / 2 + kArrowSize - 4;
    return width;
}

QSize ChipButton::minimumSizeHint() const { return sizeHint(); }

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1 px pen on pixel centres, so the straight edges
    // stay sharp. A chip 36 px high gets a box of 35 and a radius of 17.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    const bool enabled = isEnabled();

    QColor fill = Qt::transparent;
    if (_highlighted)
        fill = faded(Colors::accent, 0.12);
    // Hover or a press replaces the resting tint instead of adding to it; a disabled chip keeps
    // the resting one.
    if (enabled && (_hovered || isDown()))
        fill = _highlighted ? faded(Colors::accent, isDown() ? 0.3 : 0.2)
                            : faded(Colors::onAccent, isDown() ? 0.1 : 0.06);
    // The first match wins: a focused chip with a border shows the accent colour in place of its
    // outline.
    const QColor border = _highlighted ? Colors::accent
                          : hasFocus() ? faded(Colors::accent, 0.7)
                          : _bordered  ? Colors::outline
                                       : QColor(Qt::transparent);
    painter.setPen(border.alpha() > 0 ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);

    const QColor labelColour = !enabled       ? faded(Colors::textPrimary, 0.38)
                               : _highlighted ? Colors::accent
                                              : Colors::textPrimary;
    // Wider than its content (room kept for a longer label), the chip centres what it shows.
    qreal x = kPadding + std::max(0, width() - contentWidth(_label)) / 2.0;
    const qreal midY = box.center().y();
    if (_icon) {
        paintIcon(painter, *_icon, QRectF(x, midY - kIconSize / 2.0, kIconSize, kIconSize), labelColour);
        x += kIconSize + kGap;
    }
    const QFontMetricsF labelMetrics(font());
    painter.setFont(font());
    painter.setPen(labelColour);
    const qreal labelWidth = labelMetrics.horizontalAdvance(_label);
    // The spare pixel leaves room for rounding at the last glyph; x then moves on by the bare
    // width.
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    x += labelWidth;
    if (!_secondary.isEmpty()) {
        QFont secondaryFont = font();
        secondaryFont.setPixelSize(12);
        painter.setFont(secondaryFont);
        painter.setPen(enabled ? Colors::textMuted : faded(Colors::textMuted, 0.5));
        x += kGap;
        const qreal width = QFontMetricsF(secondaryFont).horizontalAdvance(_secondary);
        painter.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _secondary);
        x += width;
    }
    if (_showsArrow) {
        // The arrow starts 2 px early and ends 2 px inside the right padding, which makes up the 4
        // px contentWidth() takes off. In the 105 px example it spans 77 to 95.
        x += kGap / 2.0 - 2;
        paintIcon(painter,
                  Icon::dropDown,
                  QRectF(x, midY - kArrowSize / 2.0, kArrowSize, kArrowSize),
                  enabled ? Colors::textSecondary : faded(Colors::textSecondary, 0.38));
    }
}

void ChipButton::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pennaro

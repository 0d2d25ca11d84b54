/*
 * Paints rounded tinted labels, either straight onto a painter through the free functions or as
 * the button TagChip. The chip's look decides whether it is a passive label, a checkable choice or
 * an action with a plus mark. chipFont, padding and markWidth feed both the size methods and
 * paintEvent, so a change to one of them must suit both, or the text no longer fits the room
 * reserved for it.
 */
#include "ui/widgets/tag_chip.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kSmallPadding = 7;

} // namespace

QSize tintedChipSize(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    // Text 30 wide gives 44; a font 18 high gives 22, while one of 14 gets the minimum of 20.
    return QSize(metrics.horizontalAdvance(text) + 2 * kSmallPadding, std::max(20, metrics.height() + 4));
}

void paintTintedLabel(QPainter& painter, const QRectF& box, qreal radius, const QString& text,
                      const QColor& tint, const QFont& font, bool bordered)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(bordered ? QPen(withAlpha(tint, 0.35), 1) : QPen(Qt::NoPen));
    painter.setBrush(withAlpha(tint, 0.15));
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(font);
    painter.setPen(tint);
    // The extra pixel at the bottom moves the centred text down by half a pixel.
    painter.drawText(bordered ? box.adjusted(0, 0, 0, 1) : box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void paintTintedChip(QPainter& painter, const QRectF& rect, const QString& text, const QColor& tint,
                     const QFont& font)
{
    // Half a pixel in on each side, the 1-wide border lies wholly inside rect.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    paintTintedLabel(painter, box, box.height() / 2, text, tint, font, true);
}

TagChip::TagChip(const QString& text, const QColor& tint, Look look, Size size, QWidget* parent)
    : QAbstractButton(parent), _tint(tint), _look(look), _size(size)
{
    setText(text);
    // An action chip is not made checkable here, so it paints in the unselected colours.
    setCheckable(look == Look::selectable);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look == Look::tinted) {
        // Mouse events go to the parent widget instead, so the label has no hover or click of its
        // own.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

QFont TagChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(_size == Size::small ? 11 : 13);
    if (_look == Look::tinted || isChecked())
        f.setWeight(QFont::DemiBold);
    return f;
}

int TagChip::chipHeight() const { return _size == Size::small ? 20 : 30; }

int TagChip::padding() const { return _size == Size::small ? kSmallPadding : 12; }

bool TagChip::showsMark() const
{
    return _look == Look::action || (_look == Look::selectable && isChecked());
}

// A selectable chip counts the mark even when off: 15 + 4 = 19 at height 30, 10 + 4 = 14 at height
// 20.
int TagChip::markWidth() const { return showsMark() || _look == Look::selectable ? chipHeight() / 2 + 4 : 0; }

QSize TagChip::sizeHint() const
{
    QFont bold = chipFont();
    bold.setWeight(QFont::DemiBold); // the width must not change when the chip is checked
    return QSize(QFontMetrics(bold).horizontalAdvance(text()) + 2 * padding() + markWidth(), chipHeight());
}

QSize TagChip::minimumSizeHint() const
{
    // Room for a few characters on each line once the text wraps.
    const int least = 2 * padding() + markWidth() + 4 * QFontMetrics(chipFont()).height();
    // A short text needs less than that, so its full width is the limit.
    return QSize(std::min(sizeHint().width(), least), chipHeight());
}

int TagChip::heightForWidth(int width) const
{
    if (width >= sizeHint().width())
        return chipHeight();
    QFont bold = chipFont();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    // At least 1, so that a very narrow width still gives a rectangle to wrap in.
    const int textWidth = std::max(1, width - 2 * padding() - markWidth());
    const QRect lines =
        metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, text());
    return std::max(chipHeight(), lines.height() + chipHeight() - metrics.height());
}

void TagChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A chip of several lines keeps the corners of a one-line chip rather than turning into an oval.
    const qreal radius = std::min(box.height(), qreal(chipHeight())) / 2;
    const bool on = _look == Look::tinted || isChecked();

    QColor fill;
    QColor border;
    QColor ink;
    if (on) {
        fill = withAlpha(_tint, _hover ? 0.24 : 0.15);
        border = withAlpha(_tint, _look == Look::tinted ? 0.35 : 0.6);
        ink = _tint;
    } else {
        fill = withAlpha(Colors::onAccent, _hover ? 0.08 : 0.03);
        border = _hover ? withAlpha(Colors::onAccent, 0.3) : Colors::outline;
        ink = _hover ? Colors::textPrimary : Colors::textSecondary;
    }
    // Comes after the colour choice, so focus shows over a checked or hovered border.
    if (hasFocus() && _look != Look::tinted)
        border = Colors::accent;
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    p.setFont(chipFont());
    const int lines = wraps() ? Qt::TextWordWrap | Qt::TextWrapAnywhere : Qt::TextSingleLine;
    if (!showsMark()) {
        // A selectable chip keeps room for its mark when off, so it does not jump when chosen.
        p.setPen(ink);
        if (wraps()) {
            // Half the mark's room on each side keeps the text centred, and both sides add up to
            // what heightForWidth subtracts: 2 * (12 + 9.5) = 24 + 19.
            const qreal side = padding() + markWidth() / 2.0;
            const QRectF text = box.adjusted(side, 0, -side, 1);
            p.drawText(text, Qt::AlignCenter | lines, this->text());
        } else {
            p.drawText(box.adjusted(0, 0, 0, 1), Qt::AlignCenter | lines, text());
        }
        return;
    }
    const qreal side = chipHeight() / 2.0;
    const qreal x = padding() - 2;
    // On a chip of several lines the mark stays level with the first line.
    const qreal markTop = (std::min(box.height(), qreal(chipHeight())) - side) / 2 + 0.5;
    paintIcon(p, _look == Look::action ? Icon::plus : Icon::check, QRectF(x, markTop, side, side), ink);
    p.setPen(ink);
    // At chip height 30 the mark spans 10 to 25 and the text starts at 29.
    const QRectF text(x + side + 4, 0, width() - x - side - 4 - (wraps() ? padding() : 0), box.height() + 1);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | lines, this->text());
}

void TagChip::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TagChip::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pennaro

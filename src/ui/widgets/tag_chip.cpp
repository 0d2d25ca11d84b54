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
    painter.drawText(bordered ? box.adjusted(0, 0, 0, 1) : box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void paintTintedChip(QPainter& painter, const QRectF& rect, const QString& text, const QColor& tint,
                     const QFont& font)
{
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    paintTintedLabel(painter, box, box.height() / 2, text, tint, font, true);
}

TagChip::TagChip(const QString& text, const QColor& tint, Look look, Size size, QWidget* parent)
    : QAbstractButton(parent),
      _tint(tint),
      _look(look),
      _size(size)
{
    setText(text);
    setCheckable(look == Look::selectable);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look == Look::tinted) {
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

QSize TagChip::sizeHint() const
{
    QFont bold = chipFont();
    bold.setWeight(QFont::DemiBold); // the width must not change when the chip is checked
    const int mark = showsMark() || _look == Look::selectable ? chipHeight() / 2 + 4 : 0;
    return QSize(QFontMetrics(bold).horizontalAdvance(text()) + 2 * padding() + mark, chipHeight());
}

void TagChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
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
    if (hasFocus() && _look != Look::tinted)
        border = Colors::accent;
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    p.setFont(chipFont());
    if (!showsMark()) {
        // A selectable chip keeps room for its mark when off, so it does not jump when chosen.
        p.setPen(ink);
        p.drawText(box.adjusted(0, 0, 0, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    const qreal side = chipHeight() / 2.0;
    const qreal x = padding() - 2;
    paintIcon(p, _look == Look::action ? Icon::plus : Icon::check,
              QRectF(x, (box.height() - side) / 2 + 0.5, side, side), ink);
    p.setPen(ink);
    p.drawText(QRectF(x + side + 4, 0, width() - x - side - 4, box.height() + 1),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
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

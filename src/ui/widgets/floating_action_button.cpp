/*
 * Draws a button that places itself: an event filter on the parent moves it back to the bottom
 * right corner, on top, when the parent is resized or gains a child. Its size follows from the
 * label, the font and the pixel constants, and paintEvent lays out icon and text from the same
 * constants, so sizeHint and paintEvent have to change together.
 */
#include "ui/widgets/floating_action_button.h"

#include "ui/theme/theme.h"
#include "ui/widgets/pointing_cursor.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace pennaro {
namespace {

constexpr int kHeight = 52;
constexpr int kPaddingLeft = 18;
constexpr int kPaddingRight = 22;
constexpr int kIconSize = 22;
constexpr int kGap = 10;
constexpr qreal kRadius = 16;

} // namespace

FloatingActionButton::FloatingActionButton(Icon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), _icon(icon)
{
    setText(label);
    setAccessibleName(label);
    usePointingCursor(this);
    setFocusPolicy(Qt::StrongFocus);
    QFont labelFont = font();
    labelFont.setPixelSize(15);
    labelFont.setWeight(QFont::DemiBold);
    // Set before place(), because sizeHint() measures the label with the widget's font.
    setFont(labelFont);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 150));
    setGraphicsEffect(shadow);
    // A parent is required: it is used here and again in place().
    parent->installEventFilter(this);
    place();
}

void FloatingActionButton::setMargin(int margin)
{
    _margin = margin;
    place();
}

QSize FloatingActionButton::sizeHint() const
{
    return {kPaddingLeft + kIconSize + kGap + QFontMetrics(font()).horizontalAdvance(text()) + kPaddingRight,
            kHeight};
}

void FloatingActionButton::place()
{
    const QWidget* host = parentWidget();
    const QSize size = sizeHint();
    // In a 400 by 600 parent with margin 16, a button 120 wide lands at x = 400 - 16 - 120 = 264
    // and y = 600 - 16 - 52 = 532.
    setGeometry(host->width() - _margin - size.width(),
                host->height() - _margin - size.height(),
                size.width(),
                size.height());
    raise();
}

bool FloatingActionButton::eventFilter(QObject* watched, QEvent* event)
{
    // A new child is stacked above its older siblings, so ChildAdded also leads to place(), for
    // its raise().
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded;
    if (watched == parentWidget() && moved)
        place();
    // The event is only observed; the base class result decides whether the parent still gets it.
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Colors::accent;
    QColor ink = Colors::onAccent;
    if (!isEnabled()) {
        // A muted, flat surface: clearly there, clearly not available.
        fill = Colors::snackBar;
        ink = Colors::textMuted;
    } else if (isDown()) {
        fill = Colors::accent.darker(112);
    } else if (_hovered) {
        fill = Colors::accent.lighter(112);
    }
    painter.setPen(hasFocus() && isEnabled() ? QPen(Colors::onAccent, 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    // The inset is half the 1.5 focus pen, which keeps the ring inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    const QRectF iconRect(kPaddingLeft, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintIcon(painter, _icon, iconRect, ink);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(
        QRectF(iconRect.right() + kGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void FloatingActionButton::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FloatingActionButton::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pennaro

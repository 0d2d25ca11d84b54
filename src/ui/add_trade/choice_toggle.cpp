/*
 * Draws a two-way switch whose halves fade between a grey and a coloured look. A click only
 * reports its index through chosen; the look changes when setCurrent is called, which hands the
 * choice to both buttons. Each button makes it the end value of its animation, whose steps move
 * _progress between 0 and 1 and request a repaint. paintEvent derives fill, border, ink and font
 * weight from that one number, so they stay in step.
 */
#include "ui/add_trade/choice_toggle.h"

#include "ui/theme/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace pennaro {
namespace {

// Linear in each channel, alpha included: alphas 0.02 and 0.18 at t = 0.5 give 0.10. Keep t within
// 0 to 1, as an alpha outside that range makes the QColor invalid; the fade's InOutQuad curve does
// not overshoot.
QColor blend(const QColor& from, const QColor& to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

ChoiceButton::ChoiceButton(const QString& label, const QColor& colour, Icon icon, QWidget* parent)
    : QAbstractButton(parent), _colour(colour), _icon(icon), _fade(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _fade->setDuration(150);
    _fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toReal();
        update();
    });
}

void ChoiceButton::setChosen(bool chosen)
{
    if (chosen == _chosen)
        return;
    _chosen = chosen;
    // The fade starts from the current look rather than an end point, so a choice reversed at 0.4
    // runs back from 0.4 without a jump.
    _fade->stop();
    _fade->setStartValue(_progress);
    _fade->setEndValue(chosen ? 1.0 : 0.0);
    // Hidden buttons take their final look at once, so a screen shown later is never half faded.
    if (isVisible())
        _fade->start();
    else {
        _progress = chosen ? 1.0 : 0.0;
        update();
    }
}

QSize ChoiceButton::sizeHint() const
{
    // Measured in the heavier weight of the chosen state, so the label still fits once chosen.
    // With 18 for the icon, 8 for the gap and 32 to spare, a 60 px label asks for 118 × 44.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    return QSize(QFontMetrics(bold).horizontalAdvance(text()) + 18 + 8 + 32, 44);
}

void ChoiceButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor idleFill = withAlpha(Colors::onAccent, _hover ? 0.06 : 0.02);
    const QColor fill = blend(idleFill, withAlpha(_colour, 0.18), _progress);
    // Keyboard focus shows only on the grey half of the fade; from 0.5 on the button's own colour
    // takes the border.
    const QColor border =
        hasFocus() && _progress < 0.5 ? Colors::accent : blend(Colors::outline, _colour, _progress);
    const qreal pen = 1.0 + 0.5 * _progress;
    // A pen is centred on its path, so insetting by half its width keeps the border inside the
    // widget: 0.5 px when grey, 0.75 px when chosen.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(border, pen));
    p.setBrush(fill);
    p.drawRoundedRect(box, Radius::control, Radius::control);

    const QColor ink = blend(Colors::textSecondary, _colour, _progress);
    QFont f = font();
    f.setWeight(_progress > 0.5 ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const qreal iconSide = 18;
    const qreal total = iconSide + 8 + textWidth;
    const qreal left = (width() - total) / 2;
    paintIcon(p, _icon, QRectF(left, (height() - iconSide) / 2, iconSide, iconSide), ink);
    p.setPen(ink);
    p.drawText(
        QRectF(left + iconSide + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ChoiceButton::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceButton::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ChoiceToggle::ChoiceToggle(const QString& objectName, ChoiceButton* first, ChoiceButton* second,
                           QWidget* parent)
    : QWidget(parent), _first(first), _second(second)
{
    setObjectName(objectName);
    // The toggle takes ownership of both buttons, whatever parent they were created with.
    first->setParent(this);
    second->setParent(this);
    first->setObjectName(objectName + QStringLiteral("0"));
    second->setObjectName(objectName + QStringLiteral("1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    first->setChosen(true);
    connect(first, &QAbstractButton::clicked, this, [this] { emit chosen(0); });
    connect(second, &QAbstractButton::clicked, this, [this] { emit chosen(1); });
}

void ChoiceToggle::setCurrent(int index)
{
    // Emits nothing, so calling it from a handler of chosen cannot loop. The index must be 0 or 1;
    // any other value would leave both buttons grey.
    _current = index;
    _first->setChosen(index == 0);
    _second->setChosen(index == 1);
}

} // namespace pennaro

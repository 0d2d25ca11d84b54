/*
 * Supplies small widgets that paint from stored values, plus helpers that build labelled, framed
 * layouts. A setter stores its value, and the next paint or tooltip reads it. InfoTip hangs on a
 * single-shot timer that entering starts and leaving stops. ResponsiveBox picks its direction anew
 * in its resize event and rearranges only when the answer changes. Ownership runs through Qt
 * parents, so nothing here deletes a widget by hand.
 */
#include "ui/analytics/card_parts.h"

#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/themed_dialog.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace pennaro {

QVBoxLayout* cardLayout(QFrame* frame, int margin)
{
    frame->setProperty("variant", QStringLiteral("card"));
    // Constructing the layout on the frame installs it. A QWidget takes one layout, so call this
    // once per frame, before it has another.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(8);
    return column;
}

void recolour(QLabel* label, const QColor& colour)
{
    const QString css = cssColor(colour);
    // What is compared is the remembered text, not the style sheet. A label without the property
    // yields an empty string here and gets restyled.
    if (label->property("textColour").toString() == css)
        return;
    // Keep the property and the sheet in step: a sheet set elsewhere goes unnoticed, and a later
    // call with the remembered colour would then change nothing.
    label->setProperty("textColour", css);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css));
}

// ---- SectionTitle ----------------------------------------------------------------------------------

SectionTitle::SectionTitle(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), _title(makeLabel(title, Colors::textPrimary, 15, true, this)),
      _subtitle(makeLabel(subtitle, Colors::textMuted, 12, false, this))
{
    setObjectName(QStringLiteral("SectionTitle"));
    auto* bar = new QFrame(this);
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px; border: none;")
                           .arg(cssColor(Colors::accent)));
    // Wrapping, with the row's only stretch, lets a long subtitle use the remaining width and grow
    // downwards instead of widening the row.
    _subtitle->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addWidget(_title, 0, Qt::AlignVCenter);
    row->addSpacing(2);
    row->addWidget(_subtitle, 1, Qt::AlignVCenter);
}

QString SectionTitle::title() const { return _title->text(); }

QString SectionTitle::subtitle() const { return _subtitle->text(); }

QWidget* makeBlock(const QString& title, const QString& subtitle, QWidget* card, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionTitle(title, subtitle, block));
    // The block owns the card from here on, whatever parent it had before, and deletes it with
    // itself.
    card->setParent(block);
    column->addWidget(card);
    return block;
}

// ---- HBar ------------------------------------------------------------------------------------------

namespace {

constexpr int kBarLabelWidth = 60;
constexpr int kBarValueWidth = 92;
constexpr int kTrackHeight = 14;

} // namespace

double hBarShare(double value, double maximum)
{
    // Written as a negation so that a NaN maximum also ends here, before the division.
    if (!(maximum > 0))
        return 0;
    // 30 against 120 gives 0.25 and 150 against 120 is held at 1. A negative value is clamped to
    // 0, so it gets the same sliver as 0.
    const double share = std::clamp(value / maximum, 0.0, 1.0);
    return share == 0 ? 0.005 : share;
}

HBar::HBar(const QString& label, const QColor& colour, QWidget* parent)
    : QWidget(parent), _label(label), _colour(colour)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HBar::setValue(double share, const QString& valueText)
{
    // Stored unclamped, and paintEvent multiplies the track by it, so pass a share within 0..1, as
    // hBarShare returns.
    _share = share;
    _valueText = valueText;
    // The texts are painted, not held in labels, so the accessible name is what a screen reader
    // can read.
    setAccessibleName(_label + QLatin1Char(' ') + valueText);
    update();
}

// 232 by 22: label and value columns plus 80, of which paintEvent leaves 72 for the track after
// its gap of 8. The fixed vertical policy makes 22 the height.
QSize HBar::sizeHint() const { return {kBarLabelWidth + kBarValueWidth + 80, 22}; }

void HBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Colors::textSecondary);
    painter.drawText(QRect(0, 0, kBarLabelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    // The 8 is the gap before the value text. At a width of 160 or less nothing remains, and the
    // maximum keeps the track from a negative width.
    const qreal trackWidth = std::max(0, width() - kBarLabelWidth - kBarValueWidth - 8);
    const QRectF track(kBarLabelWidth, (height() - kTrackHeight) / 2.0, trackWidth, kTrackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Colors::onAccent, 0.06));
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const QRectF filled(track.x(), track.y(), track.width() * _share, track.height());
    // An empty share draws nothing: a rounded end of no width would still leave a smudge.
    if (filled.width() > 0) {
        painter.setBrush(_colour);
        // A fill narrower than 14 px has no room for two full round ends, so its horizontal radius
        // shrinks to half its width: 36 px keeps 7, 4 px gets 2.
        const qreal radius = std::min(filled.width() / 2, kTrackHeight / 2.0);
        painter.drawRoundedRect(filled, radius, kTrackHeight / 2.0);
    }
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(_colour);
    painter.drawText(QRect(width() - kBarValueWidth, 0, kBarValueWidth, height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     _valueText);
}

// ---- InfoTip ---------------------------------------------------------------------------------------

InfoTip::InfoTip(const QString& text, QWidget* parent)
    : QWidget(parent), _text(text), _timer(new QTimer(this))
{
    setFixedSize(16, 16);
    // Makes Qt repaint on enter and leave, which paintEvent needs since it picks the colour by
    // underMouse().
    setAttribute(Qt::WA_Hover);
    _timer->setSingleShot(true);
    _timer->setInterval(delayMs);
    connect(_timer, &QTimer::timeout, this, &InfoTip::showTip);
}

void InfoTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = underMouse() ? Colors::textSecondary : Colors::textMuted;
    painter.setPen(QPen(colour, 1.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The round cap also turns the single point below into a visible dot as wide as the pen.
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
    painter.drawPoint(QPointF(8, 4.8));
}

void InfoTip::enterEvent(QEnterEvent* event)
{
    _timer->start();
    update();
    QWidget::enterEvent(event);
}

void InfoTip::leaveEvent(QEvent* event)
{
    // Stopped first, so a pointer that leaves before the delay ends brings up no tip afterwards.
    _timer->stop();
    QToolTip::hideText();
    update();
    QWidget::leaveEvent(event);
}

// Returning true ends the request here, so it does not travel on to a parent's tooltip.
bool InfoTip::event(QEvent* event)
{
    // The tip has its own, shorter delay: the toolkit's own tooltip request is not needed.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

// Opens below the middle of the icon's lower edge. The text is read at this moment, so setText
// affects the next tip, not one already open.
void InfoTip::showTip() { QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), _text, this); }

// ---- Dot -------------------------------------------------------------------------------------------

Dot::Dot(const QColor& colour, int diameter, QWidget* parent) : QWidget(parent), _colour(colour)
{
    setFixedSize(diameter, diameter);
}

void Dot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_colour);
    painter.drawEllipse(QRectF(rect()));
}

// ---- ResponsiveBox ---------------------------------------------------------------------------------

ResponsiveBox::ResponsiveBox(int breakpoint, bool inclusive, int sideSpacing, int stackSpacing,
                             QWidget* parent)
    : QWidget(parent), _breakpoint(breakpoint), _inclusive(inclusive), _sideSpacing(sideSpacing),
      _stackSpacing(stackSpacing), _layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    // The box starts stacked, matching _sideBySide = false. The two must agree, because
    // resizeEvent leaves the layout alone while its answer equals that flag.
    _layout->setSpacing(stackSpacing);
}

void ResponsiveBox::addWidget(QWidget* widget, int stretch)
{
    // Position in this list equals position in the layout; arrange relies on that, so add children
    // through this method.
    _stretches.append(stretch);
    _layout->addWidget(widget, _sideBySide ? stretch : 0);
}

void ResponsiveBox::resizeEvent(QResizeEvent* event)
{
    // setMeasuredBy rearranges nothing itself: a new widget counts from the next resize. It is not
    // owned and must live as long as the box may be resized.
    const int measured = _measure != nullptr ? _measure->width() : width();
    // With a breakpoint of 600, the inclusive form switches at 600 and the other at 601.
    const bool wide = _inclusive ? measured >= _breakpoint : measured > _breakpoint;
    if (wide != _sideBySide)
        arrange(wide);
    QWidget::resizeEvent(event);
}

void ResponsiveBox::arrange(bool sideBySide)
{
    _sideBySide = sideBySide;
    _layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _layout->setSpacing(sideBySide ? _sideSpacing : _stackSpacing);
    // Stacked children get stretch 0, since a stretch meant for widths would otherwise share out
    // the height.
    for (int i = 0; i < _stretches.size(); ++i)
        _layout->setStretch(i, sideBySide ? _stretches[i] : 0);
}

} // namespace pennaro

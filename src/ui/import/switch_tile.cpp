/*
 * Draws a check box as a sliding switch and puts one at the end of a title row. ToggleSwitch keeps
 * QCheckBox's state and signals and replaces its size, hit area and painting. SwitchTile stores no
 * on/off state itself: a left click on the row is passed to the switch's click(), so callers read
 * and connect to toggle().
 */
#include "ui/import/switch_tile.h"

#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr QSize kTrack{44, 24};
constexpr int kKnobInset = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return kTrack; }

// The whole widget counts as the button, since the style's usual indicator and label areas need
// not match what paintEvent draws.
bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track =
        QRectF(QPointF(0, 0), QSizeF(kTrack)).translated(0, (height() - kTrack.height()) / 2.0);
    const bool on = isChecked();
    QColor trackColour = on ? Colors::accent : QColor(Colors::outline);
    QColor knobColour = on ? Colors::onAccent : Colors::textSecondary;
    if (!isEnabled()) {
        trackColour.setAlpha(trackColour.alpha() / 2);
        knobColour.setAlpha(120);
    }
    painter.setPen(on ? Qt::NoPen : QPen(Colors::textMuted, 1.5));
    painter.setBrush(trackColour);
    const qreal radius = track.height() / 2.0;
    // Half the 1.5 pen is taken off each side so that the outline stays within the track.
    painter.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);

    // On, the knob is 24 - 6 = 18 across and starts at 44 - 3 - 18 = 23; off, it shrinks to 14 and
    // starts at 5, which matches the 5 left above and below it.
    const qreal knob = track.height() - 2 * kKnobInset - (on ? 0 : 4);
    const qreal x = on ? track.right() - kKnobInset - knob : track.left() + kKnobInset + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(knobColour);
    painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(Colors::accent2, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    }
}

SwitchTile::SwitchTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent), _title(new QLabel(title, this)), _subtitle(new QLabel(subtitle, this)),
      _toggle(new ToggleSwitch(this))
{
    setCursor(Qt::PointingHandCursor);
    _title->setWordWrap(true);
    _subtitle->setWordWrap(true);
    _subtitle->setProperty("variant", QStringLiteral("muted"));
    QFont small = _subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    _subtitle->setFont(small);
    // The switch has no text of its own, so the title names it for screen readers.
    _toggle->setAccessibleName(title);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(16);
    layout->addLayout(texts, 1);
    layout->addWidget(_toggle, 0, Qt::AlignVCenter);
}

QString SwitchTile::title() const { return _title->text(); }

QString SwitchTile::subtitle() const { return _subtitle->text(); }

// Accepting the press makes the release come back here.
void SwitchTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void SwitchTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row, after dragging off it, or with the switch disabled flips nothing
    // and goes to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _toggle->isEnabled()) {
        _toggle->click();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace pennaro

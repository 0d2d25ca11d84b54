/*
 * Shows notices as bulleted plain text beside an icon, in a card whose tint tells an error from a
 * caution. The constructor builds both labels and then calls setNotices with an empty list, so the
 * card already has its caution look before a caller fills it. Later calls replace the text each
 * time but redo the colours and the icon only when isError changes.
 */
#include "ui/import/notices_card.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace pennaro {
namespace {

constexpr int kIconSize = 20;

// A circled "i" in the stroke style of the shared line icons.
QPixmap infoPixmap(const QColor& colour, qreal ratio)
{
    // Sized in device pixels: at a ratio of 2 this is 40 by 40, which setDevicePixelRatio makes
    // count as 20 by 20 for the painter.
    QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 24-unit grid; scaled by 20/24, the circle's right edge at 21
    // lands on 17.5.
    painter.scale(kIconSize / 24.0, kIconSize / 24.0);
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12, 7.6), 1.3, 1.3);
    return pixmap;
}

} // namespace

NoticesCard::NoticesCard(QWidget* parent) : QFrame(parent), _icon(new QLabel(this)), _text(new QLabel(this))
{
    setObjectName(QStringLiteral("noticesCard"));
    setAttribute(Qt::WA_StyledBackground);
    _icon->setFixedSize(kIconSize, kIconSize);
    _text->setWordWrap(true);
    _text->setTextFormat(Qt::PlainText);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setObjectName(QStringLiteral("noticesText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(_icon, 0, Qt::AlignTop);
    layout->addWidget(_text, 1);
    setNotices({}, false);
}

void NoticesCard::setNotices(const QStringList& notices, bool isError)
{
    QStringList lines;
    for (const QString& notice : notices)
        lines.append(QStringLiteral("• ") + notice);
    _text->setText(lines.join(u'\n'));
    // _isError starts out false, so without _styled the constructor's own call would return here
    // and leave the card with neither colours nor icon.
    if (_styled && isError == _isError)
        return;
    _styled = true;
    _isError = isError;
    const QColor tone = isError ? Colors::loss : Colors::caution;
    setProperty("tone", isError ? QStringLiteral("error") : QStringLiteral("caution"));
    setStyleSheet(QStringLiteral("#noticesCard { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }"
                                 "#noticesCard QLabel { background: transparent; color: %4; }")
                      .arg(cssColor(withAlpha(tone, 26 / 255.0)), cssColor(withAlpha(tone, 110 / 255.0)))
                      .arg(Radius::control)
                      .arg(cssColor(Colors::textPrimary)));
    const qreal ratio = devicePixelRatioF();
    if (isError)
        _icon->setPixmap(makeIcon(Icon::error, tone, kIconSize).pixmap(QSize(kIconSize, kIconSize), ratio));
    else
        _icon->setPixmap(infoPixmap(tone, ratio));
}

QString NoticesCard::text() const { return _text->text(); }

} // namespace pennaro

/*
 * Decodes an image once, in the constructor, into a reduced pixmap, and afterwards only paints it
 * cropped to a rounded square. A null pixmap is the sole sign of failure: a path that is not local
 * and a failed read both leave it null, and paintEvent then draws the broken picture. Enter and
 * leave events keep the hover flag that picks the border colour.
 */
#include "ui/widgets/image_thumbnail.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/local_file.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pennaro {

ImageThumbnail::ImageThumbnail(const QString& path, int side, QWidget* parent)
    : QAbstractButton(parent), _path(path), _side(side)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QFileInfo(path).fileName());

    // Checked before the reader exists, so such a path is never opened; the size, cursor and
    // tooltip above are already set for the broken state.
    if (!isLocalFile(path))
        return;
    // Decoded at thumbnail size, so a folder of full-screen captures stays cheap to show.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Two image pixels for each logical pixel, so the thumbnail stays sharp on high density
    // screens.
    constexpr qreal ratio = 2.0;
    const int target = static_cast<int>(side * ratio);
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        // The larger ratio makes the shorter side reach the target, and the cap of 1.0 avoids
        // enlarging small images. For side 100 the target is 200, so 1920 by 1080 scales by 0.185
        // to 356 by 200.
        const qreal scale =
            std::min(1.0, std::max(qreal(target) / full.width(), qreal(target) / full.height()));
        reader.setScaledSize(
            QSize(std::max(1, qRound(full.width() * scale)), std::max(1, qRound(full.height() * scale))));
    }
    const QImage image = reader.read();
    if (!image.isNull()) {
        _image = QPixmap::fromImage(image);
        // With this ratio a pixmap of 356 by 200 counts as 178 by 100 in logical units, the size
        // paintEvent scales from.
        _image.setDevicePixelRatio(ratio);
    }
}

void ImageThumbnail::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, 10, 10);
    p.fillPath(clip, Colors::background);
    if (!_image.isNull()) {
        // Cover the square, cropping the longer side around the centre.
        const QSizeF size = _image.deviceIndependentSize();
        const qreal scale = std::max(box.width() / size.width(), box.height() / size.height());
        const QSizeF drawn = size * scale;
        const QRectF target(box.center().x() - drawn.width() / 2,
                            box.center().y() - drawn.height() / 2,
                            drawn.width(),
                            drawn.height());
        p.save();
        p.setClipPath(clip);
        // The source rectangle is in the pixmap's own pixels, hence size() and not the logical
        // size used for the target.
        p.drawPixmap(target, _image, QRectF(QPointF(0, 0), _image.size()));
        p.restore();
    } else {
        const qreal side = box.width() * 0.36;
        const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        paintIcon(p, Icon::image, icon, Colors::textMuted);
        // The crack across the picture marks it as broken.
        QColor crack = Colors::loss;
        crack.setAlphaF(0.85);
        p.setPen(QPen(crack, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(icon.left() - 2, icon.bottom() + 2), QPointF(icon.right() + 2, icon.top() - 2));
    }
    QColor hoverBorder = Colors::onAccent;
    hoverBorder.setAlpha(90);
    // Focus wins over hover, so the keyboard position stays visible under the mouse.
    const QColor border = hasFocus() ? Colors::accent : _hover ? hoverBorder : Colors::outline;
    p.setPen(QPen(border, hasFocus() ? 1.5 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

void ImageThumbnail::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ImageThumbnail::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pennaro

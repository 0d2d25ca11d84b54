/*
 * Shows a list of image files one at a time over a darkened window. Each page decodes its own file
 * and reduces its view to a zoom factor and a pan offset, from which painting works out the target
 * rectangle. Buttons, arrow keys and swipes all go through showPage, which ignores an index
 * outside the list and resets the page being left. The buttons and the counter are no part of the
 * layout, so placeOverlays has to run again after a resize, a show or a page change.
 */
#include "ui/image_viewer/image_viewer.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/local_file.h"

#include <QApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pennaro {

namespace {

// Relative to the fitted size, not to the image's own pixels: an image fitted at 0.25 reaches a
// scale of 2.0 at full zoom.
constexpr qreal kMaxZoom = 8.0;
constexpr int kMargin = 16;
constexpr int kSwipeDistance = 60;

QToolButton* overlayButton(Icon icon, int iconSize, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, Colors::onAccent, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // Focus stays off the button so that the arrow keys reach the dialog's keyPressEvent instead
    // of moving between buttons.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    // With the icon size of 28 used here the side is 44, and the radius of 22 in the style sheet
    // makes the button a circle.
    const int side = iconSize + 16;
    button->setFixedSize(side, side);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: %2px; }"
                       "QToolButton:hover { background-color: %3; }")
            .arg(cssColor(withAlpha(Colors::background, 0.55)))
            .arg(side / 2)
            .arg(cssColor(withAlpha(Colors::onAccent, 0.18))));
    return button;
}

} // namespace

// Reads and decodes the file before returning. A path that is not a local file, or one that does
// not decode, leaves _image null, which isLoaded() reports and paintEvent turns into a message.
ImagePage::ImagePage(const QString& path, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImagePage"));
    if (isLocalFile(path)) {
        QImageReader reader(path);
        // Applies the orientation stored with the image, so width and height below are those of
        // the upright picture.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            _image = QPixmap::fromImage(image);
    }
    setCursor(isLoaded() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The smaller ratio wins, so both sides fit. A 1600×900 image on an 800×600 page gives min(0.5,
// 0.67) = 0.5; a 400×300 image gives 2.0, so small images are enlarged. The 1.0 for a null image
// avoids a division by zero.
qreal ImagePage::fitScale() const
{
    if (_image.isNull() || _image.width() <= 0 || _image.height() <= 0)
        return 1.0;
    return std::min(width() / qreal(_image.width()), height() / qreal(_image.height()));
}

// In page coordinates, and larger than the page when zoomed: the 1600×900 image on an 800×600 page
// at zoom 2 has scale 1.0 and starts at (-400, -150).
QRectF ImagePage::imageRect() const
{
    const qreal scale = fitScale() * _zoom;
    const QSizeF size(_image.width() * scale, _image.height() * scale);
    const QPointF centre = QRectF(rect()).center() + _pan;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void ImagePage::clampPan()
{
    // The image may not leave a gap on a side where it is larger than the page.
    const qreal scale = fitScale() * _zoom;
    // Half of what sticks out beyond the page is the furthest the centre may move: (1600 - 800) /
    // 2 = 400. A side that fits gives 0, which forces the image back to the middle.
    const qreal spareX = std::max(0.0, (_image.width() * scale - width()) / 2);
    const qreal spareY = std::max(0.0, (_image.height() * scale - height()) / 2);
    _pan.setX(std::clamp(_pan.x(), -spareX, spareX));
    _pan.setY(std::clamp(_pan.y(), -spareY, spareY));
}

void ImagePage::zoomBy(qreal factor, QPointF around)
{
    if (!isLoaded())
        return;
    const qreal next = std::clamp(_zoom * factor, 1.0, kMaxZoom);
    // The factor left after clamping. At either limit it is 1, so the pan below does not drift
    // while the zoom stands still.
    const qreal applied = next / _zoom;
    // Keep the point under the cursor where it is.
    const QPointF centre = QRectF(rect()).center() + _pan;
    // The distance from the cursor to the image centre grows by the applied factor. With the
    // centre at x = 400, the cursor at 500 and a factor of 2, the centre moves to 300, and the
    // point once 100 to its right, now 200 away, is still at 500.
    _pan += (centre - around) * (applied - 1.0);
    _zoom = next;
    // Needs the new zoom, so it follows the assignment. Near an edge it may shift the image, and
    // the point under the cursor with it.
    clampPan();
    update();
}

void ImagePage::resetZoom()
{
    _zoom = 1.0;
    _pan = {};
    update();
}

void ImagePage::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    if (!isLoaded()) {
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(Colors::textSecondary);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("無法載入圖片"));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(imageRect(), _image, QRectF(_image.rect()));
}

void ImagePage::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units. Finer devices give fractions, and the power makes them add up:
    // two half notches zoom by 1.25 just as one whole notch does.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void ImagePage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    // _pressPos stays put to measure a swipe on release, while _lastPos follows the cursor to give
    // the step of each pan.
    _pressPos = _lastPos = event->position();
    if (isLoaded() && _zoom > 1.0)
        setCursor(Qt::ClosedHandCursor);
}

void ImagePage::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed)
        return;
    if (_zoom > 1.0) {
        // Movement past the edge is dropped by the clamp rather than stored, so the image follows
        // at once when the drag turns back.
        _pan += event->position() - _lastPos;
        clampPan();
        update();
    }
    _lastPos = event->position();
}

void ImagePage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_pressed)
        return;
    _pressed = false;
    setCursor(isLoaded() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    // A drag on a zoomed page has already panned it and must not turn the page as well.
    if (_zoom > 1.0)
        return;
    const QPointF moved = event->position() - _pressPos;
    // The drag must be long enough and more horizontal than vertical: (-80, 30) emits +1, while
    // (-80, 90) emits nothing.
    if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > std::abs(moved.y()))
        emit swiped(moved.x() < 0 ? 1 : -1);
}

// Qt delivers this in place of the second press, so _pressed stays false and the release that
// follows cannot count as a swipe.
void ImagePage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (_zoom > 1.0)
        resetZoom();
    else
        zoomBy(2.5, event->position());
}

// The zoom is kept but the fitted scale changes with the page, so the old pan may now exceed its
// limits.
void ImagePage::resizeEvent(QResizeEvent* /*event*/) { clampPan(); }

ImageViewer::ImageViewer(const QStringList& paths, int index, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), _paths(paths)
{
    setObjectName(QStringLiteral("ImageViewer"));
    setWindowTitle(QStringLiteral("圖片"));
    // Lets the window beneath shimmer through the nearly opaque veil that paintEvent fills in.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("ImagePages"));
    _pages->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
    // Every image is decoded here, before the viewer appears, so a long list delays its opening
    // and all pixmaps stay in memory until it closes.
    for (const QString& path : paths) {
        auto* page = new ImagePage(path, _pages);
        connect(page, &ImagePage::swiped, this, [this](int step) { showPage(_index + step); });
        _pages->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(_pages);

    _close = overlayButton(Icon::close, 28, QStringLiteral("關閉"), this);
    _close->setObjectName(QStringLiteral("ViewerClose"));
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    _previous = overlayButton(Icon::chevronLeft, 28, QStringLiteral("上一張"), this);
    _previous->setObjectName(QStringLiteral("ViewerPrevious"));
    connect(_previous, &QToolButton::clicked, this, [this] { showPage(_index - 1); });
    _next = overlayButton(Icon::chevronRight, 28, QStringLiteral("下一張"), this);
    _next->setObjectName(QStringLiteral("ViewerNext"));
    connect(_next, &QToolButton::clicked, this, [this] { showPage(_index + 1); });

    _counter = new QLabel(this);
    _counter->setObjectName(QStringLiteral("ViewerCounter"));
    _counter->setAlignment(Qt::AlignCenter);
    _counter->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 14px;"
                       " padding: 5px 14px; font-size: 13px; font-weight: 600; }")
            .arg(cssColor(withAlpha(Colors::snackBar, 0.92)), cssColor(Colors::textPrimary)));
    const bool several = paths.size() >= 2;
    _counter->setVisible(several);
    _previous->setVisible(several);
    _next->setVisible(several);

    // Comes last because showPage uses the counter and the buttons. An index of 7 with 5 images
    // becomes 4; with no images it becomes 0, which showPage ignores.
    showPage(std::clamp(index, 0, std::max(0, count() - 1)));
}

// Tests the count and not the label's visibility, which is also false while the dialog itself is
// not shown.
QString ImageViewer::counterText() const { return count() >= 2 ? _counter->text() : QString(); }

ImagePage* ImageViewer::page(int index) const { return qobject_cast<ImagePage*>(_pages->widget(index)); }

void ImageViewer::showPage(int index)
{
    if (index < 0 || index >= count())
        return;
    // Showing the current page again keeps its zoom.
    if (ImagePage* old = page(_index); old && index != _index)
        old->resetZoom();
    _index = index;
    _pages->setCurrentIndex(index);
    _counter->setText(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(count()));
    _previous->setEnabled(index > 0);
    _next->setEnabled(index + 1 < count());
    // The counter's text may have changed width, from "9 / 10" to "10 / 10", and must be centred
    // anew.
    placeOverlays();
}

void ImageViewer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    QColor veil(Qt::black);
    veil.setAlphaF(0.93);
    p.fillRect(rect(), veil);
}

void ImageViewer::keyPressEvent(QKeyEvent* event)
{
    ImagePage* current = page(_index);
    const QPointF middle = current ? QRectF(current->rect()).center() : QPointF();
    switch (event->key()) {
    case Qt::Key_Left:
        showPage(_index - 1);
        return;
    case Qt::Key_Right:
        showPage(_index + 1);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (current)
            current->zoomBy(1.25, middle);
        return;
    case Qt::Key_Minus:
        // 0.8 is 1 / 1.25, so one press of minus undoes one of plus, except where a zoom limit cut
        // in.
        if (current)
            current->zoomBy(0.8, middle);
        return;
    case Qt::Key_0:
        if (current)
            current->resetZoom();
        return;
    default:
        QDialog::keyPressEvent(event); // Esc closes
    }
}

void ImageViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeOverlays();
}

void ImageViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    placeOverlays();
}

void ImageViewer::placeOverlays()
{
    const QRect content = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // QRect::right() is the last pixel inside, hence the + 1. In a dialog 1000 wide,
    // content.right() is 983 and a button 44 wide goes to x = 932, leaving 8 pixels to the
    // content's edge.
    _close->move(content.right() + 1 - 8 - _close->width(), content.top() + 8);
    _counter->adjustSize();
    _counter->move(content.center().x() - _counter->width() / 2,
                   content.bottom() + 1 - 12 - _counter->height());
    const int middle = content.center().y();
    _previous->move(content.left() + 8, middle - _previous->height() / 2);
    _next->move(content.right() + 1 - 8 - _next->width(), middle - _next->height() / 2);
    _close->raise();
    _counter->raise();
    _previous->raise();
    _next->raise();
}

void showImageViewer(QWidget* parent, const QStringList& paths, int index)
{
    if (paths.isEmpty())
        return;
    // exec() runs an event loop in which parent may be destroyed and take the viewer with it. The
    // QPointer is then null and the delete at the end does nothing.
    const QPointer<ImageViewer> viewer = new ImageViewer(paths, index, parent);
    // Over the whole window that asked, like a page of its own.
    QWidget* window = parent ? parent->window() : nullptr;
    // Climbs out of nested dialogs to the window they belong to, so a viewer opened from a small
    // dialog still covers the main window.
    while (window && window->parentWidget() && qobject_cast<QDialog*>(window))
        window = window->parentWidget()->window();
    if (window) {
        viewer->setGeometry(window->geometry());
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        viewer->setGeometry(screen->availableGeometry());
    }
    viewer->exec();
    delete viewer.data();
}

} // namespace pennaro

#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointF>
#include <QStringList>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace pennaro {

// One page of the image viewer: the image centred and scaled to fit without cropping, zoomed with
// the mouse wheel (or + and −, 0 resets), panned by dragging once zoomed, double-click toggling a
// close-up. A file that cannot be read shows "無法載入圖片".
class ImagePage final : public QWidget
{
    Q_OBJECT

public:
    explicit ImagePage(const QString& path, QWidget* parent = nullptr);

    bool isLoaded() const { return !_image.isNull(); }
    qreal zoom() const { return _zoom; }
    // Zooms by factor around a point of the page, within 1× (fit) and 8×.
    void zoomBy(qreal factor, QPointF around);
    void resetZoom();

signals:
    // A horizontal drag on an unzoomed page: +1 for the next page, -1 for the previous one.
    void swiped(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal fitScale() const;
    QRectF imageRect() const;
    void clampPan();

    QPixmap _image;
    qreal _zoom = 1.0;
    QPointF _pan; // offset of the image centre from the page centre
    bool _pressed = false;
    QPointF _pressPos;
    QPointF _lastPos;
};

// A full-window viewer for a trade's screenshots: one page per path, a close button at the top right
// and, with two or more images, a counter ("2 / 5") at the bottom. Left and right arrow keys (and
// a drag on an unzoomed page) move between pages; Esc closes.
class ImageViewer final : public QDialog
{
    Q_OBJECT

public:
    ImageViewer(const QStringList& paths, int index, QWidget* parent = nullptr);

    int index() const { return _index; }
    int count() const { return static_cast<int>(_paths.size()); }
    // The counter's text, or an empty text when it is hidden (a single image).
    QString counterText() const;
    ImagePage* page(int index) const;
    void showPage(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeOverlays();

    QStringList _paths;
    int _index = 0;
    QStackedWidget* _pages = nullptr;
    QToolButton* _close = nullptr;
    QToolButton* _previous = nullptr;
    QToolButton* _next = nullptr;
    QLabel* _counter = nullptr;
};

// Shows the viewer above the window that holds parent, at paths[index], and returns when it closes.
// An empty list shows nothing; an index out of range is brought into it.
void showImageViewer(QWidget* parent, const QStringList& paths, int index);

} // namespace pennaro

#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

class QPainter;

namespace pennaro {

// Five stars of starSize drawn from topLeft, filled up to rating, for widgets that paint a rating
// among other content; starRowSize is the room they take.
void paintStarRow(QPainter& painter, QPointF topLeft, int rating, int starSize);
QSize starRowSize(int starSize);

// Five amber stars, filled up to the rating. An interactive row reports the star clicked (1 to 5)
// and leaves the new rating to its owner, who may toggle or store it.
class StarRating final : public QWidget
{
    Q_OBJECT

public:
    StarRating(int rating, int starSize, bool interactive, QWidget* parent = nullptr);

    int rating() const { return _rating; }
    void setRating(int rating);
    // The centre of star i (1 to 5), for pointing at it.
    QPoint starCentre(int star) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void starClicked(int star);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int starAt(QPoint pos) const;
    int gap() const { return _starSize / 5 + 1; }

    int _rating;
    int _starSize;
    bool _interactive;
    int _hover = 0;
};

} // namespace pennaro

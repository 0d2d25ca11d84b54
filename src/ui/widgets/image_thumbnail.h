#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace pennaro {

// A square, round-cornered preview of an image file that can be clicked. A file that cannot be read
// shows a broken-image icon in its place.
class ImageThumbnail final : public QAbstractButton
{
    Q_OBJECT

public:
    ImageThumbnail(const QString& path, int side, QWidget* parent = nullptr);

    QString path() const { return _path; }
    bool isBroken() const { return _image.isNull(); }

    QSize sizeHint() const override { return QSize(_side, _side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _path;
    int _side;
    QPixmap _image;
    bool _hover = false;
};

} // namespace pennaro

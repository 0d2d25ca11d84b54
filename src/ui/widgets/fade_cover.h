#pragma once

#include <QColor>
#include <QWidget>

namespace pennaro {

// Fades a widget by covering it with the colour behind it: the widget at opacity a over a plain
// background looks the same as the background at 1 − a over the widget. One fill per paint, where an
// opacity effect draws the whole widget offscreen again on every paint (tens of milliseconds for a
// page of long curves). The cover is a later sibling of the widget and follows its place and size;
// clicks go through to the widget.
class FadeCover final : public QWidget
{
public:
    FadeCover(QWidget* target, QColor behind, qreal opacity);

    void setFaded(bool faded);
    bool isFaded() const { return _faded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* _target;
    QColor _cover;
    bool _faded = false;
};

} // namespace pennaro

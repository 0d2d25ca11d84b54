#pragma once

#include <QObject>

class QApplication;
class QWheelEvent;
class QWidget;

namespace pennaro {

// Keeps the mouse wheel from changing a value while the user scrolls a page past it: a closed
// drop-down never takes the wheel (its open list scrolls as ever), and spin boxes (date and time
// edits among them) and sliders take it only while they have the keyboard focus; otherwise the wheel
// goes on to what holds them, so the page scrolls. Scroll bars keep the wheel. The wheel no longer
// gives these controls the focus either: a click or Tab does.
class WheelGuard final : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application; the guard lives as long as app.
    static void install(QApplication& app);

    // Whether widget is one of the controls the guard holds back, and whether it would take the wheel
    // now.
    static bool guards(const QWidget* widget);
    static bool takesWheel(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
    static void passOn(QWidget* from, const QWheelEvent& event);
};

} // namespace pennaro

#pragma once

#include <QObject>

class QApplication;
class QWheelEvent;
class QWidget;

namespace pennaro {

// Keeps the mouse wheel from changing a value while the user scrolls a page past it: drop-downs,
// spin boxes (date and time edits among them) and sliders take the wheel only while they have the
// keyboard focus; otherwise the wheel goes on to what holds them, so the page scrolls. Scroll bars
// keep the wheel. The wheel no longer gives these controls the focus either: a click or Tab does.
class WheelGuard final : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application; the guard lives as long as app.
    static void install(QApplication& app);

    // Whether widget is one of the controls the guard holds back.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
    static void passOn(QWidget* from, const QWheelEvent& event);
};

} // namespace pennaro

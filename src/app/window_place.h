#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QMainWindow;

namespace pennaro {

class AppDatabase;

// Where the window was: its normal (not maximised) geometry and whether it was maximised.
struct WindowPlace {
    QRect normal;
    bool maximized = false;
};

// The stored text, "x,y,width,height,maximised" (maximised 0 or 1), and back; none for a text that is
// not such a place or whose size is not positive.
QString placeText(const WindowPlace& place);
std::optional<WindowPlace> parsePlace(const QString& text);

// Where a stored geometry is shown among the screens now connected (their available areas, the
// primary one first): where it was while its title bar lies on one of them, pulled inside that screen
// when it sticks out; otherwise (its screen is gone, or moved) the same size, centred on the primary
// screen. Never larger than the screen it lands on.
QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens);

// Puts the window where the settings say it was (waiting for the setting: call it before the window
// is shown), on a screen that still exists, and stores its place again whenever it closes.
void rememberWindowPlace(QMainWindow& window, AppDatabase& db);

} // namespace pennaro

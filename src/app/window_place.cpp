#include "app/window_place.h"

#include "data/app_database.h"
#include "domain/trading/settings_keys.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>
#include <exception>

namespace pennaro {
namespace {

// The strip along the top that must show on a screen for the window to be kept where it was: enough
// of its title bar to take hold of and move it.
constexpr int kTitleStrip = 32;
constexpr int kTitleHold = 120;

QRect fittedInto(QRect rect, const QRect& screen)
{
    rect.setWidth(std::min(rect.width(), screen.width()));
    rect.setHeight(std::min(rect.height(), screen.height()));
    rect.moveLeft(std::clamp(rect.left(), screen.left(), screen.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), screen.top(), screen.bottom() - rect.height() + 1));
    return rect;
}

// Saves the window's place when it closes.
class PlaceKeeper final : public QObject
{
public:
    PlaceKeeper(QMainWindow& window, AppDatabase& db) : QObject(&window), _window(window), _db(db)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &_window && event->type() == QEvent::Close) {
            const QRect normal =
                _window.normalGeometry().isValid() ? _window.normalGeometry() : _window.geometry();
            _db.setSetting(QString::fromLatin1(keys::windowGeometry),
                           placeText({normal, _window.isMaximized()}));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMainWindow& _window;
    AppDatabase& _db;
};

} // namespace

QString placeText(const WindowPlace& place)
{
    const QRect& r = place.normal;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(place.maximized ? 1 : 0);
}

std::optional<WindowPlace> parsePlace(const QString& text)
{
    const QStringList parts = text.trimmed().split(u',');
    if (parts.size() != 5)
        return std::nullopt;
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1))
        return std::nullopt;
    return WindowPlace{QRect(values[0], values[1], values[2], values[3]), values[4] == 1};
}

QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return stored;
    // The screen that holds most of the title bar, when it holds enough of it.
    const QRect title(stored.left(), stored.top(), stored.width(), kTitleStrip);
    const QRect* best = nullptr;
    int bestWidth = 0;
    for (const QRect& screen : screens) {
        const QRect held = screen.intersected(title);
        if (held.height() >= kTitleStrip / 2 && held.width() > bestWidth) {
            best = &screen;
            bestWidth = held.width();
        }
    }
    if (best != nullptr && bestWidth >= std::min(kTitleHold, stored.width()))
        return fittedInto(stored, *best);
    const QRect& primary = screens.first();
    QRect centred = fittedInto(QRect(QPoint(), stored.size()), primary);
    centred.moveCenter(primary.center());
    return fittedInto(centred, primary);
}

void rememberWindowPlace(QMainWindow& window, AppDatabase& db)
{
    std::optional<WindowPlace> place;
    try {
        // Read before the window shows, so that it opens where it was instead of jumping there.
        if (const std::optional<QString> stored =
                db.getSetting(QString::fromLatin1(keys::windowGeometry)).result())
            place = parsePlace(*stored);
    } catch (const std::exception&) {
        place.reset(); // a journal that cannot be read says so on the home screen; the window opens as new
    }
    if (place) {
        QList<QRect> screens;
        if (QScreen* primary = QGuiApplication::primaryScreen())
            screens.append(primary->availableGeometry());
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != QGuiApplication::primaryScreen())
                screens.append(screen->availableGeometry());
        }
        window.setGeometry(placeOnScreens(place->normal, screens));
        if (place->maximized)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
    new PlaceKeeper(window, db);
}

} // namespace pennaro

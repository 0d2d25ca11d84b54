#pragma once

// Shared by the screen tests: a journal database in a temporary folder, waiting for futures and
// modal dialogs, mouse drags and screenshots.

#include "app/main_window.h"
#include "data/app_database.h"
#include "support/machine_zone.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QFuture>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <future>
#include <memory>

namespace pennaro::test {

// Runs the event loop until the future is done, so continuations on this thread run too.
template <class T>
T await(QFuture<T> future)
{
    QDeadlineTimer limit(20000);
    while (!future.isFinished() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Holds the database worker on a task of its own until opened (at the latest when the gate goes),
// so that what a screen shows while its database work runs can be looked at: otherwise, on a busy
// machine, the work may be done before the screen is looked at.
class WorkerGate
{
public:
    explicit WorkerGate(AppDatabase& db)
    {
        db.run([opened = m_gate.get_future().share()](SQLite::Database&) { opened.wait(); });
    }
    ~WorkerGate() { open(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    void open()
    {
        if (!m_open)
            m_gate.set_value();
        m_open = true;
    }

private:
    std::promise<void> m_gate;
    bool m_open = false;
};

inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer limit(ms);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// New widgets are shown and laid out by posted events, and replaced ones deleted by deferred ones.
inline void layOut()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs act on the next modal dialog named objectName once it is shown. The dialog is rejected
// afterwards if act left it open, so a failed check never leaves the test hanging in its loop.
// The returned flag turns true when act has run.
inline std::shared_ptr<bool> onModal(const QString& objectName, std::function<void(QDialog*)> act)
{
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, objectName, act, ran] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const QPointer<QDialog> guard(dialog);
        act(dialog);
        *ran = true;
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start();
    return ran;
}

// A horizontal mouse drag on a widget from one point to another, in a few steps.
inline void drag(QWidget* widget, QPoint from, QPoint to)
{
    const auto send =
        [widget](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(
                type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline QString screensDir()
{
    const QString dir = QStringLiteral(PENNARO_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}

inline bool saveScreen(QWidget* widget, const QString& name)
{
    return widget->grab().save(screensDir() + QLatin1Char('/') + name);
}

// The text of the snack bar shown in a window, or an empty text.
inline QString snackText(QWidget* window)
{
    for (SnackBar* bar : window->findChildren<SnackBar*>()) {
        if (bar->isVisible())
            return bar->text();
    }
    return {};
}

inline QString optText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("<null>"); }

// A day card width at which `amount` fits in full beside a first line reading `title`, in the card's
// fonts made from `base` (14 px bold title, 15 px bold amount, a 40 px badge and the card's padding):
// what fits depends on the machine's fonts, which differ between Linux and Wine.
inline int roomyCardWidth(const QFont& base, const QString& title, const QString& amount)
{
    QFont titleFont = base;
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    QFont amountFont = base;
    amountFont.setPixelSize(15);
    amountFont.setWeight(QFont::Bold);
    return QFontMetrics(titleFont).horizontalAdvance(title) +
           QFontMetrics(amountFont).horizontalAdvance(amount) + 40 + 12 + 14 + 12 + 48;
}

// The throw-away home the test mains set up (HOME; on Windows QDir::homePath() does not follow it).
inline QString throwAwayHome() { return QDir::fromNativeSeparators(qEnvironmentVariable("HOME")); }

// The folder of the one-window lock under the throw-away home on Linux, so that a test never sees a
// window the developer has open. LOCALAPPDATA, its place on Windows, also holds the user's own fonts
// there: the screens would be drawn in others. No screen test asks for a window.
inline void useThrowAwayRuntime(const QString& home)
{
    const QString runtime = QDir(home).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

// The main of a screen test whose screen writes into the documents folder (images, exports): HOME,
// and so that folder, point at a throw-away folder for the run. setUp prepares the application
// further after its dark theme.
template <class Test>
int runInThrowAwayHome(int argc, char** argv, void (*setUp)(QApplication&) = nullptr)
{
    useTheMachineZone();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    useThrowAwayRuntime(home.path());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    buildDarkTheme(app);
    if (setUp != nullptr)
        setUp(app);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace pennaro::test

// The main of a screen test whose screens may write files: everything (database, images) goes below
// a throw-away home folder, and QStandardPaths runs in test mode.
#define PENNARO_SCREEN_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv)                                                                 \
    {                                                                                               \
        pennaro::test::useTheMachineZone();                                                         \
        QTemporaryDir home;                                                                         \
        qputenv("HOME", home.path().toUtf8());                                                      \
        pennaro::test::useThrowAwayRuntime(home.path());                                            \
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toUtf8()); \
        qunsetenv("XDG_DOCUMENTS_DIR");                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                         \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                \
        QStandardPaths::setTestModeEnabled(true);                                                   \
        QApplication app(argc, argv);                                                               \
        TestClass test;                                                                             \
        return QTest::qExec(&test, argc, argv);                                                     \
    }

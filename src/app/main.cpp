// Start-up: one window per user, restore, database, exchange rates, backup, then the window, in that order.
#include "app/destinations.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/translations.h"
#include "app/window_place.h"
#include "ui/theme/theme.h"
#include "data/app_database.h"
#include "data/daily_backup.h"
#include "services/fx_service.h"
#include "services/single_instance.h"
#include "ui/home/home_page.h"
#include "ui/widgets/popup_keys.h"
#include "ui/widgets/wheel_guard.h"

#include "pennaro_version.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("交易紀錄"));
    QApplication::setOrganizationName(QStringLiteral("Pennaro"));
    QApplication::setApplicationVersion(QStringLiteral(PENNARO_VERSION));
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PENNARO_APP_ID));
    QIcon icon;
    const QDir iconSizes(QStringLiteral(":/icon"));
    for (const QString& file : iconSizes.entryList(QDir::Files))
        icon.addFile(iconSizes.filePath(file));
    QApplication::setWindowIcon(icon);
    pennaro::installChineseTranslations(app);
    pennaro::WheelGuard::install(app);
    pennaro::PopupKeys::install(app);

    const QString documents = pennaro::documentsDir();
    // A second start hands over to the window already open, before it touches the journal or a
    // scheduled restore that the open window would have under its feet.
    auto outcome = pennaro::SingleInstance::Outcome::first;
    const std::unique_ptr<pennaro::SingleInstance> instance = pennaro::SingleInstance::claim(
        pennaro::instanceFolder(), QDir(documents).filePath(QStringLiteral("pennaro.sqlite")), outcome);
    if (outcome == pennaro::SingleInstance::Outcome::handedOver)
        return 0;
    // Beside a window that holds the lock but does not answer, the journal is not swapped under it.
    const pennaro::backup::AppliedRestore restore = outcome == pennaro::SingleInstance::Outcome::first
                                                        ? pennaro::applyPendingRestore(documents)
                                                        : pennaro::backup::AppliedRestore{};

    // Nothing touches the file until the first statement, on the database worker.
    pennaro::AppDatabase db([documents] {
        QDir().mkpath(documents);
        return QDir(documents).filePath(QStringLiteral("pennaro.sqlite"));
    });
    pennaro::FxService fx;
    const auto dailyBackup = std::make_shared<pennaro::backup::DailyBackupStatus>();
    pennaro::startAutoBackup(db, documents, dailyBackup);

    pennaro::buildDarkTheme(app);
    pennaro::MainWindow window;
    // Read before the home screen queues its reads of the journal, which could take a while.
    pennaro::rememberWindowPlace(window, db);
    auto* home = new pennaro::HomePage(db, fx);
    pennaro::wireHomeDestinations(*home, db, fx, dailyBackup);
    window.setRootPage(home);
    if (instance)
        QObject::connect(instance.get(),
                         &pennaro::SingleInstance::activationRequested,
                         &window,
                         &pennaro::MainWindow::bringToFront);
    window.show();
    if (const std::optional<QString> notice = pennaro::restoreNotice(restore))
        QTimer::singleShot(
            0, &window, [&window, text = *notice] { pennaro::showRestoreNotice(&window, text); });
    return app.exec();
}

// A window that claims the one-window lock as the program does, for the tests of the hand-over:
//   instance_child LOG JOURNAL [minimised|hang]
// appends to LOG how its claim went ("first", "handedOver" or "alone") and, while it is the first,
// "activated <was minimised> <is minimised>" each time a later start asks it to the front. "minimised"
// starts it minimised; "hang" takes the lock and then never answers.
#include "app/main_window.h"
#include "services/single_instance.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QThread>

namespace {

void log(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString logFile = args.at(1);
    const QString mode = args.size() > 3 ? args.at(3) : QString();
    using Outcome = pennaro::SingleInstance::Outcome;
    Outcome outcome = Outcome::first;
    const auto instance = pennaro::SingleInstance::claim(pennaro::instanceFolder(), args.at(2), outcome);
    log(logFile,
        outcome == Outcome::first        ? "first"
        : outcome == Outcome::handedOver ? "handedOver"
                                         : "alone");
    if (outcome != Outcome::first)
        return 0;
    if (mode == QLatin1String("hang"))
        for (;;)
            QThread::sleep(1);
    pennaro::MainWindow window(new QLabel(QStringLiteral("交易紀錄")));
    QObject::connect(instance.get(), &pennaro::SingleInstance::activationRequested, &window, [&] {
        const bool was = window.isMinimized();
        window.bringToFront();
        log(logFile, "activated " + QByteArray::number(was) + ' ' + QByteArray::number(window.isMinimized()));
    });
    if (mode == QLatin1String("minimised"))
        window.showMinimized();
    else
        window.show();
    return app.exec();
}

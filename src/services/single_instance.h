#pragma once

// One window per user: the first start of the program holds a lock file in the user's runtime folder
// (Linux) or local application-data folder (Windows) and listens on a local socket named after it. A
// later start finds the lock, asks the first over the socket to come to the front and ends; when the
// first is gone (a crash leaves its lock behind) or does not answer (it hangs), the later one starts
// as usual. The command line takes no part and asks only which journal a window holds open.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace pennaro {

// Where the lock and the socket live: $XDG_RUNTIME_DIR (Qt's runtime location) on Linux,
// %LOCALAPPDATA%\Pennaro on Windows.
QString instanceFolder();

class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        first,      // this program holds the lock and answers later starts
        handedOver, // another window came to the front: end at once
        alone,      // another holds the lock but did not answer: start without the lock
    };

    // How long a later start waits for the first one's answer before it starts on its own.
    static constexpr std::chrono::milliseconds answerWait{2000};

    // Claims the folder for the window that shows `journal`. `outcome` tells what to do next; the
    // returned object lives as long as the window (none unless the outcome is `first`).
    static std::unique_ptr<SingleInstance> claim(const QString& folder, const QString& journal,
                                                 Outcome& outcome,
                                                 std::chrono::milliseconds wait = answerWait);
    ~SingleInstance() override;

signals:
    // A later start asked this window to come to the front.
    void activationRequested();

private:
    SingleInstance(const QString& folder, const QString& journal);
    void answer();

    QLockFile m_lock;
    QLocalServer m_server;
    QString m_journal;
};

// The journal the window of this user holds open, as its own answer says; none when no window runs or
// none answers within `wait`.
std::optional<QString> windowJournal(const QString& folder,
                                     std::chrono::milliseconds wait = std::chrono::milliseconds(1000));

} // namespace pennaro

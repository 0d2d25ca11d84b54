#include "services/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace pennaro {

namespace {

const QByteArray activateRequest = "activate\n";
const QByteArray journalRequest = "journal\n";
const QByteArray activated = "ok\n";

QString lockPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("pennaro.lock")); }

// The platform differences of the hand-over, in one place: a socket file in the private runtime
// folder on Linux, a named pipe (one namespace for the machine, so named after the folder) on Windows;
// and on Windows the later start, which the user just started and so may bring a window to the front,
// lets the first one do so, which Windows refuses to a program in the background otherwise.
QString serverName(const QString& folder)
{
#ifdef Q_OS_WIN
    const QByteArray key = QDir::cleanPath(folder).toLower().toUtf8();
    return QStringLiteral("pennaro-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
#else
    return QDir(folder).filePath(QStringLiteral("pennaro.socket"));
#endif
}

void allowToFront(const QLockFile& lock)
{
#ifdef Q_OS_WIN
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app) && pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#else
    Q_UNUSED(lock);
#endif
}

// One request over the socket and its one-line answer; none when nobody answers in time.
std::optional<QByteArray> ask(const QString& folder, const QByteArray& request,
                              const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(folder));
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    socket.write(request);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return std::nullopt;
    }
    return socket.readLine();
}

} // namespace

QString instanceFolder()
{
#ifdef Q_OS_WIN
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Pennaro"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

SingleInstance::SingleInstance(const QString& folder, const QString& journal)
    : m_lock(lockPath(folder)), m_journal(journal)
{
    // Only a lock whose program is gone is stale, however long the window has been open.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() = default;

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& folder, const QString& journal,
                                                      Outcome& outcome, std::chrono::milliseconds wait)
{
    QDir().mkpath(folder);
    std::unique_ptr<SingleInstance> self(new SingleInstance(folder, journal));
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (self->m_lock.tryLock(0)) {
            // A socket left by a program that crashed holds the name: the lock says it is ours now.
            QLocalServer::removeServer(serverName(folder));
            self->m_server.listen(serverName(folder));
            outcome = Outcome::first;
            return self;
        }
        allowToFront(self->m_lock);
        // The first program may still be starting up: its socket comes just after its lock.
        const QDeadlineTimer attempt(std::min<qint64>(deadline.remainingTime(), 250));
        if (const auto answer = ask(folder, activateRequest, attempt); answer && *answer == activated) {
            outcome = Outcome::handedOver;
            return nullptr;
        }
        if (deadline.hasExpired()) {
            outcome = Outcome::alone;
            return nullptr;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray request = socket->readLine();
                if (request == activateRequest) {
                    socket->write(activated);
                    emit activationRequested();
                } else if (request == journalRequest) {
                    socket->write(QDir::fromNativeSeparators(m_journal).toUtf8() + '\n');
                }
                socket->flush();
            }
        });
    }
}

std::optional<QString> windowJournal(const QString& folder, std::chrono::milliseconds wait)
{
    const std::optional<QByteArray> answer = ask(folder, journalRequest, QDeadlineTimer(wait));
    if (!answer || !answer->endsWith('\n'))
        return std::nullopt;
    return QString::fromUtf8(answer->chopped(1));
}

} // namespace pennaro

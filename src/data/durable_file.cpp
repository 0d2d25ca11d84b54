#include "data/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pennaro::durable {

namespace {

constexpr qint64 chunkSize = 1 << 20;

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason)
{
    throw std::runtime_error(
        (what + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason)
            .toStdString());
}

void step(const StepHook& hook, Step s)
{
    if (hook)
        hook(s);
}

#ifdef Q_OS_WIN
std::wstring native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }
#endif

} // namespace

QString partialName(const QString& target) { return target + QStringLiteral(".partial"); }

void syncFile(const QString& path)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(native(path).c_str(),
                                      GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr,
                                      OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail(QStringLiteral("cannot open"), path, qt_error_string());
    const bool flushed = FlushFileBuffers(handle);
    const QString reason = flushed ? QString() : qt_error_string();
    CloseHandle(handle);
    if (!flushed)
        fail(QStringLiteral("cannot flush"), path, reason);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot open"), path, qt_error_string());
    const bool flushed = ::fsync(fd) == 0;
    const QString reason = flushed ? QString() : qt_error_string();
    ::close(fd);
    if (!flushed)
        fail(QStringLiteral("cannot flush"), path, reason);
#endif
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    // NTFS journals its renames; a folder cannot be flushed through a plain handle.
    Q_UNUSED(folder);
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems refuse; the rename itself has happened either way
    ::close(fd);
#endif
}

void replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    if (!MoveFileExW(
            native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(QStringLiteral("cannot rename to ") + QDir::toNativeSeparators(to) + QStringLiteral(" from"),
             from,
             qt_error_string());
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("cannot rename to ") + to + QStringLiteral(" from"), from, qt_error_string());
#endif
}

void copyFile(const QString& source, const QString& target, const StepHook& hook)
{
    const QString temporary = partialName(target);
    try {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read"), source, in.errorString());
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("cannot write"), temporary, out.errorString());
        for (;;) {
            const QByteArray chunk = in.read(chunkSize);
            if (chunk.isEmpty()) {
                if (in.error() != QFileDevice::NoError)
                    fail(QStringLiteral("cannot read"), source, in.errorString());
                break;
            }
            if (out.write(chunk) != chunk.size())
                fail(QStringLiteral("cannot write"), temporary, out.errorString());
            step(hook, Step::copyChunk);
        }
        if (!out.flush())
            fail(QStringLiteral("cannot write"), temporary, out.errorString());
        out.close();
        step(hook, Step::syncCopy);
        syncFile(temporary);
        step(hook, Step::placeCopy);
        replaceFile(temporary, target);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    syncFolder(QFileInfo(target).absolutePath());
}

} // namespace pennaro::durable

/*
 * Copies a file so that its target changes in a single rename, and offers the flush and rename
 * steps on their own. copyFile() reads the source chunk by chunk into a NativeWriter on the
 * partial name, closes it, flushes it by path, renames it over the target and then flushes the
 * folder. That order is what the guarantee rests on: a rename ahead of the flush could leave the
 * target's name on unwritten data after a power cut. Failed system calls end in fail(), which
 * tells a full disk apart from other errors by the system's code.
 */
#include "data/durable_file.h"

#include "data/storage_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

// Upper limit of bytes held in memory at a time, 1,048,576; a source of 2.5 MiB takes three full
// or partial chunks and so three copyChunk steps.
constexpr qint64 chunkSize = 1 << 20;

// The system's code of the last failed call, read before anything else can change it.
int lastSystemError()
{
#ifdef Q_OS_WIN
    return int(GetLastError());
#else
    return errno;
#endif
}

// Callers that hold a system code pass it on, since only the code can turn the failure into
// DiskFullError; with the default 0 the reason text alone describes it.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason, int systemError = 0)
{
    // No room is no fault of the file: it is said as the full disk it is.
    if (isOutOfSpace(systemError))
        throw DiskFullError();
    throw std::runtime_error(
        (what + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason)
            .toStdString());
}

// The hook may throw, and the exception passes straight through to the caller. An empty hook is
// skipped because calling an empty std::function throws.
void step(const StepHook& hook, Step s)
{
    if (hook)
        hook(s);
}

#ifdef Q_OS_WIN
// The result is a temporary, so its c_str() holds only until the end of the full expression that
// makes the system call.
std::wstring native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }
#endif

// A new file written from the start, closed before it is flushed and renamed.
class NativeWriter
{
public:
    // Creates the file or cuts an existing one to zero length, so a partial file left by an
    // interrupted run is simply written over.
    explicit NativeWriter(const QString& path) : m_path(path)
    {
#ifdef Q_OS_WIN
        m_handle = CreateFileW(native(path).c_str(),
                               GENERIC_WRITE,
                               FILE_SHARE_READ,
                               nullptr,
                               CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) {
            const int code = lastSystemError();
            fail(QStringLiteral("cannot write"), path, qt_error_string(code), code);
        }
#else
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            const int code = lastSystemError();
            fail(QStringLiteral("cannot write"), path, qt_error_string(code), code);
        }
#endif
    }
    // Closes silently during unwinding; after a close() there is nothing left for it to do.
    ~NativeWriter() { release(); }
    NativeWriter(const NativeWriter&) = delete;
    NativeWriter& operator=(const NativeWriter&) = delete;

    void write(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        // The system may take fewer bytes than offered, so the loop goes on from where it stopped:
        // if 600,000 of 1,048,576 bytes are taken, the next call offers the other 448,576.
        while (left > 0) {
#ifdef Q_OS_WIN
            DWORD written = 0;
            // WriteFile takes a 32-bit length, so one call is held to 1 GiB.
            const DWORD part = DWORD(std::min<qint64>(left, 1 << 30));
            if (!WriteFile(m_handle, data, part, &written, nullptr) || written == 0) {
                const int code = lastSystemError();
                fail(QStringLiteral("cannot write"), m_path, qt_error_string(code), code);
            }
#else
            const ssize_t written = ::write(m_fd, data, size_t(left));
            // A signal arrived before any byte was written; the same bytes are offered again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write that stops short at a file size limit ends with no error code: the next
                // one says why.
                const int code = written < 0 ? lastSystemError() : ENOSPC;
                fail(QStringLiteral("cannot write"), m_path, qt_error_string(code), code);
            }
#endif
            data += written;
            left -= qint64(written);
        }
    }

    // Unlike the destructor, this reports a failed close, which can be where a delayed write error
    // first shows. The handle is forgotten before the result is checked, so the destructor cannot
    // close it a second time.
    void close()
    {
#ifdef Q_OS_WIN
        const bool closed = CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
#else
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
#endif
        if (!closed) {
            const int code = lastSystemError();
            fail(QStringLiteral("cannot write"), m_path, qt_error_string(code), code);
        }
    }

private:
    void release()
    {
#ifdef Q_OS_WIN
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
#else
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#endif
    }

    QString m_path;
#ifdef Q_OS_WIN
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
#endif
};

} // namespace

// The suffix keeps the temporary file in the target's own folder, hence on the same file system,
// which a rename needs. Two copies to one target would share this name and must not overlap.
QString partialName(const QString& target) { return target + QStringLiteral(".partial"); }

void syncFile(const QString& path)
{
#ifdef Q_OS_WIN
    // FlushFileBuffers needs a handle with write access, even though nothing is written here.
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
    // Code and text are taken before the handle is closed, because closing may overwrite the last
    // error.
    const int code = flushed ? 0 : lastSystemError();
    const QString reason = flushed ? QString() : qt_error_string(code);
    CloseHandle(handle);
    if (!flushed)
        fail(QStringLiteral("cannot flush"), path, reason, code);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot open"), path, qt_error_string());
    const bool flushed = ::fsync(fd) == 0;
    const int code = flushed ? 0 : lastSystemError();
    const QString reason = flushed ? QString() : qt_error_string(code);
    ::close(fd);
    if (!flushed)
        fail(QStringLiteral("cannot flush"), path, reason, code);
#endif
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    // NTFS journals its renames; a folder cannot be flushed through a plain handle.
    Q_UNUSED(folder);
#else
    // On POSIX systems flushing a file does not cover its name in the folder, so the folder is
    // flushed separately. This is best effort: a folder that cannot be opened is passed over.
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
    // Without the flag that allows copying, a move to another volume fails instead of turning into
    // a copy that could stop halfway.
    if (!MoveFileExW(
            native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int code = lastSystemError();
        fail(QStringLiteral("cannot rename to ") + QDir::toNativeSeparators(to) + QStringLiteral(" from"),
             from,
             qt_error_string(code),
             code);
    }
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int code = lastSystemError();
        fail(QStringLiteral("cannot rename to ") + to + QStringLiteral(" from"),
             from,
             qt_error_string(code),
             code);
    }
#endif
}

void copyFile(const QString& source, const QString& target, const StepHook& hook)
{
    const QString temporary = partialName(target);
    try {
        // The reader and writer live inside the try block, so both are closed before the handler
        // runs; Windows would refuse to delete the partial file while the writer held it.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read"), source, in.errorString());
        // Written through the system's own calls, so that a write without room is known by its code.
        NativeWriter out(temporary);
        for (;;) {
            const QByteArray chunk = in.read(chunkSize);
            // An empty chunk means either the end or a read error, and only error() tells which.
            // An empty source ends here at once and still yields an empty target.
            if (chunk.isEmpty()) {
                if (in.error() != QFileDevice::NoError)
                    fail(QStringLiteral("cannot read"), source, in.errorString());
                break;
            }
            out.write(chunk);
            step(hook, Step::copyChunk);
        }
        // Must come before syncFile(): on Windows the writer shares the file for reading only, so
        // opening it again with write access would fail.
        out.close();
        step(hook, Step::syncCopy);
        syncFile(temporary);
        step(hook, Step::placeCopy);
        replaceFile(temporary, target);
    } catch (...) {
        // Reached for a throwing hook as well as for a failed call; the rethrow keeps the
        // exception's type, so DiskFullError arrives as such.
        QFile::remove(temporary);
        throw;
    }
    // Outside the try block, as the target is already in place and there is no partial file left
    // to remove.
    syncFolder(QFileInfo(target).absolutePath());
}

} // namespace pennaro::durable

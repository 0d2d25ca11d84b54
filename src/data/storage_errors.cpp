#include "data/storage_errors.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace pennaro {

// The one place that knows each platform's codes for a write without room.
bool isOutOfSpace(int systemError)
{
#ifdef Q_OS_WIN
    constexpr int diskQuotaExceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack
    return systemError == ERROR_DISK_FULL || systemError == ERROR_HANDLE_DISK_FULL ||
           systemError == diskQuotaExceeded || systemError == ERROR_FILE_TOO_LARGE;
#else
    return systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT;
#endif
}

namespace {

// The system's code of the connection's last failed file operation. SQLite's own record of it can be
// overwritten by the calls that undo the failed statement; the journal file keeps its last one.
int systemErrorOf(sqlite3* handle)
{
    if (const int code = sqlite3_system_errno(handle); isOutOfSpace(code))
        return code;
    int fileError = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError) == SQLITE_OK)
        return fileError;
    return 0;
}

} // namespace

std::exception_ptr storageFailureOf(int resultCode, sqlite3* handle)
{
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
        return std::make_exception_ptr(JournalBusyError());
    case SQLITE_FULL:
        return std::make_exception_ptr(DiskFullError());
    case SQLITE_IOERR:
        // A write cut short by a file size limit fails as an I/O error with the system's own reason.
        if (handle && isOutOfSpace(systemErrorOf(handle)))
            return std::make_exception_ptr(DiskFullError());
        break;
    default:
        break;
    }
    return nullptr;
}

std::exception_ptr classifyStorageFailure(std::exception_ptr failure, sqlite3* handle)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const StorageError&) {
        return failure;
    } catch (const SQLite::Exception& error) {
        if (std::exception_ptr storage = storageFailureOf(error.getErrorCode(), handle))
            return storage;
    } catch (...) {
    }
    return failure;
}

QString failureText(const QString& prefix, const std::exception& error)
{
    const QString reason = QString::fromUtf8(error.what());
    if (dynamic_cast<const StorageError*>(&error))
        return reason;
    return prefix + QStringLiteral("：") + reason;
}

} // namespace pennaro

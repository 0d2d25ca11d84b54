#pragma once

// Failures of a write that the user can do something about: another program holds the journal, or
// the disk is full. Every screen and the command line show their one message; whatever was being
// written was not stored (SQLite undoes the statement or the transaction, a file copy leaves its
// target as it was).

#include <QString>

#include <exception>
#include <stdexcept>

struct sqlite3;

namespace pennaro {

namespace storage_message {
inline const QString busy = QStringLiteral("交易紀錄正被另一個程式使用，請稍後再試");
inline const QString diskFull = QStringLiteral("磁碟空間不足，這次的變更沒有寫入");
} // namespace storage_message

// The base of both: what() is the message to show as it is.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Another process kept its lock on the journal longer than every connection waits for it.
class JournalBusyError : public StorageError
{
public:
    JournalBusyError() : StorageError(storage_message::busy) {}
};

// The disk (or the process's file size limit) had no room for the write.
class DiskFullError : public StorageError
{
public:
    DiskFullError() : StorageError(storage_message::diskFull) {}
};

// How long every connection of the program waits for another process's lock on the journal.
inline constexpr int journalBusyTimeoutMs = 5000;

// True when a system error code (errno, or GetLastError on Windows) says there was no room to write:
// a full disk, a full quota, or a file grown past the size the process may write.
bool isOutOfSpace(int systemError);

// The failure as one of the errors above when it is one of them, otherwise unchanged. `handle` is the
// connection that failed, when known: SQLite keeps the system's own error code of its last failed
// file operation there.
std::exception_ptr classifyStorageFailure(std::exception_ptr failure, sqlite3* handle = nullptr);
// The same for an SQLite result code of `handle` (which may be null); none when it is neither.
std::exception_ptr storageFailureOf(int resultCode, sqlite3* handle);

// What a screen shows for a failed action: the storage message alone, or prefix + "：" + the reason.
QString failureText(const QString& prefix, const std::exception& error);

} // namespace pennaro

#pragma once

// A zip archive held in memory (an .xlsx workbook), read through minizip. Inflated data is counted as
// it comes out, against a limit for each entry and one for the whole archive: an archive that
// inflates without end (a zip bomb) stops at the limit instead of filling the memory. The sizes the
// archive's headers claim are only used to refuse an entry early, never trusted to be true.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pennaro {

class ZipArchive
{
public:
    enum class Failure {
        none,
        damaged,   // not a zip archive, or an entry does not inflate to what its checksum says
        tooLarge,  // an entry, or the archive as a whole, inflates past its limit
        encrypted, // an entry needs a password
    };
    static constexpr qint64 kEntryLimit = qint64(200) * 1024 * 1024;
    static constexpr qint64 kArchiveLimit = 5 * kEntryLimit;

    // The bytes must outlive the archive.
    explicit ZipArchive(QByteArrayView bytes, qint64 entryLimit = kEntryLimit,
                        qint64 archiveLimit = kArchiveLimit);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Entry names compare without regard to case, as the workbook format asks.
    bool contains(const QString& name);
    // Hands the entry's inflated bytes to `sink` a piece at a time, until the end or until `sink`
    // returns false. False when the entry is missing (failure() stays none), damaged, encrypted or
    // too large, or when `sink` stopped it.
    bool read(const QString& name, const std::function<bool(QByteArrayView)>& sink);
    // The whole entry, for the small parts of a workbook; nothing when read() would give false.
    std::optional<QByteArray> readAll(const QString& name);
    // Why the last read, or the opening, failed.
    Failure failure() const { return m_failure; }

    struct Memory; // the bytes and the read position, as minizip's reading functions see them

private:
    std::unique_ptr<Memory> m_memory;
    void* m_zip = nullptr;
    qint64 m_entryLimit;
    qint64 m_archiveLeft;
    Failure m_failure = Failure::none;
};

} // namespace pennaro

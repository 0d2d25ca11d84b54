/*
 * Serves named entries of a zip archive from a byte view, by giving minizip a table of callbacks
 * that read, seek and tell on a shared Memory. The constructor fills that table and opens the
 * archive; read() then locates an entry, checks its header, inflates it in pieces to the caller's
 * sink and closes it, and readAll() is a read() whose sink appends. The archive has one read
 * position and one current entry, so calls on the same object must not overlap.
 */
#include "domain/csv/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace pennaro {

// minizip reads through these functions, so the archive never has to be a file on disk.
struct ZipArchive::Memory {
    QByteArrayView bytes;
    qint64 pos = 0;
};

namespace {

using Memory = ZipArchive::Memory;

Memory* memoryOf(voidpf stream) { return static_cast<Memory*>(stream); }

voidpf openMemory(voidpf opaque, const void*, int) { return opaque; }

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    Memory* m = memoryOf(stream);
    // Near the end a read is cut short: with 100 bytes and pos at 90, a request for 32 copies 10,
    // and the next one returns 0.
    const qint64 n = std::clamp<qint64>(m->bytes.size() - m->pos, 0, qint64(size));
    if (n > 0)
        std::memcpy(buffer, m->bytes.data() + m->pos, std::size_t(n));
    m->pos += n;
    return uLong(n);
}

uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf, voidpf stream) { return ZPOS64_T(memoryOf(stream)->pos); }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Memory* m = memoryOf(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes.size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // Checked while still unsigned, so the cast below cannot turn a huge offset negative. With 100
    // bytes and pos at 40, an offset of 60 from the current position lands on 100, the end, which
    // is allowed; 61 is refused and pos stays.
    if (offset > ZPOS64_T(m->bytes.size()))
        return -1;
    const qint64 target = base + qint64(offset);
    if (target < 0 || target > m->bytes.size())
        return -1;
    m->pos = target;
    return 0;
}

// Nothing to free: the stream is the Memory that the ZipArchive owns.
int closeMemory(voidpf, voidpf) { return 0; }

int memoryError(voidpf, voidpf) { return 0; }

constexpr int kCaseInsensitive = 2;
constexpr uLong kEncryptedFlag = 1;
constexpr qsizetype kPiece = 256 * 1024;

} // namespace

ZipArchive::ZipArchive(QByteArrayView bytes, qint64 entryLimit, qint64 archiveLimit)
    : m_memory(std::make_unique<Memory>()), m_entryLimit(entryLimit), m_archiveLeft(archiveLimit)
{
    m_memory->bytes = bytes;
    zlib_filefunc64_def io{};
    io.zopen64_file = openMemory;
    io.zread_file = readMemory;
    io.zwrite_file = writeMemory;
    io.ztell64_file = tellMemory;
    io.zseek64_file = seekMemory;
    io.zclose_file = closeMemory;
    io.zerror_file = memoryError;
    io.opaque = m_memory.get();
    m_zip = unzOpen2_64("", &io);
    if (!m_zip)
        m_failure = Failure::damaged;
}

ZipArchive::~ZipArchive()
{
    // Runs before m_memory is destroyed, so the stream minizip closes still exists.
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::contains(const QString& name)
{
    return m_zip && unzLocateFile(m_zip, name.toUtf8().constData(), kCaseInsensitive) == UNZ_OK;
}

bool ZipArchive::read(const QString& name, const std::function<bool(QByteArrayView)>& sink)
{
    if (!m_zip)
        return false;
    // Clears the result of an earlier read, so that a missing entry returns false with none.
    m_failure = Failure::none;
    if (unzLocateFile(m_zip, name.toUtf8().constData(), kCaseInsensitive) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        m_failure = Failure::damaged;
        return false;
    }
    if (info.flag & kEncryptedFlag) {
        m_failure = Failure::encrypted;
        return false;
    }
    // The smaller limit decides: with 200 MiB for an entry but 50 MiB left for the archive, a
    // claimed 60 MiB is refused before inflating.
    if (info.uncompressed_size > ZPOS64_T(std::min(m_entryLimit, m_archiveLeft))) {
        m_failure = Failure::tooLarge;
        return false;
    }
    if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
        m_failure = Failure::damaged;
        return false;
    }
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    while (true) {
        const int n = unzReadCurrentFile(m_zip, piece.data(), unsigned(piece.size()));
        if (n < 0) {
            m_failure = Failure::damaged;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        // Never given back, so an entry read twice counts twice, as when parsePart falls back to
        // parseWhole.
        m_archiveLeft -= n;
        if (total > m_entryLimit || m_archiveLeft < 0) {
            m_failure = Failure::tooLarge;
            ok = false;
            break;
        }
        if (!sink(QByteArrayView(piece.constData(), n))) {
            ok = false;
            break;
        }
    }
    // Only an entry read to its end has its checksum compared.
    const int closed = unzCloseCurrentFile(m_zip);
    // The sink has already had every byte when a checksum mismatch shows, so a caller must drop
    // what it gathered when read() returns false.
    if (ok && closed != UNZ_OK) {
        m_failure = Failure::damaged;
        ok = false;
    }
    return ok;
}

std::optional<QByteArray> ZipArchive::readAll(const QString& name)
{
    QByteArray all;
    if (!read(name, [&all](QByteArrayView piece) {
            all.append(piece);
            return true;
        }))
        return std::nullopt;
    return all;
}

} // namespace pennaro

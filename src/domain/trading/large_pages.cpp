#include "domain/trading/large_pages.h"

#include <QIODevice>

#include <cstdint>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace pennaro {

void adviseLargePages(const void* data, std::size_t bytes)
{
#ifdef __linux__
    // Only whole large pages inside the block: the advice applies to the pages it names, and the
    // block's ends may share pages with other allocations.
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(largePage - 1);
    if (data != nullptr && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void returnFreeMemory()
{
#if defined(__linux__) && defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QByteArray readAllLarge(QIODevice& device)
{
    const qint64 left = device.isSequential() ? -1 : device.size() - device.pos();
    if (left < (qint64(1) << 20))
        return device.readAll();
    QByteArray bytes(left, Qt::Uninitialized);
    adviseLargePages(bytes.constData(), std::size_t(left));
    qint64 done = 0;
    while (done < left) {
        const qint64 n = device.read(bytes.data() + done, left - done);
        if (n <= 0)
            break; // an error, which the device keeps, or a file that shrank meanwhile
        done += n;
    }
    bytes.truncate(done);
    if (done == left)
        bytes += device.readAll(); // a file that grew meanwhile
    return bytes;
}

} // namespace pennaro

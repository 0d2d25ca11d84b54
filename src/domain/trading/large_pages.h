#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

class QIODevice;

namespace pennaro {

// Asks the system to back a large block with large memory pages where it can (Linux's transparent
// huge pages), so that filling a million records takes a few hundred page faults instead of tens of
// thousands. Only a hint: elsewhere, or for a small block, nothing happens.
void adviseLargePages(const void* data, std::size_t bytes);

// Room for `count` elements at once, advised as above.
template <class T>
void reserveLarge(std::vector<T>& list, std::size_t count)
{
    list.reserve(count);
    adviseLargePages(list.data(), list.capacity() * sizeof(T));
}

// Gives memory the program has freed back to the system where the allocator keeps it: glibc keeps the
// freed small blocks of millions of rows (a long file's cells) mapped until asked. Takes a moment: call
// it off the interface thread, after a large release. Nothing happens elsewhere.
void returnFreeMemory();

// What device.readAll() gives; a long file is read straight into a buffer of its size, advised as
// above. A read error is left on the device, as readAll() leaves it.
QByteArray readAllLarge(QIODevice& device);

} // namespace pennaro

#pragma once

#include <cstddef>
#include <vector>

namespace pennaro {

// Asks the system to back a large block with large memory pages where it can (Linux's transparent
// huge pages), so that filling a million records takes a few hundred page faults instead of tens of
// thousands. Only a hint: elsewhere, or for a small block, nothing happens.
void adviseLargePages(const void *data, std::size_t bytes);

// Room for `count` elements at once, advised as above.
template <class T>
void reserveLarge(std::vector<T> &list, std::size_t count) {
    list.reserve(count);
    adviseLargePages(list.data(), list.capacity() * sizeof(T));
}

}  // namespace pennaro

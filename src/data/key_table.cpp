#include "data/key_table.h"

#include "domain/trading/large_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace pennaro {

namespace {

// Large enough for large pages to pay: a million keys fill a few dozen of these.
constexpr std::size_t blockBytes = std::size_t(8) << 20;

} // namespace

void KeyTable::FreeSlots::operator()(Slot* table) const { std::free(table); }

KeyTable::KeyTable(std::size_t expected)
{
    // At most three quarters full. The slots come zeroed from calloc, which leaves the pages of a large
    // table untouched until a key lands on them.
    std::size_t capacity = 16;
    while (capacity / 4 * 3 < expected)
        capacity *= 2;
    m_slots.reset(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
    if (!m_slots)
        throw std::bad_alloc();
    adviseLargePages(m_slots.get(), capacity * sizeof(Slot));
    m_mask = capacity - 1;
}

std::uint64_t KeyTable::hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::size_t KeyTable::slotOf(std::uint64_t hash, std::string_view key, bool& found) const
{
    const auto tag = std::uint32_t(hash >> 32);
    for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
        const Slot& s = m_slots[slot];
        if (!s.bytes) {
            found = false;
            return slot;
        }
        if (s.tag == tag && s.length == key.size() && std::memcmp(s.bytes, key.data(), key.size()) == 0) {
            found = true;
            return slot;
        }
    }
}

KeyTable::Probe KeyTable::probe(std::string_view key) const
{
    Probe p;
    p.hash = hashOf(key);
    p.slot = slotOf(p.hash, key, p.found);
    return p;
}

void KeyTable::add(const Probe& where, std::string_view key)
{
    if (where.found)
        return;
    if (key.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a key over 4 GiB");
    std::size_t slot = where.slot;
    if ((m_count + 1) > (m_mask + 1) / 4 * 3) {
        grow();
        bool found = false;
        slot = slotOf(where.hash, key, found);
    }
    m_slots[slot] = Slot{copy(key), std::uint32_t(key.size()), std::uint32_t(where.hash >> 32)};
    ++m_count;
}

const char* KeyTable::copy(std::string_view key)
{
    // An empty key still needs a non-null place, as null marks an empty slot.
    const std::size_t size = std::max<std::size_t>(key.size(), 1);
    if (size > m_freeBytes) {
        const std::size_t bytes = std::max(size, blockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        adviseLargePages(m_blocks.back().get(), bytes);
        m_free = m_blocks.back().get();
        m_freeBytes = bytes;
    }
    char* at = m_free;
    if (!key.empty())
        std::memcpy(at, key.data(), key.size());
    m_free += size;
    m_freeBytes -= size;
    return at;
}

void KeyTable::grow()
{
    const std::size_t capacity = (m_mask + 1) * 2;
    std::unique_ptr<Slot[], FreeSlots> table(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
    if (!table)
        throw std::bad_alloc();
    adviseLargePages(table.get(), capacity * sizeof(Slot));
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i <= m_mask; ++i) {
        const Slot& s = m_slots[i];
        if (!s.bytes)
            continue;
        // The table keeps only the hash's upper half; the place needs the whole hash again.
        std::size_t slot = hashOf({s.bytes, s.length}) & mask;
        while (table[slot].bytes)
            slot = (slot + 1) & mask;
        table[slot] = s;
    }
    m_slots = std::move(table);
    m_mask = mask;
}

} // namespace pennaro

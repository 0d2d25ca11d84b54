#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pennaro {

// A set of byte strings built for millions of look-ups in a row: the keys' bytes are copied into large
// blocks, and an open-addressed table holds each key's hash and place. A look-up costs a probe or two
// and, only when the hashes agree, one comparison of the bytes; adding a key allocates nothing but a
// new block now and then. Keys are compared byte for byte, so it answers as a set of std::string would.
class KeyTable
{
public:
    // Room for `expected` keys without growing; it grows past that.
    explicit KeyTable(std::size_t expected = 0);

    // Where a key is, or would go: pass it to add() to store the key, before any other key is added.
    struct Probe {
        std::uint64_t hash = 0;
        std::size_t slot = 0;
        bool found = false;
    };
    Probe probe(std::string_view key) const;
    bool contains(std::string_view key) const { return probe(key).found; }
    // Stores the key at the place its probe found; a found key is left as it is.
    void add(const Probe& where, std::string_view key);
    void insert(std::string_view key) { add(probe(key), key); }

    std::size_t size() const { return m_count; }

private:
    struct Slot {
        const char* bytes; // null: empty
        std::uint32_t length;
        std::uint32_t tag; // the hash's upper half, compared before the bytes
    };
    struct FreeSlots {
        void operator()(Slot* table) const;
    };

    static std::uint64_t hashOf(std::string_view key);
    std::size_t slotOf(std::uint64_t hash, std::string_view key, bool& found) const;
    const char* copy(std::string_view key);
    void grow();

    std::unique_ptr<Slot[], FreeSlots> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr; // the unused end of the last block
    std::size_t m_freeBytes = 0;
};

} // namespace pennaro

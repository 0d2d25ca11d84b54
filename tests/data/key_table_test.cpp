#include "data/key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace pennaro;

// Against a std::set of the same strings: many keys past the room it was made for (so it grows
// several times), keys that differ in one byte or only in length, the empty key, bytes of every value
// and keys longer than a block of its store.
TEST(KeyTable, AnswersAsASetOfStringsWouldThroughGrowth)
{
    std::mt19937 random(7);
    std::vector<std::string> keys = {"",
                                     std::string(1, '\0'),
                                     std::string(2, '\0'),
                                     "ORD1",
                                     "ORD10",
                                     "ORD1 ",
                                     std::string(9 << 20, 'x'),
                                     std::string(9 << 20, 'x') + "y"};
    for (int i = 0; i < 30000; ++i) {
        std::string key(std::size_t(random() % 70), '\0');
        for (char& c : key)
            c = char(random() % 4 ? 'a' + random() % 3 : random() % 256); // close keys
        keys.push_back(key);
    }
    KeyTable table(100);
    std::set<std::string> reference;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        const KeyTable::Probe probe = table.probe(key);
        ASSERT_EQ(probe.found, reference.contains(key)) << i;
        // Only every other new key is added, so later probes also meet keys that were looked for only.
        if (i % 2 == 0) {
            table.add(probe, key);
            reference.insert(key);
        }
    }
    EXPECT_EQ(table.size(), reference.size());
    for (const std::string& key : keys)
        EXPECT_EQ(table.contains(key), reference.contains(key));
    table.insert(keys.front()); // already there
    EXPECT_EQ(table.size(), reference.size());
}

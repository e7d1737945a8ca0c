#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalis {

// The 64-bit hashes of message keys the log reader has counted, in one flat open-addressed
// table: a lookup touches a slot or two next to each other, and adding a key allocates only when
// the table doubles. A full scan looks up every assistant message, so this stays cheap.
class MessageKeySet {
public:
    size_t size() const { return size_; }
    bool contains(int64_t key) const;
    // True when the key was not in the set.
    bool insert(int64_t key);
    // Forgets the keys, keeping the table's room.
    void clear();

private:
    size_t slotOf(uint64_t key) const;
    // Makes room for `count` keys in all.
    void reserve(size_t count);

    // A slot holding 0 is empty, so the key 0 is kept aside.
    std::vector<uint64_t> slots_;
    unsigned shift_ = 64; // 64 − log2 of the slot count
    size_t size_ = 0;
    bool hasZero_ = false;
};

} // namespace orvalis

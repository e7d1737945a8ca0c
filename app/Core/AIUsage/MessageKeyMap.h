#pragma once

#include "app/Core/AIUsage/AIUsageRecords.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvalis {

// The 64-bit hashes of message keys the log reader has counted, each with the counts it was
// counted with, in one flat open-addressed table: a lookup touches a slot or two next to each
// other, and adding a key allocates only when the table doubles. A full scan looks up every
// assistant message, so this stays cheap.
class MessageKeyMap {
public:
    size_t size() const { return size_; }
    // The key's counts; null when the key is not in the map. Valid until the next insert.
    AIUsageCounts* find(int64_t key);
    // The key's counts, zero when it was not in the map, and whether it was added now. Valid
    // until the next insert.
    std::pair<AIUsageCounts*, bool> insert(int64_t key);
    // Forgets the keys, keeping the table's room.
    void clear();

private:
    size_t slotOf(uint64_t key) const;
    // Makes room for `count` keys in all.
    void reserve(size_t count);

    // A slot holding 0 is empty, so the key 0 is kept aside. `counts_` runs beside `slots_`.
    std::vector<uint64_t> slots_;
    std::vector<AIUsageCounts> counts_;
    unsigned shift_ = 64; // 64 − log2 of the slot count
    size_t size_ = 0;
    bool hasZero_ = false;
    AIUsageCounts zeroCounts_;
};

} // namespace orvalis

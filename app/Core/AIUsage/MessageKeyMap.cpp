/*
 * Keeps counts per 64-bit key in a linear-probing table of a power-of-two size, at least 1024
 * slots and at most half full, with key 0 held in separate fields. find only probes; insert grows
 * the table first when needed, and reserve rebuilds it by inserting each old key again with its
 * counts.
 */
#include "app/Core/AIUsage/MessageKeyMap.h"

#include <algorithm>

namespace orvalis {

namespace {

constexpr size_t smallestTable = 1024;

} // namespace

size_t MessageKeyMap::slotOf(uint64_t key) const
{
    // The keys are hashes of similar texts already; the finisher of a 64-bit mixer spreads every
    // bit of them over the slot number.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    // The top bits pick the slot: with 1024 slots shift_ is 54, leaving 10 bits, 0 to 1023.
    return size_t(key >> shift_);
}

AIUsageCounts* MessageKeyMap::find(int64_t signedKey)
{
    const auto key = uint64_t(signedKey);
    if (key == 0) return hasZero_ ? &zeroCounts_ : nullptr;
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return &counts_[slot];
        if (slots_[slot] == 0) return nullptr;
    }
}

std::pair<AIUsageCounts*, bool> MessageKeyMap::insert(int64_t signedKey)
{
    const auto key = uint64_t(signedKey);
    if (key == 0) {
        const bool added = !hasZero_;
        if (added) {
            hasZero_ = true;
            zeroCounts_ = {};
            ++size_;
        }
        return {&zeroCounts_, added};
    }
    // The first nonzero key creates 1024 slots; adding a 513th key grows them to 2048, even if
    // that key turns out to be present already.
    if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return {&counts_[slot], false};
        if (slots_[slot] == 0) {
            slots_[slot] = key;
            counts_[slot] = {};
            ++size_;
            return {&counts_[slot], true};
        }
    }
}

void MessageKeyMap::clear()
{
    // counts_ keep their old values, but insert zeroes a slot's counts when it takes the slot.
    std::fill(slots_.begin(), slots_.end(), 0);
    size_ = 0;
    hasZero_ = false;
}

void MessageKeyMap::reserve(size_t count)
{
    // At most half full, so runs of taken slots stay short.
    size_t slotCount = std::max(smallestTable, slots_.size());
    while (2 * count > slotCount) slotCount *= 2;
    if (slotCount == slots_.size()) return;
    std::vector<uint64_t> oldSlots = std::move(slots_);
    std::vector<AIUsageCounts> oldCounts = std::move(counts_);
    slots_.assign(slotCount, 0);
    counts_.assign(slotCount, {});
    shift_ = unsigned(64 - __builtin_ctzll(slotCount));
    // The reinserts recount size_ and never grow the table again, as 2 × count fits the new slot
    // count.
    size_ = hasZero_ ? 1 : 0;
    for (size_t slot = 0; slot < oldSlots.size(); ++slot)
        if (oldSlots[slot] != 0) *insert(int64_t(oldSlots[slot])).first = oldCounts[slot];
}

} // namespace orvalis

/*
 * Keeps 64-bit keys in a linear-probing table like MessageKeyMap's, without counts: a power-of-two
 * size of at least 1024 slots, at most half full, with key 0 marked by a flag. contains only
 * reads; insert grows the table first when needed, and reserve rebuilds it by inserting every old
 * key again.
 */
#include "app/Core/AIUsage/MessageKeySet.h"

#include <algorithm>

namespace orvalis {

namespace {

constexpr size_t smallestTable = 1024;

} // namespace

size_t MessageKeySet::slotOf(uint64_t key) const
{
    // The keys are hashes of similar texts already; the finisher of a 64-bit mixer spreads every
    // bit of them over the slot number.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return size_t(key >> shift_);
}

bool MessageKeySet::contains(int64_t signedKey) const
{
    const auto key = uint64_t(signedKey);
    if (key == 0) return hasZero_;
    // Before the first nonzero insert there are no slots, and slotOf needs them, since shift_ is
    // still 64.
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return true;
        if (slots_[slot] == 0) return false;
    }
}

bool MessageKeySet::insert(int64_t signedKey)
{
    const auto key = uint64_t(signedKey);
    if (key == 0) {
        if (hasZero_) return false;
        hasZero_ = true;
        ++size_;
        return true;
    }
    // Growth happens before probing, at the 513th key of 1024 slots, even when the key is already
    // present.
    if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return false;
        if (slots_[slot] == 0) {
            slots_[slot] = key;
            ++size_;
            return true;
        }
    }
}

void MessageKeySet::clear()
{
    std::fill(slots_.begin(), slots_.end(), 0);
    size_ = 0;
    hasZero_ = false;
}

void MessageKeySet::reserve(size_t count)
{
    // At most half full, so runs of taken slots stay short.
    size_t slotCount = std::max(smallestTable, slots_.size());
    while (2 * count > slotCount) slotCount *= 2;
    if (slotCount == slots_.size()) return;
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(slotCount, 0);
    shift_ = unsigned(64 - __builtin_ctzll(slotCount));
    // The zero key lies outside the table, so the recount starts from 1 when it is held.
    size_ = hasZero_ ? 1 : 0;
    for (const uint64_t key : old)
        if (key != 0) insert(int64_t(key));
}

} // namespace orvalis

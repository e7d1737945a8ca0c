#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

// Byte searches that decide which log lines are worth decoding. One pass over a line finds where
// it ends and where each of a few needles first occurs in it, so no byte is looked at twice.
namespace orvalis::NeedleSearch {

// Up to four needles looked for together. A needle shorter than two bytes or holding a line feed
// is never found; the views must outlive the set.
//
// The vector searches look for one two-byte anchor that every needle holds (for keys of compact
// JSON, `":`), followed by a byte one of the needles has there, and check the needles only
// around those places. A set whose needles share no two bytes is searched byte by byte.
class NeedleSet {
public:
    static constexpr size_t capacity = 4;

    struct Anchor {
        std::array<char, 2> bytes{};
        std::array<size_t, capacity> offset{}; // where the anchor sits in each needle
        std::array<char, capacity> follows{};  // the bytes that come after it, without repeats
        size_t followCount = 0;                // none when a needle ends with the anchor
    };

    constexpr NeedleSet(std::initializer_list<std::string_view> needles)
    {
        for (const std::string_view needle : needles) {
            if (count_ == capacity) break;
            searchable_[count_] = needle.size() >= 2 && needle.find('\n') == std::string_view::npos;
            needles_[count_++] = needle;
        }
        chooseAnchor();
    }

    size_t size() const { return count_; }
    std::string_view operator[](size_t index) const { return needles_[index]; }
    constexpr bool isSearchable(size_t index) const { return index < count_ && searchable_[index]; }
    const std::optional<Anchor>& anchor() const { return anchor_; }

private:
    // Letters, digits and blanks are common in any text; punctuation is rarer.
    static constexpr int commonness(char byte)
    {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == ' ';
    }

    // Of the two-byte pieces of the first searchable needle that all searchable needles hold,
    // the first of the least common.
    constexpr void chooseAnchor()
    {
        size_t lead = 0;
        while (lead < count_ && !isSearchable(lead)) ++lead;
        if (lead == count_) return;
        int bestCommonness = 3;
        for (size_t at = 0; at + 1 < needles_[lead].size(); ++at) {
            const std::string_view pair = needles_[lead].substr(at, 2);
            Anchor candidate{{pair[0], pair[1]}, {}, {}, 0};
            bool everywhere = true;
            bool anyFollower = true;
            for (size_t index = 0; index < count_ && everywhere; ++index) {
                if (!isSearchable(index)) continue;
                const size_t offset = needles_[index].find(pair);
                everywhere = offset != std::string_view::npos;
                if (!everywhere) break;
                candidate.offset[index] = offset;
                if (offset + 2 >= needles_[index].size()) {
                    anyFollower = false;
                    continue;
                }
                const char follower = needles_[index][offset + 2];
                bool known = false;
                for (size_t seen = 0; seen < candidate.followCount; ++seen) known = known || candidate.follows[seen] == follower;
                if (!known) candidate.follows[candidate.followCount++] = follower;
            }
            const int pairCommonness = commonness(pair[0]) + commonness(pair[1]);
            if (!everywhere || pairCommonness >= bestCommonness) continue;
            if (!anyFollower) candidate.followCount = 0;
            anchor_ = candidate;
            bestCommonness = pairCommonness;
        }
    }

    std::array<std::string_view, capacity> needles_{};
    std::array<bool, capacity> searchable_{};
    size_t count_ = 0;
    std::optional<Anchor> anchor_;
};

// What one pass over the start of some bytes found.
struct LineScan {
    // The offset of the first line feed, or the size of the bytes when there is none.
    size_t end = 0;
    // The offset of each needle's first occurrence before `end`, in the order of the set.
    std::array<std::optional<size_t>, NeedleSet::capacity> found;

    bool operator==(const LineScan&) const = default;
};

// How many positions one step of the search compares at once. `bytewise` is the portable search
// every other width must agree with.
enum class Width { bytewise = 1, x32 = 32, x64 = 64 };

// The widest width this processor runs.
Width widest();

// Scans `bytes` up to their first line feed, noting each needle's first occurrence. Without a
// width, the widest the processor runs; a width it lacks runs as the next narrower one.
LineScan scanLine(const NeedleSet& needles, std::string_view bytes);
LineScan scanLine(const NeedleSet& needles, std::string_view bytes, Width width);

} // namespace orvalis::NeedleSearch

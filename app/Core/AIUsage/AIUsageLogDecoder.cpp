#include "app/Core/AIUsage/AIUsageLogDecoder.h"

#include "app/Core/AIUsage/AIUsageScanner.h"
#include "app/Core/AIUsage/NeedleSearch.h"
#include "platform/LogFiles.h"

#include <algorithm>
#include <cstring>

namespace orvalis {

namespace {

constexpr int64_t chunkBytes = int64_t(1) << 20;
constexpr size_t linePadding = AIUsageScanner::linePadding;

} // namespace

// A line not yet ended by a line feed, kept between reads, with room behind it for the
// parser's padding.
class AIUsageLogDecoder::LineBuffer {
public:
    size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }

    void append(const char* bytes, size_t count)
    {
        if (size_ + count + linePadding > capacity_) {
            const size_t capacity = std::max(2 * capacity_, size_ + count + linePadding);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        std::memcpy(data_.get() + size_, bytes, count);
        size_ += count;
    }
    // Forgets the bytes; a large buffer is given back.
    void clear()
    {
        size_ = 0;
        if (capacity_ > size_t(4 * chunkBytes)) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

AIUsageLogFile AIUsageLogDecoder::decode(const QString& path, int64_t offset, AITool tool)
{
    AIUsageLogFile file;
    file.offset = offset;
    const LogFiles::Reader reader(path);
    if (!reader.isOpen()) return file;
    if (!chunk_) {
        // One chunk with room behind it for the parser's padding, so lines are decoded in place.
        chunk_.reset(new char[size_t(chunkBytes) + linePadding]);
        std::memset(chunk_.get() + chunkBytes, 0, linePadding);
    }
    char* const data = chunk_.get();
    const NeedleSearch::NeedleSet& toolNeedles = needles(tool);
    LineBuffer carry;
    bool skipping = false; // the current line outgrew the limit: drop it up to its line feed
    int64_t position = offset;
    for (;;) {
        const int64_t count = reader.read(data, chunkBytes, position);
        if (count <= 0) break;
        const int64_t chunkStart = position;
        position += count;
        size_t cursor = 0;
        if (skipping || !carry.isEmpty()) {
            const auto* feed = static_cast<const char*>(std::memchr(data, '\n', size_t(count)));
            const size_t length = feed ? size_t(feed - data) : size_t(count);
            if (!skipping && carry.size() + length > size_t(AIUsageScanner::maximumLineBytes)) {
                carry.clear();
                skipping = true;
            }
            if (!skipping) carry.append(data, length);
            if (!feed) continue;
            if (!skipping) decodeLine(carry.view(), NeedleSearch::scanLine(toolNeedles, carry.view()), tool, file);
            carry.clear();
            skipping = false;
            cursor = length + 1;
            file.offset = chunkStart + int64_t(cursor);
        }
        // The lines that end in this chunk are searched in place, each in one pass.
        if (const auto* lastFeed = static_cast<const char*>(::memrchr(data + cursor, '\n', size_t(count) - cursor))) {
            const size_t end = size_t(lastFeed - data) + 1;
            while (cursor < end) {
                const std::string_view rest(data + cursor, end - cursor);
                const NeedleSearch::LineScan scan = NeedleSearch::scanLine(toolNeedles, rest);
                if (scan.end > 0) decodeLine(rest.substr(0, scan.end), scan, tool, file);
                cursor += scan.end + 1;
            }
            file.offset = chunkStart + int64_t(cursor);
        }
        if (cursor < size_t(count)) carry.append(data + cursor, size_t(count) - cursor);
    }
    return file;
}

void AIUsageLogDecoder::decodeLine(std::string_view line, const NeedleSearch::LineScan& scan, AITool tool, AIUsageLogFile& file)
{
    if (tool == AITool::claude)
        claudeLine(line, scan, file);
    else
        codexLine(line, scan, file);
}

} // namespace orvalis

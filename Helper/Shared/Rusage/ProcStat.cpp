/*
 * Parses the two /proc text formats the samplers read: the one-line stat, split around comm and
 * then token by token with FieldCursor, and the "Key: value" lines of status and io. In stat every
 * field used must parse in full, so a cut-off line gives no value at all.
 */
#include "Helper/Shared/Rusage/ProcStat.h"

#include <charconv>

namespace orvalis {

namespace {

// Splits the fields after comm one by one; each call yields the next space-separated token.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : text_(text) {}

    std::string_view next()
    {
        while (!text_.empty() && text_.front() == ' ') text_.remove_prefix(1);
        // A newline also ends a field. The next call then finds it at once and returns an empty
        // field, which the parser counts as too few fields.
        const auto end = text_.find_first_of(" \n");
        const auto field = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end);
        return field;
    }

private:
    std::string_view text_;
};

template <class T>
bool parseNumber(std::string_view field, T& out)
{
    if (field.empty()) return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), out);
    // The whole field must be consumed, so "12x" or an out-of-range value fails.
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

} // namespace

std::optional<ProcStat> parseProcStat(std::string_view text)
{
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    // rfind takes the last ")", so for "42 (a) b (c) S 1 ..." comm is "a) b (c" and the state is
    // "S".
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;

    ProcStat stat;
    auto pidText = text.substr(0, open);
    while (!pidText.empty() && pidText.back() == ' ') pidText.remove_suffix(1);
    if (!parseNumber(pidText, stat.pid)) return std::nullopt;
    stat.comm = text.substr(open + 1, close - open - 1);

    // Field 3 (state) is the first after comm; field n is at index n - 3.
    FieldCursor cursor(text.substr(close + 1));
    std::string_view fields[22];
    for (auto& field : fields) {
        field = cursor.next();
        if (field.empty()) return std::nullopt;
    }
    if (fields[0].size() != 1) return std::nullopt;
    stat.state = fields[0][0];
    // Each index is the field number minus 3: ppid is field 4 at index 1, utime field 14 at 11,
    // and starttime field 22 at 19.
    const bool parsed = parseNumber(fields[1], stat.ppid) && parseNumber(fields[8], stat.cminflt) &&
                        parseNumber(fields[10], stat.cmajflt) && parseNumber(fields[13], stat.cutime) &&
                        parseNumber(fields[14], stat.cstime) && parseNumber(fields[11], stat.utime) &&
                        parseNumber(fields[12], stat.stime) && parseNumber(fields[17], stat.numThreads) &&
                        parseNumber(fields[19], stat.startTime) && parseNumber(fields[20], stat.vsize) &&
                        parseNumber(fields[21], stat.rss);
    if (!parsed) return std::nullopt;
    return stat;
}

std::optional<std::uint64_t> procFieldValue(std::string_view text, std::string_view key)
{
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        auto lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const auto line = text.substr(lineStart, lineEnd - lineStart);
        // The colon must follow the key directly, so "VmSwap" never matches a longer key. Only the
        // first matching line is read.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
            auto value = line.substr(key.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            std::uint64_t number = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
            // from_chars stops at the first non-digit, so "2048 kB" gives 2048. A value with no
            // leading digit, or one too large, gives none.
            if (result.ec != std::errc() || result.ptr == value.data()) return std::nullopt;
            return number;
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

} // namespace orvalis

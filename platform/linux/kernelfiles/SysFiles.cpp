/*
 * Thin helpers over SmallFile and POSIX calls for reading /proc and /sys text. Every failure
 * becomes an absent value, false or an empty list. The parsers work on views, trim only space,
 * tab, CR and LF, and accept a number only when it fills the whole trimmed text.
 */
#include "platform/linux/kernelfiles/SysFiles.h"

#include "Helper/Shared/Files/SmallFile.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::SysFiles {

namespace {

QByteArrayView trimmed(QByteArrayView text)
{
    // Only ASCII white space is trimmed, so "42\n" and " 42 " both give "42".
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.isEmpty() && isSpace(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
    return text;
}

template <class T>
std::optional<T> parseNumber(QByteArrayView text)
{
    text = trimmed(text);
    if (text.isEmpty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    // The number must use up all the text: "12kB" and "0x10" are absent, and so are "-1" for an
    // unsigned value and "+5", which from_chars rejects.
    if (error != std::errc() || next != end) return std::nullopt;
    return value;
}

} // namespace

std::optional<QByteArray> read(const QString& path, qsizetype limit)
{
    // A negative limit is clamped to 0 before it is handed to SmallFile.
    const std::optional<std::string> text =
        SmallFile::readKernelFile(QFile::encodeName(path).constData(), std::size_t(std::max<qsizetype>(limit, 0)));
    if (!text) return std::nullopt;
    return QByteArray::fromStdString(*text);
}

std::optional<QByteArray> readLine(const QString& path)
{
    // The line is read from at most 64 KiB of the file, so a longer first line is cut.
    std::optional<QByteArray> text = read(path, 64 * 1024);
    if (!text) return std::nullopt;
    const qsizetype end = text->indexOf('\n');
    return trimmed(end < 0 ? QByteArrayView(*text) : QByteArrayView(*text).first(end)).toByteArray();
}

std::optional<int64_t> readInteger(const QString& path)
{
    const std::optional<QByteArray> line = readLine(path);
    return line ? parseInteger(*line) : std::nullopt;
}

std::optional<uint64_t> readUnsigned(const QString& path)
{
    const std::optional<QByteArray> line = readLine(path);
    return line ? parseUnsigned(*line) : std::nullopt;
}

bool exists(const QString& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QStringList entries(const QString& directory)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(directory).constData());
    // A directory that cannot be opened gives the same empty list as an empty one.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    // readdir returns names in no fixed order, so they are sorted to keep results stable between
    // passes.
    names.sort();
    return names;
}

std::optional<QString> linkTargetName(const QString& path)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    // readlink does not add a terminator and cuts silently, so a target that fills the whole
    // buffer may be cut and counts as absent.
    if (length <= 0 || size_t(length) >= sizeof target) return std::nullopt;
    QByteArrayView view(target, length);
    while (view.endsWith('/')) view.chop(1);
    const qsizetype slash = view.lastIndexOf('/');
    // With no slash, lastIndexOf gives -1 and the whole target is returned: "../../sda1/" loses
    // its trailing slash and gives "sda1".
    return QFile::decodeName(view.sliced(slash + 1).toByteArray());
}

std::optional<int64_t> parseInteger(QByteArrayView text) { return parseNumber<int64_t>(text); }
std::optional<uint64_t> parseUnsigned(QByteArrayView text) { return parseNumber<uint64_t>(text); }
std::optional<double> parseDouble(QByteArrayView text) { return parseNumber<double>(text); }

QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> result;
    qsizetype i = 0;
    // Runs of spaces and tabs act as one separator, so "a \t b" gives "a" and "b", and an empty or
    // blank line gives no fields.
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) result.append(line.sliced(start, i - start));
    }
    return result;
}

std::optional<int> countCpuList(QByteArrayView list)
{
    list = trimmed(list);
    if (list.isEmpty()) return std::nullopt;
    int64_t count = 0;
    const QList<QByteArray> ranges = list.toByteArray().split(',');
    for (QByteArrayView range : ranges) {
        const qsizetype dash = range.indexOf('-');
        // A piece without a dash is one processor, and an empty piece such as the one after a
        // trailing comma makes the whole list absent.
        const auto first = parseUnsigned(dash < 0 ? range : range.first(dash));
        const auto last = dash < 0 ? first : parseUnsigned(range.sliced(dash + 1));
        // Reversed ranges and spans over a million are refused, and the running total is capped
        // the same way: "0-3,8,10-11" counts 4 + 1 + 2 = 7.
        if (!first || !last || *last < *first || *last - *first > 1'000'000) return std::nullopt;
        count += int64_t(*last - *first + 1);
        if (count > 1'000'000) return std::nullopt;
    }
    return int(count);
}

} // namespace orvalis::SysFiles

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orvalis::SysFiles {

// Small readers for /proc and /sys files, Qt-facing over SmallFile's kernel-file reading; a
// missing or unreadable file is an absent value, never an error.

// The whole file; absent when it cannot be opened or read. Files above `limit` bytes are cut.
std::optional<QByteArray> read(const QString& path, qsizetype limit = 4 * 1024 * 1024);
// The file's first line without surrounding white space.
std::optional<QByteArray> readLine(const QString& path);
std::optional<int64_t> readInteger(const QString& path);
std::optional<uint64_t> readUnsigned(const QString& path);
bool exists(const QString& path);
bool isDirectory(const QString& path);
// The names in a directory, sorted, without "." and ".."; empty when it cannot be listed.
QStringList entries(const QString& directory);
// The last component of a symbolic link's target ("../../sda1" → "sda1"); absent when the
// path is no link.
std::optional<QString> linkTargetName(const QString& path);

// Whole numbers from text, no locale, no exceptions.
std::optional<int64_t> parseInteger(QByteArrayView text);
std::optional<uint64_t> parseUnsigned(QByteArrayView text);
std::optional<double> parseDouble(QByteArrayView text);
// Splits on runs of spaces and tabs.
QList<QByteArrayView> fields(QByteArrayView line);
// Calls `visit` for every line of `text`, without the line break.
template <class Visit>
void forEachLine(QByteArrayView text, Visit&& visit)
{
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        visit(end < 0 ? text : text.first(end));
        if (end < 0) break;
        text = text.sliced(end + 1);
    }
}
// Counts the processors of a kernel CPU list such as "0-3,8,10-11"; absent when malformed.
std::optional<int> countCpuList(QByteArrayView list);

} // namespace orvalis::SysFiles

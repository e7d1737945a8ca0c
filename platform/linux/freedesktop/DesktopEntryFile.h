#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// A file in the desktop-entry key-file format: "[Group]" headers, "key=value" lines and '#'
// comments. Service units borrow the format with a dialect of their own (a line ending in a
// backslash continues on the next one, ';' starts a comment too), so the unit reader uses this
// one as well.
class DesktopEntryFile {
public:
    enum class Dialect { desktopEntry, serviceUnit };

    struct Line {
        QString key;
        QString value; // as written: escapes unresolved, surrounding blanks trimmed
    };

    // Desktop entries are small; a larger file is no entry and is not read.
    static constexpr qsizetype maximumBytes = 256 * 1024;

    // Reads a file that other programs can write: only a regular file of at most `limit`
    // bytes, checked before and after a non-blocking open, so a FIFO or a device carrying an
    // expected name is refused without waiting. A symbolic link is followed (app stores
    // export their entries as links) and its target checked the same way. Absent when the
    // file is missing, unreadable, of another kind or too large.
    static std::optional<QByteArray> readBytes(const QString& path, qsizetype limit = maximumBytes);
    static std::optional<DesktopEntryFile> read(const QString& path, qsizetype limit = maximumBytes,
                                                Dialect dialect = Dialect::desktopEntry);
    static DesktopEntryFile parse(QByteArrayView text, Dialect dialect = Dialect::desktopEntry);

    // "Desktop Entry", the group every key of an entry is read from unless another is named.
    static QString mainGroup();

    bool hasGroup(const QString& group) const { return groups_.contains(group); }
    // The key=value lines of a group in file order; a group that occurs twice is read as one.
    QList<Line> lines(const QString& group) const { return groups_.value(group); }

    // The first value of `key` in the group, with the string escapes \s \n \t \r \\ resolved;
    // absent when the group has no such key.
    std::optional<QString> value(const QString& key, const QString& group = mainGroup()) const;
    // value(key) or empty text.
    QString text(const QString& key, const QString& group = mainGroup()) const;
    // The non-empty "key[xx]" for the first of `localeKeys` (see localeKeys()) that has one,
    // else the plain key.
    QString localizedText(const QString& key, const QStringList& localeKeys, const QString& group = mainGroup()) const;

    // The suffixes a localized key is looked up with, most specific first: "de_DE.UTF-8@euro"
    // gives de_DE@euro, de_DE, de@euro, de; "C", "POSIX" and empty text give none.
    static QStringList localeKeys(const QString& locale);
    // Resolves the string escapes \s \n \t \r \\; any other backslash stays as written.
    static QString unescape(QStringView value);

private:
    QHash<QString, QList<Line>> groups_;
};

} // namespace orvalis

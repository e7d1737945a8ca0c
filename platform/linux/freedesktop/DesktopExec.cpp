/*
 * Splits Exec= and ExecStart= command lines into words and reduces them to the program an entry
 * starts. words() tokenizes with quoting for each dialect. arguments() then drops launcher field
 * codes, command() strips a leading env with its assignments, and program() takes the first word
 * left, preferring TryExec= for a whole entry.
 */
#include "platform/linux/freedesktop/DesktopExec.h"

namespace orvalis::DesktopExec {

namespace {

bool isFieldCode(QChar code)
{
    return QStringView(u"fFuUickdDnNvm").contains(code);
}

// A word with its field codes taken out; absent when nothing but field codes was in it.
std::optional<QString> withoutFieldCodes(const QString& word)
{
    if (!word.contains(QLatin1Char('%'))) return word;
    QString result;
    bool removed = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        // A '%' at the end of a word, or before a letter that is no field code, is kept as
        // written.
        if (c != QLatin1Char('%') || i + 1 == word.size()) {
            result.append(c);
        } else if (word.at(i + 1) == QLatin1Char('%')) {
            // "%%" keeps one '%' and skips the second: "100%%" becomes "100%".
            result.append(c);
            ++i;
        } else if (isFieldCode(word.at(i + 1))) {
            removed = true;
            ++i;
        } else {
            result.append(c);
        }
    }
    // "%U" vanishes and "--file=%f" becomes "--file=". A word that was empty from the start never
    // reaches here, since it holds no '%'.
    if (removed && result.isEmpty()) return std::nullopt;
    return result;
}

bool isEnv(const QString& word)
{
    // Matches "env" and any path ending in "/env", such as "/usr/bin/env".
    return word == QLatin1String("env") || word.endsWith(QLatin1String("/env"));
}

} // namespace

QStringList words(QStringView line, Quoting quoting)
{
    const bool unit = quoting == Quoting::serviceUnit;
    QStringList result;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quote.isNull()) {
            // A closing quote ends only the quoted run, not the word: a"b c"d is the single word
            // "ab cd".
            if (c == quote) quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < line.size()) word.append(line.at(++i));
            else word.append(c);
        } else if (c == QLatin1Char('"') || (unit && c == QLatin1Char('\''))) {
            // Opening a quote marks a word even when nothing follows, which is how "" becomes an
            // empty word.
            quote = c;
            inWord = true;
        } else if (unit && c == QLatin1Char('\\') && i + 1 < line.size()) {
            word.append(line.at(++i));
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) result.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord) result.append(word);
    return result;
}

QStringList arguments(QStringView exec)
{
    QStringList result;
    for (const QString& word : words(exec, Quoting::desktopEntry))
        if (std::optional<QString> kept = withoutFieldCodes(word)) result.append(*kept);
    return result;
}

QStringList command(QStringView exec)
{
    QStringList result = arguments(exec);
    if (!result.isEmpty() && isEnv(result.first())) {
        qsizetype first = 1;
        while (first < result.size() && result.at(first).contains(QLatin1Char('='))) ++first;
        result.remove(0, first);
    }
    return result;
}

QString program(QStringView exec)
{
    const QStringList words = command(exec);
    return words.isEmpty() ? QString() : words.first();
}

QString program(const DesktopEntryFile& entry)
{
    const QString tryExec = entry.text(QStringLiteral("TryExec"));
    return tryExec.isEmpty() ? program(entry.text(QStringLiteral("Exec"))) : tryExec;
}

} // namespace orvalis::DesktopExec

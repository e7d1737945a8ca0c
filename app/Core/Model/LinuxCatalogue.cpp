/*
 * Maps English interface texts, keyed by their macOS wording, to the text shown on Linux. A lookup
 * first tries a table of whole texts. Failing that, a key that contains none of "Mac", "macOS" or
 * "Finder" is returned unchanged, and any other key goes through an ordered list of phrase swaps
 * that apply only at word boundaries. Both tables are built once and only read afterwards.
 */
#include "app/Core/Model/LinuxCatalogue.h"

#include <QHash>

namespace orvalis::L10n {

namespace {

// Whole texts whose Linux wording is not a plain word swap.
const QHash<QString, QString>& wholeTexts()
{
    // A function-local static: it is initialised on the first call, once, even when callers arrive
    // concurrently.
    static const QHash<QString, QString> texts = {
        // The owner key of the system's own processes stays "macOS" in data.
        {QStringLiteral("macOS"), QStringLiteral("System")},
        // The computer's name when it has none.
        {QStringLiteral("Mac"), QStringLiteral("Computer")},
        {QStringLiteral("Show in Finder"), QStringLiteral("Show in File Manager")},
        {QStringLiteral("Show Folder in Finder"), QStringLiteral("Show Folder in File Manager")},
        {QStringLiteral("Background programs that launch with your Mac. Leftovers point to programs that no longer "
                        "exist, usually from apps you already deleted."),
         QStringLiteral("Background programs that start with your desktop session. Leftovers point to programs that "
                        "no longer exist, usually from apps you already removed.")},
        {QStringLiteral("It launches %@ which no longer exists. The file goes to the Trash, so you can put it back."),
         QStringLiteral("It launches %@ which no longer exists. The file goes to the Trash and its service is "
                        "disabled; putting the file back does not enable it again.")},
        {QStringLiteral("Your launch agents"), QStringLiteral("Your startup programs")},
        {QStringLiteral("Launch agents for all users"), QStringLiteral("Startup programs for all users")},
        {QStringLiteral("System daemons"), QStringLiteral("System services")},
        {QStringLiteral("Links orvalis into ~/.local/bin so you can run orvalis status in Terminal."),
         QStringLiteral("Links orvalis into ~/.local/bin so you can run orvalis status in a terminal.")},
        // The helper trusts only an app that no one but root can change.
        {QStringLiteral("Needs a copy of Orvalis signed with a Developer ID. Without one, anything that can change the "
                        "app could change what runs as administrator, so the helper stays off."),
         QStringLiteral("Needs a copy of Orvalis installed by an administrator, in folders only root can change. "
                        "Without one, anything that can change the app could change what runs as administrator, so "
                        "the helper stays off.")},
        {QStringLiteral("Showing the 10 largest of %lld folders. macOS caches are left alone."),
         QStringLiteral("Showing the 10 largest of %lld folders. System caches are left alone.")},
        {QStringLiteral("Files apps keep in ~/Library/Caches. Apps rebuild them, but some may sign you out or "
                        "download content again."),
         QStringLiteral("Files apps keep in ~/.cache. Apps rebuild them, but some may sign you out or download "
                        "content again.")},
        {QStringLiteral("Permanently deletes everything in your Trash (~/.Trash). This cannot be undone."),
         QStringLiteral("Permanently deletes everything in your Trash. This cannot be undone.")},
        {QStringLiteral("Orvalis needs Full Disk Access to see inside the Trash. Allow it in System Settings › "
                        "Privacy & Security."),
         QStringLiteral("Orvalis cannot read the Trash folder. Check that it belongs to you and that you may open it.")},
    };
    return texts;
}

// Views over string literals, so the phrase table can be constexpr and needs no construction at
// startup.
struct Phrase {
    QStringView from;
    QStringView to;
};

// Applied in order inside longer texts, each only where a whole word ends.
constexpr Phrase phrases[] = {
    {u"Your Mac", u"Your computer"},
    {u"your Mac", u"your computer"},
    {u"This Mac", u"This computer"},
    {u"this Mac", u"this computer"},
    {u"whole Mac", u"whole computer"},
    {u"macOS", u"Linux"},
    {u"in Finder", u"in the file manager"},
};

bool endsWord(const QString& text, qsizetype end)
{
    // The end of the text counts as a word end, as does any character that is not a letter or
    // digit, so "Your Mac's" matches but "Your Macintosh" does not.
    return end >= text.size() || !text[end].isLetterOrNumber();
}

bool startsWord(const QString& text, qsizetype start)
{
    // Mirrors endsWord at the start: a match must begin the text or follow a non-alphanumeric
    // character, so "Xmac" cannot match inside a longer word.
    return start == 0 || !text[start - 1].isLetterOrNumber();
}

QString replacePhrases(QString text)
{
    for (const Phrase& phrase : phrases) {
        qsizetype from = 0;
        // indexOf is case-sensitive, which is why capitalised and lowercase forms are listed
        // separately.
        while ((from = text.indexOf(phrase.from, from)) >= 0) {
            const qsizetype end = from + phrase.from.size();
            if (startsWord(text, from) && endsWord(text, end)) {
                text.replace(from, phrase.from.size(), phrase.to.toString());
                // The search resumes after the inserted text, so a replacement is never scanned
                // again by the same phrase.
                from += phrase.to.size();
            } else {
                // A match rejected at a boundary is skipped whole, so "macOSX" stays as it is and
                // the search continues after it.
                from = end;
            }
        }
    }
    return text;
}

} // namespace

QString linuxEnglishText(const QString& key)
{
    // A whole-text match wins outright, and its result is not passed through the phrase swaps.
    if (const auto it = wholeTexts().constFind(key); it != wholeTexts().constEnd()) return *it;
    // Most keys name nothing of another system; skip the phrase scan for them.
    if (!key.contains(u"Mac") && !key.contains(u"macOS") && !key.contains(u"Finder")) return key;
    // Key "Clean your Mac" becomes "Clean your computer", while a key with a bare "Mac" outside
    // the listed phrases comes back unchanged.
    return replacePhrases(key);
}

} // namespace orvalis::L10n

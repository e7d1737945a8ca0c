/*
 * Runs revealPath against a scripted file manager and a recording folder opener. Each case sets
 * whether a file manager exists and what it answers, whether opening a folder succeeds, which
 * folder should be opened and what revealPath should return.
 */
#include "app/UI/Kit/RevealPath.h"
#include "platform/FileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Records every path list it is asked to reveal and gives the same fixed answer each time.
class ScriptedFileManager final : public FileManager {
public:
    explicit ScriptedFileManager(bool answers) : answers_(answers) {}
    bool reveal(const QStringList& paths) override
    {
        asked.append(paths);
        return answers_;
    }
    QList<QStringList> asked;

private:
    bool answers_;
};

TEST(RevealPath, OpensTheFolderWhereNoFileManagerTakesTheRequest)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("card.png"));
    // The temporary QFile closes when it is destroyed, leaving an empty card.png so the file
    // really exists.
    QFile(file).open(QIODevice::WriteOnly);

    struct Case {
        const char* what;
        std::optional<bool> fileManagerAnswers; // none: no file manager at all
        QString path;
        bool folderOpens;
        QString expectedOpened; // empty: nothing opened
        bool expected;
    };
    const Case cases[] = {
        {"the file manager shows it", true, file, true, {}, true},
        {"no answer: its folder opens", false, file, true, folder, true},
        {"no file manager: a folder opens itself", std::nullopt, folder, true, folder, true},
        {"the folder cannot be opened either", false, file, false, folder, false},
        {"a folder that is gone", false, dir.filePath(QStringLiteral("gone/card.png")), true, {}, false},
        {"no path", std::nullopt, QString(), true, {}, false},
    };
    for (const Case& c : cases) {
        // Stays empty when the case has no file manager, so revealPath receives nullptr.
        std::optional<ScriptedFileManager> files;
        if (c.fileManagerAnswers) files.emplace(*c.fileManagerAnswers);
        QString opened;
        // The opener records the local path it is handed and succeeds or fails as the case says,
        // showing whether the fallback ran.
        const bool shown = revealPath(files ? &*files : nullptr, c.path, [&](const QUrl& url) {
            opened = url.toLocalFile();
            return c.folderOpens;
        });
        EXPECT_EQ(shown, c.expected) << c.what;
        // cleanPath evens out separators and trailing slashes; when nothing was opened, both sides
        // are empty.
        EXPECT_EQ(QDir::cleanPath(opened), QDir::cleanPath(c.expectedOpened)) << c.what;
        // Whenever a path is given, the file manager is asked exactly once, with that single path,
        // even when its folder is gone.
        if (files && !c.path.isEmpty()) {
            EXPECT_EQ(files->asked, QList<QStringList>{{c.path}}) << c.what;
        }
    }
}

} // namespace
} // namespace orvalis

/*
 * Keeps a set of open KeptFile objects for each wanted entry of a folder, carried from one pass to
 * the next. Each forEach moves the sets of entries still listed into a fresh map and opens sets
 * for new entries. It then drops the old map, which closes the files of entries that are gone, and
 * visits the survivors only after the listing has finished.
 */
#include "platform/linux/kernelfiles/KeptEntryFiles.h"

#include <QByteArray>
#include <QFile>

namespace orvalis {

KeptEntryFiles::KeptEntryFiles(const QString& folder, std::vector<QString> files)
    : folder_(folder), files_(std::move(files)), directory_(folder)
{
}

KeptEntryFiles::~KeptEntryFiles() = default;

void KeptEntryFiles::forEach(const std::function<bool(std::string_view name)>& wanted, const std::function<void(Files files)>& visit)
{
    decltype(entries_) listed;
    directory_.forEach([&](std::string_view name) {
        if (!wanted(name)) return;
        // Looking up a string_view in the map works because the map uses std::less<>.
        if (const auto kept = entries_.find(name); kept != entries_.end()) {
            // Extracting the node carries the open files over without reopening them.
            listed.insert(entries_.extract(kept));
            return;
        }
        const QString entry = folder_ + QLatin1Char('/') + QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())))
            + QLatin1Char('/');
        std::vector<std::unique_ptr<KeptFile>> files;
        files.reserve(files_.size());
        for (const QString& file : files_)
            files.push_back(std::make_unique<KeptFile>(entry + file, 64 * 1024, KeptFile::Records::one));
        listed.emplace(std::string(name), std::move(files));
    });
    // If the folder cannot be opened, nothing is listed, so every kept entry is closed here.
    entries_ = std::move(listed);
    for (const auto& [name, files] : entries_) visit(files);
}

} // namespace orvalis

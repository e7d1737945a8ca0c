#pragma once

#include <QStringList>

namespace orvalis {

// The desktop's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows the files (absolute paths) selected in their folders. Fire and forget: false only
    // when the request could not be sent at all.
    virtual bool reveal(const QStringList& paths) = 0;
};

} // namespace orvalis

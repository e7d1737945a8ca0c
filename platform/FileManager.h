#pragma once

#include <QStringList>

namespace orvalis {

// The desktop's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows the files (absolute paths) selected in their folders. Fire and forget: false when
    // the request could not be sent, or no file manager is there to take it.
    virtual bool reveal(const QStringList& paths) = 0;
};

} // namespace orvalis

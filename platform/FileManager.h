#pragma once

#include <QString>

namespace orvalis {

// The desktop's file manager, asked to show a file or folder selected in its parent folder.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Returns at once; a file manager that cannot be reached is no error the caller sees.
    virtual void reveal(const QString& path) = 0;
};

} // namespace orvalis

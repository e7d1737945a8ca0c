#pragma once

#include <QString>

namespace orvalis {

// Where the user's files live. Everything derives from the environment at call time, so tests
// that point HOME and XDG_* into a temporary folder never reach the real user's files.
namespace Paths {

// $HOME, else the home folder of the user database entry.
QString home();
// The user's real home from the user database, ignoring $HOME (for canonical prefix checks).
QString homeFromUserDatabase();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
QString applicationSupport();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
QString configHome();
// $XDG_CACHE_HOME when absolute, else ~/.cache.
QString cacheHome();
// "Orvalis" under applicationSupport(), created with mode 0700 when missing. Returns the path
// even when it could not be created; writers then fail and absorb the failure.
QString dataFolder();

} // namespace Paths
} // namespace orvalis

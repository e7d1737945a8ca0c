#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// One row of the Sound page: an app with audio processes and its volume setting.
struct AudioAppSession {
    qint32 pid = 0;                  // the app's pid, which identifies the row
    QString name;
    std::optional<QString> bundleID;
    bool isPlaying = false;
    float volume = 1.0f;             // 0 to 1.5
    bool isMuted = false;
    // The owning app's bundle (its desktop entry), for the row's icon; absent for a process of
    // no app.
    std::optional<QString> bundlePath;

    bool operator==(const AudioAppSession&) const = default;
};

} // namespace orvalis

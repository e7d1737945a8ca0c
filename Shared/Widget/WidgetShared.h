#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QString>

#include <optional>

namespace orvalis::WidgetShared {

// widget.json is a few kilobytes; anything far larger is not ours.
inline constexpr std::size_t maxSnapshotBytes = 1 << 20;

// <Orvalis data folder>/Widget/widget.json, computed once per process. Both programs run as the
// same user with the same environment, so they agree on it. Reading it creates nothing.
const QString& snapshotURL();

// Encodes and writes the snapshot atomically, creating its folder (mode 0700) when missing.
// False, and the old file left as it was, when the snapshot cannot be encoded or written.
bool writeSnapshot(const WidgetSnapshot& snapshot, const QString& path = snapshotURL());

// The snapshot in the file, or none when it is missing, unreadable, not a regular file (a FIFO
// in its place does not block the reader), too large, or not a valid snapshot.
std::optional<WidgetSnapshot> readSnapshot(const QString& path = snapshotURL());

} // namespace orvalis::WidgetShared

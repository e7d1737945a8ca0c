#pragma once

#include "platform/WidgetCenter.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

namespace orvalis {

// One widget the widget host shows: which widget at what size, and where on the desktop the
// user put it (none until it was placed).
struct RegisteredWidget {
    WidgetConfiguration configuration;
    std::optional<QPoint> position;

    bool operator==(const RegisteredWidget&) const = default;
};

// The widget host's registry file: a JSON list of {"kind", "family"} objects, with the
// position in "x" and "y" where the host knows it. The app reads the same file for which
// widgets are installed and ignores the positions.
namespace WidgetRegistry {

// A registry is a short list; anything larger is not the host's.
inline constexpr std::size_t maxBytes = 64 * 1024;

// <Orvalis data folder>/Widget/instances.json; working it out creates nothing.
QString path();
// A list of objects with string "kind" and "family", else no value. A position that is not two
// whole numbers in range is left out, without failing the list.
std::optional<QList<RegisteredWidget>> parse(const QByteArray& json);
// What reading the file found: its widgets, or why there are none to take.
struct Reading {
    std::optional<QList<RegisteredWidget>> widgets;  // none when the file cannot be used
    bool missing = false;                            // no file: an empty registry
    QString problem;                                 // why the file cannot be used
};
Reading inspect(const QString& path);
// A missing file is an empty registry; one that cannot be read (not a regular file, too
// large, malformed) gives no value.
std::optional<QList<RegisteredWidget>> read(const QString& path);
QByteArray encode(const QList<RegisteredWidget>& widgets);
// Replaces the file atomically, creating its folder (mode 0700) when missing.
bool write(const QString& path, const QList<RegisteredWidget>& widgets);

} // namespace WidgetRegistry
} // namespace orvalis

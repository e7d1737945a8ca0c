#pragma once

#include "OrvalisWidget/Views/WidgetFamily.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// What the host was started to do: `OrvalisWidget` shows the widgets (or the chooser when
// there are none); `OrvalisWidget --add small|medium|large` adds one widget of that size first.
struct HostArguments {
    std::optional<WidgetFamily> add;
    // Set when the arguments make no sense; the text says why.
    QString error;

    // The arguments after the program name.
    static HostArguments parse(const QStringList& arguments);
    static QString usage();
};

} // namespace orvalis

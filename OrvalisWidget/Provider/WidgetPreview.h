#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QList>

namespace orvalis {

// The sample snapshot the widget shows as its placeholder and in the chooser when no file can
// be read. Made once, on first use, with that moment as its date.
const WidgetSnapshot& widgetSnapshotPreview();

// 30 points between `base` and `base + amplitude`: point i is
// base + amplitude × (sin(phase + i / 3) + 1) / 2.
QList<double> previewWave(double base, double amplitude, double phase);

} // namespace orvalis

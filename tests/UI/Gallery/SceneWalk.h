#pragma once

#include "tools/gallery/GalleryRegistry.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace orvalis::gallery {

// A failing case names its scene.
inline void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name.toStdString();
}

} // namespace orvalis::gallery

namespace orvalis::test {

// Builds a gallery scene as the gallery shows it, with the gallery's style and still
// animations, and lets the event loop settle it.
std::unique_ptr<QWidget> showScene(const gallery::Scene& scene, bool onScreen = false);

// A scene's name as a test name: letters, digits and underscores.
std::string sceneTestName(const testing::TestParamInfo<gallery::Scene>& info);

// The texts a widget paints itself (its children left out), as a screen would show them.
QStringList paintedTexts(QWidget& widget);

// Every text a scene shows: what each visible widget paints, its tooltip, the window title, and
// the names, descriptions and values its accessibility tree reads out. Checks of what the
// screen says walk this list.
QStringList shownTexts(QWidget& root);

// The figures in a text: runs of digits with their decimal and time separators ("23.4", "12:05").
QStringList figures(const QString& text);

} // namespace orvalis::test

#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace orvalis::gallery {

// A named picture of a component or page: the factory builds the widget on fixture data; the
// gallery sizes it to `size`, renders it light and dark at scales 1 and 2 and saves
// "<name>-light@1x.png", "<name>-light@2x.png", "<name>-dark@1x.png" and "<name>-dark@2x.png".
// An empty size shows the widget at the size it opens at by itself.
struct Scene {
    QString name;
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
};

std::vector<Scene>& scenes();

// A folder of this run's own for a scene's settings and history, `name` apart from the others';
// it and all it holds are removed when the gallery exits.
QString scratchFolder(const QString& name);

// Registers scenes from a file's static initialisation:
//   static const gallery::Registration kit{{ {"meter-bars", {320, 120}, [] { ... }}, ... }};
struct Registration {
    explicit Registration(std::vector<Scene> add);
};

} // namespace orvalis::gallery

/*
 * Keeps the scene list as a function-local static, so Registration objects built during other
 * files' static initialisation find it already constructed, plus one temporary folder per run.
 */
#include "tools/gallery/GalleryRegistry.h"

#include <QDir>
#include <QTemporaryDir>

namespace orvalis::gallery {

std::vector<Scene>& scenes()
{
    static std::vector<Scene> all;
    return all;
}

QString scratchFolder(const QString& name)
{
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("orvalis-gallery-XXXXXX")));
    return run.filePath(name);
}

Registration::Registration(std::vector<Scene> add)
{
    for (auto& scene : add) scenes().push_back(std::move(scene));
}

} // namespace orvalis::gallery

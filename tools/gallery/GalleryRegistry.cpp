#include "tools/gallery/GalleryRegistry.h"

namespace orvalis::gallery {

std::vector<Scene>& scenes()
{
    static std::vector<Scene> all;
    return all;
}

Registration::Registration(std::vector<Scene> add)
{
    for (auto& scene : add) scenes().push_back(std::move(scene));
}

} // namespace orvalis::gallery

/*
 * Holds the global animation switch in one atomic flag, on at start, read and written with relaxed
 * ordering.
 */
#include "app/UI/Kit/Animations.h"

#include <atomic>

namespace orvalis::Animations {
namespace {
std::atomic<bool> animationsOn{true};
}

bool enabled()
{
    return animationsOn.load(std::memory_order_relaxed);
}

void setEnabled(bool enabled)
{
    animationsOn.store(enabled, std::memory_order_relaxed);
}

} // namespace orvalis::Animations

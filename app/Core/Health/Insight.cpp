/*
 * Hashes insights and actions over every field their defaulted == compares, so equal values hash
 * alike; the optional action goes through hashOptional.
 */
#include "app/Core/Health/Insight.h"

#include "app/Core/Values/Hashing.h"

namespace orvalis {

size_t qHash(const Insight::Action& action, size_t seed) noexcept
{
    return qHashMulti(seed, int(action.kind), action.bundlePath, action.name);
}

size_t qHash(const Insight& insight, size_t seed) noexcept
{
    seed = qHashMulti(seed, int(insight.severity), insight.title, insight.detail, insight.penalty);
    return hashOptional(insight.action, seed);
}

} // namespace orvalis

/*
 * Converts a startup scope to and from its shown text. Each scope is matched back by exact
 * comparison with that text.
 */
#include "app/Core/Startup/StartupItem.h"

namespace orvalis {

QString rawValue(StartupItem::Scope scope)
{
    switch (scope) {
    case StartupItem::Scope::user: return QStringLiteral("You");
    case StartupItem::Scope::allUsers: return QStringLiteral("All users");
    case StartupItem::Scope::system: return QStringLiteral("System daemon");
    }
    return {};
}

// Tries the three scopes in turn. Text that matches none of them, including the same words in
// different case, gives no scope.
std::optional<StartupItem::Scope> startupScopeFromRawValue(QStringView raw)
{
    for (auto scope : {StartupItem::Scope::user, StartupItem::Scope::allUsers, StartupItem::Scope::system}) {
        if (raw == rawValue(scope)) return scope;
    }
    return std::nullopt;
}

} // namespace orvalis

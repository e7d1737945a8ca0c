#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// Whether the app starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // What the system will actually do at the next login.
    virtual bool isEnabled() = 0;
    // The reason on failure, fit to show in one line; nothing when the change was made.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace orvalis

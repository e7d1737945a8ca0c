#pragma once

#include <QString>

namespace orvalis {

// The name the user gave this computer.
class ComputerName {
public:
    virtual ~ComputerName() = default;

    // The pretty name when one is set, else the host name; empty when neither is known.
    virtual QString localizedName() const = 0;
};

} // namespace orvalis

#pragma once

namespace orvalis::Animations {

// One switch for every animated view: tests and the gallery turn it off so a picture shows the
// final state at once.
bool enabled();
void setEnabled(bool enabled);

} // namespace orvalis::Animations

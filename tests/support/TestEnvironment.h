#pragma once

#include <QString>

namespace orvalis::test {

// The temporary home that HOME and XDG_* point into for this test program.
QString temporaryHome();

// Sets the environment up; called once by the test main before Qt starts.
void prepareEnvironment();
// Removes the temporary home; called once by the test main at exit.
void cleanUpEnvironment();

} // namespace orvalis::test

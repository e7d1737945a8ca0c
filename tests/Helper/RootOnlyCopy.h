#pragma once

namespace orvalis::test {

// The real helper serves only an app that only root could have installed: its file and every
// folder above it root-owned and writable by neither group nor others. A build tree under a
// shared folder (a checkout in /tmp) is not one, so a test that plays the app against the real
// helper runs again from a copy of its program in a new folder that is.
//
// False when this program already runs from such a place: the test goes on here. True when the
// test has run in the copy instead, its outcome recorded as this test's; the caller returns.
// A copy that cannot be made, or that is still not trusted, fails the test.
bool ranFromRootOnlyCopy();

} // namespace orvalis::test

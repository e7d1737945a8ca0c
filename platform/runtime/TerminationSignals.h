#pragma once

namespace orvalis {

// Turns SIGTERM and SIGINT into a normal quit of the application's event loop, so everything
// that runs when the application is about to quit (the audio taps' teardown among it) also
// runs when the session or a terminal ends the app. Call once, after the application object
// exists, on the main thread.
void quitOnTerminationSignals();

} // namespace orvalis

#pragma once

#include <string>

namespace orvalis::ListeningSocket {

// The socket systemd opened for this service (LISTEN_PID naming this process, LISTEN_FDS = 1,
// descriptor 3), checked to be a listening Unix stream socket and made non-blocking. The
// variables are removed so nothing started later inherits them. -1 when there is none.
int fromSystemd();

// A new listening Unix stream socket at `path`, reachable by every local user (the peer check
// decides who is served). A socket file left at the path by an earlier run is replaced; any
// other file there is left alone and gives -1.
int bindPath(const std::string& path);

} // namespace orvalis::ListeningSocket

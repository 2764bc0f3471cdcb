// Finding a copy of Pemberlox that already runs, and handing over to it. The
// running copy answers GET /api/ping with exactly "pemberlox"; a second copy
// that finds its port taken asks, and if it gets that answer, brings the
// running copy forward instead of starting. Main thread only.
#pragma once

namespace pemberlox {

// Whether a copy of this program answers on 127.0.0.1:`port`. Every failure
// (refused, timed out within 2 seconds, anything but the 9 bytes "pemberlox")
// counts as no.
bool alreadyRunning(int port);

// Brings the running copy's window forward, un-minimised. When no window of a
// running copy can be reached (it runs in the browser or headless, or there
// is no session bus), tells the user that Pemberlox is open.
void focusExisting();

}  // namespace pemberlox

#pragma once

namespace quillmar {

// SIGTERM, SIGINT and SIGHUP end the event loop normally, so the app shuts down as when its
// window closes (files flushed, locks released) instead of dying mid-write.
void quitOnTerminationSignals();

} // namespace quillmar

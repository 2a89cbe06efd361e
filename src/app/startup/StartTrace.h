#pragma once
// The start-up trace: with QUILLMAR_TRACE_START=1 in the environment each step of the start
// prints its time on stderr, in milliseconds since the process started, one line a step:
//   quillmar start:    41.2 ms  application object
// The steps: the process start (as the system counts it, to 10 ms), main, the application
// object, the window shown, the services, the first paint of the window, the first paint of the
// sign-in QR code (the code itself, not its spinner) and the first paint of a chat list with chats in it. Without the variable
// nothing is measured or watched.

class QCoreApplication;

namespace quillmar::starttrace {

bool enabled();
// Prints `step` with the time since the process started.
void step(const char *step);
// Starts watching the application's paints for the first window, QR and chat list paints.
void watchPaints(QCoreApplication &application);

} // namespace quillmar::starttrace

#pragma once
// Facts about the machine the client runs on.

#include <QString>

namespace quillmar {

// True on the desktop. The phone paths run instead when QUILLMAR_PHONE_LAYOUT=1 is set
// (the tests of those paths set it). Decided once, on first use.
bool isDesktop();

// True when the compact page set is chosen at start (QUILLMAR_LAYOUT=compact): the home of
// pages under a bottom bar in place of the three-column shell. "desktop" (the default) or any
// other value keeps the shell.
bool compactLayout();

// COMPUTERNAME, else HOSTNAME, else empty; blanks at both ends removed.
QString computerName();

} // namespace quillmar

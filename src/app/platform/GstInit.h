#pragma once
// GStreamer for the pieces that drive it: its headers behind the one macro clash with Qt, and its
// start-up, run once for the process whichever piece comes first.

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QString>

namespace quillmar {

// Starts GStreamer the first time it is called; later calls return at once.
void ensureGstreamer();

// A pipeline made from our own description (never from outside text: names and paths go in as
// properties afterwards), or null with the parser's reason in `error`.
GstElement *parsePipeline(const QByteArray &description, QString &error);

// The text of a bus's error message, or `fallback` when it carries none.
QString errorTextOf(GstMessage *message, const QString &fallback);

} // namespace quillmar

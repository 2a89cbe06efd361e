#pragma once
// The phase of the call controller, read by every call view. Its name is the text of notes and
// trail steps.

#include <QString>

namespace quillmar {

enum class CallPhase { idle, outgoing, incoming, connecting, active, ended };

QString callPhaseName(CallPhase phase);

} // namespace quillmar

/*
 * Picks where recorders come from: a replaced maker if one is set, otherwise the media stack.
 */
#include "platform/VoiceRecorder.h"

#include "platform/MediaStack.h"

namespace quillmar {

namespace {

// A local static is built at first use, whatever the order of static initialisation.
std::function<std::unique_ptr<VoiceRecorder>()> &maker()
{
    static std::function<std::unique_ptr<VoiceRecorder>()> make;
    return make;
}

} // namespace

std::unique_ptr<VoiceRecorder> makeVoiceRecorder()
{
    if (maker())
        return maker()();
    return deferredVoiceRecorder(); // the stack loads at the first recording
}

void useVoiceRecorders(std::function<std::unique_ptr<VoiceRecorder>()> make) { maker() = std::move(make); }

} // namespace quillmar

#include "platform/SoundOutput.h"

#include "platform/LinuxSoundOutput.h"

#include <utility>

namespace quillmar {

namespace {

std::shared_ptr<SoundOutput> &installed()
{
    static std::shared_ptr<SoundOutput> layer;
    return layer;
}

} // namespace

SoundOutput &soundOutput()
{
    auto &layer = installed();
    if (!layer)
        layer = std::make_shared<LinuxSoundOutput>();
    return *layer;
}

std::shared_ptr<SoundOutput> useSoundOutput(std::shared_ptr<SoundOutput> layer)
{
    return std::exchange(installed(), std::move(layer));
}

} // namespace quillmar

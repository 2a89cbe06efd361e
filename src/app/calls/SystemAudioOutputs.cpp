/*
 * Lists the system's audio outputs for a call and passes on their changes, creating the underlying
 * device object on first use.
 */
#include "calls/SystemAudioOutputs.h"

#include "platform/AudioOutputs.h"
#include "platform/MediaStack.h"

namespace quillmar {

SystemAudioOutputs::SystemAudioOutputs() = default;
SystemAudioOutputs::~SystemAudioOutputs() = default;

AudioOutputs &SystemAudioOutputs::devices()
{
    // Connecting inside this branch wires the change signal just once. If the media stack throws,
    // m_devices stays empty and the next call tries again.
    if (!m_devices) {
        m_devices = mediaStack().audioOutputs();
        connect(m_devices.get(), &AudioOutputs::changed, this, &CallAudioOutputs::outputsChanged);
    }
    return *m_devices;
}

QCoro::Task<QList<CallAudioOutputs::Output>> SystemAudioOutputs::outputs()
{
    QList<Output> found;
    for (const AudioOutputDevice &device : devices().list())
        found << Output{device.id, device.label};
    co_return found;
}

void SystemAudioOutputs::watch()
{
    try {
        devices();
    } catch (const std::exception &) {
        // Without the media stack there are no outputs to watch.
    }
}

} // namespace quillmar

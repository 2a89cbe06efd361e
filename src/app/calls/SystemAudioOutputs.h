#pragma once
// The call's audio outputs from the system's media stack, loaded when a call first asks for
// them (never at start).

#include "calls/CallParts.h"

#include <memory>

namespace quillmar {

class AudioOutputs;

class SystemAudioOutputs : public CallAudioOutputs {
public:
    SystemAudioOutputs();
    ~SystemAudioOutputs() override;
    QCoro::Task<QList<Output>> outputs() override;
    void watch() override;

private:
    AudioOutputs &devices();
    std::unique_ptr<AudioOutputs> m_devices;
};

} // namespace quillmar

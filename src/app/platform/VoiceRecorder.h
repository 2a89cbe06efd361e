#pragma once
// The audio recorder of voice messages: asks whether the microphone may be used, records mono
// AAC-LC in an MP4 file at a set bit rate and sample rate, reports the sound level in dBFS at a
// set interval while it records, and gives the file's path when stopped. No gain, echo or noise
// processing of its own: what the sound server does is the system's.
//
// The layer of this build is GstVoiceRecorder (platform/GstVoiceRecorder.h, in the media module),
// our own GStreamer pipeline from a source to the file. Tests put a test-tone source in the
// microphone's place, or a double of the whole layer.
// Composers make their recorders through makeVoiceRecorder, which start-up or a test can replace.

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

struct VoiceRecordSettings {
    int bitRate = 48000;
    int sampleRate = 44100;
    int channels = 1;
    std::chrono::milliseconds levelInterval{100};
};

// A recorder that could not start or stop; the text says why.
class VoiceRecorderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoiceRecorder() override = default;

    // Whether there is a microphone at all (false: none plugged in, or no sound server offering one).
    virtual QCoro::Task<bool> hasMicrophone() { co_return true; }
    // Whether the microphone may be used now.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts writing `path`; completes once the recording runs. Throws VoiceRecorderError.
    virtual QCoro::Task<> start(QString path, VoiceRecordSettings settings) = 0;
    // Stops and gives the finished file's path (none when nothing was recording). Throws
    // VoiceRecorderError when the file could not be finished.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Lets go of the device and everything held; the recorder records no more.
    virtual void dispose() = 0;

Q_SIGNALS:
    // The current level in dBFS (0 is full scale), once per level interval while recording.
    void amplitude(double dbfs);
};

// Makes the recorder of each new composer (the media module's, over the microphone, unless replaced).
std::unique_ptr<VoiceRecorder> makeVoiceRecorder();
// Replaces how recorders are made; an empty function puts the microphone's back.
void useVoiceRecorders(std::function<std::unique_ptr<VoiceRecorder>()> make);

} // namespace quillmar

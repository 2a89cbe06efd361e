#pragma once
// The voice recorder of this build, in the media module: a GStreamer pipeline from a source to the
// file.

#include "platform/VoiceRecorder.h"

namespace quillmar {

// Records from a GStreamer source element through
//   source ! audioconvert ! audioresample ! audio/x-raw,rate=R,channels=C
//          ! level interval=I ! voaacenc bitrate=B ! mp4mux ! filesink
// The level element's peak of the first channel is the amplitude. Stop sends end-of-stream and
// waits for it (at most `kStopLimit`), since the muxer writes the file's index only then. Bus
// messages are handed to the UI thread queued.
class GstVoiceRecorder : public VoiceRecorder {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStartLimit{5000};
    static constexpr std::chrono::milliseconds kStopLimit{3000};

    // `source`: a GStreamer source description ("pulsesrc" for the microphone). `granted`: the
    // permission check, for a source that is always there (a test tone); none: the system's
    // microphone, present when QMediaDevices::audioInputs is not empty and never refused (the
    // Linux desktop asks no permission).
    explicit GstVoiceRecorder(QString source = QStringLiteral("pulsesrc"), std::function<bool()> granted = {},
                              QObject *parent = nullptr);
    ~GstVoiceRecorder() override;

    // The pipeline's description for a source and settings, without the file's location.
    static QString pipelineFor(const QString &source, const VoiceRecordSettings &settings);
    // Whether the system offers an audio input.
    static bool microphonePresent();

    QCoro::Task<bool> hasMicrophone() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path, VoiceRecordSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void dispose() override;

private:
    struct Pipeline;
    void onMessage(int type, QString error, double peak);
    void tearDown();

    QString m_source;
    std::function<bool()> m_granted;
    std::unique_ptr<Pipeline> m_pipeline;
    QString m_path;
    bool m_running = false;
    bool m_eos = false;
    std::optional<QString> m_error;
};

} // namespace quillmar

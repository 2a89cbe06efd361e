#pragma once
// A camera recorded through a GStreamer pipeline of ours, for a system whose Qt recorder does not
// write what quick videos need (its file, decoded back, has other rates or codecs):
//   video ! videoconvert ! videoscale ! videorate ! 640×480 at the frame rate ! tee
//     tee ! the preview (gstFrameBranch)
//     tee ! queue ! x264enc bitrate=B ! h264parse ! mp4mux ! filesink
//   audio ! audioconvert ! audioresample ! voaacenc bitrate=B ! queue ! mp4mux
// initialise runs the preview alone; startRecording runs it again with the recording branches;
// stopRecording sends end-of-stream and waits for it, since the muxer writes the file's index
// only then. The camera cannot be switched while it records.

#include "platform/CameraCapture.h"

#include <QString>

#include <atomic>
#include <memory>

namespace quillmar {

class GstCameraCapture : public CameraCapture {
    Q_OBJECT
public:
    // `video` and `audio`: GStreamer source elements ("v4l2src", "pulsesrc"; in tests the test
    // sources). `device`: the camera's device, set as the video source's "device" property (never
    // put in the description); empty: the source's own.
    GstCameraCapture(QString video, QString audio, QString device, CaptureSettings settings, QObject *parent = nullptr);
    ~GstCameraCapture() override;

    // The pipeline's description, without the file's location and the preview.
    static QString pipelineFor(const QString &video, const QString &audio, const CaptureSettings &settings, bool record);

    QCoro::Task<> initialise() override;
    QCoro::Task<> startRecording() override;
    bool recording() const override { return m_recording; }
    QCoro::Task<> switchTo(CameraDescription camera) override;
    QCoro::Task<QString> stopRecording() override;
    void release() override;
    QSize previewSize() const override;

private:
    struct Pipeline;
    QCoro::Task<> run(bool record);
    void tearDown();

    QString m_video;
    QString m_audio;
    QString m_device;
    CaptureSettings m_settings;
    std::unique_ptr<Pipeline> m_pipeline;
    std::atomic<FrameSink *> m_target{nullptr};
    QString m_path;
    bool m_recording = false;
    bool m_released = false;
};

// Whether the MP4 file at `path` holds what a quick video needs: H.264 video at `framesPerSecond`
// and AAC sound (when `sound`). Decodes the file's headers with GStreamer.
bool recordingFits(const QString &path, int framesPerSecond, bool sound);

} // namespace quillmar

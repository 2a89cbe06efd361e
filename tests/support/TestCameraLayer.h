#pragma once
// Cameras for tests: a scripted list of cameras (their directions), an opening that may wait or
// fail with a camera error, switches that may fail, and recordings that are real MP4 files made
// by GStreamer from its test pattern and tone (x264enc and voaacenc), or no file at all. It
// writes down what the recorder asked: "open front-1", "start", "switch back-1", "stop",
// "release".

#include "platform/CameraCapture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmar::test {

// A short real recording in `folder`: `name`.mp4 of 640×480 test pattern with a tone; none when
// GStreamer's tool is missing or fails.
inline std::optional<QString> recordTestClip(const QString &folder, const QString &name, int frames = 8)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(name + ".mp4");
    const QStringList args = {"-q", "-e", "videotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "pattern=smpte", "!",
                              "video/x-raw,width=640,height=480,framerate=30/1", "!", "x264enc", "speed-preset=ultrafast",
                              "!", "h264parse", "!", "mp4mux", "name=mux", "!", "filesink", "location=" + path,
                              "audiotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "samplesperbuffer=1470", "!",
                              "audioconvert", "!", "voaacenc", "!", "mux."};
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    return path;
}

// The test pattern's first frame as the preview shows it.
inline QImage testPatternFrame(QSize size = {640, 480})
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    const int w = size.width() / 7 + 1;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * w, 0, w, size.height(), bars[i]);
    return frame;
}

class TestCameraLayer : public CameraLayer {
public:
    struct Script {
        QList<CameraDescription> cameras;
        std::chrono::milliseconds openDelay{0};
        std::optional<CameraError> openFailure;
        std::optional<CameraError> startFailure;
        std::optional<CameraError> switchFailure;
        bool noFile = false;        // stopping yields no file
        QString folder;             // where recordings are written
    };

    class Capture : public CameraCapture {
    public:
        Capture(TestCameraLayer &layer, CameraDescription camera) : m_layer(layer), m_camera(std::move(camera)) {}
        QCoro::Task<> initialise() override
        {
            QPointer<Capture> self(this);
            if (m_layer.script.openDelay.count() > 0)
                co_await QCoro::sleepFor(m_layer.script.openDelay);
            if (!self)
                co_return;
            if (m_layer.script.openFailure)
                throw *m_layer.script.openFailure;
            m_size = QSize(640, 480);
            preview().push(testPatternFrame(m_size));
        }
        QCoro::Task<> startRecording() override
        {
            m_layer.log << "start";
            if (m_layer.script.startFailure)
                throw *m_layer.script.startFailure;
            m_recording = true;
            co_return;
        }
        bool recording() const override { return m_recording; }
        QCoro::Task<> switchTo(CameraDescription camera) override
        {
            m_layer.log << "switch " + camera.id;
            if (m_layer.script.switchFailure)
                throw *m_layer.script.switchFailure;
            m_camera = camera;
            co_return;
        }
        QCoro::Task<QString> stopRecording() override
        {
            m_layer.log << "stop";
            m_recording = false;
            if (m_layer.script.noFile)
                throw std::runtime_error("the muxer had no data");
            const std::optional<QString> clip =
                recordTestClip(m_layer.script.folder, QStringLiteral("recording-%1").arg(++m_layer.recordings));
            if (!clip)
                throw std::runtime_error("gst-launch-1.0 could not record");
            m_layer.written << *clip;
            co_return *clip;
        }
        void release() override
        {
            if (m_released)
                return;
            m_released = true;
            m_recording = false;
            m_layer.log << "release";
        }
        QSize previewSize() const override { return m_size; }

    private:
        TestCameraLayer &m_layer;
        CameraDescription m_camera;
        bool m_recording = false;
        bool m_released = false;
        QSize m_size;
    };

    QCoro::Task<QList<CameraDescription>> cameras() override
    {
        QList<CameraDescription> listed = script.cameras; // a co_return moves from what it is given
        co_return listed;
    }
    std::unique_ptr<CameraCapture> open(const CameraDescription &camera, const CaptureSettings &settings) override
    {
        log << "open " + camera.id;
        lastSettings = settings;
        return std::make_unique<Capture>(*this, camera);
    }

    static CameraDescription camera(const QString &id, LensDirection direction)
    {
        return CameraDescription{id, id, direction};
    }

    Script script;
    QStringList log;
    QStringList written;
    CaptureSettings lastSettings;
    int recordings = 0;
};

} // namespace quillmar::test

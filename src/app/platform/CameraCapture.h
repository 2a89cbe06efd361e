#pragma once
// Cameras that record: the list of the system's cameras with the way each lens faces, and one
// opened camera that shows a preview, records a video with sound to a file, switches to another
// camera while it records and is released. The system's layer is Qt Multimedia's capture classes
// (in the media module, QtCamera); tests use a layer that records generated pictures and tones.
//
// Failures of the platform come as CameraError with a code: "CameraAccessDenied" (and
// "...WithoutPrompt", "...Restricted") when the camera was refused, "AudioAccessDenied" (and the
// same two) when the microphone was, another code for any other camera error.

#include "platform/FrameSink.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace quillmar {

enum class LensDirection { front, back, external };

struct CameraDescription {
    QString id;
    QString name;
    LensDirection direction = LensDirection::external;
    bool operator==(const CameraDescription &) const = default;
};

// What every recording asks of the camera.
struct CaptureSettings {
    int framesPerSecond = 30;
    int videoBitRate = 1'500'000;
    int audioBitRate = 64'000;
    bool sound = true;
    // A still photo is wanted (the camera's own size, not the video's).
    bool photo = false;
};

class CameraError : public std::runtime_error {
public:
    CameraError(QString code, QString description)
        : std::runtime_error((code + QStringLiteral(": ") + description).toStdString()), m_code(std::move(code)),
          m_description(std::move(description))
    {
    }
    const QString &code() const { return m_code; }
    const QString &description() const { return m_description; }

private:
    QString m_code;
    QString m_description;
};

// One opened camera. Everything on the UI thread.
class CameraCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraCapture() override = default;

    // Resolves once the camera runs and shows its preview; throws CameraError.
    virtual QCoro::Task<> initialise() = 0;
    // Readies the recorder (may do nothing).
    virtual QCoro::Task<> prepareRecording() { co_return; }
    // Starts recording the video with its sound; throws CameraError.
    virtual QCoro::Task<> startRecording() = 0;
    virtual bool recording() const = 0;
    // Switches to `camera` while the recording goes on; throws CameraError.
    virtual QCoro::Task<> switchTo(CameraDescription camera) = 0;
    // Stops recording and yields the file written; throws when there is none.
    virtual QCoro::Task<QString> stopRecording() = 0;
    // A still picture written to `target` (the camera may choose another name: the answer is the
    // file written); throws when there is none. By default the preview's newest frame.
    virtual QCoro::Task<QString> takePhoto(QString target);
    // Lets the camera go; never fails, and a second call does nothing.
    virtual void release() = 0;
    // The preview's size as the camera delivers it (empty while unknown) and its frames.
    virtual QSize previewSize() const = 0;
    FrameSink &preview() { return m_preview; }

private:
    FrameSink m_preview;
};

class CameraLayer {
public:
    virtual ~CameraLayer() = default;
    virtual QCoro::Task<QList<CameraDescription>> cameras() = 0;
    virtual std::unique_ptr<CameraCapture> open(const CameraDescription &camera, const CaptureSettings &settings) = 0;
};

} // namespace quillmar

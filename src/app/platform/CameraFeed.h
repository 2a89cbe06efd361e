#pragma once
// The camera as a feed of pictures: started and stopped by the screen that shows it, its newest
// frame always in its FrameSink (for a view, and for whoever reads the pictures). Start-up's
// choice is the system camera through Qt Multimedia; tests install a feed they push pictures into.

#include "platform/FrameSink.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillmar {

class CameraFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraFeed() override = default;

    // Whether this computer has a camera to start.
    virtual bool available() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    // The newest frame; `frameReady` of the sink says a newer one arrived.
    FrameSink &frames() { return m_frames; }

Q_SIGNALS:
    // Starting failed or the camera went away; `reason` is for the user.
    void failed(const QString &reason);

private:
    FrameSink m_frames;
};

// A new feed of the camera in use: the system's default camera unless a factory was installed.
std::unique_ptr<CameraFeed> makeCameraFeed();
// Installs the factory behind makeCameraFeed (an empty one restores the system camera).
void setCameraFeedFactory(std::function<std::unique_ptr<CameraFeed>()> factory);

} // namespace quillmar

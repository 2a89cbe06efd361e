#include "platform/CameraFeed.h"

#include "platform/MediaStack.h"

namespace quillmar {

namespace {

// Where the media stack cannot be loaded there is no camera to start.
class NoCameraFeed : public CameraFeed {
public:
    bool available() const override { return false; }
    void start() override { Q_EMIT failed(QStringLiteral("No camera found on this computer.")); }
    void stop() override {}
    bool active() const override { return false; }
};

std::function<std::unique_ptr<CameraFeed>()> &factory()
{
    static std::function<std::unique_ptr<CameraFeed>()> installed;
    return installed;
}

} // namespace

std::unique_ptr<CameraFeed> makeCameraFeed()
{
    if (factory())
        return factory()();
    try {
        return mediaStack().cameraFeed();
    } catch (const MediaStackMissing &) {
        return std::make_unique<NoCameraFeed>();
    }
}

void setCameraFeedFactory(std::function<std::unique_ptr<CameraFeed>()> made)
{
    factory() = std::move(made);
}

} // namespace quillmar

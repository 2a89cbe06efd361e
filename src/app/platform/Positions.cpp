#include "platform/Positions.h"

#include "platform/MediaStack.h"

namespace quillmar {

namespace {

// Where the media module cannot be loaded: no location services, and nothing to open.
class NoPositions : public PositionSource {
public:
    bool servicesOn() override { return false; }
    LocationPermission permission() override { return LocationPermission::denied; }
    QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::denied; }
    QCoro::Task<std::optional<GeoPosition>> currentPosition(std::chrono::milliseconds) override
    {
        throw PositionError("location services are not available");
        co_return std::nullopt;
    }
    std::optional<GeoPosition> lastKnown() override { return std::nullopt; }
    void startUpdates() override {}
    void stopUpdates() override {}
    bool canOpenSettings(LocationSettings) override { return false; }
    void openSettings(LocationSettings) override {}
};

std::shared_ptr<PositionSource> &installed()
{
    static std::shared_ptr<PositionSource> layer;
    return layer;
}

} // namespace

std::shared_ptr<PositionSource> makeDesktopPositions(const QString &desktopId)
{
    try {
        return mediaStack().positions(desktopId);
    } catch (const MediaStackMissing &) {
        return std::make_shared<NoPositions>();
    }
}

PositionSource &positions()
{
    if (!installed())
        installed() = makeDesktopPositions(QStringLiteral("quillmar"));
    return *installed();
}

void usePositions(std::shared_ptr<PositionSource> layer)
{
    installed() = std::move(layer);
}

} // namespace quillmar


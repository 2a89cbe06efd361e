#pragma once
// Where the device is: a stream of positions, a one-shot current position within a time limit,
// the last known position, whether location services are on, the permission and its request,
// and the system's location settings. One layer serves the process: the desktop's (the host's
// geolocation service through Qt Positioning) unless another was installed; tests install a fake.
// Positions never reach a log.

#include <QObject>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

struct GeoPosition {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double accuracy = 0;  // metres; 0 when the source gave none
    double heading = 0;   // degrees; 0 when the source gave none
};

enum class LocationPermission { granted, denied, deniedForGood };

// Which settings page can fix a problem.
enum class LocationSettings { device, app };

// A failure of the source other than a time-out or a refusal.
class PositionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PositionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PositionSource() override = default;

    virtual bool servicesOn() = 0;
    virtual LocationPermission permission() = 0;
    // Asks once; answers the state afterwards.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // The current position, or nullopt when `limit` passes first; PositionError on other failures.
    virtual QCoro::Task<std::optional<GeoPosition>> currentPosition(std::chrono::milliseconds limit) = 0;
    virtual std::optional<GeoPosition> lastKnown() = 0;
    // The stream: positionUpdated from startUpdates until stopUpdates.
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    // Whether this desktop offers a way to open that settings page, and opening it.
    virtual bool canOpenSettings(LocationSettings page) = 0;
    virtual void openSettings(LocationSettings page) = 0;

Q_SIGNALS:
    void positionUpdated(const quillmar::GeoPosition &position);
    void updateFailed();
};

// The installed layer.
PositionSource &positions();
// Installs `layer` (shared; null puts the desktop's back).
void usePositions(std::shared_ptr<PositionSource> layer);

// The desktop's layer over Qt Positioning's GeoClue2 plugin, announced to GeoClue as `desktopId`
// (the name of our .desktop file).
std::shared_ptr<PositionSource> makeDesktopPositions(const QString &desktopId);

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::GeoPosition)

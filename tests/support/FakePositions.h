#pragma once
// A position source the test steers: services on or off, the permission and the answer to its
// request, what the one-shot lookup gives (a position, a time-out, or a failure), the last known
// position, and positions pushed into the stream. Records what it was asked; installed for its
// lifetime.

#include "platform/Positions.h"

#include <QList>
#include <QPointer>
#include <QCoro/QCoroTimer>

namespace quillmar::test {

class FakePositions final : public PositionSource {
public:
    FakePositions() { usePositions(std::shared_ptr<PositionSource>(this, [](PositionSource *) {})); }
    ~FakePositions() override { usePositions(nullptr); }

    bool servicesOn() override { return on; }
    LocationPermission permission() override { return state; }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        ++requests;
        state = answer;
        co_return state;
    }
    QCoro::Task<std::optional<GeoPosition>> currentPosition(std::chrono::milliseconds limit) override
    {
        lookups.append(limit);
        QPointer<FakePositions> self(this);
        while (self && holding)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!self)
            co_return std::nullopt;
        if (fails)
            throw PositionError("the fake source failed");
        co_return current;
    }
    std::optional<GeoPosition> lastKnown() override { return last; }
    void startUpdates() override { ++starts, streaming = true; }
    void stopUpdates() override { ++stops, streaming = false; }
    bool canOpenSettings(LocationSettings page) override { return page == LocationSettings::device ? deviceSettings : appSettings; }
    void openSettings(LocationSettings page) override { opened.append(page); }

    void move(double latitude, double longitude, double accuracy = 5, double heading = 0)
    {
        Q_EMIT positionUpdated(GeoPosition{latitude, longitude, accuracy, heading});
    }

    bool on = true;
    LocationPermission state = LocationPermission::granted;
    LocationPermission answer = LocationPermission::granted;
    std::optional<GeoPosition> current = GeoPosition{51.5, -0.12, 12, 0};
    std::optional<GeoPosition> last;
    bool fails = false;
    bool holding = false; // a lookup waits while this is true
    bool deviceSettings = true;
    bool appSettings = false;

    int requests = 0;
    QList<std::chrono::milliseconds> lookups;
    int starts = 0;
    int stops = 0;
    bool streaming = false;
    QList<LocationSettings> opened;
};

} // namespace quillmar::test

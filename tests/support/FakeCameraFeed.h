#pragma once
// A camera for tests: pictures pushed into it become its frames while it runs; it counts its
// starts and stops, and may have no camera at all.

#include "platform/CameraFeed.h"

#include <QImage>

namespace quillmar::test {

class FakeCameraFeed : public CameraFeed {
public:
    explicit FakeCameraFeed(bool present = true) : m_present(present) {}

    bool available() const override { return m_present; }
    void start() override
    {
        ++starts;
        m_active = true;
    }
    void stop() override
    {
        if (m_active)
            ++stops;
        m_active = false;
    }
    bool active() const override { return m_active; }

    // A frame from the camera; ignored while it is stopped, as a real camera sends none.
    void feed(const QImage &picture)
    {
        if (m_active)
            frames().push(picture);
    }

    int starts = 0;
    int stops = 0;

private:
    bool m_present;
    bool m_active = false;
};

} // namespace quillmar::test

/*
 * Plays one ring at a time for the whole process and stops it after `limit` at the latest. Start
 * and stop share one state, whose generation tells a timer whether its ring still runs.
 * DesktopSound does the playing.
 */
#include "desktop/DesktopRing.h"

#include "desktop/DesktopSound.h"

#include <QCoreApplication>
#include <QTimer>

namespace quillmar {

namespace {

struct State {
    std::optional<QString> kind;
    int generation = 0;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void DesktopRing::start(const QString &kind)
{
    State &s = state();
    if (s.kind == kind)
        return; // no second loop, no second timer
    s.kind = kind;
    const int generation = ++s.generation;
    // The timer is never cancelled, only outdated: start makes 1, stop 2, the next start 3, so the
    // first timer finds 3 and does nothing.
    QTimer::singleShot(limit, QCoreApplication::instance(), [generation] {
        if (state().generation == generation)
            DesktopRing::stop();
    });
    DesktopSound::loop(kind);
}

void DesktopRing::stop()
{
    State &s = state();
    if (!s.kind)
        return;
    s.kind.reset();
    ++s.generation;
    DesktopSound::stopLoop();
}

std::optional<QString> DesktopRing::kind()
{
    return state().kind;
}

int DesktopRing::generation()
{
    return state().generation;
}

// The object holds no state of its own, so two of them drive the same ring.
std::unique_ptr<CallRing> DesktopRing::callRing()
{
    class Ring : public CallRing {
    public:
        void start(const QString &kind) override { DesktopRing::start(kind); }
        void stop() override { DesktopRing::stop(); }
    };
    return std::make_unique<Ring>();
}

void DesktopRing::reset()
{
    state() = State();
}

} // namespace quillmar

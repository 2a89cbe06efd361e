#pragma once
// An audio adapter that writes what the player asks into the test's log: play and pause report
// their state at once, a seek names its position. Opening, stopping, speed and disposal are the
// test's own.

#include "media/AudioPlayer.h"

#include <QStringList>

namespace quillmar::test {

class LoggedAudio : public AudioPlayer {
public:
    explicit LoggedAudio(QStringList &log) : m_log(log) {}
    QCoro::Task<> play() override
    {
        m_log.append("play");
        Q_EMIT stateReported(true, false);
        co_return;
    }
    QCoro::Task<> pause() override
    {
        m_log.append("pause");
        Q_EMIT stateReported(false, false);
        co_return;
    }
    QCoro::Task<> seek(std::chrono::milliseconds position) override
    {
        m_log.append(QStringLiteral("seek %1").arg(position.count()));
        co_return;
    }

protected:
    QStringList &m_log;
};

} // namespace quillmar::test

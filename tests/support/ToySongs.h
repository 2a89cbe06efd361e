#pragma once
// Song players that play nothing, made through the song factory while a ToySongs lives: each
// records what it was asked, a path ending in ".txt" does not open, and the live ones are
// counted, so a test sees a player that nobody released.

#include "media/SongPlayer.h"

#include <QPointer>
#include <QStringList>

#include <stdexcept>

namespace quillmar::test {

class ToySong : public SongPlayer {
public:
    ToySong(int &live, std::optional<std::chrono::milliseconds> length) : reported(length), m_live(live) { ++m_live; }
    ~ToySong() override { --m_live; }
    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path, std::chrono::milliseconds from) override
    {
        log << QStringLiteral("open %1 %2").arg(path.section(QLatin1Char('.'), -1)).arg(from.count());
        if (path.endsWith(QLatin1String(".txt")))
            throw std::runtime_error("not audio");
        start = from;
        opened = path;
        co_return reported;
    }
    QCoro::Task<> setStart(std::chrono::milliseconds from) override
    {
        log << QStringLiteral("start %1").arg(from.count());
        start = from;
        co_return;
    }
    void play() override
    {
        log << QStringLiteral("play");
        playing = true;
    }
    void pause() override
    {
        log << QStringLiteral("pause");
        playing = false;
    }
    void setVolume(double v) override { volume = v; }
    std::optional<std::chrono::milliseconds> length() const override { return opened.isEmpty() ? std::nullopt : reported; }
    void dispose() override
    {
        disposed = true;
        playing = false;
    }

    QStringList log;
    QString opened;
    std::optional<std::chrono::milliseconds> reported;
    std::chrono::milliseconds start{0};
    double volume = 1;
    bool playing = false;
    bool disposed = false;

private:
    int &m_live;
};

class ToySongs {
public:
    explicit ToySongs(std::optional<std::chrono::milliseconds> length = std::chrono::minutes(3)) : length(length)
    {
        SongPlayer::setFactory([this] {
            auto song = std::make_unique<ToySong>(live, this->length);
            made.append(song.get());
            return song;
        });
    }
    ~ToySongs() { SongPlayer::setFactory({}); }
    ToySongs(const ToySongs &) = delete;
    ToySongs &operator=(const ToySongs &) = delete;

    // The players made so far that still live and were not disposed.
    int running() const
    {
        int n = 0;
        for (const QPointer<ToySong> &song : made)
            if (song && !song->disposed)
                ++n;
        return n;
    }
    ToySong *last() const { return made.isEmpty() ? nullptr : made.last().data(); }

    int live = 0;
    std::optional<std::chrono::milliseconds> length;
    QList<QPointer<ToySong>> made;
};

} // namespace quillmar::test

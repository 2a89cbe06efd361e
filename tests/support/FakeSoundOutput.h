#pragma once
// Sound doubles: a sound layer that writes each asked sound into its log (with the loop state the
// real one keeps), and a player that writes what it was asked to play by file name. The scope
// installs the layer for its life.

#include "platform/SoundOutput.h"
#include "platform/SoundPlayer.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillmar::test {

class FakeSoundOutput : public SoundOutput {
public:
    void play(const QString &name) override
    {
        if (onPlay)
            onPlay(name);
        played << name;
    }
    void loop(const QString &name) override
    {
        played << "loop " + name;
        m_looping = true;
    }
    void stopLoop() override { m_looping = false; }
    bool looping() const override { return m_looping; }

    QStringList played;
    // Called before a sound is logged (a test stamps its clock here).
    std::function<void(const QString &)> onPlay;

private:
    bool m_looping = false;
};

// Installs a layer while it lives and then puts the one before it back.
template<typename Layer = FakeSoundOutput>
struct SoundOutputScope {
    explicit SoundOutputScope(std::shared_ptr<Layer> layer = std::make_shared<Layer>())
        : fake(std::move(layer)), previous(useSoundOutput(fake))
    {
    }
    ~SoundOutputScope() { useSoundOutput(previous); }
    std::shared_ptr<Layer> fake;
    std::shared_ptr<SoundOutput> previous;
};

class RecordingSoundPlayer : public SoundPlayer {
public:
    explicit RecordingSoundPlayer(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    void play(const QString &path) override { *m_log << "play " + QFileInfo(path).fileName(); }
    void loop(const QString &path) override { *m_log << "loop " + QFileInfo(path).fileName(); }
    void stop() override { *m_log << "stop"; }

private:
    std::shared_ptr<QStringList> m_log;
};

} // namespace quillmar::test

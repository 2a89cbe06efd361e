#include "platform/QtSoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace quillmar {

namespace {

class EffectPlayer : public SoundPlayer {
public:
    void play(const QString &path) override { start(path, 1); }
    void loop(const QString &path) override { start(path, QSoundEffect::Infinite); }
    void stop() override { m_effect.stop(); }

private:
    void start(const QString &path, int loops)
    {
        m_effect.stop();
        const QUrl source = QUrl::fromLocalFile(path);
        if (m_effect.source() != source)
            m_effect.setSource(source);
        m_effect.setLoopCount(loops);
        m_effect.play();
    }

    QSoundEffect m_effect;
};

} // namespace

std::unique_ptr<SoundPlayer> makeQtSoundPlayer()
{
    return std::make_unique<EffectPlayer>();
}

} // namespace quillmar

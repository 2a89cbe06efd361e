#include "desktop/DesktopSound.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace quillmar {

const QStringList DesktopSound::names{
    QStringLiteral("in"),    QStringLiteral("out"),    QStringLiteral("bot"),  QStringLiteral("edit"),
    QStringLiteral("other"), QStringLiteral("notice"), QStringLiteral("ring"), QStringLiteral("ringback"),
};

std::function<std::unique_ptr<SoundPlayer>()> DesktopSound::makePlayer = [] { return systemSoundPlayer(); };

namespace {

constexpr int kRate = 22050;

struct State {
    bool prepared = false;
    std::unique_ptr<SoundPlayer> player;
    QMap<QString, QString> files;
    bool looping = false;
};

State &state()
{
    static State s;
    return s;
}

// One tone: the sum of `frequencies` for `seconds`, softened in and out, at `level` of full scale.
void tone(QList<double> &samples, std::initializer_list<double> frequencies, double seconds, double level, bool fade)
{
    const int count = int(seconds * kRate);
    const int edge = kRate / 100; // 10 ms
    for (int i = 0; i < count; ++i) {
        double value = 0;
        for (double f : frequencies)
            value += std::sin(2 * std::numbers::pi * f * i / kRate);
        value /= double(frequencies.size());
        double envelope = std::min({1.0, double(i) / edge, double(count - 1 - i) / edge});
        if (fade)
            envelope *= std::exp(-3.0 * i / count); // a chime dies away
        samples.append(value * envelope * level);
    }
}

void silence(QList<double> &samples, double seconds)
{
    samples.append(QList<double>(int(seconds * kRate), 0.0));
}

// 16-bit mono PCM in a RIFF wave file.
QByteArray wave(const QList<double> &samples)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.append("data", 4);
    u32(dataBytes);
    for (double s : samples)
        u16(quint16(qint16(std::lround(std::clamp(s, -1.0, 1.0) * 32767))));
    return out;
}

void prepare()
{
    State &s = state();
    if (s.prepared)
        return;
    s.prepared = true;
    s.player = DesktopSound::makePlayer ? DesktopSound::makePlayer() : nullptr;
    const QString base = DesktopSound::folder.isEmpty() ? QDir(appSupportDir()).filePath(DesktopSound::kFolder)
                                                        : DesktopSound::folder;
    if (!QDir().mkpath(base)) {
        s.player.reset();
        return;
    }
    for (const QString &name : DesktopSound::names) {
        const QByteArray bytes = DesktopSound::generated(name);
        if (bytes.isEmpty())
            continue; // not one of the sounds made here
        const QString path = QDir(base).filePath(QStringLiteral("qm_") + name + QStringLiteral(".wav"));
        if (QFileInfo(path).size() != bytes.size()) {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
                // A folder that can't be written silences every sound for the process.
                s.player.reset();
                return;
            }
        }
        s.files.insert(name, path);
    }
}

} // namespace

QByteArray DesktopSound::generated(const QString &name)
{
    QList<double> samples;
    if (name == QLatin1String("ring")) {
        // Two bright chimes, then a rest: about 2.6 s a round.
        tone(samples, {880, 1320}, 0.45, 0.55, true);
        silence(samples, 0.15);
        tone(samples, {988, 1480}, 0.45, 0.55, true);
        silence(samples, 1.55);
    } else if (name == QLatin1String("ringback")) {
        // The other side's phone rings: a second of a low tone, three of quiet.
        tone(samples, {425}, 1.0, 0.35, false);
        silence(samples, 3.0);
    } else {
        return {};
    }
    return wave(samples);
}

void DesktopSound::play(const QString &name)
{
    prepare();
    State &s = state();
    if (s.player && s.files.contains(name) && !s.looping)
        s.player->play(s.files.value(name));
}

void DesktopSound::loop(const QString &name)
{
    prepare();
    State &s = state();
    if (s.player && s.files.contains(name)) {
        s.looping = true;
        s.player->loop(s.files.value(name));
    }
}

void DesktopSound::stopLoop()
{
    State &s = state();
    if (!s.looping)
        return;
    s.looping = false;
    if (s.player)
        s.player->stop();
}

bool DesktopSound::looping()
{
    return state().looping;
}

const QMap<QString, QString> &DesktopSound::files()
{
    return state().files;
}

void DesktopSound::reset()
{
    state() = State();
}

} // namespace quillmar

// Writes the app's sounds into the folder given as the one argument: qm_<name>.wav for the chat
// sounds ("in", "out", "bot", "edit", "other", "notice") and the two ring tones ("ring",
// "ringback"). Each is a few sine tones with soft edges, 16-bit mono PCM at 22050 Hz.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>

namespace {

constexpr int kRate = 22050;

// One tone: the sum of `frequencies` for `seconds`, softened in and out, at `level` of full scale;
// a chime (`fade`) dies away.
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
            envelope *= std::exp(-3.0 * i / count);
        samples.append(value * envelope * level);
    }
}

void silence(QList<double> &samples, double seconds)
{
    samples.append(QList<double>(int(seconds * kRate), 0.0));
}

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

QList<double> sound(const QString &name)
{
    QList<double> s;
    if (name == QLatin1String("in")) { // a message arrives: two notes up
        tone(s, {660}, 0.09, 0.5, false);
        tone(s, {880}, 0.16, 0.5, true);
    } else if (name == QLatin1String("out")) { // a message leaves: one short high blip
        tone(s, {1046}, 0.08, 0.4, true);
    } else if (name == QLatin1String("bot")) { // a bot answers: three quick notes
        tone(s, {784}, 0.06, 0.45, false);
        tone(s, {988}, 0.06, 0.45, false);
        tone(s, {1175}, 0.12, 0.45, true);
    } else if (name == QLatin1String("edit")) { // an edit: a soft low tick
        tone(s, {523}, 0.11, 0.4, true);
    } else if (name == QLatin1String("other")) { // another chat: a bright chime
        tone(s, {784, 1175}, 0.3, 0.45, true);
    } else if (name == QLatin1String("notice")) { // a notice: two notes down
        tone(s, {988}, 0.1, 0.45, false);
        tone(s, {740}, 0.2, 0.45, true);
    } else if (name == QLatin1String("ring")) { // two chimes, then a rest: about 2.6 s a round
        tone(s, {880, 1320}, 0.45, 0.55, true);
        silence(s, 0.15);
        tone(s, {988, 1480}, 0.45, 0.55, true);
        silence(s, 1.55);
    } else if (name == QLatin1String("ringback")) { // the other phone rings: 1 s of tone, 3 s quiet
        tone(s, {425}, 1.0, 0.35, false);
        silence(s, 3.0);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmar_sound_assets <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    for (const char *name : {"in", "out", "bot", "edit", "other", "notice", "ring", "ringback"}) {
        const QString path = folder.filePath(QStringLiteral("qm_%1.wav").arg(QLatin1String(name)));
        const QByteArray bytes = wave(sound(QLatin1String(name)));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

/*
 * Decides whether a chat sound may play now and hands it to the desktop sound layer or the phone's
 * host channel. Every public call that needs a switch goes through load() first, which reads the
 * settings file once and keeps the result in static state. play() then checks the switch, the last
 * time the same name was accepted, and the time of the last "out", in that order. All times come
 * from one replaceable clock, so the gap rule and the waits agree.
 */
#include "state/ChatSounds.h"

#include "config/AppConfig.h"
#include "platform/HostChannel.h"
#include "platform/Platform.h"
#include "platform/SoundOutput.h"
#include "util/Detached.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QCoro/QCoroTimer>

#include <exception>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

// Built on the steady clock, so a change of the system time can neither swallow a sound nor
// stretch a gap.
class SteadyClock final : public ChatSounds::Clock {
public:
    std::chrono::milliseconds now() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }
    QCoro::Task<> wait(std::chrono::milliseconds span) override { co_await QCoro::sleepFor(span); }
};

bool ofOtherChats(const QString &name)
{
    return name == QLatin1String("other") || name == QLatin1String("notice");
}

QString settingsPath()
{
    return QDir(appSupportDir()).filePath(ChatSounds::kFile);
}

// A switch is off only when its value is exactly false; "in_app" stands in for a missing key.
bool switchOn(const QJsonObject &settings, const QString &key)
{
    // With {"in_app": false, "other": true} the in-chat switch is off and the other-chats one on.
    // When both keys are missing the value is undefined, not a bool, and the switch stays on.
    const QJsonValue value = settings.contains(key) ? settings.value(key) : settings.value(QLatin1String("in_app"));
    return !(value.isBool() && !value.toBool());
}

} // namespace

std::chrono::milliseconds ChatSounds::gap(const QString &name)
{
    // The gap is kept per name: "in" and "bot" have the same length here but do not block each
    // other.
    if (name == QLatin1String("in") || name == QLatin1String("bot"))
        return 450ms;
    if (name == QLatin1String("out"))
        return 200ms;
    if (name == QLatin1String("edit"))
        return 1200ms;
    if (ofOtherChats(name))
        return 1500ms;
    return 400ms;
}

ChatSounds::Clock &ChatSounds::clock()
{
    if (!_clock)
        _clock = std::make_shared<SteadyClock>();
    return *_clock;
}

void ChatSounds::useClock(std::shared_ptr<Clock> clock)
{
    _clock = std::move(clock);
}

void ChatSounds::reset()
{
    _loaded = false;
    _inChatOn = true;
    _otherOn = true;
    _last.clear();
    _clock.reset();
}

void ChatSounds::load()
{
    if (_loaded)
        return;
    _loaded = true; // a failed read is not tried again
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    const QJsonObject settings = document.object();
    _inChatOn = switchOn(settings, QStringLiteral("in_chat"));
    _otherOn = switchOn(settings, QStringLiteral("other"));
}

void ChatSounds::save()
{
    // Only these two keys are written, so an "in_app" from an older file goes with the first save;
    // load() has already worked it into both switches by then.
    const QJsonObject settings{{QStringLiteral("in_chat"), _inChatOn}, {QStringLiteral("other"), _otherOn}};
    const QByteArray bytes = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    QSaveFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit(); // a failed write leaves the old file, and the switch still holds in memory
}

QCoro::Task<> ChatSounds::play(QString name)
{
    load();
    // A switched-off sound returns before its time is recorded, so it neither uses up its gap nor
    // delays a later sound.
    if (!(ofOtherChats(name) ? _otherOn : _inChatOn))
        co_return;
    // Judged and recorded at the time asked for, before any wait: an overlapping later call
    // measures its gap from this one's asking, not from its end.
    const std::chrono::milliseconds now = clock().now();
    const auto last = _last.constFind(name);
    // An "in" accepted at 1000 ms drops one at 1449 and lets one at 1450 through. The dropped call
    // leaves the recorded time alone, so steady activity cannot silence a name for good.
    if (last != _last.cend() && now - *last < gap(name))
        co_return;
    _last.insert(name, now);
    if (name == QLatin1String("in") || name == QLatin1String("bot") || name == QLatin1String("edit")) {
        const auto out = _last.constFind(QStringLiteral("out"));
        if (out != _last.cend() && now - *out < kAfterOut) {
            // After an "out" at 1000 ms, an "in" asked for at 1100 waits 320 - 100 = 220 ms and
            // plays at about 1320.
            const std::chrono::milliseconds rest = kAfterOut - (now - *out);
            co_await clock().wait(rest);
        }
    }
    if (isDesktop()) {
        soundOutput().play(name);
        co_return;
    }
    try {
        const QVariantMap arguments{{QStringLiteral("name"), name}};
        co_await HostChannel::invoke(QStringLiteral("quillmar/notifications"), QStringLiteral("chatSound"), arguments);
    } catch (const std::exception &) {
        // the phone's sound is a nicety: a missing or failing bridge changes nothing
    }
}

void ChatSounds::playDetached(const QString &name)
{
    // play takes its name by value, so the running task keeps its own copy after the caller's
    // string is gone.
    startDetached(play(name), QStringLiteral("ChatSounds.play"));
}

QCoro::Task<bool> ChatSounds::inChat()
{
    load();
    co_return _inChatOn;
}

QCoro::Task<bool> ChatSounds::otherChats()
{
    load();
    co_return _otherOn;
}

QCoro::Task<> ChatSounds::setInChat(bool on)
{
    // Must come before the assignment: a later first load would overwrite the new value, and
    // save() would store the other switch's default in place of its stored value.
    load();
    _inChatOn = on;
    save();
    co_return;
}

QCoro::Task<> ChatSounds::setOtherChats(bool on)
{
    load();
    _otherOn = on;
    save();
    co_return;
}

} // namespace quillmar

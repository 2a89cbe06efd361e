#pragma once
// Links the app is opened with, or that reach it while it runs (on the desktop also those a
// second copy of the program hands over), sorted into five kinds and kept as pending values until
// the signed-in root takes them: a desktop sign-in approval, a message, a friend invitation, a
// profile (with an optional bot start parameter) and a group or channel invitation. A link that
// repeats the last accepted one within 5 seconds is dropped, so the starting link that also
// arrives on the stream counts once. Unrecognised links are dropped without a message.

#include "platform/LinkSource.h"
#include "util/Links.h"
#include "util/Notifying.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmar {

class DeepLinks {
public:
    static constexpr std::chrono::milliseconds kRepeatWindow{5000};

    static DeepLinks &instance();
    DeepLinks() = default;
    DeepLinks(const DeepLinks &) = delete;
    DeepLinks &operator=(const DeepLinks &) = delete;

    Notifying<std::optional<QString>> invite;
    bool fromInstall = false;
    Notifying<std::optional<QString>> friendCode; // lower case
    Notifying<std::optional<QString>> username;
    Notifying<std::optional<QString>> desktopLogin;
    Notifying<std::optional<MessageLink>> messageLink;

    // Once: listens to the source's stream, then handles its starting link. Later calls do nothing.
    void init(LinkSource &source);
    bool initialised() const { return m_initialised; }

    // Stores the start parameter, then sets `username`.
    void openUsername(const QString &name, std::optional<QString> start);
    // The pending start parameter, cleared.
    std::optional<QString> takeStart() { return std::exchange(m_pendingStart, std::nullopt); }

    // Sorts one address into its kind.
    void got(const QString &address);

    // Milliseconds of a steady clock; tests replace it.
    std::function<qint64()> clock;

private:
    bool seenTwice(const QString &identity);

    bool m_initialised = false;
    QPointer<LinkSource> m_source;
    std::optional<QString> m_pendingStart;
    std::optional<QString> m_lastKey;
    std::optional<qint64> m_lastAt;
};

} // namespace quillmar

/*
 * Tries each address against the recognisers in a fixed order; the first match ends the search,
 * even when the link is dropped as a repeat. A matched link is reduced to a text key, and
 * seenTwice() decides from that key whether the pending value is set. The source's signal and its
 * starting link both take this path.
 */
#include "state/DeepLinks.h"

#include "util/DesktopLoginLink.h"
#include "util/InviteCode.h"

#include <QElapsedTimer>
#include <QUrl>

namespace quillmar {

DeepLinks &DeepLinks::instance()
{
    static DeepLinks links;
    return links;
}

void DeepLinks::init(LinkSource &source)
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_source = &source;
    // Connected before the starting link is read, so that a link arriving in between is not
    // missed.
    QObject::connect(&source, &LinkSource::linkArrived, &source, [this](const QString &link) { got(link); });
    if (const std::optional<QString> first = source.initialLink())
        got(*first);
}

void DeepLinks::openUsername(const QString &name, std::optional<QString> start)
{
    // Stored first, so that code reacting to the username can already take it; an absent start
    // also clears an older one.
    m_pendingStart = std::move(start);
    username.set(name);
}

void DeepLinks::got(const QString &address)
{
    if (const std::optional<QString> token = desktopLoginToken(address)) {
        if (!seenTwice(QStringLiteral("login:") + *token))
            desktopLogin.set(*token);
        return;
    }
    const QUrl url(address.trimmed());
    if (const std::optional<MessageLink> link = Links::messageIn(url)) {
        if (!seenTwice(link->toString()))
            messageLink.set(*link);
        return;
    }
    if (const std::optional<QString> code = Links::friendCodeIn(url)) {
        if (!seenTwice(QStringLiteral("i:") + *code))
            friendCode.set(*code);
        return;
    }
    if (const std::optional<QString> name = Links::usernameIn(url)) {
        const std::optional<QString> start = Links::startIn(url);
        if (!seenTwice(QLatin1Char('@') + *name + QLatin1Char('?') + start.value_or(QStringLiteral("null"))))
            openUsername(*name, start);
        return;
    }
    if (const std::optional<QString> code = inviteCodeFrom(address)) {
        if (!seenTwice(*code))
            invite.set(*code);
    }
}

// Only the last accepted key is compared, so A, B, A all pass. A dropped repeat leaves the time
// alone: accepted at 0 ms, a link is dropped at 4999 and passes at 5000.
bool DeepLinks::seenTwice(const QString &identity)
{
    static QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    const qint64 now = clock ? clock() : steady.elapsed();
    if (m_lastKey == identity && m_lastAt && now - *m_lastAt < kRepeatWindow.count())
        return true;
    m_lastKey = identity;
    m_lastAt = now;
    return false;
}

} // namespace quillmar

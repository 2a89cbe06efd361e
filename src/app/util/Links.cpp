/*
 * Builds the service's links and share texts, and picks names, message numbers and codes out of
 * addresses. The builders join their parts onto webOrigin() or webDomain(). The recognisers first
 * sort an address into app or web, split its path into decoded segments, and return a value only
 * once it has passed a digit check or an anchored pattern. An app address carries its first part
 * in the host, so messageIn() puts the host in front of the segments, while the others test it
 * separately. The compiled patterns are the only thing kept between calls.
 */
#include "util/Links.h"

#include "config/AppConfig.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#ifndef QUILLMAR_DOWNLOAD_PAGE
#define QUILLMAR_DOWNLOAD_PAGE ""
#endif

namespace quillmar {

namespace {

// Anchored at both ends of the whole text ("$" alone would also match before a final line break).
const QString kAppScheme = QStringLiteral("quillmar");

const QRegularExpression &namePattern()
{
    // One letter and then 2 to 31 more characters, so names are 3 to 32 long: "ab" fails and "ab1"
    // passes. The local static compiles the pattern once, on first use.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{2,31}")));
    return pattern;
}

const QRegularExpression &startPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return pattern;
}

const QRegularExpression &friendCodePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{3,16}")));
    return pattern;
}

bool isName(const QString &text)
{
    return namePattern().match(text).hasMatch();
}

QString withoutFirstAt(QString text)
{
    // Removes one "@", wherever it first stands: "@reader_1" becomes "reader_1", while
    // "@@reader_1" keeps its second one.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

// A decimal whole number of at least 1, digits only.
std::optional<qint64> positive(const QString &text)
{
    // Eighteen digits stay below the qint64 maximum of about 9.22e18, so the conversion further
    // down cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        // Compared with ASCII bounds because QChar::isDigit() also accepts digits of other
        // scripts, and toLongLong() alone would let a sign through.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 value = text.toLongLong();
    // "0" is refused, but leading zeros are not: "007" gives 7.
    return value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

bool isAppAddress(const QUrl &address)
{
    return address.scheme().compare(kAppScheme, Qt::CaseInsensitive) == 0;
}

bool isWebAddress(const QUrl &address)
{
    return Links::isOwnWebAddress(address);
}

// The path's segments, decoded one by one, without the empty ones.
QStringList segmentsOf(const QUrl &address)
{
    QStringList segments;
    // The path is split while still encoded, so an escaped slash does not create a segment: a%2Fb
    // stays one segment and decodes to "a/b".
    const QString path = address.path(QUrl::FullyEncoded);
    for (const QString &raw : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(raw.toUtf8()));
    return segments;
}

} // namespace

QString MessageLink::toString() const
{
    // The username wins when set: "@reader_1/15" against "c/7/15". With neither field set the chat
    // reads as 0.
    if (username)
        return QLatin1Char('@') + *username + QLatin1Char('/') + QString::number(seq);
    return QStringLiteral("c/") + QString::number(chatId.value_or(0)) + QLatin1Char('/') + QString::number(seq);
}

namespace Links {

bool isOwnWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    const QString host = address.host().toLower();
    const QString domain = webDomain();
    // The whole host is compared, so other subdomains and longer hosts that merely contain the
    // domain do not match. Only the host is lowered here, so webDomain() has to be in lower case
    // already.
    return host == domain || host == QStringLiteral("www.") + domain;
}

QString profile(const QString &username)
{
    return webOrigin() + QStringLiteral("/@") + withoutFirstAt(username);
}

QString shortProfile(const QString &username)
{
    return webDomain() + QStringLiteral("/@") + withoutFirstAt(username);
}

QString message(qint64 chatId, qint64 seq, const std::optional<QString> &username)
{
    // An empty username counts as none and leads to the chat form. A given one is used as it
    // stands, so unlike in profile() it must come without its "@".
    if (username && !username->isEmpty())
        return webOrigin() + QStringLiteral("/@") + *username + QLatin1Char('/') + QString::number(seq);
    return webOrigin() + QStringLiteral("/c/") + QString::number(chatId) + QLatin1Char('/') + QString::number(seq);
}

QString downloadPage()
{
    // Trimmed first, so a setting made only of blanks also falls back to the page under
    // webOrigin().
    const QString set = QStringLiteral(QUILLMAR_DOWNLOAD_PAGE).trimmed();
    return set.isEmpty() ? webOrigin() + QStringLiteral("/download") : set;
}

QString share(const QString &messageText)
{
    const QString line = QStringLiteral("Shared from Quillmar. Get the app: ") + downloadPage();
    const QString text = messageText.trimmed();
    return text.isEmpty() ? line : text + QStringLiteral("\n\n") + line;
}

QString friendInvite(const QString &code)
{
    return webOrigin() + QStringLiteral("/i/") + code;
}

QString chatMessage(const QString &description, bool channel, const QString &title, const QString &username)
{
    // Only the first line of the description is used. Splitting an empty text still yields one
    // empty item, so first() has something to return.
    QString line = description.trimmed().split(QLatin1Char('\n')).first().trimmed();
    if (line.size() > 120)
        line = line.left(117).trimmed() + QStringLiteral("…");
    QStringList lines{(channel ? QStringLiteral("Follow") : QStringLiteral("Join")) + QStringLiteral(" «") + title
                      + QStringLiteral("» on Quillmar")};
    if (!line.isEmpty())
        lines.append(line);
    lines.append(profile(username));
    return lines.join(QLatin1Char('\n'));
}

QString profileMessage(const QString &name, const QString &username, bool bot, bool mine)
{
    // Tested before mine, so a bot gets the bot wording even when both flags are set.
    if (bot)
        return name + QStringLiteral(" on Quillmar\n") + profile(username);
    if (mine)
        return QStringLiteral("I'm on Quillmar. Message me here:\n") + profile(username);
    return QStringLiteral("Message ") + name + QStringLiteral(" on Quillmar:\n") + profile(username);
}

QString inviteMessage(const std::optional<QString> &inviteCode, const std::optional<QString> &username)
{
    // An invite code is preferred to a username, and an empty value of either is passed over as if
    // absent.
    if (inviteCode && !inviteCode->isEmpty())
        return QStringLiteral("Let's chat on Quillmar, a fast and free messenger. Join me here:\n")
            + friendInvite(*inviteCode);
    if (username && !username->isEmpty())
        return QStringLiteral("Let's chat on Quillmar, a fast and free messenger. Message me here:\n")
            + profile(*username);
    return QStringLiteral("Let's chat on Quillmar, a fast and free messenger:\n") + webOrigin()
        + QStringLiteral("/download");
}

std::optional<MessageLink> messageIn(const QUrl &address)
{
    QStringList parts;
    if (isAppAddress(address)) {
        if (!address.host().isEmpty())
            parts.append(address.host());
        parts.append(segmentsOf(address));
    } else if (isWebAddress(address)) {
        parts = segmentsOf(address);
    } else {
        return std::nullopt;
    }

    // A lone "@" segment has no message number and is left to usernameIn(). With two, as in
    // /@reader_1/15, the result is that name and seq 15.
    if (parts.size() == 2 && parts[0].startsWith(QLatin1Char('@'))) {
        const QString name = parts[0].mid(1);
        const std::optional<qint64> seq = positive(parts[1]);
        if (!seq || !isName(name))
            return std::nullopt;
        return MessageLink{.username = name, .chatId = std::nullopt, .seq = *seq};
    }
    if (parts.size() == 3 && parts[0] == QLatin1String("c")) {
        const std::optional<qint64> chat = positive(parts[1]);
        const std::optional<qint64> seq = positive(parts[2]);
        if (!chat || !seq)
            return std::nullopt;
        return MessageLink{.username = std::nullopt, .chatId = *chat, .seq = *seq};
    }
    // The parts no longer show which kind of address they came from, so this form is accepted from
    // web addresses too.
    if (parts.size() == 3 && parts[0] == QLatin1String("user")) {
        const std::optional<qint64> seq = positive(parts[2]);
        if (!seq || !isName(parts[1]))
            return std::nullopt;
        return MessageLink{.username = parts[1], .chatId = std::nullopt, .seq = *seq};
    }
    return std::nullopt;
}

// Segments after the name are not looked at, so a message link such as /@reader_1/15 also yields
// "reader_1". A caller that must tell the two apart has to ask messageIn() first.
std::optional<QString> usernameIn(const QUrl &address)
{
    std::optional<QString> candidate;
    if (isAppAddress(address)) {
        const QStringList segments = segmentsOf(address);
        if (address.host() == QLatin1String("user") && !segments.isEmpty())
            candidate = segments.first();
    } else if (isWebAddress(address)) {
        const QStringList segments = segmentsOf(address);
        if (!segments.isEmpty()) {
            // Directly under the root the "@" is what marks a name; after "users" or "u" it is
            // optional, so /u/reader_1 and /u/@reader_1 give the same result.
            if (segments[0].startsWith(QLatin1Char('@')))
                candidate = segments[0].mid(1);
            else if ((segments[0] == QLatin1String("users") || segments[0] == QLatin1String("u")) && segments.size() > 1)
                candidate = withoutFirstAt(segments[1]);
        }
    }
    if (!candidate || !isName(*candidate))
        return std::nullopt;
    return candidate;
}

// Only the query is examined, not the scheme or host, so whether the address belongs to the
// service has to be settled separately.
std::optional<QString> startIn(const QUrl &address)
{
    const QUrlQuery query(address);
    if (!query.hasQueryItem(QStringLiteral("start")))
        return std::nullopt;
    // Decoded before the pattern is applied, so an escape cannot carry a character past it: a%2Bb
    // becomes "a+b" and is refused.
    const QString start = query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded);
    if (!startPattern().match(start).hasMatch())
        return std::nullopt;
    return start;
}

std::optional<QString> friendCodeIn(const QUrl &address)
{
    std::optional<QString> candidate;
    if (isAppAddress(address)) {
        const QStringList segments = segmentsOf(address);
        if (address.host() == QLatin1String("invite") && !segments.isEmpty())
            candidate = segments.first();
    } else if (isWebAddress(address)) {
        const QStringList segments = segmentsOf(address);
        // The web form must have exactly two segments; the app form above takes the first segment
        // and ignores later ones.
        if (segments.size() == 2 && segments[0] == QLatin1String("i"))
            candidate = segments[1];
    }
    if (!candidate || !friendCodePattern().match(*candidate).hasMatch())
        return std::nullopt;
    return candidate->toLower();
}

} // namespace Links

} // namespace quillmar

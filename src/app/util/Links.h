#pragma once
// The service's public links: building the web links and share texts of profiles, messages and
// invitations, and recognising the service's own links in an address. The recognisers are pure:
// a wrong scheme, host, segment count, number or pattern gives none, never an error.
//
// Web links are those on webDomain (or "www." + webDomain) over https or http, in any letter
// case of the host; app links use the "quillmar" scheme. Empty path segments never matter, so
// doubled or trailing slashes change nothing.

#include <QString>
#include <QUrl>

#include <optional>

namespace quillmar {

class MessageLink {
public:
    std::optional<QString> username; // exactly one of username and chatId is set
    std::optional<qint64> chatId;
    qint64 seq = 0; // at least 1

    // "@" + username + "/" + seq, else "c/" + chatId + "/" + seq: the link's identity.
    QString toString() const;

    bool operator==(const MessageLink &) const = default;
};

namespace Links {

// ---- building
QString profile(const QString &username);          // webOrigin + "/@" + name (its first "@" removed)
QString shortProfile(const QString &username);     // webDomain + "/@" + name, for display
QString message(qint64 chatId, qint64 seq, const std::optional<QString> &username);
QString friendInvite(const QString &code);         // webOrigin + "/i/" + code
// The share text of a public group or channel.
QString chatMessage(const QString &description, bool channel, const QString &title, const QString &username);
QString profileMessage(const QString &name, const QString &username, bool bot = false, bool mine = false);
QString inviteMessage(const std::optional<QString> &inviteCode, const std::optional<QString> &username);
// The address of the app's download page: the build's QUILLMAR_DOWNLOAD_PAGE setting when it is
// set, else webOrigin + "/download".
QString downloadPage();
// What goes with a shared photo or video: the message's text without surrounding blanks (when
// any), a blank line, and "Shared from Quillmar. Get the app: " with the download page.
QString share(const QString &messageText);

// ---- recognising
// An http or https address whose host is exactly webDomain or "www." + webDomain, any case.
bool isOwnWebAddress(const QUrl &address);
std::optional<MessageLink> messageIn(const QUrl &address);
std::optional<QString> usernameIn(const QUrl &address);
// The "start" parameter of a bot link: 1 to 64 letters, digits, "_" or "-".
std::optional<QString> startIn(const QUrl &address);
// A friend code (3 to 16 letters or digits), in lower case.
std::optional<QString> friendCodeIn(const QUrl &address);

} // namespace Links

} // namespace quillmar

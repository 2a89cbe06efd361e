#pragma once
// Where every tapped link goes. The service's own web links (with or without "www.", any letter
// case of the host) for messages, invitations and usernames open inside the app; "mention:"
// names open the username; the app's own "quillmar" links are sorted by DeepLinks. Only http,
// https, mailto and tel addresses are handed to the system's launcher: any other scheme (file,
// smb, custom handlers, also in a sender's text link) is refused with "That link can't be
// opened: " and the link, for 4 seconds in the screen's notice host.
//
// Dialogs and sheets show only while the screen that started the operation is still shown;
// chat pages open through `openChat` from that screen.

#include "util/Links.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillmar {
class ApiClient;
class ChatStore;
class Services;
} // namespace quillmar

namespace quillmar::text {

// What the openers reach: the service, the store, and how the pages they open are made.
struct LinkPlaces {
    ApiClient *api = nullptr;
    ChatStore *store = nullptr;
    // The chat page of a chat, to open at a message's seq and with a bot start value.
    std::function<QWidget *(qint64 chatId, std::optional<qint64> atSeq, std::optional<QString> start)> chatPage;
    // The read-only preview of a public channel, by "@" + username or a decimal id.
    std::function<QWidget *(QString reference)> channelPage;
};

// The places of the running app.
LinkPlaces linkPlacesOf(Services &services);

QCoro::Task<> openAnyLink(LinkPlaces places, QWidget *context, QString link);
QCoro::Task<> openUsername(LinkPlaces places, QWidget *context, QString name, std::optional<qint64> jumpToSeq = {},
                           std::optional<QString> start = {});
QCoro::Task<> openMessageLink(LinkPlaces places, QWidget *context, MessageLink link);
// Shows the invite's preview and lets the user join; reports its own failures.
QCoro::Task<> openInvite(LinkPlaces places, QWidget *context, QString code, bool fromInstall = false);

// Asks for an invite link (prefilled from the clipboard when it holds one) and opens it; a text
// holding no invite code shows "That doesn't look like an invite link". Cancelling does nothing.
QCoro::Task<> joinWithLinkDialog(LinkPlaces places, QWidget *context);
// What the dialog starts with: the clipboard's text, trimmed, when it is shorter than 300
// characters, holds an invite code and contains "/+" or "join"; else nothing.
QString inviteLinkPrefill(const QString &clipboard);

// "That link can't be opened: " and the link, for 4 seconds.
void showUnopenableLink(QWidget *context, const QString &link);

} // namespace quillmar::text

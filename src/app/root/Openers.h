#pragma once
// What the signed-in root opens for pending links, taps and shares: the chat screen, invitations,
// profiles by username, message links, desktop sign-in approvals, the share-to screen and the
// chat import. Chats open where every screen opens them (the shell's pane on the desktop, a chat
// page otherwise); invitations, usernames and message links open through the link openers, a
// desktop sign-in through its approval sheet, a share through the share-to screen as a compact
// page. Without services the openers only note that they were asked (never what they were given,
// which can be a code or a token).

#include "state/ChatExportShare.h"
#include "state/ShareInbox.h"
#include "util/Links.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

class Services;

class Openers {
public:
    // Without services the link openers only note that they were asked.
    explicit Openers(Services *services = nullptr) : m_services(services) {}
    virtual ~Openers() = default;

    // Shows the chat: in the desktop shell's pane while the shell lives, else as a chat page
    // pushed on the navigator.
    virtual void openChat(ui::Navigator &navigator, qint64 chatId);
    // Shows the invite's preview, its errors and the joining itself.
    virtual QCoro::Task<> openInvite(ui::Navigator &navigator, QString code, bool fromInstall);
    virtual void openUsername(ui::Navigator &navigator, QString username, std::optional<QString> start);
    virtual void openMessageLink(ui::Navigator &navigator, MessageLink link);
    virtual void approveDesktopSignIn(ui::Navigator &navigator, QString token);
    virtual void openShareTo(ui::Navigator &navigator, IncomingShare share);
    // The first shared file that is a chat export of another messenger, or none; `notice` shows
    // why an archive was refused.
    virtual QCoro::Task<std::shared_ptr<ChatExportShare>> chatExportFrom(IncomingShare share,
                                                                       std::function<void(const QString &)> notice = {});
    virtual void openImport(ui::Navigator &navigator, std::shared_ptr<ChatExportShare> chatExport);

private:
    Services *m_services;
};

} // namespace quillmar

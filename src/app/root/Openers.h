#pragma once
// What the signed-in root opens for pending links, taps and shares, each owned by a later
// subsystem: the chat screen, invitations, profiles by username, message links, desktop sign-in
// approvals, the share-to screen and the chat import. This class is the inert set: until those
// screens exist each opener only notes that it was asked (never what it was given, which can
// be a code or a token). Invitations, usernames and message links open through the link openers.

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

    // Pushes the chat page for the chat.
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

/*
 * Carries out the signed-in root's requests to open something, building a screen or handing the
 * request to the link and sign-in code. Only openInvite() and chatExportFrom() let the caller wait
 * for the result; the other link work starts detached and reports under its own place name.
 * Openers that need the services check for them first and otherwise just leave a note in the log.
 */
#include "root/Openers.h"

#include "screens/chat/ChatScreen.h"
#include "screens/contacts/ImportChatScreen.h"
#include "screens/share/ShareToScreen.h"
#include "screens/signin/LinkDesktopScreen.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/Services.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/Log.h"
#include "widgets/Opening.h"

namespace quillmar {

namespace {
// `what` is a fixed phrase from the caller, never the code, name or token it was given.
void asked(const char *what)
{
    logNote(QStringLiteral("root: %1 is not available in this build yet").arg(QLatin1String(what)));
}
} // namespace

void Openers::openChat(ui::Navigator &navigator, qint64 chatId)
{
    if (!m_services) {
        asked("opening a chat");
        return;
    }
    // The shell shows it in its pane; without one the chat page goes on the navigator.
    quillmar::openChat(&navigator, new ChatScreen(*m_services, chatId));
}

QCoro::Task<> Openers::openInvite(ui::Navigator &navigator, QString code, bool fromInstall)
{
    if (!m_services) {
        asked("opening an invitation");
        co_return;
    }
    // Awaited rather than detached, so the caller's task lasts as long as the invitation flow; the
    // navigator has to live that long too.
    co_await text::openInvite(text::linkPlacesOf(*m_services), &navigator, std::move(code), fromInstall);
}

void Openers::openUsername(ui::Navigator &navigator, QString username, std::optional<QString> start)
{
    if (!m_services) {
        asked("opening a username");
        return;
    }
    // The strings are moved into the task because it can outlast this call.
    startDetached(text::openUsername(text::linkPlacesOf(*m_services), &navigator, std::move(username), std::nullopt,
                                     std::move(start)),
                  QStringLiteral("Openers::openUsername"));
}

void Openers::openMessageLink(ui::Navigator &navigator, MessageLink link)
{
    if (!m_services) {
        asked("opening a message link");
        return;
    }
    startDetached(text::openMessageLink(text::linkPlacesOf(*m_services), &navigator, std::move(link)),
                  QStringLiteral("Openers::openMessageLink"));
}

// A desktop sign-in opened as a link goes to the same approval sheet as a scanned code.
void Openers::approveDesktopSignIn(ui::Navigator &navigator, QString token)
{
    if (!m_services) {
        asked("approving a desktop sign-in");
        return;
    }
    startDetached(signin::approveDesktopSignIn(navigator, m_services->api(), std::move(token)),
                  QStringLiteral("Openers::approveDesktopSignIn"));
}

void Openers::openShareTo(ui::Navigator &navigator, IncomingShare share)
{
    if (!m_services) {
        asked("sharing into a chat");
        return;
    }
    // Counts only: what is shared is never logged.
    logNote(QStringLiteral("share: the share page opened with %1 file(s)").arg(share.files.size()));
    // `share` is moved away here, so the file count for the log has to be read before.
    openCompact(&navigator, new ShareToScreen(*m_services, std::move(share)));
}

QCoro::Task<std::shared_ptr<ChatExportShare>> Openers::chatExportFrom(IncomingShare share,
                                                                     std::function<void(const QString &)> notice)
{
    // Needs no services, so it works on openers built without them too.
    co_return co_await ChatExportShare::from(std::move(share), std::move(notice));
}

void Openers::openImport(ui::Navigator &navigator, std::shared_ptr<ChatExportShare> chatExport)
{
    // A missing export is treated like missing services: a note and no page.
    if (!m_services || !chatExport) {
        asked("importing a chat");
        return;
    }
    openCompact(&navigator, new ImportChatScreen(*m_services, std::move(chatExport)));
}

} // namespace quillmar

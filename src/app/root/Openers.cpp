#include "root/Openers.h"

#include "util/Log.h"

namespace quillmar {

namespace {
void asked(const char *what)
{
    logNote(QStringLiteral("root: %1 is not available in this build yet").arg(QLatin1String(what)));
}
} // namespace

void Openers::openChat(ui::Navigator &, qint64)
{
    asked("opening a chat");
}

QCoro::Task<> Openers::openInvite(ui::Navigator &, QString, bool)
{
    asked("opening an invitation");
    co_return;
}

void Openers::openUsername(ui::Navigator &, QString, std::optional<QString>)
{
    asked("opening a username");
}

void Openers::openMessageLink(ui::Navigator &, MessageLink)
{
    asked("opening a message link");
}

void Openers::approveDesktopSignIn(ui::Navigator &, QString)
{
    asked("approving a desktop sign-in");
}

void Openers::openShareTo(ui::Navigator &, IncomingShare)
{
    asked("sharing into a chat");
}

QCoro::Task<std::shared_ptr<ChatExportShare>> Openers::chatExportFrom(IncomingShare)
{
    co_return std::shared_ptr<ChatExportShare>();
}

void Openers::openImport(ui::Navigator &, std::shared_ptr<ChatExportShare>)
{
    asked("importing a chat");
}

} // namespace quillmar

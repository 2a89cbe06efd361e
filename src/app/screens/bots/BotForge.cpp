/*
 * Runs the "New bot" flow as two coroutines. openForge() awaits the user lookup and then the chat,
 * gathers any failure into one text, and either shows it and returns nothing or goes on to open
 * the chat. sendCreate() runs detached, so the chat appears without waiting for the message.
 */
#include "screens/bots/BotForge.h"

#include "api/FailureText.h"
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QWidget>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// Sends "/create" without anyone waiting; whatever goes wrong stays here.
QCoro::Task<> sendCreate(std::shared_ptr<ChatRoom> room)
{
    try {
        co_await room->send(QStringLiteral("/create"));
    } catch (...) {
    }
}

} // namespace

QCoro::Task<std::optional<qint64>> openForge(QWidget *context, Services &services)
{
    // The context can be destroyed during either wait below, so it is checked again before the
    // chat is opened over it.
    QPointer<QWidget> from(context);
    // The host is read now: the context may be gone when the notice is due.
    QPointer<widgets::TopNoticeMessenger> host = context ? widgets::TopNoticeMessenger::maybeOf(context) : nullptr;
    std::optional<QString> failure;
    ChatPtr chat;
    try {
        const PublicUser forge = co_await services.api().findByUsername(QStringLiteral("ForgeBot"));
        chat = co_await services.store().openPrivateChat(forge);
    } catch (const ApiException &error) {
        failure = failureText(error, QStringLiteral("open @ForgeBot"), QStringLiteral("."));
    } catch (...) {
        failure = QStringLiteral("Couldn't open @ForgeBot. Check your connection.");
    }
    // A null chat without an exception counts as a failure too, since chat->id is read below.
    if (!failure && !chat)
        failure = QStringLiteral("Couldn't open @ForgeBot. Check your connection.");
    if (failure) {
        if (host)
            host->showNotice({.text = *failure, .duration = 4s});
        co_return std::nullopt;
    }
    startDetached(sendCreate(services.store().room(chat->id)), QStringLiteral("bot forge"));
    if (from)
        services.chats().openChat(from, chat->id);
    // The id is returned even if the context has gone and nothing was opened over it.
    co_return chat->id;
}

} // namespace quillmar

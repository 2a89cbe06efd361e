/*
 * Carries a bot's two requests over to the app's screens: its mini app, and a row sheet for
 * picking a chat. Both are coroutines that take their texts by value, so these live in the
 * coroutine frame across the waits; `services` is a reference and has to outlive them.
 */
#include "screens/chat/BotPages.h"

#include "screens/miniapp/MiniAppScreen.h"

#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Navigator.h"
#include "ui/RowSheet.h"

namespace quillmar::chat {

QCoro::Task<> openMiniApp(QWidget *from, Services &services, MiniAppRequest request)
{
    // Qualified because the plain name would find this namespace's own function first.
    co_await quillmar::openMiniApp(from, services, request.botId, request.title, request.url, request.chatId, request.seq);
}

QCoro::Task<std::optional<qint64>> chooseChatForBot(QWidget *from, Services &services, QString botName, QString kind)
{
    ui::Navigator *navigator = from ? ui::Navigator::rootOf(from) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Each row carries its chat's id as the value, which toLongLong reads back below.
    QList<ui::SheetRow> rows;
    for (const ChatPtr &chat : services.store().chats())
        if (chat->type == kind)
            rows.append({.content = {.title = chat->displayName()},
                         .name = QStringLiteral("choose-") + QString::number(chat->id),
                         .value = QVariant(chat->id)});
    const QString title = QStringLiteral("Choose a ") + kind + QStringLiteral(" for ") + botName;
    const std::optional<QVariant> picked =
        co_await ui::showRowSheet(*navigator, title, rows, false, QStringLiteral("choose-for-bot"));
    if (!picked)
        co_return std::nullopt;
    co_return picked->toLongLong();
}

} // namespace quillmar::chat

#include "screens/chat/BotPages.h"

#include "screens/miniapp/MiniAppScreen.h"

#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/Text.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::chat {

QCoro::Task<> openMiniApp(QWidget *from, Services &services, MiniAppRequest request)
{
    co_await quillmar::openMiniApp(from, services, request.botId, request.title, request.url, request.chatId, request.seq);
}

QCoro::Task<std::optional<qint64>> chooseChatForBot(QWidget *from, Services &services, QString botName, QString kind)
{
    ui::Navigator *navigator = from ? ui::Navigator::rootOf(from) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("choose-for-bot"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *header = new ui::Text(QStringLiteral("Choose a ") + kind + QStringLiteral(" for ") + botName,
                                ui::Text::Role::titleMedium);
    header->setContentsMargins(16, 8, 16, 8);
    column->addWidget(header);
    auto route = std::make_shared<QPointer<ui::Route>>();
    for (const ChatPtr &chat : services.store().chats()) {
        if (chat->type != kind)
            continue;
        auto *row = new ui::ListRow({.title = chat->displayName()}, content);
        row->setObjectName(QStringLiteral("choose-") + QString::number(chat->id));
        QObject::connect(row, &ui::Control::clicked, row, [route, id = chat->id] {
            if (*route && (*route)->isActive())
                (*route)->pop(QVariant(id));
        });
        column->addWidget(row);
    }
    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    *route = result.route();
    const std::optional<QVariant> picked = co_await result;
    if (!picked)
        co_return std::nullopt;
    co_return picked->toLongLong();
}

} // namespace quillmar::chat

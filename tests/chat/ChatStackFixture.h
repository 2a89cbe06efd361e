#pragma once
// A chat screen's own window beside the shell (the shell moves chat screens into its pane): a
// 480×760 window with a navigator over a blank first page and a snack bar host, made on first
// use and closed before the shell's tear-down; and the texts the chats sent over the socket.

#include "desktop/ShellFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "widgets/ChatPickList.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"

#include <QDir>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>
#include <QWebSocket>
#include <QWidget>

#include <memory>

namespace quillmar::test {

// Clicks the forward chooser's row of chat `chatId`, as a person would.
inline void clickPickRow(ForwardScreen *chooser, qint64 chatId)
{
    ASSERT_NE(chooser, nullptr);
    widgets::ChatPickList *list = chooser->list();
    const int row = int(list->shown().indexOf(chatId));
    ASSERT_GE(row, 0) << chatId;
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
}

// The text of every "send" frame on every socket, in order.
inline QStringList sentTexts(const FakeService &service)
{
    QStringList texts;
    for (QWebSocket *ws : service.webSockets())
        for (const QString &text : service.webSocketMessages(ws)) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.value("type") == "send")
                texts << frame.value("text").toString();
        }
    return texts;
}

#ifdef QUILLMAR_MENU_SHOTS_DIR
// The window's picture under the menu pictures' folder as `name`.png, once the motion is over.
inline void saveMenuShot(QWidget &window, const QString &name)
{
    waitUntil([] { return false; }, std::chrono::milliseconds(450)); // the motion settles
    const QString folder = QStringLiteral(QUILLMAR_MENU_SHOTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().toImage().save(folder + "/" + name + ".png")) << name.toStdString();
}
#endif

// Twelve messages in chat 3 between Ann (103) and the user (7, every third), long and short, for
// the menu pictures.
inline QJsonArray ridgeWalkHistory()
{
    QJsonArray history;
    for (int seq = 1; seq <= 12; ++seq)
        history.append(messageJson(3, seq, seq % 3 ? 103 : 7,
                                   seq % 4 ? QStringLiteral("Message number %1 about the ridge walk").arg(seq)
                                           : QStringLiteral("Short %1").arg(seq),
                                   seq));
    return history;
}

// Pops every page, sheet and menu above the first `depth` routes, one after the other.
inline void popAbove(ui::Navigator &stack, int depth)
{
    while (stack.depth() > depth) {
        stack.topRoute()->pop();
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
    }
}

class ChatStackTest : public ShellTest {
protected:
    void TearDown() override
    {
        stackWindow.reset();
        ShellTest::TearDown();
    }
    ui::Navigator &root()
    {
        if (!stack) {
            stackWindow = std::make_unique<QWidget>();
            stackWindow->resize(480, 760);
            stack = new ui::Navigator(stackWindow.get());
            stack->setGeometry(stackWindow->rect());
            stack->push(new QWidget);
            snackHost = new ui::SnackBarHost(stackWindow.get());
            stackWindow->show();
        }
        return *stack;
    }
    // Opens the shell and pushes chat `chatId` as the page "chat"; the caller waits for what it needs.
    ChatScreen &pushChat(qint64 chatId)
    {
        open();
        screen = new ChatScreen(*tree->services, chatId);
        root().push(screen, {.name = "chat"});
        return *screen;
    }

    std::unique_ptr<QWidget> stackWindow;
    ui::Navigator *stack = nullptr;
    ui::SnackBarHost *snackHost = nullptr;
    ChatScreen *screen = nullptr;
};

} // namespace quillmar::test

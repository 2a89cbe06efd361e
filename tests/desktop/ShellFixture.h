#pragma once
// The desktop shell as the app shows it: the real app root signed in as user 7 against the fake
// service, whose chat list, folders and realtime link fill the real chat store. The window is
// 1180 × 760 unless a test asks otherwise.

#include "data/LocalDb.h"
#include "desktop/DesktopPane.h"
#include "desktop/DesktopShell.h"
#include "platform/DesktopAuth.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "startup/Services.h"
#include "state/Appearance.h"
#include "state/HomeTabs.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/SessionController.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QFile>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quillmar::test {

using namespace std::chrono_literals;

// One chat as the service lists it: with a last message (so it is listed), its unread count and,
// for private chats, a peer (a bot when asked).
inline QJsonObject shellChat(qint64 id, const QString &type, const QString &title, qint64 unread = 0,
                             bool muted = false, bool bot = false, bool notes = false)
{
    QJsonObject last{{"chat_id", id},        {"client_msg_id", QStringLiteral("c-%1").arg(id)},
                     {"sender_id", 100 + id}, {"seq", 10},
                     {"kind", "text"},       {"text", QStringLiteral("Hello from %1").arg(title)},
                     {"created_at", QStringLiteral("2026-01-02T10:%1:00Z").arg(int(id % 60), 2, 10, QLatin1Char('0'))}};
    QJsonObject chat{{"id", id}, {"type", type}, {"title", title}, {"last_seq", 10}, {"last_message", last},
                     {"unread_count", unread}, {"my_last_read_seq", unread > 0 ? 10 - std::min<qint64>(unread, 10) : 10}};
    if (muted)
        chat.insert("muted_until", "2099-01-01T00:00:00Z");
    if (notes)
        chat.insert("notes", true);
    if (type == QLatin1String("private"))
        chat.insert("peer", QJsonObject{{"id", 100 + id}, {"name", title}, {"is_bot", bot}});
    return chat;
}

inline QJsonObject folderJson(qint64 id, const QString &name, const QList<qint64> &chats)
{
    QJsonArray ids;
    for (qint64 chat : chats)
        ids.append(chat);
    return QJsonObject{{"id", id}, {"name", name}, {"chat_ids", ids}};
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // The pointer starts away from where the window opens: one a test left over a button
        // would show that button hovered in the next test's pictures.
        QCursor::setPos(QPoint(-1000, -1000));
        secure = std::make_shared<FakeSecureStore>();
        DesktopAuth::useStore(secure);
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        ASSERT_TRUE(folder.isValid());
        forgetDatabase();
        // The contact-sync question was asked before on this computer: the home would otherwise
        // put it over whatever a test drives 1.8 s after it shows. A test of the question removes it.
        QFile offered(ContactsService::offerMarkerOf(7));
        ASSERT_TRUE(offered.open(QIODevice::WriteOnly));
        offered.close();
        service.on("POST", "/v1/auth/session",
                   FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", 7}, {"name", "Seven"}, {"username", "seven"},
                                                                    {"profile_complete", true}, {"needs_phone", false}}}}));
        service.on("POST", "/v1/desktop/log_out", FakeReply::json(QJsonObject{}));
        service.on("GET", "/v1/chats", [this](const FakeRequest &) { return FakeReply::json(chats); });
        service.on("GET", "/v1/me/folders",
                   [this](const FakeRequest &) { return FakeReply::json(QJsonObject{{"folders", folders}}); });
        QObject::connect(&service, &FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") != QLatin1String("auth"))
                return;
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
        });
    }

    void TearDown() override
    {
        window.reset();
        tree.reset();
        forgetDatabase();
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    }

    // Signs in, shows the shell and waits until the store lists `listed` chats.
    void open(QSize size = {1180, 760}, int listed = -1)
    {
        tree = std::make_unique<TestTree>(folder.path(), Accounts::AuthOf(), realContacts, realMedia);
        window = std::make_unique<QWidget>();
        window->resize(size);
        app = new App(*tree->services, *tree->openers, window.get());
        app->setGeometry(window->rect());
        window->show();
        const int expected = listed >= 0 ? listed : int(chats.size());
        ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == expected; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return store().folders().size() == folders.size(); }, 5s));
        settle();
    }

    static void forgetDatabase()
    {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(LocalDb::pathFor(7) + suffix);
    }

    desktop::DesktopShell *shell() const
    {
        ChatsRunning *root = app ? app->gate().signedInRoot() : nullptr;
        return root ? qobject_cast<desktop::DesktopShell *>(root->child()) : nullptr;
    }
    ChatStore &store() const { return tree->services->store(); }
    Appearance &theme() const { return tree->services->appearance(); }
    HomeTabs &homeTabs() const { return tree->services->homeTabs(); }

    QWebSocket *socket() const { return service.webSockets().isEmpty() ? nullptr : service.webSockets().last(); }
    void push(const QJsonObject &frame)
    {
        socket()->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // A live "folders" frame with these folders.
    void pushFolders(const QJsonArray &list)
    {
        folders = list;
        push(QJsonObject{{"type", "folders"}, {"folders", list}});
        ASSERT_TRUE(waitUntil([&] { return store().folders().size() == list.size(); }, 5s));
        settle();
    }
    QList<qint64> framesOfType(const QString &type, const char *idKey = "chat_id") const
    {
        QList<qint64> ids;
        for (QWebSocket *ws : service.webSockets())
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
                if (f.value("type") == type)
                    ids.append(f.value(idKey).toInteger());
            }
        return ids;
    }

    static void settle(std::chrono::milliseconds span = 120ms)
    {
        waitUntil([] { return false; }, span);
    }

    FakeService service;
    std::shared_ptr<FakeSecureStore> secure;
    QTemporaryDir folder;
    QJsonArray chats;
    QJsonArray folders;
    bool realContacts = false; // the tree's contacts service is the real one
    bool realMedia = false;    // the tree's media cache downloads from the fake service
    std::unique_ptr<TestTree> tree;
    std::unique_ptr<QWidget> window;
    App *app = nullptr;
};

} // namespace quillmar::test

#pragma once
// A chat store against the fake service (HTTP and WebSocket over loopback) with real database
// files in the test run's application-support folder and short realtime delays.

#include "api/ApiClient.h"
#include "data/LocalDb.h"
#include "state/ChatStore.h"
#include "util/Json.h"

#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>

namespace quillmar {
// What tests reach inside the store: set-up changes of its records (a copy put in place, as the
// store's own changes do) and counts of internal lists.
class ChatStoreTestAccess {
public:
    static qsizetype earlyAnswers(const ChatStore &store) { return store._earlyAnswers.size(); }
    // A frame as the link hands it over, and the lifecycle step run at once: stopped, or started
    // for `user`.
    static void queueEvent(ChatStore &store, const QJsonObject &event) { store._queueEvent(event); }
    static void settleNow(ChatStore &store, std::optional<qint64> user)
    {
        store._wantedUser = user;
        store._settle();
    }
    static void editChat(ChatStore &store, qint64 chatId, const std::function<void(Chat &)> &change)
    {
        store._changeChat(chatId, change);
    }
    static void setFolders(ChatStore &store, QList<ChatFolder> list) { store._folders = std::move(list); }
    static void setUnavailable(ChatStore &store, QList<UnavailableChat> list) { store._unavailable = std::move(list); }
    static void setSuggested(ChatStore &store, QList<ChannelPreview> list) { store._suggested = std::move(list); }
    static MessagePtr currentMessage(const ChatStore &store, const MessagePtr &message)
    {
        const MessagePtr now = store._currentMessage(*message);
        return now ? now : message;
    }
    static MessagePtr editMessage(ChatStore &store, const MessagePtr &message,
                                  const std::function<void(ChatMessage &)> &change)
    {
        return store._changeMessage(message, change);
    }
    // A chat's loaded messages, read without taking its room.
    static QList<MessagePtr> messages(const ChatStore &store, qint64 chatId) { return store.messages(chatId); }
    // The store's own helpers, called as the store calls them.
    static void needUsers(ChatStore &store, const QSet<qint64> &ids) { store.needUsers(ids); }
    static void noteNotifySettings(ChatStore &store, const UserSettings &settings) { store.noteNotifySettings(settings); }
    static ChatPtr privateChatWith(const ChatStore &store, qint64 userId) { return store.privateChatWith(userId); }
    static std::optional<StoryGroup> storyOf(const ChatStore &store, qint64 userId) { return store.storyOf(userId); }
    static QString sendErrorText(const QString &code) { return ChatStore::sendErrorText(code); }
};
} // namespace quillmar

namespace quillmar::test {

using namespace std::chrono_literals;

inline QJsonObject parseFrame(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString frameText(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

inline QString isoAt(int minute)
{
    return QStringLiteral("2026-01-02T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

inline QJsonObject messageJson(qint64 chatId, std::optional<qint64> seq, qint64 sender, const QString &text,
                               int minute = 0, const QString &clientId = {})
{
    QJsonObject m;
    m.insert("chat_id", chatId);
    m.insert("client_msg_id", clientId.isEmpty() ? QStringLiteral("c-%1-%2").arg(chatId).arg(seq.value_or(0)) : clientId);
    m.insert("sender_id", sender);
    if (seq)
        m.insert("seq", *seq);
    m.insert("kind", "text");
    m.insert("text", text);
    m.insert("created_at", isoAt(minute));
    return m;
}

inline QJsonObject chatJson(qint64 id, const QString &type, qint64 lastSeq, std::optional<QJsonObject> last = std::nullopt,
                            qint64 peer = 0)
{
    QJsonObject c;
    c.insert("id", id);
    c.insert("type", type);
    c.insert("title", QStringLiteral("Chat %1").arg(id));
    c.insert("last_seq", lastSeq);
    if (last)
        c.insert("last_message", *last);
    if (peer) {
        QJsonObject p;
        p.insert("id", peer);
        p.insert("name", QStringLiteral("Person %1").arg(peer));
        c.insert("peer", p);
    }
    return c;
}

inline RealtimeSettings fastRealtime()
{
    RealtimeSettings s;
    s.backoff = {50ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms};
    s.tokenTimeout = 1s;
    s.openTimeout = 1s;
    s.readyTimeout = 3s;
    s.watchInterval = 50ms;
    s.closeTimeout = 200ms;
    s.jitter = [] { return 0.5; };
    return s;
}

class ChatStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Every "auth" frame is answered with "ready" unless a test says otherwise.
        QObject::connect(&service, &FakeService::webSocketMessage, &service,
                         [this](QWebSocket *socket, const QString &message) {
                             if (parseFrame(message).value("type") != QLatin1String("auth") || !answerReady)
                                 return;
                             QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
                         });
        service.on("GET", "/v1/chats", [this](const FakeRequest &) { return FakeReply::json(serviceChats); });
    }

    void TearDown() override
    {
        store.reset();
        for (qint64 user : usedUsers) {
            QFile::remove(LocalDb::pathFor(user));
            QFile::remove(LocalDb::pathFor(user) + "-wal");
            QFile::remove(LocalDb::pathFor(user) + "-shm");
        }
    }

    // A fresh database file for the user with these chats and messages.
    void seed(qint64 user, const QJsonArray &chats, const QList<QJsonObject> &messages = {})
    {
        usedUsers.append(user);
        QFile::remove(LocalDb::pathFor(user));
        auto db = LocalDb::open(user);
        for (const QJsonValue &chat : chats)
            db->saveChat(Chat::fromJson(chat.toObject()));
        QList<ChatMessage> rows;
        for (const QJsonObject &m : messages)
            rows.append(ChatMessage::fromJson(m));
        db->saveMessages(rows);
    }

    ChatStore &makeStore()
    {
        store = std::make_unique<ChatStore>(api, media, fastRealtime());
        store->setPlaySound([this](const QString &name) { sounds.append(name); });
        QObject::connect(store.get(), &ChatStore::desktopNotice, store.get(),
                         [this](const ChatPtr &chat, const MessagePtr &, const QString &text, bool showText) {
                             notices.append(QStringLiteral("%1|%2|%3").arg(chat->id).arg(text).arg(showText));
                         });
        return *store;
    }

    // Starts for the user and waits for the link to be online and the first catch-up to end.
    void startOnline(qint64 user)
    {
        if (!usedUsers.contains(user))
            usedUsers.append(user);
        if (!store)
            makeStore();
        run(store->start(user, &owner));
        ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() == ConnectionStatus::online; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() > 0; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return !store->syncing(); }, 5s));
        settle();
    }

    // Lets queued work and loopback answers run.
    static void settle(std::chrono::milliseconds span = 150ms)
    {
        waitUntil([] { return false; }, span);
    }

    // The service holds these seqs of the chat (ascending) and answers history pages from them
    // the way the service does: the newest, the `limit` right below "before_seq", or the `limit`
    // right above "after_seq", always ascending.
    void serveHistory(qint64 chatId, const QList<qint64> &seqs, qint64 sender = 9)
    {
        service.on("GET", QStringLiteral("/v1/chats/%1/messages").arg(chatId), [=](const FakeRequest &request) {
            const QUrlQuery query(QUrl(request.path).query());
            const qsizetype limit = query.queryItemValue("limit").toLongLong();
            QList<qint64> picked;
            if (query.hasQueryItem("after_seq")) {
                const qint64 after = query.queryItemValue("after_seq").toLongLong();
                for (qint64 seq : seqs) {
                    if (seq > after && picked.size() < limit)
                        picked.append(seq);
                }
            } else {
                const qint64 before = query.hasQueryItem("before_seq") ? query.queryItemValue("before_seq").toLongLong()
                                                                       : std::numeric_limits<qint64>::max();
                for (auto it = seqs.rbegin(); it != seqs.rend() && picked.size() < limit; ++it) {
                    if (*it < before)
                        picked.prepend(*it);
                }
            }
            QJsonArray page;
            for (qint64 seq : picked)
                page.append(messageJson(chatId, seq, sender, QStringLiteral("m%1").arg(seq)));
            return FakeReply::json(page);
        });
    }

    // Set-up: the store's record changed, as a change from the service would change it.
    void editChat(qint64 chatId, const std::function<void(Chat &)> &change)
    {
        ChatStoreTestAccess::editChat(*store, chatId, change);
    }
    // The store's record of the same message now (a change replaces the record); the message
    // itself when the store holds none.
    MessagePtr now(const MessagePtr &message) const { return ChatStoreTestAccess::currentMessage(*store, message); }
    MessagePtr editMessage(const MessagePtr &message, const std::function<void(ChatMessage &)> &change)
    {
        return ChatStoreTestAccess::editMessage(*store, message, change);
    }

    QWebSocket *socket() const { return service.webSockets().isEmpty() ? nullptr : service.webSockets().last(); }
    void push(const QJsonObject &frame) { socket()->sendTextMessage(frameText(frame)); }
    QList<QJsonObject> framesOfType(const QString &type) const
    {
        QList<QJsonObject> frames;
        for (QWebSocket *ws : service.webSockets()) {
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject f = parseFrame(text);
                if (f.value("type") == type)
                    frames.append(f);
            }
        }
        return frames;
    }

    FakeService service;
    QString token = QStringLiteral("token-of-42");
    ApiClient api{true, nullptr, [this](bool) -> QCoro::Task<std::optional<QString>> { co_return token; }};
    FakeMediaCache media;
    QObject owner;
    QJsonArray serviceChats;
    bool answerReady = true;
    QStringList sounds;
    QStringList notices;
    QList<qint64> usedUsers;
    std::unique_ptr<ChatStore> store; // last: goes first
};

} // namespace quillmar::test

/*
 * Sets up a signed-in shell and a fake service whose search answers come from arrays that a test
 * fills. The free functions build the JSON objects for those arrays, in the shape the service
 * sends. The handlers registered in SetUp() read the arrays when a request arrives, so a test may
 * change them between searches. openSearch() starts a search and keeps its page in `page`; ran()
 * and keys() read that page and so must come after it. searches() works from the service's request
 * log instead, which shows what the client asked for rather than what it displayed.
 */
#pragma once
// The desktop shell signed in as user 7 with chats whose names the searches below meet: Ann Lee
// (a private chat, peer 103), Annals (a channel, username "annals"), Anniversary (a group), the
// bot Anna Helper, and Bob, who matches nothing. The fake service answers the three searches
// from what a test puts in `people`, `channels`, `top`, `messages` and `shared`, slicing by the
// request's offset and limit as a service would.

#include "desktop/ShellFixture.h"

#include "screens/search/SearchScreen.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/SearchLine.h"

#include <QPointer>
#include <QUrlQuery>

namespace quillmar::test {

// An empty `username` leaves the field out instead of sending an empty string. "is_bot" is written
// for everyone, since the search handler sorts people from bots by it.
inline QJsonObject userJson(qint64 id, const QString &name, const QString &username = {}, bool bot = false)
{
    QJsonObject user{{"id", id}, {"name", name}, {"is_bot", bot}};
    if (!username.isEmpty())
        user.insert("username", username);
    return user;
}

// As with users, a channel without a username has no such field at all. The member count is the
// same 120 for each channel.
inline QJsonObject channelJson(qint64 id, const QString &title, const QString &username = {})
{
    QJsonObject channel{{"id", id}, {"title", title}, {"member_count", 120}};
    if (!username.isEmpty())
        channel.insert("username", username);
    return channel;
}

// The chat id stands both beside the message and inside it. The client message id comes from chat
// and seq, so chat 3 with seq 8 gives "h-3-8"; two hits with the same pair would share an id.
inline QJsonObject hitJson(qint64 chatId, const QString &title, qint64 seq, const QString &text, qint64 sender = 103)
{
    return QJsonObject{{"chat_id", chatId},
                       {"chat_title", title},
                       {"message", QJsonObject{{"chat_id", chatId},
                                               {"client_msg_id", QStringLiteral("h-%1-%2").arg(chatId).arg(seq)},
                                               {"sender_id", sender},
                                               {"seq", seq},
                                               {"kind", "text"},
                                               {"text", text},
                                               {"created_at", "2026-01-02T09:30:00Z"}}}};
}

// A found message with media of `kind` ("photo", "video", "file", "voice", "audio"; a "note" is a
// quick video), its media id "p" + chat id + "-" + seq.
inline QJsonObject sharedHitJson(qint64 chatId, const QString &title, qint64 seq, const QString &kind,
                                 const QString &name = {}, const QString &text = {})
{
    QJsonObject hit = hitJson(chatId, title, seq, text);
    // toObject() returns a copy, so the changed message has to be put back into `hit` at the end
    // or the media would be lost.
    QJsonObject message = hit.value("message").toObject();
    const bool note = kind == QLatin1String("note");
    message.insert("kind", note ? QStringLiteral("video") : kind);
    // Size and duration grow with `seq` so that rows can be told apart: seq 5 gives 53200 bytes,
    // and a voice message with seq 2 lasts 23000 ms.
    QJsonObject media{{"id", QStringLiteral("p%1-%2").arg(chatId).arg(seq)}, {"kind", note ? QStringLiteral("video") : kind},
                      {"size", 48200 + 1000 * seq}, {"has_preview", kind == "photo" || kind == "video" || note},
                      {"width", 300}, {"height", 300}};
    if (!name.isEmpty())
        media.insert("name", name);
    if (kind == "video" || kind == "voice" || kind == "audio" || note)
        media.insert("duration_ms", 15000 + 4000 * seq);
    if (note)
        media.insert("note", true);
    message.insert("media", media);
    hit.insert("message", message);
    return hit;
}

// A key that is not in the query gives an empty string, which toInt() turns into 0. A request
// without a limit therefore gets an empty slice.
inline QString queryValue(const FakeRequest &request, const QString &key)
{
    return QUrlQuery(QUrl(request.path).query()).queryItemValue(key, QUrl::FullyDecoded);
}

class SearchTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QJsonObject annals = shellChat(6, "channel", "Annals");
        annals.insert("username", "annals");
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), annals, shellChat(2, "group", "Anniversary"),
                           shellChat(5, "private", "Anna Helper", 0, false, true), shellChat(4, "private", "Bob")};
        // The handler captures `this` and not the arrays' contents, so whatever the test has put
        // there by the time of the request is what it answers with.
        service.on("GET", "/v1/search", [this](const FakeRequest &request) {
            const QString kind = queryValue(request, "kind");
            const int offset = queryValue(request, "offset").toInt();
            const int limit = queryValue(request, "limit").toInt();
            QJsonObject answer;
            // The end is the smaller of the list's size and offset + limit. With 5 entries, offset
            // 4 and limit 3 give one entry, and an offset past the end gives an empty array.
            const auto slice = [&](const QJsonArray &all) {
                QJsonArray part;
                for (int i = offset; i < std::min<int>(all.size(), offset + limit); ++i)
                    part.append(all[i]);
                return part;
            };
            QJsonArray users;
            // "all" keeps everyone; otherwise a user stays when being a bot agrees with the kind
            // being "bots", so "people" keeps those who are not bots.
            for (const QJsonValue &user : people)
                if (kind == "all" || user.toObject().value("is_bot").toBool() == (kind == "bots"))
                    users.append(user);
            if (kind == "all" || kind == "people" || kind == "bots")
                answer.insert("users", slice(users));
            if (kind == "all" || kind == "channels")
                answer.insert("channels", slice(channels));
            // Compared with the whole list, before slicing: of 5 entries, offset 0 and limit 3
            // leave more (3 < 5), offset 3 does not (6 < 5 is false). A page that ends exactly at
            // the last entry also reports no more.
            answer.insert("more_users", offset + limit < users.size());
            answer.insert("more_channels", offset + limit < channels.size());
            // `top` goes out whole, whatever the offset and limit.
            if (kind == "all")
                answer.insert("top", top);
            return FakeReply::json(answer);
        });
        // Makes a handler that refers to the array it is given and keeps no copy. Pass it a
        // member, as below: a temporary would be gone before the first request. The answer is a
        // bare array without a "more" flag.
        const auto hits = [](const QJsonArray &all) {
            return [&all](const FakeRequest &request) {
                const int offset = queryValue(request, "offset").toInt();
                const int limit = queryValue(request, "limit").toInt();
                QJsonArray part;
                for (int i = offset; i < std::min<int>(all.size(), offset + limit); ++i)
                    part.append(all[i]);
                return FakeReply::json(part);
            };
        };
        service.on("GET", "/v1/messages/search", hits(messages));
        service.on("GET", "/v1/messages/shared", hits(shared));
    }

    // The shell's search, on `tab`, with `query` typed and searched at once.
    SearchScreen *openSearch(const QString &query = {}, int tab = 0)
    {
        // A search left open by an earlier call is ended first, and events get 50 ms to run, so
        // that each call begins with a new startSearching().
        if (shell()->searching()) {
            shell()->endSearching();
            settle(50ms);
        }
        shell()->startSearching();
        page = qobject_cast<SearchScreen *>(shell()->searchNavigator()->topRoute()->page());
        // Text and tab are set before runNow(), so that the immediate run works with both.
        page->line().setText(query);
        page->setTab(tab);
        page->search().runNow();
        return page;
    }
    // Waits for the tab's run for the current query to end.
    bool ran(int tab)
    {
        // Gives false after 5 seconds without failing the test itself, so callers assert on the
        // result.
        return waitUntil([&] { return page->search().current(tab) && !page->search().running(tab); }, 5s);
    }
    QStringList keys(int tab) const
    {
        QStringList list;
        for (const SearchRow &row : page->search().rows(tab))
            list.append(row.key);
        return list;
    }
    // The searches' requests, as "<route>?<kind|per_chat> <offset> <limit>" lines.
    QStringList searches() const
    {
        QStringList lines;
        for (const FakeRequest &request : service.requests()) {
            const QString route = request.route();
            // "search" matches both the global and the message search routes; the shell's other
            // requests are left out.
            if (!route.contains("search") && !route.contains("shared"))
                continue;
            QString what = queryValue(request, "kind");
            if (queryValue(request, "per_chat") == "true")
                what = "per_chat";
            // All values go into one arg() call, so a "%1" inside a query is not taken for a
            // placeholder. A request without "q" ends in "q=-", while an empty "q" ends in "q=",
            // which keeps the two apart.
            lines.append(QStringLiteral("%1 %2 %3 %4 q=%5")
                             .arg(route, what, queryValue(request, "offset"), queryValue(request, "limit"),
                                  QUrlQuery(QUrl(request.path).query()).hasQueryItem("q") ? queryValue(request, "q")
                                                                                          : QStringLiteral("-")));
        }
        return lines;
    }

    // Answers keep the order of these arrays; nothing here sorts them.
    QJsonArray people, channels, top, messages, shared;
    // Null until openSearch() has run, and null again once the page is destroyed.
    QPointer<SearchScreen> page;
};

} // namespace quillmar::test

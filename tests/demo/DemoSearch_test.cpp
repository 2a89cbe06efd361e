// The searches across the service against quillmar-demo-service: people and channels by name
// with their best hits in "top", messages across the chats (three a chat for the first glance),
// and what was shared everywhere by kind.
#include "api/ApiClient.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

TEST(DemoSearch, PeopleChannelsMessagesAndSharedItemsAreFoundFromTheSeed)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    const Chat friendChat = run(api.getChat(2));
    ASSERT_TRUE(friendChat.peer);
    // The first word of the friend's name is searched in lower case, so a capitalised name is
    // found only when the match ignores case.
    const QString name = friendChat.peer->name.section(' ', 0, 0);
    const QuillmarFound people = run(api.searchQuillmar(name.toLower()));
    ASSERT_FALSE(people.users.isEmpty());
    // Entries of "top" are written as a kind and an id, such as "u:101" for user 101. value(0)
    // gives an empty string when "top" is empty, so that case fails the comparison instead of
    // reading past the end.
    EXPECT_EQ(people.top.value(0), QStringLiteral("u:") + QString::number(people.users[0].id));
    EXPECT_TRUE(std::any_of(people.users.cbegin(), people.users.cend(),
                            [&](const PublicUser &u) { return u.id == friendChat.peer->id; }));

    const QuillmarFound bots = run(api.searchQuillmar(QString(), "bots", 30));
    for (const PublicUser &bot : bots.users)
        EXPECT_TRUE(bot.isBot);

    const QList<ChatMessage> history = run(api.getMessages(2, 50));
    // Runs backwards from the newest message to the first whose opening word has at least three
    // characters; a message without text has a word of length 0 and is passed over.
    const auto worded = std::find_if(history.rbegin(), history.rend(),
                                     [](const ChatMessage &m) { return m.text.section(' ', 0, 0).size() > 2; });
    ASSERT_NE(worded, history.rend());
    const QString word = worded->text.section(' ', 0, 0);
    const QList<SearchHitInfo> hits = run(api.searchMessages(word, 30));
    ASSERT_FALSE(hits.isEmpty());
    for (const SearchHitInfo &hit : hits)
        EXPECT_TRUE(hit.message.text.contains(word, Qt::CaseInsensitive));
    QHash<qint64, int> perChat;
    // A chat's count starts at 0 when first looked up, so its hits count 1, 2, 3 and pass, and a
    // fourth would fail.
    for (const SearchHitInfo &hit : run(api.searchMessages(word, 30, 0, true)))
        EXPECT_LE(++perChat[hit.chatId], 3);

    const QList<SearchHitInfo> links = run(api.sharedEverywhere("links", 0, QString()));
    for (const SearchHitInfo &hit : links)
        EXPECT_TRUE(hit.message.text.contains("http"));
    EXPECT_FALSE(run(api.sharedEverywhere("media", 0, QString())).isEmpty());
}

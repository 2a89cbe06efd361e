// The demo service's life, run in the test's own process with short pauses: the busy group hears
// a line from one of its members at every interval, each after that member was seen typing, and
// its unread count grows with them.
#include "api/ApiClient.h"
#include "data/RealtimeClient.h"

#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;
using test::waitUntil;

TEST(DemoLife, TheBusyGroupHearsFromAMemberAtEveryIntervalAfterTheyType)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 2, "name": "Kai"}, {"id": 3, "name": "Lou"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 5, "type": "group", "title": "Busy", "members": [2, 3], "count": 30, "pools": ["p"]},
                  {"id": 6, "type": "group", "title": "Quiet", "members": [2], "count": 10, "pools": ["p"]}],
        "lively": {"chat": 5, "lines": ["first line", "second line"]}})";
    demo::Options options;
    options.approveAfter = 0ms;
    options.livelyEvery = 150ms;
    options.livelyTyping = 40ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());

    const DesktopLogin login = test::signInByQr();
    ASSERT_TRUE(login.token);
    const QString token = *login.token;
    RealtimeClient link([token](bool) -> QCoro::Task<QString> { co_return token; });
    QList<QJsonObject> events;
    QObject::connect(&link, &RealtimeClient::events, [&](const QJsonObject &event) { events.append(event); });
    link.connect();
    ASSERT_TRUE(waitUntil([&] { return link.status() == ConnectionStatus::online; }, 5s));

    const auto messages = [&] {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events) {
            if (event.value("type") == "message")
                found.append(event.value("message").toObject());
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return messages().size() >= 3; }, 5s));
    const QList<QJsonObject> lines = messages().mid(0, 3);
    // On a slow machine the link may come up after the first line went out: the lines heard are
    // still consecutive, each the script's line for its place.
    const qint64 firstSeq = lines[0].value("seq").toInteger();
    EXPECT_GE(firstSeq, 31);
    const QStringList script{"first line", "second line"};
    QStringList texts, expected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].value("chat_id").toInteger(), 5);
        EXPECT_EQ(lines[i].value("seq").toInteger(), firstSeq + i);
        expected << script[(firstSeq + i - 31) % 2];
        const qint64 sender = lines[i].value("sender_id").toInteger();
        EXPECT_TRUE(sender == 2 || sender == 3) << sender;
        texts << lines[i].value("text").toString();
        // The sender was seen typing in that chat before the line came (the first line heard may
        // have been typed before the link was up).
        if (i == 0)
            continue;
        const qsizetype at = events.indexOf(QJsonObject{{"type", "message"}, {"message", lines[i]}});
        const bool typedFirst = std::any_of(events.begin(), events.begin() + at, [&](const QJsonObject &e) {
            return e.value("type") == "typing" && e.value("chat_id").toInteger() == 5
                && e.value("user_id").toInteger() == sender;
        });
        EXPECT_TRUE(typedFirst);
    }
    EXPECT_EQ(texts, expected);

    ApiClient api(true, nullptr, test::tokenOf(token));
    const Chat busy = run(api.getChat(5));
    EXPECT_GE(busy.lastSeq, firstSeq + 2);
    EXPECT_EQ(busy.unreadCount, busy.lastSeq - 30);
    EXPECT_EQ(run(api.getChat(6)).lastSeq, 10); // the quiet group stays quiet
    link.dispose();
}

// The demo service's answers to chat import, find people and invite friends, walked with the
// client's own ApiClient and ChatImporter: an import that is repeated brings nothing in twice.
#include "DemoSignIn.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/FriendInvites.h"
#include "state/ChatImporter.h"

#include "DemoService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

namespace {

// Chat 4 starts empty, so the message counts below come from the import alone. Chat 5 is a
// channel, the kind that refuses an import.
const QByteArray kSeed = R"({
    "me": {"id": 1, "name": "Sam Example", "username": "sam_example"},
    "people": [{"id": 2, "name": "Kai", "username": "kai_lee"}],
    "pools": {},
    "chats": [{"id": 4, "type": "private", "peer": 2, "messages": []},
              {"id": 5, "type": "channel", "title": "Ours", "members": [2], "messages": []}]})";

} // namespace

TEST(DemoImport, ChecksImportsDropsWhatItHasFindsByPhoneAndCountsInvites)
{
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(kSeed, QDateTime::currentDateTimeUtc()), options);
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));

    EXPECT_TRUE(run(api.canImportInto(4)).ok);
    // A chat that cannot take an import is answered with a reason, not with an exception.
    const ImportCheck channel = run(api.canImportInto(5));
    EXPECT_FALSE(channel.ok);
    EXPECT_FALSE(channel.reason.isEmpty());

    QList<WaMessage> messages;
    for (int i = 0; i < 130; ++i)
        messages.append(WaMessage{Timestamp::fromMsecs(1640983265000 + i * 1000LL), i % 2 ? "Sam" : "Kai",
                                  QStringLiteral("line %1").arg(i), std::nullopt});
    auto share = std::make_shared<ChatExportShare>(WaExport(QString(), messages, 0), QHash<QString, SharedFile>());
    ChatImporter first(api, QStringLiteral("Sam"), share);
    run(first.run(4));
    EXPECT_TRUE(first.done());
    EXPECT_EQ(first.added(), 130);
    // A new importer has no memory of the first run in its own fields, yet the same export must
    // finish with nothing added.
    ChatImporter again(api, QStringLiteral("Sam"), share);
    run(again.run(4));
    EXPECT_TRUE(again.done());
    EXPECT_EQ(again.added(), 0);
    // The limit lies above 130 on purpose, so that lines brought in twice would show in the count.
    EXPECT_EQ(run(api.getMessages(4, 200)).size(), 130);

    EXPECT_EQ(run(api.userByPhone("+1 000 555 0002")).id, 2);
    // ADD_FAILURE records the failure without throwing, so the invite checks below still run.
    try {
        run(api.userByPhone("+1 999 555 0000"));
        ADD_FAILURE() << "an unknown number was found";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code, QStringLiteral("not_found"));
    }
    const FriendInvites invites = run(api.friendInvites());
    EXPECT_EQ(invites.code, QStringLiteral("demofriend"));
    EXPECT_EQ(invites.nextAt, 3);
    EXPECT_EQ(invites.people.size(), 1);
    EXPECT_NO_THROW(run(api.markInvited("+1 222 333 4444")));
}

// The demo service answers the settings pages through the client's own operations: a settings
// change answered with the whole record (an unknown key refused), the calls exceptions kept for
// known people only, the blocked people, three devices signed out one and then all others (this
// one never), a profile's bio, and the deletion page's address.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/Profile.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

TEST(DemoSettings, TheSettingsPagesOperationsAnswerFromTheDemosWorld)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    SCOPED_TRACE("settings");
    const UserSettings before = run(api.settings());
    const UserSettings after = run(api.updateSettings(QJsonObject{{"notify_groups", !before.notifyGroups}}));
    EXPECT_EQ(after.notifyGroups, !before.notifyGroups);
    EXPECT_EQ(after.lastSeenPrivacy, before.lastSeenPrivacy);
    EXPECT_THROW(run(api.updateSettings(QJsonObject{{"calls_privacy", "martians"}})), ApiException);

    QList<DeviceSession> sessions;
    EXPECT_NO_THROW(sessions = run(api.sessions())) << "sessions";
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_TRUE(sessions.first().current);
    EXPECT_NO_THROW(run(api.endSession(sessions.at(1).id))) << "end one";
    EXPECT_THROW(run(api.endSession(sessions.first().id)), ApiException) << "this device is not signed out here";
    qint64 ended = 0;
    EXPECT_NO_THROW(ended = run(api.endOtherSessions())) << "end others";
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(run(api.sessions()).size(), 1);

    QList<PublicUser> blocked;
    EXPECT_NO_THROW(blocked = run(api.blockedUsers())) << "blocked";
    CallPrivacyExceptions lists;
    EXPECT_NO_THROW(lists = run(api.setPrivacyExceptions({101, 999999}, {}))) << "exceptions";
    ASSERT_EQ(lists.allow.size(), 1) << "unknown people are left out";
    EXPECT_EQ(lists.allow.first().id, 101);
    EXPECT_EQ(run(api.privacyExceptions()), lists);
    EXPECT_TRUE(blocked.isEmpty() || blocked.first().id > 0);

    Me me;
    EXPECT_NO_THROW(me = run(api.updateProfile(ProfileChanges().withBio(QStringLiteral("  Out walking  "))))) << "bio";
    EXPECT_EQ(me.bio, "Out walking");
    EXPECT_TRUE(run(api.deletionLink()).startsWith("https://"));
}

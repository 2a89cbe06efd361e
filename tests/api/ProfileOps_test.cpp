// Looking users up, the own profile and username, settings, the calls exceptions, blocked people,
// the deletion link and coming back into a chat, against the fake service.
#include "OperationTable.h"

#include "util/Json.h"
#include "util/UrlParts.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks the calls about users, the own profile, settings, privacy exceptions and blocking against
// a fake HTTP service. A table run by runTable covers the normal exchanges, comparing the request
// that arrived as well as the value returned. The other tests cover what the table cannot: calls
// that must send nothing, the JSON form a profile is written in, answers of the wrong shape, and
// refusals. Helpers at the top build the shared answers, and tests copy and alter them rather than
// spell out each one. The fixture is OperationTable with nothing added.
class ProfileOps : public OperationTable {};

// The fixed answer to the calls that change the own profile. It does not follow what was sent: a
// case may send an empty bio and still get "Hi" back, so results are checked only for fields that
// the case did not change.
const QJsonObject kMe{{"id", 7}, {"name", "Ann"}, {"username", "ann"}, {"bio", "Hi"}};

// Holds the seven keys that must be present and leaves out phone_privacy, phone_find and
// calls_privacy, which have defaults. Two of the five flags are false, so a false flag read from a
// true one's key, or the reverse, shows up.
QJsonObject settingsJson()
{
    return {{"last_seen_privacy", "nobody"}, {"groups_privacy", "contacts"}, {"read_receipts", true},
            {"notify_private", true},        {"notify_groups", false},       {"notify_channels", true},
            {"notify_preview", false}};
}

// Takes the object by value, so removing the key changes a copy and shared constants such as
// kExceptions stay whole. A key that is not there leaves the copy as it was.
QJsonObject without(QJsonObject object, const char *key)
{
    object.remove(QLatin1String(key));
    return object;
}

// The allowed ids are 3 and then 1, out of numeric order on purpose of the check: sorting them on
// the way would be noticed.
const QJsonObject kExceptions{{"allow", QJsonArray{userJson(3, "Cy"), userJson(1, "Al")}},
                              {"deny", QJsonArray{userJson(9, "Di")}}};

// Reduces users to their ids, keeping order and duplicates, so one comparison covers both the
// members of a list and their order.
QList<qint64> ids(const QList<PublicUser> &users)
{
    QList<qint64> list;
    for (const PublicUser &user : users)
        list.append(user.id);
    return list;
}

} // namespace

TEST_F(ProfileOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"profile reads the phone and the contact name",
         [](ApiClient &api) -> QCoro::Task<> {
             // The two extra fields of a profile come from differently named keys: phone is read
             // as it is, contact_name lands in nameInContacts.
             const Profile profile = co_await api.profile(42);
             EXPECT_EQ(profile.id, 42);
             EXPECT_EQ(profile.name, QStringLiteral("Bo"));
             EXPECT_EQ(profile.phone, QStringLiteral("+15550002"));
             EXPECT_EQ(profile.nameInContacts, QStringLiteral("Bobby"));
         },
         "GET", "/v1/users/42", std::nullopt,
         answer(QJsonObject{{"id", 42}, {"name", "Bo"}, {"phone", "+15550002"}, {"contact_name", "Bobby"}})},
        {"userByPhone form-encodes the plus sign and the blank",
         [](ApiClient &api) -> QCoro::Task<> {
             // The number holds characters with a meaning in a query. A bare + would be read as a
             // blank and & would start another parameter, so they go out as %2B and %26, while the
             // blank itself becomes +.
             const Profile profile = co_await api.userByPhone("+1 555&x=2");
             // The answer has neither phone nor contact_name. Both must read as no value, not as
             // empty text.
             EXPECT_FALSE(profile.phone);
             EXPECT_FALSE(profile.nameInContacts);
         },
         "GET", "/v1/users/by-phone?phone=%2B1+555%26x%3D2", std::nullopt, answer(userJson(42))},
        {"usersByIds joins the ids with commas and keeps the answer's order",
         [](ApiClient &api) -> QCoro::Task<> {
             // The third id does not fit in 32 bits, so a narrower type anywhere on the way out or
             // back would change it. The commas between the ids stay unencoded in the query.
             const QList<qint64> asked{3, 1, 1234567890123};
             const QList<PublicUser> users = co_await api.usersByIds(asked);
             // The answer comes in another order than the one asked for, and the result follows
             // the answer. Callers cannot pair results with the asked ids by position.
             EXPECT_EQ(ids(users), (QList<qint64>{1234567890123, 3, 1}));
         },
         "GET", "/v1/users?ids=3,1,1234567890123", std::nullopt,
         answer(QJsonArray{userJson(1234567890123), userJson(3), userJson(1)})},
        {"updateProfile removing the photo sends only an empty photo_media_id",
         [](ApiClient &api) -> QCoro::Task<> {
             // An empty string set on purpose differs from a field never set: the first is sent as
             // "", the second leaves no key in the body.
             const Me me = co_await api.updateProfile(ProfileChanges().withPhotoMediaId(""));
             EXPECT_EQ(me.username, QStringLiteral("ann"));
         },
         "PATCH", "/v1/me", QJsonObject{{"photo_media_id", ""}}, answer(kMe)},
        {"updateProfile with name and bio",
         [](ApiClient &api) -> QCoro::Task<> {
             co_await api.updateProfile(ProfileChanges().withName("Ann").withBio(""));
         },
         "PATCH", "/v1/me", QJsonObject{{"name", "Ann"}, {"bio", ""}}, answer(kMe)},
        {"updateProfile with nothing given sends an empty object",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.updateProfile(ProfileChanges()); },
         "PATCH", "/v1/me", QJsonObject{}, answer(kMe)},
        {"setUsername",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.setUsername("ann")).id, 7); },
         "PUT", "/v1/me/username", QJsonObject{{"username", "ann"}}, answer(kMe)},
        {"checkUsername keeps the name in one segment",
         [](ApiClient &api) -> QCoro::Task<> {
             // Inside a path the blank becomes %20, not + as in a query. The slash and the
             // question mark are encoded too; left bare, they would start a new segment and a
             // query. The dots can stay, because they are only part of a longer segment.
             const UsernameCheck check = co_await api.checkUsername("an n/..?x");
             EXPECT_FALSE(check.available);
             EXPECT_EQ(check.reason, QStringLiteral("taken"));
         },
         "GET", "/v1/usernames/an%20n%2F..%3Fx", std::nullopt,
         answer(QJsonObject{{"available", false}, {"reason", "taken"}})},
        {"checkUsername of a free name",
         [](ApiClient &api) -> QCoro::Task<> {
             const UsernameCheck check = co_await api.checkUsername("ann_2");
             EXPECT_TRUE(check.available);
             // The service sends reason as null here, which reads as no value.
             EXPECT_FALSE(check.reason);
         },
         "GET", "/v1/usernames/ann_2", std::nullopt, answer(QJsonObject{{"available", true}, {"reason", QJsonValue()}})},
        {"settings without the newer privacy keys take their defaults",
         [](ApiClient &api) -> QCoro::Task<> {
             const UserSettings s = co_await api.settings();
             EXPECT_EQ(s.lastSeenPrivacy, QStringLiteral("nobody"));
             EXPECT_EQ(s.groupsPrivacy, QStringLiteral("contacts"));
             // This and the next two values are not in the answer. They are the defaults, and they
             // are not all alike: contacts for phone and calls, everyone for finding by phone.
             EXPECT_EQ(s.phonePrivacy, QStringLiteral("contacts"));
             EXPECT_EQ(s.phoneFind, QStringLiteral("everyone"));
             EXPECT_EQ(s.callsPrivacy, QStringLiteral("contacts"));
             EXPECT_TRUE(s.readReceipts);
             EXPECT_TRUE(s.notifyPrivate);
             EXPECT_FALSE(s.notifyGroups);
             EXPECT_TRUE(s.notifyChannels);
             EXPECT_FALSE(s.notifyPreview);
         },
         "GET", "/v1/me/settings", std::nullopt, answer(settingsJson())},
        {"updateSettings sends the changes as given and reads the whole answer",
         [](ApiClient &api) -> QCoro::Task<> {
             // Only the changed key may arrive in the body. Sending the full settings would fail
             // the body check.
             const QJsonObject changes{{"calls_privacy", "nobody"}};
             const UserSettings s = co_await api.updateSettings(changes);
             EXPECT_EQ(s.callsPrivacy, QStringLiteral("nobody"));
             // Neither of these two was part of the change, and both differ from their defaults,
             // so they can only come from the answer.
             EXPECT_EQ(s.phonePrivacy, QStringLiteral("everyone"));
             EXPECT_EQ(s.phoneFind, QStringLiteral("contacts"));
         },
         "PATCH", "/v1/me/settings", QJsonObject{{"calls_privacy", "nobody"}},
         answer([] {
             // The answer is built in place by a lambda called at once, starting from the shared
             // settings and adding the three optional keys.
             QJsonObject s = settingsJson();
             s.insert("calls_privacy", "nobody");
             s.insert("phone_privacy", "everyone");
             s.insert("phone_find", "contacts");
             return s;
         }())},
        {"privacyExceptions keeps both lists in order",
         [](ApiClient &api) -> QCoro::Task<> {
             const CallPrivacyExceptions lists = co_await api.privacyExceptions();
             EXPECT_EQ(ids(lists.allow), (QList<qint64>{3, 1}));
             EXPECT_EQ(ids(lists.deny), (QList<qint64>{9}));
             EXPECT_EQ(lists.allow.first().name, QStringLiteral("Cy"));
         },
         "GET", "/v1/me/privacy/calls/exceptions", std::nullopt, answer(kExceptions)},
        {"setPrivacyExceptions sends both lists of ids",
         [](ApiClient &api) -> QCoro::Task<> {
             // Ids go out as plain numbers, yet the answer holds whole user objects, the same form
             // that privacyExceptions reads.
             const QList<qint64> allow{3, 1}, deny{9};
             const CallPrivacyExceptions lists = co_await api.setPrivacyExceptions(allow, deny);
             EXPECT_EQ(lists.deny.size(), 1);
         },
         "PUT", "/v1/me/privacy/calls/exceptions", QJsonObject{{"allow", QJsonArray{3, 1}}, {"deny", QJsonArray{9}}},
         answer(kExceptions)},
        {"setPrivacyExceptions with two empty lists sends two empty arrays",
         [](ApiClient &api) -> QCoro::Task<> {
             // Clearing the exceptions has to send both keys with empty arrays; a body that left
             // them out would fail the comparison.
             const CallPrivacyExceptions lists = co_await api.setPrivacyExceptions(QList<qint64>(), QList<qint64>());
             EXPECT_TRUE(lists.allow.isEmpty());
             EXPECT_TRUE(lists.deny.isEmpty());
         },
         "PUT", "/v1/me/privacy/calls/exceptions", QJsonObject{{"allow", QJsonArray{}}, {"deny", QJsonArray{}}},
         answer(QJsonObject{{"allow", QJsonArray{}}, {"deny", QJsonArray{}}})},
        {"blockedUsers",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<PublicUser> blocked = co_await api.blockedUsers();
             EXPECT_EQ(ids(blocked), (QList<qint64>{5, 4}));
         },
         "GET", "/v1/me/blocked", std::nullopt, answer(QJsonArray{userJson(5), userJson(4)})},
        {"deletionLink posts nothing and gives the url",
         [](ApiClient &api) -> QCoro::Task<> {
             // The expected body is none, so this POST must arrive with an empty body, not with an
             // empty JSON object.
             EXPECT_EQ(co_await api.deletionLink(), QStringLiteral("https://quillmar.example/delete?t=1"));
         },
         "POST", "/v1/me/deletion-link", std::nullopt,
         answer(QJsonObject{{"url", "https://quillmar.example/delete?t=1"}})},
        {"comeBack reads the chat as the service sent it",
         [](ApiClient &api) -> QCoro::Task<> {
             const Chat chat = co_await api.comeBack(9);
             EXPECT_EQ(chat.id, 9);
             // Ownership is read from my_role, which is "owner" in the answer.
             EXPECT_TRUE(chat.isOwner());
             // "status" and "local" belong to this device; a service copy never sets them.
             if (!chat.lastMessage) {
                 // Stops here because reading an empty optional below would be undefined. ASSERT
                 // cannot be used for this, as its plain return is not allowed in a coroutine,
                 // hence the recorded failure and the co_return.
                 ADD_FAILURE() << "no last message";
                 co_return;
             }
             // The answer says "failed" for this message, so getting "sent" shows that the key was
             // ignored.
             EXPECT_EQ(text(toString(chat.lastMessage->status)), "SendStatus.sent");
             EXPECT_FALSE(chat.lastMessage->local);
         },
         "POST", "/v1/chats/9/return", std::nullopt,
         answer(QJsonObject{{"id", 9},
                            {"type", "group"},
                            {"title", "Club"},
                            {"my_role", "owner"},
                            {"last_message", QJsonObject{{"chat_id", 9},
                                                         {"client_msg_id", "c1"},
                                                         {"sender_id", 7},
                                                         {"seq", 4},
                                                         {"created_at", "2026-01-01T10:00:00Z"},
                                                         {"status", "failed"}}}})},
    });
}

// Both calls must decide before anything is sent, so no reply is registered in this test.
TEST_F(ProfileOps, NoRequestForNoIdsOrAnUnusableUsername)
{
    EXPECT_TRUE(run(api.usersByIds({})).isEmpty());
    // Encoding cannot help with these names. An empty one leaves no segment, and "." and ".." are
    // dot segments that URL handling may resolve away: /v1/usernames/.. would point at /v1/. They
    // are refused with SegmentError instead.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(run(api.checkUsername(name)), url::SegmentError) << text(name);
    // Covers the whole test: neither the empty id list nor any of the three names may have reached
    // the service.
    EXPECT_TRUE(service.requests().isEmpty());
}

// The phone and the contact name belong to the viewer's own look-up and must not slip into the
// JSON written for a user.
TEST_F(ProfileOps, ProfileWritesThePublicForm)
{
    const Profile profile =
        Profile::fromJson(QJsonObject{{"id", 4}, {"name", "Di"}, {"phone", "+1"}, {"contact_name", "D"}});
    // Using the profile through a reference to its base avoids a copy and writes it the way code
    // that knows only PublicUser would.
    const PublicUser &asUser = profile;
    const QJsonObject written = asUser.toJson();
    EXPECT_FALSE(written.contains("phone"));
    EXPECT_FALSE(written.contains("contact_name"));
    // Reading the written form back must give an equal user, so dropping the two profile fields
    // loses nothing that the comparison of users looks at.
    EXPECT_TRUE(PublicUser::fromJson(written) == asUser);
}

// Covers keys that are missing, values of the wrong type and containers of the wrong kind. Each
// must end in json::TypeError, with no default or conversion covering it up.
TEST_F(ProfileOps, MalformedAnswersAreTypeErrors)
{
    struct Case {
        const char *name;
        QByteArray method;
        QString route;
        QJsonValue reply;
        std::function<QCoro::Task<>(ApiClient &)> call;
    };
    // Shared by the cases that vary only the settings answer. It captures nothing, so copying it
    // into each case is harmless for the coroutine it starts.
    const auto settingsCall = [](ApiClient &api) -> QCoro::Task<> { co_await api.settings(); };
    QList<Case> cases;
    // One case per required key, each answer lacking just that key. The key also serves as the
    // case name.
    for (const char *key : {"last_seen_privacy", "groups_privacy", "read_receipts", "notify_private",
                            "notify_groups", "notify_channels", "notify_preview"})
        cases.append({key, "GET", "/v1/me/settings", without(settingsJson(), key), settingsCall});
    // The text "true" must not be taken for the flag true.
    QJsonObject textFlag = settingsJson();
    textFlag.insert("notify_preview", "true");
    cases.append({"a flag as text", "GET", "/v1/me/settings", textFlag, settingsCall});
    // phone_find may be missing and then has a default, but a value of the wrong type is still an
    // error, not a reason to fall back.
    QJsonObject numberPrivacy = settingsJson();
    numberPrivacy.insert("phone_find", 1);
    cases.append({"a privacy value as a number", "GET", "/v1/me/settings", numberPrivacy, settingsCall});
    cases.append({"settings as a list", "GET", "/v1/me/settings", QJsonArray{}, settingsCall});
    // reason is optional, available is not: without it the call could not say whether the name is
    // free.
    cases.append({"a check without available", "GET", "/v1/usernames/ann", QJsonObject{{"reason", "taken"}},
                  [](ApiClient &api) -> QCoro::Task<> { co_await api.checkUsername("ann"); }});
    // A missing list is not the same as an empty one, which the table above accepts.
    cases.append({"exceptions without deny", "GET", "/v1/me/privacy/calls/exceptions", without(kExceptions, "deny"),
                  [](ApiClient &api) -> QCoro::Task<> { co_await api.privacyExceptions(); }});
    // The answer repeats a bare id where a user object is needed, the form in which ids are sent.
    cases.append({"an exception that is not a user", "PUT", "/v1/me/privacy/calls/exceptions",
                  QJsonObject{{"allow", QJsonArray{5}}, {"deny", QJsonArray{}}},
                  [](ApiClient &api) -> QCoro::Task<> {
                      const QList<qint64> allow{5};
                      co_await api.setPrivacyExceptions(allow, QList<qint64>());
                  }});
    cases.append({"blocked users as an object", "GET", "/v1/me/blocked", QJsonObject{{"users", QJsonArray{}}},
                  [](ApiClient &api) -> QCoro::Task<> { co_await api.blockedUsers(); }});
    cases.append({"a user id as text", "GET", "/v1/users", QJsonArray{QJsonObject{{"id", "3"}}},
                  [](ApiClient &api) -> QCoro::Task<> {
                      const QList<qint64> asked{3};
                      co_await api.usersByIds(asked);
                  }});
    cases.append({"a deletion link without url", "POST", "/v1/me/deletion-link", QJsonObject{},
                  [](ApiClient &api) -> QCoro::Task<> { co_await api.deletionLink(); }});
    // A profile may come without a phone, but a number in its place is not turned into text.
    cases.append({"a profile phone as a number", "GET", "/v1/users/4", QJsonObject{{"id", 4}, {"phone", 15550002}},
                  [](ApiClient &api) -> QCoro::Task<> { co_await api.profile(4); }});
    for (const Case &c : cases) {
        // Registered right before the call, since the settings cases all share one route and each
        // needs its own answer.
        service.once(c.method, c.route, answer(c.reply));
        EXPECT_THROW(run(c.call(api)), json::TypeError) << c.name;
    }
}

TEST_F(ProfileOps, RefusalsReachTheCallerAsApiException)
{
    // Registered without the query, so the phone number plays no part in matching the route.
    service.on("GET", "/v1/users/by-phone", FakeReply::error(404, "not_found"));
    // A number nobody has is reported as an exception with status 404, not as an empty profile.
    const ApiException missing = refusal(api.userByPhone("+15550009"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.code, "not_found");

    // The third argument is the service's readable message. It must come out in detail, apart from
    // the code that callers compare.
    service.on("PUT", "/v1/me/username", FakeReply::error(409, "username_taken", "Taken"));
    const ApiException taken = refusal(api.setUsername("ann"));
    EXPECT_EQ(taken.code, "username_taken");
    EXPECT_EQ(taken.detail, "Taken");
}

// Membership, invite link and join request operations against the fake service, and the
// member, join request and invite link records.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

class MemberOps : public OperationTable {};

// Holds just the user and the role. Tests add rights, title or promoted_by themselves, so what
// they leave out shows how a missing key is read.
QJsonObject memberJson(qint64 id, const QString &role)
{
    return {{"user", userJson(id, "P")}, {"role", role}};
}

// The four keys an invite link cannot be read without, apart from the id, are each removed or
// spoiled in InviteLinkReading. The code follows the id, so link 6 has the code "code6".
QJsonObject linkJson(qint64 id)
{
    return {{"id", id},
            {"link", QStringLiteral("https://q.example/+code%1").arg(id)},
            {"code", QStringLiteral("code%1").arg(id)},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

// The same moment as the created_at in linkJson, held as local time like the times the readers
// return. It serves both as an expected value and as an expiry to send.
const Timestamp kNoon(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toLocalTime());

} // namespace

TEST_F(MemberOps, EveryOperationSendsWhatTheServiceExpects)
{
    // Becomes the second entry of the members reply, after an owner without any of these keys, so
    // the row covers a full and a bare member in one list.
    QJsonObject admin = memberJson(3, "admin");
    admin.insert("rights", QJsonArray{"pin", "invite"});
    admin.insert("title", "Mod");
    admin.insert("promoted_by", 1);
    // The row asks to add users 3 and 4, and this reply names 4 as skipped. The call returns the
    // chat itself, with the skipped ids as one of its fields.
    QJsonObject added{{"id", -1001}, {"type", "group"}, {"skipped_user_ids", QJsonArray{4}}};
    // 14:00 at +02:00 is 12:00 UTC, so requestedAt must equal kNoon although the text looks
    // different.
    QJsonObject request{{"user", userJson(8, "Eve")},
                        {"requested_at", "2026-03-01T14:00:00+02:00"},
                        {"invite_name", "Fair"},
                        {"invite_id", 6}};

    runTable({
        {"members in answer order",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<Member> members = co_await api.members(-1001);
             EXPECT_EQ(members.size(), 2);
             // QList::value gives a default-built member when the index is out of range. If the
             // size check above fails, the lines after it fail too but do not crash, so no early
             // co_return is needed.
             EXPECT_EQ(members.value(0).role, "owner");
             EXPECT_EQ(members.value(1).rights, (QStringList{"pin", "invite"}));
             EXPECT_EQ(members.value(1).title, std::optional<QString>("Mod"));
             EXPECT_EQ(members.value(1).promotedBy, std::optional<qint64>(1));
         },
         "GET", "/v1/chats/-1001/members", std::nullopt, answer(QJsonArray{memberJson(1, "owner"), admin})},
        {"addMembers names who was skipped",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<qint64> ids{3, 4};
             const Chat chat = co_await api.addMembers(-1001, ids);
             EXPECT_EQ(chat.skippedUserIds, (QList<qint64>{4}));
         },
         "POST", "/v1/chats/-1001/members", QJsonObject{{"user_ids", QJsonArray{3, 4}}}, answer(added)},
        {"removeMember without ban has no query",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeMember(-1001, 3, false); },
         "DELETE", "/v1/chats/-1001/members/3", std::nullopt, noContent()},
        {"removeMember with ban",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeMember(-1001, 3, true); },
         "DELETE", "/v1/chats/-1001/members/3?ban=true", std::nullopt, noContent()},
        {"setRole with only a role",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.setRole(-1001, 3, "member"); },
         "PUT", "/v1/chats/-1001/members/3/role", QJsonObject{{"role", "member"}}, noContent()},
        {"setRole making an admin with an empty title",
         [](ApiClient &api) -> QCoro::Task<> {
             // Details that were set go into the body even when empty, so the title is sent as "".
             // Details that were not set leave no key at all, as the row with just a role shows.
             const RoleDetails details = RoleDetails().withRights({"pin", "delete"}).withTitle("");
             co_await api.setRole(-1001, 3, "admin", details);
         },
         "PUT", "/v1/chats/-1001/members/3/role",
         QJsonObject{{"role", "admin"}, {"rights", QJsonArray{"pin", "delete"}}, {"title", ""}}, noContent()},
        {"setRole handing over ownership with a code",
         [](ApiClient &api) -> QCoro::Task<> {
             // The proof of ownership goes under its own key: "code" here and "password" in the
             // next row, with no sign of the other one.
             const RoleDetails details = RoleDetails().withCode("123456");
             co_await api.setRole(-1001, 3, "owner", details);
         },
         "PUT", "/v1/chats/-1001/members/3/role", QJsonObject{{"role", "owner"}, {"code", "123456"}}, noContent()},
        {"setRole handing over ownership with the password",
         [](ApiClient &api) -> QCoro::Task<> {
             const RoleDetails details = RoleDetails().withPassword("s3cret");
             co_await api.setRole(-1001, 3, "owner", details);
         },
         "PUT", "/v1/chats/-1001/members/3/role", QJsonObject{{"role", "owner"}, {"password", "s3cret"}}, noContent()},
        {"letBackIn",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.letBackIn(-1001, 3); },
         "DELETE", "/v1/chats/-1001/bans/3", std::nullopt, noContent()},
        {"removedPeople",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<PublicUser> people = co_await api.removedPeople(-1001);
             EXPECT_EQ(people.size(), 1);
             EXPECT_EQ(people.value(0).name, "Bo");
         },
         "GET", "/v1/chats/-1001/bans", std::nullopt, answer(QJsonArray{userJson(3, "Bo")})},
        {"joinRequests of every link",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<JoinRequestInfo> requests = co_await api.joinRequests(-1001);
             EXPECT_EQ(requests.size(), 1);
             EXPECT_EQ(requests.value(0).user.id, 8);
             // Shows that the offset in the reply was applied: 14:00+02:00 and 12:00 UTC are one
             // instant.
             EXPECT_EQ(requests.value(0).requestedAt, kNoon);
             EXPECT_EQ(requests.value(0).inviteName, "Fair");
         },
         "GET", "/v1/chats/-1001/join-requests", std::nullopt, answer(QJsonArray{request})},
        {"joinRequests of one link",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.joinRequests(-1001, 6); },
         "GET", "/v1/chats/-1001/join-requests?invite_id=6", std::nullopt, answer(QJsonArray{})},
        {"decideJoinRequests approving every request of every link",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.decideJoinRequests(-1001, true, std::nullopt, std::nullopt); },
         "POST", "/v1/chats/-1001/join-requests/approve",
         QJsonObject{{"user_ids", QJsonValue::Null}, {"invite_id", QJsonValue::Null}}, noContent()},
        {"decideJoinRequests dismissing some of one link",
         [](ApiClient &api) -> QCoro::Task<> {
             // The link id comes before the user ids in the call, and false selects the dismiss
             // path instead of approve. In the row above both are nullopt and are sent as explicit
             // nulls, which is how every request of every link is asked for; leaving the keys out
             // would not match.
             const QList<qint64> ids{8, 9};
             co_await api.decideJoinRequests(-1001, false, 6, ids);
         },
         "POST", "/v1/chats/-1001/join-requests/dismiss", QJsonObject{{"user_ids", QJsonArray{8, 9}}, {"invite_id", 6}},
         noContent()},
        {"inviteLinks",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<InviteLinkInfo> links = co_await api.inviteLinks(-1001);
             EXPECT_EQ(links.size(), 2);
             // The reply lists links 6 and 7, so finding 7 at index 1 shows that the order was
             // kept.
             EXPECT_EQ(links.value(1).id, 7);
         },
         "GET", "/v1/chats/-1001/invites", std::nullopt, answer(QJsonArray{linkJson(6), linkJson(7)})},
        {"createInviteLink without expiry sends null",
         [](ApiClient &api) -> QCoro::Task<> {
             // After the chat come the expiry, the name, whether approval is needed, and the usage
             // limit. With no approval needed the limit of 10 is sent; the next row passes the
             // same 10 with approval on and expects null in its place.
             const InviteLinkInfo link = co_await api.createInviteLink(-1001, std::nullopt, "Fair", false, 10);
             EXPECT_EQ(link.id, 6);
         },
         "POST", "/v1/chats/-1001/invites",
         QJsonObject{{"name", "Fair"}, {"expires_at", QJsonValue::Null}, {"usage_limit", 10}, {"needs_approval", false}},
         answer(linkJson(6))},
        {"createInviteLink needing approval drops the limit",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.createInviteLink(-1001, kNoon, "", true, 10); },
         "POST", "/v1/chats/-1001/invites",
         QJsonObject{{"name", ""}, {"expires_at", "2026-03-01T12:00:00.000Z"}, {"usage_limit", QJsonValue::Null},
                     {"needs_approval", true}},
         answer(linkJson(6))},
        {"editInviteLink keeps microseconds of the expiry",
         [](ApiClient &api) -> QCoro::Task<> {
             // QDateTime stops at milliseconds, so Timestamp carries the remaining microseconds
             // beside it: 250 ms and 125 µs give .250125. With no microseconds, as in the row
             // above, three digits are sent.
             const Timestamp expiry(kNoon.dateTime().addMSecs(250), 125);
             co_await api.editInviteLink(-1001, 6, expiry, "Fair", false, std::nullopt);
         },
         "PATCH", "/v1/chats/-1001/invites/6",
         QJsonObject{{"name", "Fair"}, {"expires_at", "2026-03-01T12:00:00.250125Z"}, {"usage_limit", QJsonValue::Null},
                     {"needs_approval", false}},
         answer(linkJson(6))},
        {"revokeInviteLink",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_TRUE((co_await api.revokeInviteLink(-1001, 6)).revoked()); },
         "POST", "/v1/chats/-1001/invites/6/revoke", std::nullopt,
         answer([] {
             // Built in a lambda that is called on the spot, because linkJson has no status and
             // the row needs a single expression.
             QJsonObject link = linkJson(6);
             link.insert("status", "revoked");
             return link;
         }())},
        {"deleteInviteLink",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteInviteLink(-1001, 6); },
         "DELETE", "/v1/chats/-1001/invites/6", std::nullopt, noContent()},
        {"deleteRevokedLinks",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteRevokedLinks(-1001); },
         "DELETE", "/v1/chats/-1001/invites", std::nullopt, noContent()},
        {"joinedWithLink",
         [](ApiClient &api) -> QCoro::Task<> {
             // These are read as full members, the same record that the members call returns.
             const QList<Member> joined = co_await api.joinedWithLink(-1001, 6);
             EXPECT_EQ(joined.value(0).user.id, 8);
         },
         "GET", "/v1/chats/-1001/invites/6/members", std::nullopt, answer(QJsonArray{memberJson(8, "member")})},
    });
}

TEST_F(MemberOps, MemberReading)
{
    // Rights, title and promoter may all be missing: rights become an empty list, the other two
    // empty optionals.
    const Member bare = Member::fromJson(memberJson(3, "member"));
    EXPECT_TRUE(bare.rights.isEmpty());
    EXPECT_FALSE(bare.title || bare.promotedBy);

    // An owner counts as an admin. The match is exact, so "Admin" with a capital does not, and
    // neither does a role such as "left".
    const struct {
        const char *role;
        bool admin;
    } roles[] = {{"owner", true}, {"admin", true}, {"member", false}, {"left", false}, {"Admin", false}};
    for (const auto &c : roles)
        EXPECT_EQ(Member::fromJson(memberJson(3, c.role)).isAdmin(), c.admin) << c.role;

    // Three variants of a valid admin with one fault each: a right that is not text, no role, and
    // a promoter id sent as text. The loop adds a fourth object that has a role but no user.
    QJsonObject numberRight = memberJson(3, "admin");
    numberRight.insert("rights", QJsonArray{"pin", 2});
    QJsonObject noRole = memberJson(3, "admin");
    noRole.remove("role");
    QJsonObject textPromoter = memberJson(3, "admin");
    textPromoter.insert("promoted_by", "1");
    for (const QJsonObject &broken : {numberRight, noRole, textPromoter, QJsonObject{{"role", "member"}}})
        EXPECT_THROW(Member::fromJson(broken), json::TypeError) << text(QJsonValue(broken));

    // One bad member fails the whole list.
    service.once("GET", "/v1/chats/-1001/members", answer(QJsonArray{memberJson(1, "owner"), numberRight}));
    EXPECT_THROW(run(api.members(-1001)), json::TypeError);
}

TEST_F(MemberOps, JoinRequestReading)
{
    // A null invite_id reads the same as a missing one. The last check in this test shows that the
    // text "6" is still refused.
    const JoinRequestInfo bare =
        JoinRequestInfo::fromJson(QJsonObject{{"user", userJson(8)}, {"requested_at", "2026-03-01T12:00:00Z"},
                                              {"invite_id", QJsonValue::Null}});
    EXPECT_TRUE(bare.inviteName.isEmpty());
    EXPECT_EQ(bare.requestedAt, kNoon);
    // Checked apart from the equality above, which compares against the instant and says nothing
    // by itself about the form it is held in.
    EXPECT_EQ(bare.requestedAt.dateTime().timeSpec(), Qt::LocalTime);

    // A missing time and an unreadable one are told apart: the first is a TypeError, the second a
    // FormatError.
    EXPECT_THROW(JoinRequestInfo::fromJson(QJsonObject{{"user", userJson(8)}}), json::TypeError);
    EXPECT_THROW(JoinRequestInfo::fromJson(QJsonObject{{"user", userJson(8)}, {"requested_at", "yesterday"}}),
                 json::FormatError);
    EXPECT_THROW(JoinRequestInfo::fromJson(
                     QJsonObject{{"user", userJson(8)}, {"requested_at", "2026-03-01T12:00:00Z"}, {"invite_id", "6"}}),
                 json::TypeError);
}

TEST_F(MemberOps, InviteLinkReading)
{
    // linkJson has no status, and a link without one reads as active.
    const InviteLinkInfo bare = InviteLinkInfo::fromJson(linkJson(6));
    EXPECT_TRUE(bare.active());
    EXPECT_FALSE(bare.revoked());
    EXPECT_EQ(bare.status, "active");
    EXPECT_TRUE(bare.name.isEmpty());
    // Optional values stay empty when their keys are missing, while the two counts below become 0.
    // An absent usage limit can therefore be told from a limit of 0.
    EXPECT_FALSE(bare.primary || bare.needsApproval || bare.expiresAt || bare.usageLimit || bare.creator);
    EXPECT_EQ(bare.usageCount, 0);
    EXPECT_EQ(bare.pendingRequests, 0);
    EXPECT_EQ(bare.createdAt, kNoon);

    // Sets each optional key to something other than its default, so a key that is not read shows
    // up as a failed check.
    QJsonObject full = linkJson(6);
    full.insert("name", "Fair");
    full.insert("primary", true);
    full.insert("expires_at", "2026-03-01T12:00:00.250125Z");
    full.insert("usage_limit", 10);
    full.insert("usage_count", 4);
    full.insert("needs_approval", true);
    full.insert("pending_requests", 2);
    full.insert("status", "full");
    full.insert("creator", userJson(1, "Ann"));
    const InviteLinkInfo link = InviteLinkInfo::fromJson(full);
    // The six decimals split into 250 ms in the QDateTime and 125 µs beside it, the reverse of
    // what editInviteLink sends.
    EXPECT_EQ(link.expiresAt, Timestamp(kNoon.dateTime().addMSecs(250), 125));
    EXPECT_EQ(link.usageLimit, std::optional<qint64>(10));
    EXPECT_EQ(link.usageCount, 4);
    EXPECT_EQ(link.pendingRequests, 2);
    EXPECT_TRUE(link.primary && link.needsApproval);
    // A status of "full" is neither active nor revoked, so one of these must not be written as the
    // opposite of the other.
    EXPECT_FALSE(link.active() || link.revoked());
    // value_or keeps a missing creator from being dereferenced; the name would then just fail to
    // match.
    EXPECT_EQ(link.creator.value_or(PublicUser()).name, "Ann");

    // Each object starts from a valid link and gets one fault, so the exception can be traced to
    // it. Code, link and created_at are required, and an expiry may be absent but not unreadable.
    // EXPECT_THROW also accepts types derived from the one it names.
    QJsonObject noCode = linkJson(6);
    noCode.remove("code");
    QJsonObject numberCode = linkJson(6);
    numberCode.insert("code", 5);
    QJsonObject noCreated = linkJson(6);
    noCreated.remove("created_at");
    QJsonObject badExpiry = linkJson(6);
    badExpiry.insert("expires_at", "tomorrow");
    QJsonObject noLink = linkJson(6);
    noLink.remove("link");
    for (const QJsonObject &broken : {noCode, numberCode, noCreated, badExpiry, noLink})
        EXPECT_THROW(InviteLinkInfo::fromJson(broken), json::TypeError) << text(QJsonValue(broken));
}

TEST_F(MemberOps, ShortLinkDropsOnlyALowerCaseScheme)
{
    // The scheme is matched with its case, so "HTTPS" stays, and so does a scheme other than http
    // and https. A link that is nothing but the scheme becomes empty.
    const struct {
        const char *link;
        const char *shortLink;
    } cases[] = {
        {"https://q.example/+abc", "q.example/+abc"},
        {"http://q.example/+abc", "q.example/+abc"},
        {"HTTPS://q.example/+abc", "HTTPS://q.example/+abc"},
        {"q.example/+abc", "q.example/+abc"},
        {"ftp://q.example", "ftp://q.example"},
        {"https://", ""},
    };
    for (const auto &c : cases) {
        // shortLink works from the link field, so the rest of the record can keep its defaults.
        InviteLinkInfo link;
        link.link = QString::fromLatin1(c.link);
        EXPECT_EQ(link.shortLink(), QString::fromLatin1(c.shortLink)) << c.link;
    }
}

TEST_F(MemberOps, RefusalReachesTheCallerAsApiException)
{
    // setRole expects no content when it succeeds, so the refusal is the one reply with a body to
    // read. Its code must still reach the caller, who can then tell a wrong proof from other 403
    // answers.
    service.on("PUT", "/v1/chats/-1001/members/3/role", FakeReply::error(403, "owner_proof_invalid"));
    const ApiException error = refusal(api.setRole(-1001, 3, "owner", RoleDetails().withCode("000000")));
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, QStringLiteral("owner_proof_invalid"));
}

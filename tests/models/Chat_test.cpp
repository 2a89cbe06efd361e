// The chat record and its peer: JSON form, defaults and every derived property.
#include "models/Chat.h"
#include "models/PeopleNames.h"

#include "ModelCases.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Reads the stored form. Service payloads go through Chat::fromServiceJson, which treats the last
// message differently.
Chat chat(const char *json)
{
    return Chat::fromJson(obj(json));
}

// Builds a record without JSON, so fields other than id, type and role keep their member
// initialisers. myRights stays unset, which for an admin is not the same as an empty list.
Chat chatOf(const QString &type, const QString &role = "member")
{
    Chat c;
    c.id = 1;
    c.type = type;
    c.myRole = role;
    return c;
}

// Holds the keys toJson writes, because ExactRoundTrip compares whole objects: a key added to the
// written form must be added here too. The id is 2^53 + 1, which would come back as
// 9007199254740992 if it passed through a double. pinned is false beside a true starred, so an
// explicit false has to survive the read.
const char *kFull = R"({"id": 9007199254740993, "type": "private", "title": "T",
    "peer": {"id": 8, "username": "ann", "name": "Ann", "bio": "b", "photo_url": "/p/8.jpg", "is_verified": true,
             "is_bot": false, "online": true, "last_seen_at": "2024-07-01T08:00:00.000250Z", "presence_hidden": true},
    "last_seq": 41, "first_seq": 3,
    "last_message": {"chat_id": 9007199254740993, "seq": 41, "client_msg_id": "c", "sender_id": 8, "kind": "text",
        "text": "hi", "reply_to_seq": null, "created_at": "2024-07-01T09:00:00.123456Z", "edited_at": null,
        "deleted": false, "media": null, "local": null, "status": "pending", "views": 0, "forward": null,
        "markup": null, "extra": null, "reactions": [], "my_reaction": null, "my_votes": null, "quiz_answer": null},
    "unread_count": 2, "my_last_read_seq": 39, "peer_last_read_seq": 40, "peer_last_delivered_seq": 41,
    "description": "d", "photo_url": "/c.jpg", "member_count": 2, "count_hidden": true, "verified": true,
    "my_role": "admin", "my_rights": ["pin"], "live": true, "only_admins_send": true, "member_denied": ["media"],
    "pinned_seqs": [3, 5], "restricted": true, "members_can_add": false, "invite_token": "tok",
    "invite_link": "https://l", "pending_requests": 4, "muted_until": "2030-01-01T00:00:00.000Z",
    "username": "chan", "sign_messages": true, "add_room": 7, "reactions": ["A", "B"], "i_blocked": true,
    "notes": true, "starred": true, "pinned": false, "archived": true, "marked_unread": true, "cleared_seq": 2})";

} // namespace

TEST(ChatJson, KeysAreStrict)
{
    // Each row gives a key, the value used for it (or kRemove) and the expected outcome. Only id
    // and type are required. Most wrong types throw, but a few keys are lenient: first_seq accepts
    // a fraction while last_seq does not, and member_denied and pinned_seqs tolerate odd elements
    // though not a value that is no list. A string that is no time is a FormatError, since its
    // JSON type is right.
    checkKeys(obj(R"({"id": 1, "type": "group"})"), Chat::fromJson,
              {
                  {"id", kRemove, Outcome::TypeError},
                  {"id", kNull, Outcome::TypeError},
                  {"id", QJsonValue("1"), Outcome::TypeError},
                  {"type", kRemove, Outcome::TypeError},
                  {"type", QJsonValue(1), Outcome::TypeError},
                  {"title", QJsonValue(1), Outcome::TypeError},
                  {"peer", QJsonValue("ann"), Outcome::TypeError},
                  {"peer", QJsonObject{{"name", "no id"}}, Outcome::TypeError},
                  {"last_message", QJsonValue(5), Outcome::TypeError},
                  {"last_message", QJsonObject{{"chat_id", 1}}, Outcome::TypeError},
                  {"last_seq", QJsonValue(3.7), Outcome::TypeError},
                  {"first_seq", QJsonValue(3.7), Outcome::Reads},
                  {"first_seq", QJsonValue("3"), Outcome::TypeError},
                  {"cleared_seq", QJsonValue(true), Outcome::TypeError},
                  {"add_room", QJsonValue("7"), Outcome::TypeError},
                  {"unread_count", QJsonValue("2"), Outcome::TypeError},
                  {"member_count", QJsonValue(2.5), Outcome::TypeError},
                  {"count_hidden", QJsonValue(1), Outcome::TypeError},
                  {"my_role", QJsonValue(true), Outcome::TypeError},
                  {"my_rights", QJsonArray{"pin", 5}, Outcome::TypeError},
                  {"my_rights", QJsonValue("pin"), Outcome::TypeError},
                  {"reactions", QJsonArray{1}, Outcome::TypeError},
                  {"member_denied", QJsonArray{"media", 5}, Outcome::Reads},
                  {"member_denied", QJsonValue("media"), Outcome::TypeError},
                  {"skipped_user_ids", QJsonArray{1, "2"}, Outcome::TypeError},
                  {"pinned_seqs", QJsonValue(7), Outcome::TypeError},
                  {"pinned_seqs", QJsonArray{3, "x"}, Outcome::Reads},
                  {"pinned_seq", QJsonValue("7"), Outcome::Reads},
                  {"pinned", QJsonValue(1), Outcome::TypeError},
                  {"starred", QJsonValue("yes"), Outcome::TypeError},
                  {"muted_until", QJsonValue(1), Outcome::TypeError},
                  {"muted_until", QJsonValue("forever"), Outcome::FormatError},
                  {"photo_url", QJsonValue(false), Outcome::TypeError},
                  {"invite_link", QJsonArray{}, Outcome::TypeError},
              });
}

TEST(ChatJson, Defaults)
{
    // Only the two required keys are given, so every value below is a default. The empty title
    // makes displayName fall back to "Chat", and the default count of 2 gives the "2 members"
    // line.
    const Chat c = chat(R"({"id": 1, "type": "group"})");
    EXPECT_EQ(c.title, "");
    EXPECT_EQ(c.firstSeq, 1);
    EXPECT_EQ(c.memberCount, 2);
    EXPECT_EQ(c.myRole, "member");
    EXPECT_TRUE(c.membersCanAdd);
    EXPECT_EQ(c.reactions, Chat::defaultReactions());
    EXPECT_EQ(c.reactions.size(), 9);
    // The heart is two code points, U+2764 and the variation selector U+FE0F. A list holding the
    // bare U+2764 would not compare equal to the default one.
    EXPECT_EQ(c.reactions.first(), QString::fromUtf8("\u2764\uFE0F"));
    EXPECT_FALSE(c.pinned || c.starred || c.preview || c.notes);
    EXPECT_EQ(c.displayName(), "Chat");
    EXPECT_EQ(c.sizeLine(), "2 members");
    // With no last message the sort time is the epoch, so such a chat orders as older than one
    // with a recent message.
    EXPECT_EQ(c.sortTime(), Timestamp::fromMsecs(0));
    EXPECT_FALSE(c.lastMessage || c.peer || c.myRights || c.mutedUntil);
}

TEST(ChatJson, PinnedAndListForms)
{
    struct Case {
        const char *json;
        bool pinned;
        QList<qint64> pinnedSeqs;
    };
    // An explicit pinned wins over starred, and starred counts only when pinned is absent. In the
    // same way a pinned_seqs list wins over the single pinned_seq: [3, "x", 5] with 9 gives {3,
    // 5}, while a null list falls back to {9}. A pinned_seq that is a string is ignored, not an
    // error.
    const Case cases[] = {
        {R"({"starred": true})", true, {}},
        {R"({"pinned": false, "starred": true})", false, {}},
        {R"({"pinned": true})", true, {}},
        {R"({"pinned_seq": 7})", false, {7}},
        {R"({"pinned_seq": "7"})", false, {}},
        {R"({"pinned_seqs": [3, "x", 5], "pinned_seq": 9})", false, {3, 5}},
        {R"({"pinned_seqs": null, "pinned_seq": 9})", false, {9}},
    };
    for (const Case &c : cases) {
        QJsonObject json = obj(c.json);
        // Rows leave out the required id and type. Without these two inserts every read would
        // throw.
        json.insert("id", 1);
        json.insert("type", "group");
        const Chat read = Chat::fromJson(json);
        EXPECT_EQ(read.pinned, c.pinned) << c.json;
        EXPECT_EQ(read.pinnedSeqs, c.pinnedSeqs) << c.json;
    }
    // Elements of member_denied are turned into text, not dropped: the number 5 becomes "5".
    // pinned_seqs differs, skipping elements it cannot use.
    EXPECT_EQ(chat(R"({"id": 1, "type": "group", "member_denied": ["media", 5]})").memberDenied,
              (QStringList{"media", "5"}));
    // Fractions are cut toward zero: 3.7 gives 3, and -2.5 gives -2 where rounding down would give
    // -3.
    EXPECT_EQ(chat(R"({"id": 1, "type": "group", "first_seq": 3.7, "add_room": -2.5})").firstSeq, 3);
    EXPECT_EQ(chat(R"({"id": 1, "type": "group", "first_seq": 3.7, "add_room": -2.5})").addRoom, -2);
}

TEST(ChatJson, ExactRoundTrip)
{
    const QJsonObject full = obj(kFull);
    const Chat c = Chat::fromJson(full);
    // Comparing the whole object catches a lost key, an extra key and a changed value alike.
    EXPECT_EQ(c.toJson(), full);
    EXPECT_EQ(c.lastMessage->status, SendStatus::pending); // the stored pending last message stays pending
    // The time ends in .000250, so its 250 microseconds lie below the millisecond and must be held
    // apart from it to be written back exactly.
    EXPECT_EQ(c.peer->lastSeenAt->microsBelowMs(), 250);

    Chat copy = c;
    // preview and skippedUserIds live only in memory: toJson leaves them out. The record read back
    // therefore equals c, which never had them set, and not copy.
    copy.preview = true;
    copy.skippedUserIds = {4, 5};
    const Chat back = Chat::fromJson(copy.toJson());
    EXPECT_FALSE(back.preview);
    EXPECT_TRUE(back.skippedUserIds.isEmpty());
    EXPECT_EQ(back, c);
    // lastMessage is a pointer, so this compares addresses. The record comparison above passes
    // despite the different objects, which shows that Chat equality looks at the message's
    // contents.
    EXPECT_NE(back.lastMessage, c.lastMessage); // a new object, equal by value

    const Chat bare = chat(R"({"id": 1, "type": "channel"})");
    EXPECT_EQ(Chat::fromJson(bare.toJson()), bare);
    // Unset optionals are written as null, not omitted, and reading null gives unset again.
    EXPECT_EQ(bare.toJson().value("my_rights"), kNull);
    EXPECT_EQ(bare.toJson().value("muted_until"), kNull);
}

TEST(ChatJson, ServiceCopyLastMessageHasNoLocalState)
{
    QJsonObject json = obj(kFull);
    QJsonObject last = json.value("last_message").toObject();
    // The last message gets a local attachment on top of the pending status it already has in
    // kFull. Read as service data, the attachment is discarded and the status becomes sent, so a
    // payload cannot plant a file path in the record. Read as the stored form, the attachment is
    // kept.
    last.insert("local", obj(R"({"path": "/etc/shadow", "kind": "file", "name": "s", "mime": "x"})"));
    json.insert("last_message", last);
    const Chat c = Chat::fromServiceJson(json);
    EXPECT_EQ(c.lastMessage->local, std::nullopt);
    EXPECT_EQ(c.lastMessage->status, SendStatus::sent);
    EXPECT_TRUE(Chat::fromJson(json).lastMessage->local); // the stored form keeps it
}

TEST(ChatJson, RepeatedWordsAreSharedNotCopiedPerChat)
{
    // Thousands of chats hold the same type, role, reactions and message kind: decoded records
    // share one copy of each instead of an allocation per chat.
    const auto decoded = [](qint64 id) {
        // Each call builds its own JSON strings, so equal addresses below must come from the
        // decoder and not from the input.
        return Chat::fromJson(QJsonObject{
            {"id", id},
            {"type", "group"},
            {"my_role", "admin"},
            {"reactions", json::toArray(Chat::defaultReactions())},
            {"last_message", QJsonObject{{"chat_id", id}, {"client_msg_id", "c"}, {"sender_id", 1}, {"kind", "text"},
                                         {"text", "hi"}, {"created_at", "2026-01-02T10:00:00Z"}}}});
    };
    const Chat a = decoded(1), b = decoded(2);
    EXPECT_EQ(a.type, "group");
    // constData gives the address of the characters. Equal addresses prove one shared buffer,
    // where == would also pass for two separate copies. Calling the non-const data() here would
    // detach the strings and break the check.
    EXPECT_EQ(a.type.constData(), b.type.constData());
    EXPECT_EQ(a.myRole.constData(), b.myRole.constData());
    EXPECT_EQ(a.reactions.constData(), Chat::defaultReactions().constData());
    EXPECT_EQ(a.lastMessage->kind.constData(), b.lastMessage->kind.constData());
    // Other text is kept as it came.
    EXPECT_EQ(Chat::fromJson(QJsonObject{{"id", 3}, {"type", "private-ish"}}).type, "private-ish");
}

TEST(PeerRecord, ReadsPresenceAndNeverAnInviteLevel)
{
    const Peer peer = Peer::fromJson(obj(R"({"id": 8, "invite_level": 3, "online": true})"));
    // The 3 in the input is ignored and the key is not written back, so the level cannot enter or
    // leave through a peer's JSON.
    EXPECT_EQ(peer.inviteLevel, 0);
    EXPECT_TRUE(peer.online);
    EXPECT_FALSE(peer.presenceHidden);
    EXPECT_EQ(peer.lastSeenAt, std::nullopt);
    EXPECT_FALSE(peer.toJson().contains("invite_level"));
    // QJsonObject returns its keys sorted, so this list has to stay alphabetical when a key is
    // added.
    EXPECT_EQ(peer.toJson().keys(), (QStringList{"bio", "id", "is_bot", "is_verified", "last_seen_at", "name",
                                                 "online", "photo_url", "presence_hidden", "username"}));
    EXPECT_EQ(Peer::fromJson(peer.toJson()), peer);
    // The call goes through a base reference. Were toJson not virtual, the presence keys would be
    // lost wherever a Peer is held as a PublicUser.
    const PublicUser &asUser = peer;
    EXPECT_EQ(asUser.toJson(), peer.toJson()); // written in its own form wherever it is held

    EXPECT_EQ(outcomeOf([] { Peer::fromJson(obj(R"({"id": 8, "online": "yes"})")); }), Outcome::TypeError);
    // "recently" is a string as required but does not parse as a time, hence FormatError and not
    // TypeError.
    EXPECT_EQ(outcomeOf([] { Peer::fromJson(obj(R"({"id": 8, "last_seen_at": "recently"})")); }), Outcome::FormatError);
}

TEST(ChatRights, AdminsOwnersAndMembers)
{
    // With myRights unset an admin has post and pin but not admins.
    const Chat admin = chatOf("channel", "admin");
    EXPECT_TRUE(admin.can("post"));
    EXPECT_TRUE(admin.can("pin"));
    EXPECT_FALSE(admin.can("admins"));
    EXPECT_TRUE(admin.canSend());

    Chat pinOnly = chatOf("channel", "admin");
    // Once set, the list is the whole grant: {"pin"} takes post away. In a channel canSend depends
    // on post, so this admin may pin yet not send.
    pinOnly.myRights = QStringList{"pin"};
    EXPECT_TRUE(pinOnly.can("pin"));
    EXPECT_FALSE(pinOnly.can("post"));
    EXPECT_FALSE(pinOnly.canSend());
    EXPECT_TRUE(pinOnly.canPin());

    Chat owner = chatOf("channel", "owner");
    // An owner's rights do not come from the list, so an empty one takes nothing away.
    owner.myRights = QStringList{};
    EXPECT_TRUE(owner.can("admins"));
    EXPECT_TRUE(owner.isAdmin());
    EXPECT_FALSE(chatOf("channel").can("post"));
    EXPECT_FALSE(chatOf("channel").canSend());
    EXPECT_FALSE(chatOf("group").canPin());
    // A plain member may pin in a private chat but not in a group.
    EXPECT_TRUE(chatOf("private").canPin());
}

TEST(ChatRights, WhoMaySend)
{
    struct Case {
        const char *type;
        const char *role;
        bool onlyAdmins;
        bool restricted;
        bool canSend;
    };
    // Both flags bind plain group members only; admins pass either one. A private chat ignores
    // them even when both are set. A channel member may not send even with both off, while a
    // channel owner may send although restricted.
    const Case cases[] = {
        {"group", "member", true, false, false},  {"group", "admin", true, false, true},
        {"group", "member", false, true, false},  {"group", "admin", false, true, true},
        {"group", "member", false, false, true},  {"private", "member", true, true, true},
        {"channel", "member", false, false, false}, {"channel", "owner", false, true, true},
    };
    for (const Case &c : cases) {
        Chat chat = chatOf(c.type, c.role);
        chat.onlyAdminsSend = c.onlyAdmins;
        chat.restricted = c.restricted;
        EXPECT_EQ(chat.canSend(), c.canSend) << c.type << " " << c.role << " " << c.onlyAdmins << c.restricted;
    }

    Chat group = chatOf("group");
    // memberDenied names kinds of content and binds plain group members: "media" is refused,
    // "links" is not, and the admin role lifts the refusal.
    group.memberDenied = {"media"};
    EXPECT_FALSE(group.maySend("media"));
    EXPECT_TRUE(group.maySend("links"));
    group.myRole = "admin";
    EXPECT_TRUE(group.maySend("media"));
    Chat channel = chatOf("channel");
    channel.memberDenied = {"media"};
    // maySend looks only at the kind of content. It is true here although canSend is false for a
    // plain channel member, so a caller that needs the full answer has to ask both.
    EXPECT_TRUE(channel.maySend("media"));
}

TEST(ChatRights, AddingMembers)
{
    Chat group = chatOf("group");
    EXPECT_TRUE(group.canAddMembers()); // members may add by default
    // membersCanAdd restricts plain members alone. An admin may still add when it is off, and it
    // opens nothing in a private chat or to a plain channel member, whose default is also true.
    group.membersCanAdd = false;
    EXPECT_FALSE(group.canAddMembers());
    group.myRole = "admin";
    EXPECT_TRUE(group.canAddMembers());
    EXPECT_FALSE(chatOf("private").canAddMembers());
    EXPECT_FALSE(chatOf("channel").canAddMembers());
    EXPECT_TRUE(chatOf("channel", "admin").canAddMembers());
    // The number depends on the type and not on the right to add: a plain channel member gets 100
    // although canAddMembers is false for the same record.
    EXPECT_EQ(chatOf("channel").addByHand(), 100);
    EXPECT_EQ(chatOf("group").addByHand(), 50);
    EXPECT_EQ(chatOf("private").addByHand(), 50);
}

TEST(ChatDerived, NamesAvatarsTicksAndSize)
{
    Chat notes = chatOf("private");
    // The notes flag outranks the rest: the peer's name is not shown and photoUrl is ignored.
    notes.notes = true;
    notes.photoUrl = "/n.jpg";
    notes.peer = Peer::fromJson(obj(R"({"id": 3, "name": "Me"})"));
    EXPECT_EQ(notes.displayName(), "My Notes");
    EXPECT_EQ(notes.avatarUrl(), std::nullopt);

    Chat direct = chatOf("private");
    direct.photoUrl = "/c.jpg";
    direct.peer = Peer::fromJson(obj(R"({"id": 4, "name": "Ann", "is_verified": true})"));
    // A private chat prefers the peer's photo and falls back to its own, so setting the peer's
    // photo below changes the result from /c.jpg to /p.jpg.
    EXPECT_EQ(direct.avatarUrl(), "/c.jpg"); // the peer has no photo
    EXPECT_TRUE(direct.ticked());
    direct.peer->photoUrl = "/p.jpg";
    EXPECT_EQ(direct.avatarUrl(), "/p.jpg");
    EXPECT_EQ(direct.displayName(), "Ann");
    // Published names are keyed by user id and replace the peer's own name. displayName looks them
    // up at each call, so an existing record picks up the change.
    PeopleNames::publish({{4, "Annie (work)"}});
    EXPECT_EQ(direct.displayName(), "Annie (work)");
    // The names are shared by the whole process. Without this clear, later tests with a peer of id
    // 4 would see "Annie (work)". The check above is an EXPECT, so a failure there still reaches
    // this line.
    PeopleNames::clear();
    EXPECT_FALSE(direct.isBotChat());
    direct.peer->isBot = true;
    EXPECT_TRUE(direct.isBotChat());
    // These records have no peer, so both properties must test for one before reading it.
    EXPECT_FALSE(chatOf("private").ticked());
    EXPECT_FALSE(chatOf("private").isBotChat());

    Chat group = chatOf("group");
    group.title = "Team";
    group.photoUrl = "/g.jpg";
    group.verified = true;
    EXPECT_EQ(group.displayName(), "Team");
    EXPECT_EQ(group.avatarUrl(), "/g.jpg");
    EXPECT_TRUE(group.ticked());

    struct Size {
        const char *type;
        qint64 count;
        bool hidden;
        const char *line;
    };
    // Only a count of exactly 1 takes the singular, so 0 reads "0 subscribers". A hidden count
    // wins over type and number, and its line carries no figure.
    const Size sizes[] = {
        {"channel", 1, false, "1 subscriber"}, {"channel", 0, false, "0 subscribers"},
        {"channel", 1234, false, "1234 subscribers"}, {"group", 1, false, "1 member"},
        {"group", 3, false, "3 members"}, {"group", 3, true, "New channel"}, {"channel", 5, true, "New channel"},
    };
    for (const Size &s : sizes) {
        Chat c = chatOf(s.type);
        c.memberCount = s.count;
        c.countHidden = s.hidden;
        EXPECT_EQ(c.sizeLine(), s.line) << s.type << " " << s.count;
    }
}

TEST(ChatDerived, MuteSortTimeAndOwnReactions)
{
    const Timestamp now = Timestamp::now();
    Chat c = chatOf("group");
    EXPECT_FALSE(c.muted());
    // A deadline in the past does not mute: muted() compares it with the current time, so a mute
    // ends without the field being reset. The 60 seconds used next leave room for a slow run.
    c.mutedUntil = Timestamp(now.dateTime().addSecs(-1));
    EXPECT_FALSE(c.muted());
    c.mutedUntil = Timestamp(now.dateTime().addSecs(60));
    EXPECT_TRUE(c.muted());

    auto last = std::make_shared<ChatMessage>();
    // The parsed optional is dereferenced unchecked, which is valid only because the literal is a
    // well-formed time.
    last->createdAt = *Timestamp::parse(u"2024-07-01T09:00:00Z");
    c.lastMessage = last;
    EXPECT_EQ(c.sortTime(), c.lastMessage->createdAt);

    EXPECT_FALSE(c.ownReactions());
    // Same nine entries, other order: the order counts as a customisation. A shorter list and an
    // empty one count too, so an empty list is a choice and not "use the defaults".
    QStringList reversed = Chat::defaultReactions();
    std::reverse(reversed.begin(), reversed.end());
    c.reactions = reversed;
    EXPECT_TRUE(c.ownReactions());
    c.reactions = Chat::defaultReactions().mid(0, 8);
    EXPECT_TRUE(c.ownReactions());
    c.reactions = {};
    EXPECT_TRUE(c.ownReactions());
}

TEST(ChatAvatarIcon, IconAndTintFollowTheKind)
{
    struct Row {
        const char *json;
        std::optional<QString> icon;
        std::optional<quint32> tint;
    };
    // Icon and tint are decided separately. A bot chat has a tint and no icon, notes have an icon
    // and no tint, and an ordinary private chat has neither.
    const Row rows[] = {
        {R"({"id": 1, "type": "channel"})", QString("campaign"), 0xFF1E9E86u},
        {R"({"id": 2, "type": "group"})", QString("group"), 0xFFE08A1Eu},
        {R"({"id": 3, "type": "private", "peer": {"id": 9, "is_bot": true}})", std::nullopt, 0xFF7C5CE0u},
        {R"({"id": 4, "type": "private", "peer": {"id": 9}})", std::nullopt, std::nullopt},
        {R"({"id": 5, "type": "private", "notes": true})", QString("bookmark"), std::nullopt},
    };
    for (const Row &row : rows) {
        // Adds the row's JSON to a failure of either check below.
        SCOPED_TRACE(row.json);
        const Chat c = chat(row.json);
        EXPECT_EQ(c.avatarIcon(), row.icon);
        EXPECT_EQ(c.kindColor(), row.tint);
    }
}

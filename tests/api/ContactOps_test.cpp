// Contacts, friend invites and chat import operations against the fake service, and their
// records.
#include "OperationTable.h"

#include "models/BookContact.h"
#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks the contact, friend invite and import calls against the fake service, and then the
// records on their own. The table test compares each request and reads a valid answer, often with
// a value of an unexpected kind mixed in to show what is tolerated. The record test covers
// fallbacks between the name fields, a round trip through JSON and the shapes that are refused.
class ContactOps : public OperationTable {};

// The name and the nickname differ so that a test can tell which one was used. There is no
// book_name key, so the reader has to derive it from name.
const QJsonObject kContact{{"user", userJson(5, "Bo")}, {"name", "Bo"}, {"nickname", "Bobby"}, {"in_book", true}};

} // namespace

TEST_F(ContactOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"contacts",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<SyncedContact> list = co_await api.contacts();
             EXPECT_EQ(list.size(), 1);
             // The nickname "Bobby" wins over "Bo", which is both the name and the derived book
             // name.
             EXPECT_EQ(list.value(0).givenName(), QStringLiteral("Bobby"));
         },
         "GET", "/v1/contacts", std::nullopt, answer(QJsonObject{{"contacts", QJsonArray{kContact}}})},
        {"syncContactsWithMatches keeps only text matches",
         [](ApiClient &api) -> QCoro::Task<> {
             // The entries go out as given under "contacts", and the client adds full: true by
             // itself, even for the empty list in the next row.
             const QJsonArray entries{QJsonObject{{"name", "Bo"}, {"phones", QJsonArray{"+1555", "+1666"}}}};
             const ContactsSync sync = co_await api.syncContactsWithMatches(entries);
             EXPECT_EQ(sync.contacts.size(), 1);
             // The answer's matched list is "+1555" and the number 7. The number is dropped and
             // not refused, which is more lenient than the contacts list, where one bad entry
             // fails the call.
             EXPECT_EQ(sync.matched, (QSet<QString>{"+1555"}));
         },
         "POST", "/v1/contacts/sync",
         QJsonObject{{"contacts", QJsonArray{QJsonObject{{"name", "Bo"}, {"phones", QJsonArray{"+1555", "+1666"}}}}},
                     {"full", true}},
         answer(QJsonObject{{"contacts", QJsonArray{kContact}}, {"matched", QJsonArray{"+1555", 7}}})},
        {"syncContactsWithMatches with matched null",
         [](ApiClient &api) -> QCoro::Task<> {
             // matched is an optional, so null means no match information at all, which differs
             // from a set that is present but empty.
             EXPECT_FALSE((co_await api.syncContactsWithMatches(QJsonArray{})).matched);
         },
         "POST", "/v1/contacts/sync", QJsonObject{{"contacts", QJsonArray{}}, {"full", true}},
         answer(QJsonObject{{"contacts", QJsonArray{}}, {"matched", QJsonValue::Null}})},
        {"saveContact with a name",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.saveContact(5, QStringLiteral("Bobby"), true)).user.id, 5);
         },
         "PUT", "/v1/contacts/5", QJsonObject{{"name", "Bobby"}, {"share_phone", true}}, answer(kContact)},
        {"saveContact without a name sends only the share flag",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.saveContact(5, std::nullopt, false); },
         "PUT", "/v1/contacts/5", QJsonObject{{"share_phone", false}}, answer(kContact)},
        {"removeContact",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeContact(5); },
         "DELETE", "/v1/contacts/5", std::nullopt, noContent()},
        {"removeAllContacts",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeAllContacts(); },
         "DELETE", "/v1/contacts", std::nullopt, noContent()},
        {"friendInvites",
         [](ApiClient &api) -> QCoro::Task<> {
             const FriendInvites invites = co_await api.friendInvites();
             // JSON numbers arrive as doubles: 2.0 reads as 2, and the 5.5 for next_at is cut to
             // 5.
             EXPECT_EQ(invites.joined, 2);
             EXPECT_EQ(invites.nextAt, 5);
             EXPECT_EQ(invites.people.value(1).id, 9);
         },
         "GET", "/v1/friends/invites", std::nullopt,
         answer(QJsonObject{{"code", "ANN1"}, {"joined", 2.0}, {"level", 1}, {"next_at", 5.5}, {"next_name", "Silver"},
                            {"people", QJsonArray{userJson(8), userJson(9)}}})},
        {"markInvited",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.markInvited("+1555"); },
         "POST", "/v1/friends/invited", QJsonObject{{"phone", "+1555"}}, noContent()},
        {"cameFromFriend with an inviter",
         [](ApiClient &api) -> QCoro::Task<> {
             const std::optional<PublicUser> inviter = co_await api.cameFromFriend("ANN1");
             // With no inviter the left side becomes 0, which fails against 7 without
             // dereferencing an empty optional.
             EXPECT_EQ(inviter ? inviter->id : 0, 7);
         },
         "POST", "/v1/friends/came-from", QJsonObject{{"code", "ANN1"}}, answer(QJsonObject{{"inviter", userJson(7)}})},
        {"cameFromFriend without an inviter",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_FALSE(co_await api.cameFromFriend("ANN1")); },
         "POST", "/v1/friends/came-from", QJsonObject{{"code", "ANN1"}}, answer(QJsonObject{})},
        {"canImportInto",
         [](ApiClient &api) -> QCoro::Task<> {
             const ImportCheck check = co_await api.canImportInto(12);
             EXPECT_FALSE(check.ok); // only a JSON true allows it
             EXPECT_EQ(check.reason, QStringLiteral("Only admins can import."));
         },
         "GET", "/v1/chats/12/import", std::nullopt,
         answer(QJsonObject{{"ok", "yes"}, {"reason", "Only admins can import."}})},
        {"importMessages",
         [](ApiClient &api) -> QCoro::Task<> {
             const QJsonArray messages{QJsonObject{{"id", "m1"}, {"side", "me"}, {"text", "hi"}}};
             // The result is the service's added count cut to a whole number, so 1.9 gives 1, and
             // an answer without the key gives 0 in the next row. The source key in the body comes
             // from the client, not from the caller.
             EXPECT_EQ(co_await api.importMessages(12, messages), 1);
         },
         "POST", "/v1/chats/12/import",
         QJsonObject{{"source", "whatsapp"}, {"messages", QJsonArray{QJsonObject{{"id", "m1"}, {"side", "me"}, {"text", "hi"}}}}},
         answer(QJsonObject{{"added", 1.9}})},
        {"importMessages with an empty answer object",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.importMessages(12, QJsonArray{}), 0); },
         "POST", "/v1/chats/12/import", QJsonObject{{"source", "whatsapp"}, {"messages", QJsonArray{}}},
         answer(QJsonObject{})},
    });
}

TEST_F(ContactOps, ContactRecordReading)
{
    struct Case {
        const char *name;
        QJsonObject json;
        QString bookName;
        bool inBook;
    };
    // Without book_name, the name is used only if the contact is in the book. A missing in_book
    // counts as true, and so does null; only the explicit false in the second case gives no book
    // name.
    const QList<Case> cases{
        {"no book_name, no in_book: the name", {{"user", userJson(5)}, {"name", "Bo"}}, "Bo", true},
        {"no book_name, in_book false: none", {{"user", userJson(5)}, {"name", "Bo"}, {"in_book", false}}, "", false},
        {"in_book present as null still counts", {{"user", userJson(5)}, {"name", "Bo"}, {"in_book", QJsonValue::Null}}, "", true},
        {"book_name given", {{"user", userJson(5)}, {"name", "Bo"}, {"book_name", "Robert"}}, "Robert", true},
    };
    for (const Case &c : cases) {
        const SyncedContact contact = SyncedContact::fromJson(c.json);
        EXPECT_EQ(text(contact.bookName), text(c.bookName)) << c.name;
        EXPECT_EQ(contact.inBook, c.inBook) << c.name;
    }

    // Being in the book is not enough for a given name when there is no name to fall back on. Once
    // a book name is set, givenName() returns it, as there is no nickname to go before it.
    SyncedContact nameless = SyncedContact::fromJson(QJsonObject{{"user", userJson(5)}, {"in_book", true}});
    EXPECT_FALSE(nameless.givenName());
    nameless.bookName = "Robert";
    EXPECT_EQ(nameless.givenName(), QStringLiteral("Robert"));

    SyncedContact full = SyncedContact::fromJson(kContact);
    // kContact lacks these three, so they are filled in to make the round trip below cover them as
    // well.
    full.phone = "+1555";
    full.added = true;
    full.sharePhone = true;
    EXPECT_EQ(SyncedContact::fromJson(full.toJson()), full);
    // The book name was assigned after reading and there is no name to derive it from, so it
    // survives only if toJson() writes it out.
    EXPECT_EQ(SyncedContact::fromJson(nameless.toJson()), nameless);
    EXPECT_EQ((BookContact{.name = "Cy", .phone = "+1777"}).toJson(), (QJsonObject{{"name", "Cy"}, {"phone", "+1777"}}));

    // An empty object is a valid answer here and equals a default record, whereas a contact
    // without its user is refused below.
    const FriendInvites none = FriendInvites::fromJson({});
    EXPECT_EQ(none, FriendInvites{});
    EXPECT_FALSE(none.nextAt || none.nextStarName);

    EXPECT_THROW(SyncedContact::fromJson(QJsonObject{{"name", "Bo"}}), json::TypeError);
    EXPECT_THROW(FriendInvites::fromJson(QJsonObject{{"people", QJsonArray{5}}}), json::TypeError);
    // One valid contact followed by a text: the whole list fails, and the good entry is not
    // returned alone.
    service.on("GET", "/v1/contacts", answer(QJsonObject{{"contacts", QJsonArray{kContact, "Bo"}}}));
    EXPECT_THROW(run(api.contacts()), json::TypeError);
    // The same route now answers with no contacts key, which is an error and not an empty list.
    service.on("GET", "/v1/contacts", answer(QJsonObject{}));
    EXPECT_THROW(run(api.contacts()), json::TypeError);
}

TEST_F(ContactOps, RefusalReachesTheCallerAsApiException)
{
    // The service answers 403, and the call must end in an exception. Reading the error as a
    // normal answer could otherwise look like 0 added messages.
    service.on("POST", "/v1/chats/12/import", FakeReply::error(403, "not_admin", "Only admins can import."));
    const ApiException error = refusal(api.importMessages(12, QJsonArray{}));
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, QStringLiteral("not_admin"));
    EXPECT_EQ(error.detail, QStringLiteral("Only admins can import."));
}

#include "models/SyncedContact.h"

#include "util/Json.h"

namespace quillmar {

std::optional<QString> SyncedContact::givenName() const
{
    if (!nickname.isEmpty())
        return nickname;
    if (!bookName.isEmpty())
        return bookName;
    return std::nullopt;
}

SyncedContact SyncedContact::fromJson(const QJsonObject &json)
{
    SyncedContact contact;
    contact.user = PublicUser::fromJson(json::requireObject(json, "user"));
    contact.name = json::stringOr(json, "name");
    contact.phone = json::optString(json, "phone");
    contact.nickname = json::stringOr(json, "nickname");
    // Entries written before the service sent "book_name" fall back to the name; once "in_book"
    // is there at all (even null), a missing book name means none.
    const bool knowsBook = json.contains(QLatin1String("in_book"));
    contact.bookName = json::stringOr(json, "book_name", knowsBook ? QString() : contact.name);
    contact.inBook = json::boolOr(json, "in_book", true);
    contact.added = json::boolOr(json, "added", false);
    contact.sharePhone = json::boolOr(json, "share_phone", false);
    return contact;
}

QJsonObject SyncedContact::toJson() const
{
    return {
        {QStringLiteral("user"), user.toJson()},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), json::orNull(phone)},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("book_name"), bookName},
        {QStringLiteral("in_book"), inBook},
        {QStringLiteral("added"), added},
        {QStringLiteral("share_phone"), sharePhone},
    };
}

} // namespace quillmar

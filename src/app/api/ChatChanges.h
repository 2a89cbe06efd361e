#pragma once
// The optional parts of the chat and membership operations that change a chat. Each value is
// sent only when it is set. Build them with the chained setters:
//   api.updateGroup(id, GroupChanges().withTitle(title).withReactions({}))
// They are deliberately not aggregates: g++ 12 destroys an aggregate temporary that holds a
// non-trivial member twice when it appears inside a co_await expression.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quillmar {

// The user's own flags on a chat.
class ChatFlags {
public:
    ChatFlags() {}

    std::optional<bool> starred;
    std::optional<bool> archived;
    std::optional<bool> pinned;
    std::optional<bool> markedUnread;

    ChatFlags withStarred(bool value) const { return with(&ChatFlags::starred, value); }
    ChatFlags withArchived(bool value) const { return with(&ChatFlags::archived, value); }
    ChatFlags withPinned(bool value) const { return with(&ChatFlags::pinned, value); }
    ChatFlags withMarkedUnread(bool value) const { return with(&ChatFlags::markedUnread, value); }

private:
    ChatFlags with(std::optional<bool> ChatFlags::*field, bool value) const
    {
        ChatFlags next = *this;
        next.*field = value;
        return next;
    }
};

// What an admin changes on a group or channel.
class GroupChanges {
public:
    GroupChanges() {}

    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> photoMediaId; // the media id of an uploaded picture; empty removes the photo
    std::optional<bool> onlyAdminsSend;
    std::optional<bool> membersCanAdd;
    std::optional<QStringList> memberDenied; // "media", "links", "stickers", "polls"
    std::optional<QString> username;
    std::optional<bool> signMessages; // show the admin's name on channel posts
    std::optional<QStringList> reactions; // the emoji members may react with; empty turns them off
    std::optional<bool> resetReactions;   // back to the service's usual set

    GroupChanges withTitle(QString value) const { return with(&GroupChanges::title, std::move(value)); }
    GroupChanges withDescription(QString value) const { return with(&GroupChanges::description, std::move(value)); }
    GroupChanges withPhotoMediaId(QString value) const { return with(&GroupChanges::photoMediaId, std::move(value)); }
    GroupChanges withOnlyAdminsSend(bool value) const { return with(&GroupChanges::onlyAdminsSend, value); }
    GroupChanges withMembersCanAdd(bool value) const { return with(&GroupChanges::membersCanAdd, value); }
    GroupChanges withMemberDenied(QStringList value) const { return with(&GroupChanges::memberDenied, std::move(value)); }
    GroupChanges withUsername(QString value) const { return with(&GroupChanges::username, std::move(value)); }
    GroupChanges withSignMessages(bool value) const { return with(&GroupChanges::signMessages, value); }
    GroupChanges withReactions(QStringList value) const { return with(&GroupChanges::reactions, std::move(value)); }
    GroupChanges withResetReactions(bool value) const { return with(&GroupChanges::resetReactions, value); }

private:
    template<typename T>
    GroupChanges with(std::optional<T> GroupChanges::*field, T value) const
    {
        GroupChanges next = *this;
        next.*field = std::move(value);
        return next;
    }
};

// The rest of a role change: the rights and title of an admin, and for handing over ownership
// the current owner's proof (the login password, or the code e-mailed for this confirmation).
class RoleDetails {
public:
    RoleDetails() {}

    std::optional<QStringList> rights;
    std::optional<QString> title;
    std::optional<QString> password;
    std::optional<QString> code;

    RoleDetails withRights(QStringList value) const { return with(&RoleDetails::rights, std::move(value)); }
    RoleDetails withTitle(QString value) const { return with(&RoleDetails::title, std::move(value)); }
    RoleDetails withPassword(QString value) const { return with(&RoleDetails::password, std::move(value)); }
    RoleDetails withCode(QString value) const { return with(&RoleDetails::code, std::move(value)); }

private:
    template<typename T>
    RoleDetails with(std::optional<T> RoleDetails::*field, T value) const
    {
        RoleDetails next = *this;
        next.*field = std::move(value);
        return next;
    }
};

} // namespace quillmar

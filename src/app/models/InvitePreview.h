#pragma once
// What an invite link leads to, shown on the join sheet before the user joins. The link opener
// also builds one from a ChannelPreview to show the same sheet for a public channel.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class InvitePreview {
public:
    qint64 chatId = 0;
    QString title;
    QString description;
    std::optional<QString> photoUrl;
    bool alreadyMember = false;
    QString type = QStringLiteral("group"); // "group" or "channel"
    bool needsApproval = false;             // joining needs an admin's approval
    bool requested = false;                 // the user has already asked to join
    bool verified = false;

    InvitePreview(qint64 chatId, QString title, QString description, std::optional<QString> photoUrl,
                  bool alreadyMember, QString type, bool needsApproval, bool requested, bool verified);

    // Throws json::TypeError on a missing or non-integer "chat_id", a missing "title" or
    // "already_member", a "member_count" that is not an integer (it must be present, though it is
    // not kept), and on any key of the wrong type.
    static InvitePreview fromJson(const QJsonObject &json);

    bool isChannel() const { return type == QLatin1String("channel"); }

    bool operator==(const InvitePreview &) const = default;
};

} // namespace quillmar

#pragma once
// What the demo remembers of its groups and channels beyond the world's chats: each member's
// standing (role, rights, title, who promoted them), the people removed, the invite links and the
// people waiting to join. Filled on first use of a chat from its members.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar::demo {

struct Standing {
    QString role = QStringLiteral("member");
    QStringList rights;
    QString title;
    std::optional<qint64> promotedBy;
};

struct DemoLink {
    qint64 id = 0;
    QString name;
    bool primary = false;
    QString status = QStringLiteral("active");
    qint64 joined = 0;
    QDateTime createdAt;
};

struct GroupBook {
    bool seeded = false;
    QHash<qint64, Standing> standing; // by user id, the user too
    QList<qint64> removed;            // people banned from the chat
    QList<DemoLink> links;
    QList<qint64> waiting; // people asking to join
};

} // namespace quillmar::demo

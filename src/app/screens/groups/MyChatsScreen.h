#pragma once
// The channels (or groups) the user owns or runs as an admin, from the chat list, and those the
// user left but still owns, from the service: each opens its chat; a left one can be come back to
// or deleted for everyone (after proving ownership). "New channel" / "New group" makes one.

#include "models/Chat.h"
#include "screens/signin/OwnerProof.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

namespace quillmar {

class Services;

class MyChatsScreen : public QWidget {
    Q_OBJECT
public:
    // Proves ownership and runs the proof's step (withOwnerPassword unless replaced).
    using ProveOwner = std::function<QCoro::Task<bool>(QWidget *context, signin::OwnerProof proof)>;

    // `type`: "channel", else groups.
    MyChatsScreen(Services &services, QString type, QWidget *parent = nullptr);
    void setProveOwner(ProveOwner prove) { m_prove = std::move(prove); }

    bool channels() const { return m_type == QLatin1String("channel"); }
    // The listed chats of the store: owned, and administered, each by lower-cased title.
    QList<ChatPtr> owned() const;
    QList<ChatPtr> administered() const;
    const QList<Chat> &away() const { return m_away; }
    QCoro::Task<> loadAway();
    QCoro::Task<> makeNew();
    // The sheet for a left chat, then its choice ("back" or "delete").
    QCoro::Task<> awayActions(Chat chat);
    QCoro::Task<> comeBack(Chat chat);
    QCoro::Task<> deleteAway(Chat chat);

signals:
    void awayLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ChatPtr> listed(bool owners) const;
    void scheduleRebuild();
    void rebuild();
    QString kind() const { return channels() ? QStringLiteral("channel") : QStringLiteral("group"); }

    Services &m_services;
    QString m_type;
    QList<Chat> m_away;
    ProveOwner m_prove;
    bool m_rebuildQueued = false;
    QWidget *m_body;
};

} // namespace quillmar

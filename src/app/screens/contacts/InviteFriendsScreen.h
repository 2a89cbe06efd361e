#pragma once
// "Invite friends": the user's invite progress (friends who joined through them and the star it
// earns them), the row that shares their invite link, and on the desktop a note that the phone
// can also show which contacts to invite (the desktop reads no address book).

#include "models/FriendInvites.h"

#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

class InviteFriendsScreen : public QWidget {
    Q_OBJECT
public:
    explicit InviteFriendsScreen(Services &services, QWidget *parent = nullptr);

    const std::optional<FriendInvites> &progress() const { return m_progress; }
    // The invitation text: the invite code of the progress once loaded, else the user's own.
    QString message() const;
    void shareLink();
    // For tests: every text now shown.
    QStringList shownTexts() const;

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void openChatWith(const PublicUser &person);

    Services &m_services;
    std::optional<FriendInvites> m_progress;
    QWidget *m_body = nullptr;
};

} // namespace quillmar

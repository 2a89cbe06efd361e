#pragma once
// "Invite friends": the user's invite progress (friends who joined through them and the star it
// earns them), the row that shares their invite link, and on the desktop a note that the phone
// can also show which contacts to invite (the desktop reads no address book). On a phone with
// address-book sync on it lists the contacts already on the service, to message them, and those
// not yet on it, to invite them one by one; with sync off it offers to find them.

#include "models/BookContact.h"
#include "models/FriendInvites.h"

#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class ScrollPage;
class TextField;
} // namespace ui

class InviteFriendsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstRows = 5;  // on-service rows shown of a longer list
    static constexpr int kFoldOver = 6;   // lists longer than this are folded
    static constexpr int kSearchOver = 8; // both lists longer than this get a search field

    explicit InviteFriendsScreen(Services &services, QWidget *parent = nullptr);

    // Whether an entry matches the lower-case trimmed filter: its name contains it, or, with at
    // least 3 digits in it, its number's digits contain the filter's digits.
    static bool matches(const QString &query, const QString &name, const QString &phone);

    const std::optional<FriendInvites> &progress() const { return m_progress; }
    const QString &filter() const { return m_filter; }
    void setFilter(const QString &text);
    // Offers the invitation for the number; marks it invited once the share layer took it.
    void invite(const BookContact &contact);
    // The row of a number to invite, or of a person on the service ("on-" and the id).
    QWidget *rowOf(const QString &key) const;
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
    void addContactLists(ui::ScrollPage *page);

    Services &m_services;
    std::optional<FriendInvites> m_progress;
    QString m_filter;
    bool m_showAll = false;
    QWidget *m_searchRow = nullptr;
    ui::TextField *m_search = nullptr;
    QWidget *m_clear = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace quillmar

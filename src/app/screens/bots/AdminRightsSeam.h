#pragma once
// MERGE SEAM: the admin-rights editor for one member of a chat is the group administration's
// `AdminRightsScreen`, built on another branch. Until it joins, `adminRightsPage` makes a page that
// names it and keeps what it was opened with; at the merge its body becomes
// `new AdminRightsScreen(...)` for the same chat and member, and `AdminRightsStandIn` goes.

#include "models/Member.h"
#include "widgets/SeamPage.h"

namespace quillmar {

class Services;

namespace botadmin {

class AdminRightsStandIn : public SeamPage {
    Q_OBJECT
public:
    AdminRightsStandIn(qint64 chatId, Member member, QWidget *parent = nullptr);
    qint64 chatId() const { return m_chatId; }
    const Member &member() const { return m_member; }

private:
    qint64 m_chatId;
    Member m_member;
};

// The rights editor for `member` in the chat `chatId`; role "left" means someone outside the chat,
// whom its save makes an admin.
QWidget *adminRightsPage(Services &services, qint64 chatId, const Member &member);

} // namespace botadmin

} // namespace quillmar

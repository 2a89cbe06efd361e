/*
 * Makes a page that shows the member's name and holds the chat id and member it was given.
 */
#include "screens/bots/AdminRightsSeam.h"

namespace quillmar::botadmin {

// The base is built first, so the page text reads the member's name before the move may empty it.
AdminRightsStandIn::AdminRightsStandIn(qint64 chatId, Member member, QWidget *parent)
    : SeamPage(QStringLiteral("Admin rights"),
               member.user.displayName() + QStringLiteral(": choosing what it may do comes with its own screen."), parent),
      m_chatId(chatId), m_member(std::move(member))
{
    setObjectName(QStringLiteral("admin-rights"));
}

QWidget *adminRightsPage(Services &, qint64 chatId, const Member &member)
{
    return new AdminRightsStandIn(chatId, member);
}

} // namespace quillmar::botadmin

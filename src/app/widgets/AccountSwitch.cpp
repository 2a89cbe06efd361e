/*
 * Builds the account rows, places their card and runs the two account operations. Both operations
 * ask Accounts first and then close what is open through popToFirst, which addAccount skips when
 * beginAdd() refuses.
 */
#include "widgets/AccountSwitch.h"

#include "platform/Haptics.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

#include <algorithm>

namespace quillmar {

namespace {

void popToFirst(QWidget *context)
{
    // Without a context or a root navigator nothing is popped; the predicate accepts no route, so
    // none stops the popping early.
    if (ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr)
        navigator->popUntil([](ui::Route *) { return false; });
}

} // namespace

QList<AccountRow> accountRows(const SessionController &session, const Accounts &accounts)
{
    QList<AccountRow> rows;
    if (const auto &me = session.user()) {
        AccountRow row;
        row.name = me->displayName();
        // An empty username counts as none. The phone stands in only here; a saved account without
        // a username keeps an empty handle.
        if (me->username && !me->username->isEmpty())
            row.handle = QStringLiteral("@") + *me->username;
        else if (me->phone)
            row.handle = *me->phone;
        row.photo = me->photoUrl;
        rows.append(row);
    }
    for (const SavedAccount &account : accounts.others()) {
        AccountRow row;
        row.name = account.displayName();
        if (account.username && !account.username->isEmpty())
            row.handle = QStringLiteral("@") + *account.username;
        row.photo = account.photoUrl;
        row.slot = account.slot;
        rows.append(row);
    }
    return rows;
}

QString waitingCountText(qint64 count)
{
    if (count <= 0)
        return {};
    return count >= 1000 ? QStringLiteral("999+") : QString::number(count);
}

QRect accountsCardRect(QSize screen, QRect anchor, int height, int width)
{
    // On a screen 1280 wide, an anchor from 1000 to 1260 gives an inset of 26, so a card 272 wide
    // starts at 982.
    const int rightInset = std::clamp(screen.width() - (anchor.x() + anchor.width()) + 6, 10, screen.width());
    const int bottom = anchor.y() - 6;
    return QRect(screen.width() - rightInset - width, bottom - height, width, height);
}

QCoro::Task<> switchAccount(QWidget *context, Accounts &accounts, QString slot)
{
    haptics().selectionClick();
    accounts.switchTo(slot);
    popToFirst(context);
    co_return;
}

QCoro::Task<> addAccount(QWidget *context, Accounts &accounts)
{
    if (accounts.beginAdd()) {
        popToFirst(context);
        co_return;
    }
    // Without a context or a messenger for it, the refusal passes without a notice.
    if (widgets::TopNoticeMessenger *host = context ? widgets::TopNoticeMessenger::maybeOf(context) : nullptr) {
        widgets::NoticeRequest request;
        request.text = QStringLiteral("You can use up to 3 accounts.");
        host->showNotice(std::move(request));
    }
}

} // namespace quillmar

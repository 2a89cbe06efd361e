#pragma once
// Switching and adding accounts, shared by the home's accounts card and the desktop shell's menu:
// the rows both list, the waiting-count text, and the two operations.

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

class Accounts;
class SavedAccount;
class SessionController;

// One row of the accounts list: the signed-in user first (no account), then the other saved
// accounts in their saved order.
struct AccountRow {
    QString name;
    QString handle; // may be empty
    std::optional<QString> photo;
    std::optional<QString> slot; // none for the signed-in account
};
QList<AccountRow> accountRows(const SessionController &session, const Accounts &accounts);

// The waiting-count badge's text: the number below 1000, "999+" from 1000 on; empty for 0.
QString waitingCountText(qint64 count);

// Where the accounts card of `width` goes over a screen of `screen` for an anchor: its bottom 6
// above the anchor's top, its right edge 6 left of the anchor's right edge, the right inset
// kept between 10 and the screen's width.
QRect accountsCardRect(QSize screen, QRect anchor, int height, int width = 272);

// Starts the switch to the account, pops the root navigator to its first route at once and
// completes when the switch has finished.
QCoro::Task<> switchAccount(QWidget *context, Accounts &accounts, QString slot);
// Takes the first free slot and pops to the first route; without one, shows "You can use up to
// 3 accounts.".
QCoro::Task<> addAccount(QWidget *context, Accounts &accounts);

} // namespace quillmar

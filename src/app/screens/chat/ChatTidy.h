#pragma once
// Tidying the user's chat list from wherever chats are chosen (the chat header's menu, the chat
// list's menu, the home's selection, the archived chats): deleting chats for the user, clearing a
// chat's history, moving chats into or out of the archive, pinning them and adding them to the
// favourites. Each flow works through the chat store, goes on past chats that no longer exist, and
// ends with one short notice through the app's notice host that sums up what happened. Deleting
// and clearing ask first in a choice sheet.

#include "models/Chat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar {

class ChatSelection;
class ChatStore;

// One choice of the choice sheet.
struct SheetChoice {
    QString id;
    QString icon;
    QString label;
    QString subLabel;
    bool destructive = false;
};

// A bottom sheet on the root navigator of `context`: a header (the icon on a tinted square and the
// title), the body, one card per choice and "Cancel". Answers the chosen id; "Cancel", a pull or a
// tap outside answer none.
QCoro::Task<std::optional<QString>> chooseInSheet(QWidget *context, QString title, QString body, QString headerIcon,
                                                  QList<SheetChoice> choices);

// A question with "Cancel" and a confirming button on the error colour: true when confirmed.
QCoro::Task<bool> askSure(QWidget *context, QString title, QString text, QString confirm);

// `one` for 1, else the number, a blank and `many`.
QString countedWords(int n, const QString &one, const QString &many);
// The first three names in «», joined by ", ", and " and N more" past three.
QString quotedNames(const QStringList &names);
// The quoted names and that they no longer exist or the user left them, so they were taken off
// the list.
QString goneWords(const QStringList &names);

// Asks, then deletes each chat for the user only and reports; true when every chat was deleted.
// The selection is cleared once the user has confirmed.
QCoro::Task<bool> deleteChatsFlow(QWidget *context, ChatStore &store, QList<ChatPtr> chats,
                                  ChatSelection *selection = nullptr);

// Asks, then clears the chat's history for the user only and reports; true when it was cleared.
QCoro::Task<bool> clearHistoryFlow(QWidget *context, ChatStore &store, ChatPtr chat);

// Archives (or unarchives) the chats whose flag differs and reports with "Undo"; a chat the
// service no longer knows is refreshed off the list and named. Clears the selection first.
QCoro::Task<> archiveChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool archived,
                           ChatSelection *selection = nullptr);

// Pin (or unpin) and star (or unstar) each chat whose flag differs, in order, stopping at the first
// failure other than a chat the service no longer knows (refreshed off the list and named).
QCoro::Task<> pinChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool pinned,
                       ChatSelection *selection = nullptr);
QCoro::Task<> starChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool starred,
                        ChatSelection *selection = nullptr);

} // namespace quillmar

/*
 * Builds the wording and the choices of the question asked before messages are deleted, then shows
 * it as a sheet. The two flags decide which rows appear, and the kind of chat decides how the
 * other side is named. Building is kept apart from showing, so the wording depends on nothing but
 * its arguments.
 */
#include "screens/chat/menu/DeleteMessages.h"

namespace quillmar::chat {

QString deletionWho(const Chat &chat)
{
    if (chat.isMulti())
        return QStringLiteral("everyone here");
    if (chat.notes)
        return QStringLiteral("you");
    if (!chat.peer)
        return QStringLiteral("the other person");
    // Trimmed before the split, because a leading space would make the first section empty: " Ann
    // Lee" gives "Ann".
    const QString name = chat.displayName().trimmed();
    const QString first = name.section(QLatin1Char(' '), 0, 0);
    return first.isEmpty() ? QStringLiteral("the other person") : first;
}

DeleteQuestion deleteQuestion(bool forEveryone, bool forMe, const Chat &chat, int count)
{
    const QString who = deletionWho(chat);
    DeleteQuestion question;
    question.title = count == 1 ? QStringLiteral("Delete this message?")
                                : QStringLiteral("Delete ") + QString::number(count) + QStringLiteral(" messages?");
    // With only forEveryone set the body stays empty, and the single row's own text says what
    // happens.
    if (forEveryone && forMe)
        question.body = QStringLiteral("Choose who it disappears for.");
    else if (forMe)
        question.body = QStringLiteral("It goes from your copy of the chat. ") + who + QStringLiteral(" still ")
            + (chat.isMulti() ? QStringLiteral("see") : QStringLiteral("sees")) + QStringLiteral(" it.");
    // The first string of a row is the id that tells the caller which choice was made, so it must
    // stay "me" here and "all" below.
    if (forMe)
        question.rows.append({QStringLiteral("me"), QStringLiteral("person_outline"), QStringLiteral("Delete for me"),
                              QStringLiteral("Only your copy changes"), false});
    if (forEveryone)
        question.rows.append({QStringLiteral("all"), QStringLiteral("delete_forever"),
                              chat.notes ? QStringLiteral("Delete") : QStringLiteral("Delete for everyone"),
                              chat.notes ? QStringLiteral("It is removed from your notes")
                                         : QStringLiteral("It is removed for ") + who + QStringLiteral(" too"),
                              true});
    return question;
}

QCoro::Task<std::optional<QString>> askDeleteMessages(QWidget *context, bool forEveryone, bool forMe, ChatPtr chat,
                                                      int count)
{
    // The chat must not be null. The question is a local of the coroutine, so it stays alive until
    // the sheet is answered.
    const DeleteQuestion question = deleteQuestion(forEveryone, forMe, *chat, count);
    co_return co_await chooseInSheet(context, question.title, question.body, QStringLiteral("delete_outline"),
                                     question.rows);
}

} // namespace quillmar::chat

/*
 * Asks in an alert whether to join a chat, building its words from the invite preview, and reduces
 * the answer to "join" or nothing.
 */
#include "screens/groups/JoinSheet.h"

#include "ui/Dialog.h"
#include "ui/Navigator.h"

namespace quillmar {

QString JoinSheet::subtitleLine() const
{
    if (subtitle)
        return *subtitle;
    // Any type other than "channel" is worded as a group.
    return QStringLiteral("Private ") + (preview.type == QLatin1String("channel") ? QStringLiteral("channel") : QStringLiteral("group"));
}

QCoro::Task<std::optional<QString>> showJoinSheet(QWidget *context, JoinSheet sheet)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    ui::AlertOptions alert;
    alert.title = sheet.preview.title;
    alert.message = sheet.subtitleLine();
    if (!sheet.preview.description.isEmpty())
        alert.message += QStringLiteral("\n\n") + sheet.preview.description;
    // Cancel carries an empty value, which reads as an empty string and so ends as no answer, just
    // like a dismissed alert.
    alert.actions.push_back(ui::DialogAction{QStringLiteral("Cancel"), QVariant()});
    // The need for approval is tested first, so a channel that requires it says "Request to join",
    // not "Join channel".
    const QString join = sheet.preview.needsApproval ? QStringLiteral("Request to join")
                                                     : (sheet.preview.type == QLatin1String("channel") ? QStringLiteral("Join channel")
                                                                                                     : QStringLiteral("Join group"));
    alert.actions.push_back(ui::DialogAction{join, QStringLiteral("join"), false, true});
    ui::RouteResult result = ui::showAlert(*navigator, std::move(alert));
    const std::optional<QVariant> answer = co_await result;
    if (answer && answer->toString() == QLatin1String("join"))
        co_return QStringLiteral("join");
    co_return std::nullopt;
}

} // namespace quillmar
